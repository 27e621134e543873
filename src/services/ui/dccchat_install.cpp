// Installs DCC chat, the file commands, the extension map and the DCC file
// sender into the program.

#include "services/ui/dccchat_install.h"

#include "server/dcc_sender.h"
#include "server/servwin.h"
#include "services/dcc_handover.h"
#include "services/dccchat.h"
#include "services/dccfile_commands.h"
#include "services/extmap.h"
#include "services/ui/dccfile_window.h"
#include "services/ui/extmap_form.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace vemba {
namespace {

// The top-level menu with this caption, made before the one named Before
// (or at the end) when there is none.
QMenu* MenuNamed(QMainWindow& Main, const QString& Caption, const QString& Before) {
  QAction* before = nullptr;
  for (QAction* a : Main.menuBar()->actions()) {
    if (a->menu() && a->text() == Caption) return a->menu();
    if (!before && a->text() == Before) before = a;
  }
  auto* menu = new QMenu(Caption, &Main);
  menu->setObjectName(QString(Caption).remove('&') + "1");
  Main.menuBar()->insertMenu(before, menu);
  return menu;
}

// The active tab's connection, as the router knows it.
TServerWindow* ActiveServer() {
  TMessageRouter& router = MessageRouter();
  return router.WindowKind(router.CurrentWindow()).Server;
}

}  // namespace

void InstallDccChat(QMainWindow& Main, TStringList& ExtMapList) {
  RegisterFileCommands();
  SetExtMapList(&ExtMapList);

  InstallDccChatHandOver();
  TDccHandOver& h = DccHandOver();
  h.Directory = [](const std::string& Default, const std::string& Name) {
    std::string program, folder;
    GetDirectory(Default, Name, program, folder);
    return folder;
  };
  h.MappedProgram = [](const std::string& Target) {
    std::string program, folder;
    GetDirectory("", Target, program, folder);
    return program;
  };
  h.OpenFileSender = [](TServerWindow& Server, const std::string& Nick) {
    OpenDccFileSender(Server, &Server, Nick, TDccSenderMode::Options);
  };
  SetDccSenderHook(OpenDccFileSender);

  QMenu* tools = MenuNamed(Main, "&Tools", "&Options");
  QAction* sender = tools->addAction("&DCC File Sender...");
  sender->setObjectName("DCCFileSender1");
  QObject::connect(sender, &QAction::triggered, &Main, [] {
    if (TServerWindow* s = ActiveServer()) OpenDccFileSender(*s, s, "", TDccSenderMode::Options);
  });
  QMenu* options = MenuNamed(Main, "&Options", "&Window");
  QAction* extMap = options->addAction("Download &Extension Map...");
  extMap->setObjectName("DownloadExtensionMap1");
  QObject::connect(extMap, &QAction::triggered, &Main, [&Main, &ExtMapList] {
    if (ShowExtMapEditor(ExtMapList, &Main)) WriteExtMap(ExtMapList);
  });
}

}  // namespace vemba
