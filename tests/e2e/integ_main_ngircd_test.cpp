// The program's main window with server window forms against a real ngircd
// on 127.0.0.1: a connect animates the logo and renames the tab, a notice
// that arrives while another window is active marks the tab, a click on the
// tab clears it, and closing the connected window sends QUIT and takes its
// tab away.

#include "e2e_windows.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "shell/ui/main.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include "shell/main_windows_fixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

TEST(MainWindowServerE2E, TabsActivityAndClosingOfAConnectedServerWindow) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient watcher;
  ASSERT_TRUE(watcher.Connect(server.Port()));
  ASSERT_TRUE(watcher.Register("watcher")) << server.Output();
  watcher.Send("JOIN #integ");
  ASSERT_TRUE(watcher.WaitFor(LineContains("JOIN")));

  ScriptedPrompts prompts;
  auto main = ShownMainForm();

  QPointer<TServerWindowForm> form = CreateServerWindowForm(*main, "");
  TServerWindow& s = form->Server();
  SetLocalUser(s, "tabuser", server.Port());
  TServerWindowForm* idle = CreateServerWindowForm(*main, "");
  auto tabOf = [&](QWidget* W) { return main->WindowTabs->IndexOfObject(W); };
  ASSERT_EQ(main->WindowTabs->count(), 2);
  EXPECT_EQ(main->WindowTabs->tabText(tabOf(form)), "Server/Status");

  form->ConnectBtn->click();
  EXPECT_TRUE(main->Busy());
  ASSERT_TRUE(WaitUntil([&] { return s.FLoggedOn; }, 10000)) << server.Output();
  EXPECT_FALSE(main->Busy());
  EXPECT_EQ(main->WindowTabs->tabText(tabOf(form)), "irc.test.local:tabuser");
  // A channel in common, so the watcher sees the window leave.
  s.ProcessCommand(&s, "/join #integ");
  ASSERT_TRUE(watcher.WaitFor(LineContains(":tabuser!"), 5000));

  // The other window is the active one when the notice comes in.
  main->WindowTabsClick(tabOf(idle));
  PumpFor(20);
  ASSERT_EQ(main->CurrentTabWindow(), idle);
  EXPECT_FALSE(main->HasNewActivity(form));
  watcher.Send("NOTICE tabuser :look here");
  ASSERT_TRUE(WaitUntil([&] { return StatusShows(*form, "look here"); }, 5000));
  EXPECT_TRUE(main->HasNewActivity(form));
  PumpFor(20);
  EXPECT_GT(RedPixelsInTab(*main, tabOf(form)), 0);
  main->grab().save(QStringLiteral(VEMBA32_BINARY_DIR "/main_window_server_tabs.png"));

  main->WindowTabsClick(tabOf(form));
  PumpFor(20);
  EXPECT_FALSE(main->HasNewActivity(form));
  EXPECT_EQ(RedPixelsInTab(*main, tabOf(form)), 0);

  // Closed while connected: it says goodbye and its tab goes with it.
  main->CloseWindow(form);
  EXPECT_EQ(main->WindowTabs->count(), 1);
  EXPECT_EQ(main->WindowTabs->TabObject(0), idle);
  ASSERT_TRUE(watcher.WaitFor(LineContains("QUIT"), 5000)) << server.Output();
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  main.reset();
  ProcessMessages();
}

}  // namespace
}  // namespace vemba::test
