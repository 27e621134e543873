// Options > Preferences...: the options dialog for the connection of the
// active child window, and what its OK does to that connection.

#include "platform/prompts.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "shell/ui/options_dialog.h"

#include <QPointer>

#include <memory>

namespace vemba {

void TMainForm::PreferencesClick() {
  TServerWindowForm* form = ActiveConnectionForm(*this);
  if (!form) return;
  TServerWindow& server = form->Server();
  std::unique_ptr<TOptionsDialog> owned(TOptionsDialog::CreateWithFile(this, server.FProfileFile));
  TOptionsDialog& dialog = *owned;
  try {
    OptionsToDialog(dialog, server.RuntimeOptions());
  } catch (const EConvertError& e) {
    Prompts().MessageBox("The font settings of " +
                             (server.FProfileFile.empty() ? "the default profile" : server.FProfileFile) +
                             " cannot be read: " + e.what(),
                         "Options", MB_OK | MB_ICONERROR);
    return;
  }
  QPointer<TServerWindowForm> alive(form);
  auto guard = server.LifeGuard();
  bool ok = false;
  {
    // The dialog's loop runs the connection's handlers: a window closed
    // meanwhile is freed only once the dialog is over.
    TCommandDepth depth(server);
    ok = dialog.exec() == QDialog::Accepted;
  }
  if (!ok || guard.expired() || !alive) return;
  // The dialog wrote the profile; the live record takes the same values.
  OptionsRecord options = server.RuntimeOptions();
  DialogToOptions(dialog, options);
  server.SetOptions(options);
}

}  // namespace vemba
