/*
 * Connects the file server and bio pages to the program by handing over callbacks and filling the
 * menus it is given. A null menu, printer or tick leaves out the part that hangs on it. The
 * handlers look up the file server window and the server windows when they run, since either may
 * be absent then.
 */
#include "services/ui/fserver_install.h"

#include "platform/messages.h"
#include "server/servwin.h"
#include "services/dcc_handover.h"
#include "services/ui/bio_dialog.h"
#include "services/ui/fserver_commands.h"
#include "services/ui/fserver_window.h"

#include <QAction>
#include <QMenu>

namespace vemba {

void InstallFileServerSubsystem(const TFileServerMounts& M) {
  RegisterFileServerCommands();
  SetFileServerPlace({M.Host, M.Remove});
  if (M.Printer) SetBioPrinter(M.Printer);
  DccHandOver().ShowBio = [](const std::string& Dir, const std::string& File) { ShowBioDialog(Dir, File); };
  // The old handler is copied into the new one before the assignment replaces it, so both run at
  // each tick, the old one first. A second install would chain the idle check twice.
  if (M.OnTimeOut)
    *M.OnTimeOut = [previous = *M.OnTimeOut] {
      if (previous) previous();
      if (TFileServerForm* w = FileServerWindow()) w->Server().FileServerIdleCheck();
    };
  if (M.Tools) {
    QAction* bio = M.Tools->addAction(QStringLiteral("&Bio Viewer..."));
    bio->setObjectName(QStringLiteral("BioViewer1"));
    QObject::connect(bio, &QAction::triggered, bio, [] {
      GuardedCall([] {
        const auto& servers = TServerWindow::ServerWindows();
        ShowBioDialog(servers.empty() ? std::string() : servers.front()->RuntimeOptions().BioGetPath, "");
      });
    });
    QAction* server = M.Tools->addAction(QStringLiteral("File &Server..."));
    server->setObjectName(QStringLiteral("FileServer1"));
    // Show is copied because M is only a reference, which need not outlive this call.
    QObject::connect(server, &QAction::triggered, server, [show = M.Show] {
      GuardedCall([&show] {
        if (TFileServerForm* w = FileServerWindow()) {
          if (show)
            show(w);
          else
            w->show();
        }
      });
    });
  }
  if (M.Options) {
    QAction* own = M.Options->addAction(QStringLiteral("Personal &Bio..."));
    own->setObjectName(QStringLiteral("PersonalBio1"));
    QObject::connect(own, &QAction::triggered, own,
                     [main = M.Main] { GuardedCall([main] { ShowOwnBio(main); }); });
  }
}

}  // namespace vemba
