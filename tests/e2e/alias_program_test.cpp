// The user's way: the program wired as it starts (InstallProgram), the
// default alias file in the settings folder, and an alias typed in the
// status window's command line reaching a peer through ngircd.

#include "app/install.h"
#include "e2e_windows.h"
#include "server/automation_seam.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

TEST(AliasProgramE2E, TypedAliasOfTheDefaultFileSendsItsLinesWithParameters) {
  TSettingsFolder folder;
  folder.Write("aliases.irc", "GREET  :/msg $1 hello $2|/msg $1 from $me to *1\r\n");
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient watcher;
  ASSERT_TRUE(watcher.Connect(server.Port()) && watcher.Register("watcher")) << server.Output();

  ScriptedPrompts prompts;
  auto main = ShownMainForm();
  InstallProgram(*main);
  QPointer<TServerWindowForm> form = LoggedOnServerForm(*main, "aliaser", server.Port());
  ASSERT_TRUE(form) << server.Output();

  form->CmdLineEdit->setPlainText(QStringLiteral("/greet watcher friend"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(form->CmdLineEdit, &enter);
  ASSERT_TRUE(watcher.WaitFor(LineContains("PRIVMSG watcher :hello friend"), 10000)) << server.Output();
  ASSERT_TRUE(watcher.WaitFor(LineContains("PRIVMSG watcher :from aliaser to watcher friend"), 10000));
  EXPECT_TRUE(prompts.Boxes.empty());

  main->CloseWindow(form);
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  main.reset();
  ProcessMessages();
  SetAutomation(nullptr);
}

}  // namespace
}  // namespace vemba::test
