// The shell's part of the program's wiring: the main window's own hooks, the
// server windows' registry and forms, the conversation windows, a link file
// handed over by a second start.

#include "shell/ui/mainconn.h"
#include "server/ui/servwin_form.h"
#include "platform/instance.h"
#include "shell/ui/main.h"

namespace vemba {

void AcceptHandedOverLinkFile(TMainForm& Form, const std::string& Name) {
  if (Form.isMinimized()) Form.showNormal();
  Form.raise();
  Form.activateWindow();
  if (!Name.empty())
    PostMessage(ApplicationHandle(), WM_OPENLINKFILE, StoreHandedOverName(Name),
                static_cast<LPARAM>(Name.size() + 3));
}

void InstallMainWindow(TMainForm& Main) {
  InstallServerWindows(Main);
  Main.HookApplicationMessages();
}

void InstallProgramWindows(TMainForm& Form) {
  InstallServerRegistry(Form);
  // The registry's server windows are the main window's own forms.
  SetServerWindowForms({[](TMainForm& Main, const std::string& ProfileFile) {
                          return &CreateServerWindowForm(Main, ProfileFile)->Server();
                        },
                        {}});
  // A JOIN or a private message opens its conversation window in the frame.
  InstallConversationWindows(Form);
}

}  // namespace vemba
