#pragma once
// Log files of the conversation windows and of the server window: the file
// names made from targets and hosts, the file itself, and the one routine
// that opens and closes a log with its framing lines and its reports.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vemba {

class TServerWindow;

// A name (channel, nick, server host) as a log file name: "!", "#", "-",
// digits, letters, "_", "{", "}" and "~" stay, everything else becomes
// "_". No separator and no "." survive, so the name stays inside the
// folder it is put in. An empty name gives an empty result.
std::string MakeLogFileName(std::string_view Name);

// The log file of Name in Folder (the program's folder when empty): the
// made name, lower-cased, with Extension. Only the file name part is
// lower-cased; the folder is the user's and stays as it was given.
std::string LogFilePath(const std::string& Folder, std::string_view Name, const std::string& Extension);

// The date and time of the framing lines: the locale's short date and its
// long time (without a time zone), separated by a blank.
std::string LogTimeStamp();

// A log opened for appending. Every line goes out at once, without its
// characters below 32 and ended by CR LF; a failing write is ignored (the
// next line is tried again).
class TLogFile {
 public:
  bool IsOpen() const { return bool(FFile); }
  // Appends to FileName, creating it when it does not exist.
  bool Open(const std::string& FileName);
  void Close() { FFile.reset(); }
  void WriteLine(std::string_view Text);

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> FFile{nullptr, &std::fclose};
};

// Opens (Open) or closes a log and keeps Logging in step with it.
// Opening writes an empty line and "*** Log file opened: " with the date and
// time and reports "Log File Opened: " + FileName as a Note line, or
// reports "Unable to create log file " + FileName as an Error line;
// opening an open log does nothing. Closing an open log reports "Log File
// Closed:" + FileName, writes "*** Log file closed: " with the date and
// time and closes it. Reports go to Server's status view (none when
// Server is null), each followed by a separator unless NoteBreak is off,
// which leaves the Note lines without one.
void OpenCloseLogFile(TServerWindow* Server, const std::string& FileName, bool Open, bool& Logging,
                      TLogFile& File, bool NoteBreak = true);

// The shared notes file: "notes.txt" in the program's folder.
std::string NotesFileName();

// --- Saved window positions ---------------------------------------------------
// "vembawin.ini" in the program's folder keeps, per window target, the
// window's place inside the MDI frame under the keys "x", "y", "w" and "h".

struct TWindowPosition {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TWindowPosition&) const = default;
};

std::string WindowPositionFile();
// The section that keeps Target's position. A channel name is the peer's
// text: "%", "[", "]" and every byte below 33 (blanks and control codes)
// are written as "%" and two hex digits, so that no name can end its
// section line early, open another section or leave blanks that the INI
// reader would trim; every other name is its own section name, and no two
// names share one (their letter case aside, as the INI rules and IRC alike
// ignore it).
std::string WindowPositionSection(std::string_view Target);
// Target's saved position; none when its width or height is below 1.
// Numbers from the file are kept to +-32768, beyond any screen.
std::optional<TWindowPosition> ReadWindowPosition(const std::string& Target);
// Stores Position in one rewrite of the file; none when the file holds it.
void WriteWindowPosition(const std::string& Target, const TWindowPosition& Position);

}  // namespace vemba
