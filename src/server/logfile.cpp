// Logs: the file names, the log file, opening and closing with the framing
// lines; and the saved window positions.

#include "server/logfile.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/programs.h"
#include "platform/strings.h"
#include "server/message_codes.h"
#include "server/servwin.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace vemba {

namespace {

// The test works on single bytes, so each byte of a multi-byte character is refused and later
// becomes its own "_". The string_view leaves out the literal's terminating zero, so a zero byte
// is refused too.
bool KeptInLogName(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#-_{}~").find(c) != std::string_view::npos;
}

void Report(TServerWindow* Server, char Type, const std::string& Text, bool Break) {
  if (!Server) return;
  const std::string line = std::string(1, Type) + Text;
  if (Break)
    Server->DisplayMessageBreak(line);
  else
    Server->DisplayMessage(line);
}

}  // namespace

std::string MakeLogFileName(std::string_view Name) {
  std::string file(Name);
  std::replace_if(
      file.begin(), file.end(), [](char c) { return !KeptInLogName(c); }, '_');
  return file;
}

std::string LogFilePath(const std::string& Folder, std::string_view Name, const std::string& Extension) {
  // The extension is joined after the name is cleaned, so its dot stays: "#Dev.Talk" with ".LOG"
  // gives "#dev_talk.log". Lower-casing comes before Folder is put in front, or the folder would
  // lose its case.
  std::string file = AsciiLowerCase(MakeLogFileName(Name) + Extension);
  QualifyFileName(Folder, file);
  return file;
}

std::string LogTimeStamp() {
  const QLocale locale = QLocale::system();
  // The long time format may carry the time zone ("t"); the log's lines
  // show the wall-clock time only.
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  // Removing "t" can leave a blank at the end ("HH:mm:ss t" gives "HH:mm:ss "), which trimmed()
  // takes off below.
  timeFormat.remove(QLatin1Char('t'));
  // The clock is read once for both parts, so the date and the time cannot fall on different sides
  // of midnight.
  const QDateTime now = QDateTime::currentDateTime();
  const QString text = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                       locale.toString(now.time(), timeFormat.trimmed());
  return text.toUtf8().toStdString();
}

// A file that was open before is closed by the reset, even when the new one cannot be opened.
// Binary mode keeps the CR LF of WriteLine as written.
bool TLogFile::Open(const std::string& FileName) {
  // "a" appends to the file and creates it when it is missing.
  FFile.reset(std::fopen(FileName.c_str(), "ab"));
  return IsOpen();
}

void TLogFile::WriteLine(std::string_view Text) {
  if (!FFile) return;
  std::string line;
  line.reserve(Text.size() + 2);
  // Without the cast, bytes from 128 up would be negative where char is signed, and non-ASCII text
  // would be dropped.
  for (char c : Text)
    if (static_cast<unsigned char>(c) >= 32) line += c;
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), FFile.get());
  std::fflush(FFile.get());
  // The stream's error mark is cleared so that one failed write does not stick to the later ones.
  std::clearerr(FFile.get());
}

void OpenCloseLogFile(TServerWindow* Server, const std::string& FileName, bool Open, bool& Logging,
                      TLogFile& File, bool NoteBreak) {
  if (Open) {
    if (File.IsOpen()) {
      Logging = true;
      return;
    }
    // A failed open is reported with a separator whatever NoteBreak says.
    if (!File.Open(FileName)) {
      Logging = false;
      Report(Server, mtError, "Unable to create log file " + FileName, true);
      return;
    }
    Logging = true;
    File.WriteLine("");
    File.WriteLine("*** Log file opened: " + LogTimeStamp());
    Report(Server, mtNote, "Log File Opened: " + FileName, NoteBreak);
    return;
  }
  if (!File.IsOpen()) {
    Logging = false;
    return;
  }
  // Logging changes only after the closing line is written and the file is closed.
  Report(Server, mtNote, "Log File Closed:" + FileName, NoteBreak);
  File.WriteLine("*** Log file closed: " + LogTimeStamp());
  File.Close();
  Logging = false;
}

std::string NotesFileName() { return ProgramFolder() + "notes.txt"; }

// --- Saved window positions ---------------------------------------------------

std::string WindowPositionFile() { return SettingsPath("vembawin.ini"); }

std::string WindowPositionSection(std::string_view Target) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string section;
  section.reserve(Target.size());
  for (char c : Target) {
    // The unsigned value keeps bytes above 127 out of the "below 33" test and gives valid indexes
    // into Hex. "%" has to be coded too: "a b" becomes "a%20b", while a target really named
    // "a%20b" becomes "a%2520b".
    const auto b = static_cast<unsigned char>(c);
    if (b < 33 || c == '%' || c == '[' || c == ']') {
      section += '%';
      section += Hex[b >> 4];
      section += Hex[b & 15];
    } else {
      section += c;
    }
  }
  return section;
}

std::optional<TWindowPosition> ReadWindowPosition(const std::string& Target) {
  const TIniFile ini(WindowPositionFile());
  const std::string section = WindowPositionSection(Target);
  // A missing key reads as 0, so a target that was never saved has width 0 and gives no position.
  // Left and Top may be negative.
  auto read = [&](const char* Key) { return std::clamp(ini.ReadInteger(section, Key, 0), -32768, 32768); };
  const TWindowPosition p{read("x"), read("y"), read("w"), read("h")};
  if (p.Width < 1 || p.Height < 1) return std::nullopt;
  return p;
}

void WriteWindowPosition(const std::string& Target, const TWindowPosition& Position) {
  const std::string file = WindowPositionFile();
  const std::string section = WindowPositionSection(Target);
  const TIniFile ini(file);
  const std::pair<const char*, int> keys[] = {
      {"x", Position.Left}, {"y", Position.Top}, {"w", Position.Width}, {"h", Position.Height}};
  std::vector<std::pair<std::string, std::string>> values;
  bool same = true;
  // All four values are collected even after a difference is found, because they are written
  // together. The comparison is on text, and a missing key reads as "", which equals no number, so
  // it forces the write.
  for (const auto& [key, value] : keys) {
    values.emplace_back(key, std::to_string(value));
    same = same && ini.ReadString(section, key, "") == values.back().second;
  }
  if (!same) WritePrivateProfileKeys(section, values, file);
}

}  // namespace vemba
