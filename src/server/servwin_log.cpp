// The status view's side effects: the activity mark of the window's tab, the
// server log with its framing lines, and status lines posted by other
// windows (WM_SERVERTEXT).

#include "server/servwin.h"

#include "foundation/utils.h"
#include "platform/profile.h"

#include <ctime>

namespace vemba {

namespace {

std::string LogStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
  return text;
}

// The server's name as a plain file name: lower case, and nothing that
// could leave the log folder or trouble a file system.
std::string ServerLogName(const std::string& Host) {
  std::string name;
  for (char c : Host) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      name += '_';
    else
      name += char(u >= 'A' && u <= 'Z' ? u + 32 : u);
  }
  if (name.empty() || name == "." || name == "..") name = "server";
  return name + ".log";
}

}  // namespace

void TServerWindow::NoteActivity(char Type, bool PChar) {
  if (FActivity || (FView && FView->IsActiveWindow())) return;
  bool marks = false;
  switch (Type) {
    case 1:
    case 9:
    case 10:
      marks = true;
      break;
    case 7:
    case 12:
    case 16:
      marks = !PChar;
      break;
    default:
      break;
  }
  if (!marks) return;
  FActivity = true;
  if (FView) FView->ActivityChanged();
}

void TServerWindow::WriteLogLine(const std::string& Text) {
  if (!FLogFile) return;
  std::string clean;
  for (char c : Text)
    if (static_cast<unsigned char>(c) >= 32) clean += c;
  clean += '\n';
  std::fwrite(clean.data(), 1, clean.size(), FLogFile.get());
  std::fflush(FLogFile.get());
}

void TServerWindow::MaintainLog(bool Open) {
  if (Open && !FLogFile) {
    std::string name = ServerLogName(FServerHost.empty() ? FServerName : FServerHost);
    QualifyFileName(FOptions.LogDir, name);
    FLogFileName = name;
    FLogFile.reset(std::fopen(FLogFileName.c_str(), "a"));
    if (!FLogFile) {
      ShowError("Unable to create log file " + FLogFileName);
    } else {
      std::string opened = "*** Log file opened: " + LogStamp() + "\n";
      std::fwrite(opened.data(), 1, opened.size(), FLogFile.get());
      std::fflush(FLogFile.get());
    }
  } else if (!Open && FLogFile) {
    std::string closed = "*** Log file closed: " + LogStamp() + "\n";
    std::fwrite(closed.data(), 1, closed.size(), FLogFile.get());
    FLogFile.reset();
  }
  FLogging = bool(FLogFile);
  Logservertofile1Checked = FLogging;
  StateChanged();
}

void TServerWindow::LoadServerScripts(bool Save) {
  if (Save) {
    WritePrivateProfileString("Main", "Aliases", FAliasFile, FProfileFile);
    WritePrivateProfileString("Main", "Events", FEventFile, FProfileFile);
    return;
  }
  std::string aliases = "aliases.irc", events = "events.ini";
  if (!FProfileFile.empty()) {
    GetPrivateProfileString("Main", "Aliases", "aliases.irc", aliases, 80, FProfileFile);
    GetPrivateProfileString("Main", "Events", "events.ini", events, 80, FProfileFile);
  }
  QualifyFileName("", aliases);
  QualifyFileName("", events);
  FAliasFile = aliases;
  FEventFile = events;
}

void TServerWindow::PostServerText(const std::string& Text, bool Break) {
  FPostedTexts.emplace_back(Text, Break);
  PostMessage(FHandle, WM_SERVERTEXT, Break ? 1 : 0, 0);
}

void TServerWindow::PostedDisplay(WPARAM wParam, LPARAM lParam) {
  // A text sent with SendMessage comes by address and is shown at once; a
  // posted one waits in FPostedTexts, since no address outlives the post.
  std::string text;
  bool brk = wParam != 0;
  if (lParam) {
    text = *reinterpret_cast<const std::string*>(lParam);
  } else {
    if (FPostedTexts.empty()) return;
    text = std::move(FPostedTexts.front().first);
    brk = FPostedTexts.front().second;
    FPostedTexts.pop_front();
  }
  if (brk)
    DisplayMessageBreak(text);
  else
    DisplayMessage(text);
}

}  // namespace vemba
