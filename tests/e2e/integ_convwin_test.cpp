// The program's main window against a real ngircd on 127.0.0.1: the own
// JOIN opens a channel window in the frame with its tab and names list, a
// channel message while another window is active marks the tab, a private
// message opens a query, and closing a window takes its tab away.

#include "e2e_windows.h"
#include "channels/ui/childwin_form.h"
#include "channels/ui/names_view.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"
#include "textview/ui/txtscrol.h"

#include "shell/main_windows_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

TMessageWindowForm* Conversation(TMainForm& Main, const std::string& Target) {
  for (QWidget* w : Main.MdiChildren())
    if (auto* f = dynamic_cast<TMessageWindowForm*>(w); f && f->Window().Target() == Target) return f;
  return nullptr;
}

bool Shows(TMessageWindowForm* Form, const std::string& Text) {
  if (!Form) return false;
  for (int i = 0; i < Form->TextScroller1->TextCount(); ++i)
    if (Form->TextScroller1->Text(i).find(Text) != std::string::npos) return true;
  return false;
}

TEST(MainWindowConversationE2E, JoinAndPrivateMessageOpenWindowsWithTabsInTheFrame) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient peer;
  ASSERT_TRUE(peer.Connect(server.Port()));
  ASSERT_TRUE(peer.Register("peer")) << server.Output();
  peer.Send("JOIN #convo");
  ASSERT_TRUE(peer.WaitFor(LineContains("JOIN")));

  ScriptedPrompts prompts;
  auto main = ShownMainForm();
  InstallConversationWindows(*main);

  TServerWindowForm* form = CreateServerWindowForm(*main, "");
  TServerWindow& s = form->Server();
  SetLocalUser(s, "convuser", server.Port());
  auto tabOf = [&](QWidget* W) { return main->WindowTabs->IndexOfObject(W); };
  form->ConnectBtn->click();
  ASSERT_TRUE(WaitUntil([&] { return s.FLoggedOn; }, 10000)) << server.Output();

  s.ProcessCommand(&s, "/join #convo");
  ASSERT_TRUE(WaitUntil([&] { return Conversation(*main, "#convo") != nullptr; }, 5000)) << server.Output();
  QPointer<TMessageWindowForm> chan = Conversation(*main, "#convo");
  ASSERT_GE(tabOf(chan), 0);
  EXPECT_EQ(main->WindowTabs->tabText(tabOf(chan)), "#convo");
  ASSERT_TRUE(WaitUntil([&] { return chan->NamesList->model()->rowCount() == 2; }, 5000));

  // The server window is the active one when the peer speaks in the channel.
  main->WindowTabsClick(tabOf(form));
  PumpFor(20);
  ASSERT_EQ(main->CurrentTabWindow(), form);
  peer.Send("PRIVMSG #convo :anyone here?");
  ASSERT_TRUE(WaitUntil([&] { return Shows(chan, "anyone here?"); }, 5000));
  EXPECT_TRUE(main->HasNewActivity(chan));
  PumpFor(20);
  EXPECT_GT(RedPixelsInTab(*main, tabOf(chan)), 0);
  main->WindowTabsClick(tabOf(chan));
  PumpFor(20);
  EXPECT_FALSE(main->HasNewActivity(chan));

  // A private message opens a query of its own.
  peer.Send("PRIVMSG convuser :a word in private");
  ASSERT_TRUE(WaitUntil([&] { return Shows(Conversation(*main, "peer"), "a word in private"); }, 5000));
  TMessageWindowForm* query = Conversation(*main, "peer");
  EXPECT_EQ(query->Window().Kind(), TWindowKind::Query);
  EXPECT_EQ(main->WindowTabs->tabText(tabOf(query)), "peer");
  EXPECT_EQ(main->WindowTabs->count(), 3);
  main->grab().save(QStringLiteral(VEMBA32_BINARY_DIR "/main_window_conversation_tabs.png"));

  // Closed, the channel window goes and takes its tab.
  main->CloseWindow(chan);
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(chan.isNull());
  EXPECT_EQ(main->WindowTabs->count(), 2);
  EXPECT_EQ(tabOf(chan), -1);

  RemoveConversationWindows(*main);
  main.reset();
  ProcessMessages();
}

}  // namespace
}  // namespace vemba::test
