// A new user's first session, offscreen, in an empty settings folder: the
// program's main window wired as the program wires it, IRC > New IRC Server
// Connection... from the menu bar, nick and server typed into the dialog,
// Connect in the new window, a channel joined from its command line, and
// IRC > Exit saying goodbye to the server.

#include "app/install.h"
#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "platform/messages.h"
#include "server/ui/connect.h"
#include "shell/ui/mainconn.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "support/modal_answer.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vemba::test {
namespace {

// The item Text of the menu Menu in Form's menu bar, as the user finds it.
QAction* MenuItem(TMainForm& Form, const QString& Menu, const QString& Text) {
  for (QAction* top : Form.menuBar()->actions()) {
    // Titles are compared whole, mnemonic ampersand included, so callers pass "&IRC" and not
    // "IRC". Entries without a submenu are skipped, and a missing item gives null.
    if (top->text() != Menu || !top->menu()) continue;
    for (QAction* item : top->menu()->actions())
      if (item->text() == Text) return item;
  }
  return nullptr;
}

// Null means either no server window or more than one, so a non-null result also proves that just
// one was opened.
TServerWindowForm* OnlyServerWindow(TMainForm& Form) {
  TServerWindowForm* found = nullptr;
  for (QWidget* w : Form.MdiChildren())
    if (auto* f = dynamic_cast<TServerWindowForm*>(w)) {
      if (found) return nullptr;
      found = f;
    }
  return found;
}

// Rescans all the lines the watcher holds on each try, so a message that came before the call
// counts too. The ":nick!" prefix ties the match to the sender: "newbie" does not match "newbie_".
bool SeesFrom(TRawIrcClient& Watcher, const std::string& Nick, const std::string& What) {
  return WaitUntil(
      [&] {
        for (const std::string& l : Watcher.Lines())
          if (l.rfind(":" + Nick + "!", 0) == 0 && l.find(What) != std::string::npos) return true;
        return false;
      },
      15000);
}

TEST(NewUserE2E, ConnectsThroughTheMenuFromAnEmptySettingsFolderAndJoinsAChannel) {
  TSettingsFolder folder;
  ASSERT_TRUE(QDir(QString::fromStdString(folder.Path(""))).isEmpty());
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient watcher;
  ASSERT_TRUE(watcher.Connect(server.Port()));
  ASSERT_TRUE(watcher.Register("watcher")) << server.Output();
  // The watcher has to be in the channel first, because a server relays JOIN and QUIT only to
  // those who share a channel with the user.
  watcher.Send("JOIN #newbies");
  ASSERT_TRUE(watcher.WaitFor(LineContains("JOIN :#newbies")));

  auto main = std::make_unique<TMainForm>();
  InstallProgram(*main);
  main->show();
  QApplication::setActiveWindow(main.get());
  // The start-up message is queued, not handled on the spot; the pumping that follows gives it
  // time to run before the check that no window opened.
  PostMessage(main->Handle(), WM_STARTUP);
  PumpFor(100);
  EXPECT_TRUE(main->MdiChildren().empty()) << "an empty folder opens nothing at start";

  QAction* connect = MenuItem(*main, "&IRC", "&New IRC Server Connection...");
  ASSERT_NE(connect, nullptr);
  bool dialogShown = false;
  // The answer is set up before the menu item is triggered, because a modal dialog holds up
  // trigger() until it closes. The flag shows that the dialog really appeared.
  AnswerModal<TConnectionDialog>([&](TConnectionDialog& D) {
    dialogShown = true;
    D.NickEdit->setText("newbie");
    D.NickEdit2->setText("newbie_");
    D.EmailEdit->setText("newbie@example.org");
    D.NameEdit->setText("New User");
    D.ConnectionCombo->setEditText(QString::fromStdString("127.0.0.1:" + std::to_string(server.Port())));
    D.ConnectBtn->click();
  });
  connect->trigger();
  ASSERT_TRUE(dialogShown);

  QPointer<TServerWindowForm> status = OnlyServerWindow(*main);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Server().FNick, "newbie");
  EXPECT_GE(main->WindowTabs->IndexOfObject(status), 0);
  // The dialog's Connect button only led to this window; the window's own button starts the
  // connection.
  status->ConnectBtn->click();
  ASSERT_TRUE(WaitUntil([&] { return status && status->Server().FLoggedOn; }, 15000)) << server.Output();

  status->CmdLineEdit->setPlainText(QStringLiteral("/join #newbies"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(status->CmdLineEdit, &enter);
  EXPECT_TRUE(SeesFrom(watcher, "newbie", " JOIN :#newbies")) << server.Output();
  // Waited for separately, since the watcher can see the join before this client has handled its
  // own JOIN and opened the channel window.
  EXPECT_TRUE(WaitUntil([&] {
    for (QWidget* w : main->MdiChildren())
      if (auto* f = dynamic_cast<TMessageWindowForm*>(w); f && f->Window().Target() == "#newbies")
        return true;
    return false;
  }));

  QAction* exit = MenuItem(*main, "&IRC", "E&xit");
  ASSERT_NE(exit, nullptr);
  exit->trigger();
  // The watcher still sits in #newbies, so the goodbye reaches it through the server.
  EXPECT_TRUE(SeesFrom(watcher, "newbie", " QUIT :")) << server.Output();

  // Conversation windows go while the main window still exists, then the main window, then
  // deletions still queued. The list of server window forms is emptied last, as it outlives this
  // test's windows.
  RemoveConversationWindows(*main);
  main.reset();
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetServerWindowForms({});
}

}  // namespace
}  // namespace vemba::test
