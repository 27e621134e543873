// A conversation window's own log (SetLogging) and its notes.

#include "channels/childwin.h"

#include "platform/programs.h"
#include "server/logfile.h"
#include "server/servwin.h"

#include <algorithm>

namespace vemba {

void TMessageWindow::SetLogging(bool On) {
  // The window's reports go to the server window's status view; a window
  // that outlives its server window (at shut-down) closes its log silently.
  const auto& servers = TServerWindow::ServerWindows();
  TServerWindow* server =
      std::find(servers.begin(), servers.end(), FServerWindow) != servers.end() ? FServerWindow : nullptr;
  OpenCloseLogFile(server, FLogFileName, On, FLogging, FLogFile, false);
  if (FView) FView->LoggingChanged();
}

void TMessageWindow::LogToFileClick() { SetLogging(!FLogging); }

void TMessageWindow::ViewLogFile1Click() {
  // The editor is to see everything written so far: the log is closed
  // while it starts and then takes up its state again (a new logging
  // period when it was on).
  const bool wasLogging = FLogging;
  if (wasLogging) SetLogging(false);
  StartEditor(EditorProgram(), FLogFileName);
  SetLogging(wasLogging);
}

void TMessageWindow::EditNotes1Click() {
  const std::string editor = "notepad";
  const std::string notes = NotesFileName();
  const int result = StartEditor(editor, notes);
  if (result < 32)
    SendStatusLine("Unable to load " + editor + " " + notes + " Error: " + std::to_string(result), true);
}

void TMessageWindow::WriteLog(const std::string& Line) {
  if (FLogging) FLogFile.WriteLine(Line);
}

}  // namespace vemba
