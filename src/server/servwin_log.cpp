// The status view's side effects: the activity mark of the window's tab, the
// server log with its framing lines, and status lines posted by other
// windows (WM_SERVERTEXT).

#include "server/servwin.h"

#include "server/logfile.h"
#include "foundation/utils.h"
#include "platform/profile.h"

namespace vemba {

void TServerWindow::NoteActivity(char Type, bool PChar) {
  if (FActivity || (FView && FView->IsActiveWindow())) return;
  bool marks = false;
  switch (Type) {
    case mtNotice:
    case mtServNotice:
    case mtWallop:
      marks = true;
      break;
    case mtNote:
    case mtCTCPQuery:
    case mtInfo:
      marks = !PChar;
      break;
    default:
      break;
  }
  if (!marks) return;
  FActivity = true;
  if (FView) FView->ActivityChanged();
}

void TServerWindow::MaintainLog(bool Open) {
  if (Open && !FLogFile.IsOpen())
    FLogFileName = LogFilePath(FOptions.LogDir, FServerHost.empty() ? FServerName : FServerHost, ".log");
  OpenCloseLogFile(this, FLogFileName, Open, FLogging, FLogFile);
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
