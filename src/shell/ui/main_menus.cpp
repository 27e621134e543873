// The commands of the main menu that open another unit's dialog: a new
// connection, the auto-connect list, the proxy settings and the colours of
// a connection.

#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "foundation/proxy_dialog.h"
#include "server/ui/autoconn.h"
#include "shell/ui/mainconn.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "textview/ui/colors.h"
#include "textview/ui/txtscrol.h"

#include <QPointer>

namespace vemba {

void TMainForm::Connect1Click() { NewConnection(false, ""); }

void TMainForm::AutoConnectSetup1Click() {
  TAutoConnSetupForm dialog(this);
  dialog.exec();
}

void TMainForm::ProxySetup1Click() {
  TProxiesWindow dialog(this);
  dialog.exec();
}

// The scheme goes to the profile and to every view of the connection: the
// status view and each conversation window's, in the frame and torn off.
void TMainForm::Colors1Click() {
  QPointer<TServerWindowForm> server = ActiveConnectionForm(*this);
  if (!server) return;
  TColorScheme scheme = server->TextScroller1->GetColorScheme();
  // The dialog's loop lets the connection's messages run: the window may
  // be gone when it returns.
  if (!ExecuteColorSetup(scheme, this) || !server) return;
  server->TextScroller1->SetColorScheme(scheme);
  SaveColors(*server->TextScroller1, server->Server().FProfileFile);
  for (QWidget* w : AllWindows(*this)) {
    auto* form = dynamic_cast<TMessageWindowForm*>(w);
    if (form && form->Window().ServerWindow() == &server->Server()) form->TextScroller1->SetColorScheme(scheme);
  }
}

}  // namespace vemba
