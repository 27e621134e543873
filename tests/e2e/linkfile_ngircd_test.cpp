// Link files against a real IRC server (ngircd) on 127.0.0.1: the window a
// link file brings up connects and joins the channel it names, as another
// user in that channel sees it.

#include "linkfile_windows.h"

#include "server/connect.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace vemba::test {
namespace {

class LinkFileE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Output();
    TUserSection u;
    u.Nick1 = "linker";
    u.Nick2 = "linker_";
    u.EMail = "link@example.org";
    u.Name = "Link User";
    WriteUserSection(DefaultProfileFile(), u);
    ASSERT_TRUE(Watcher.Connect(Server.Port()));
    ASSERT_TRUE(Watcher.Register("watcher"));
  }
  void TearDown() override { PumpFor(20); }

  std::string Link(const std::string& Name, const std::string& Channel) {
    Folder.Write(Name, "TITLE Test Net\r\nSERVER 127.0.0.1\r\nPORT " + std::to_string(Server.Port()) +
                           "\r\nCHANNEL " + Channel + "\r\n");
    return Folder.Path(Name);
  }
  void WatchChannel(const std::string& Channel) {
    Watcher.Send("JOIN #" + Channel);
    ASSERT_TRUE(Watcher.WaitFor(LineContains("JOIN :#" + Channel)));
  }

  TSettingsFolder Folder;
  ScriptedPrompts Prompts;
  TNgircdFixture Server;
  TRawIrcClient Watcher;
  TPlainWindowsHost Windows;
};

TEST_F(LinkFileE2E, TheStartLinkConnectsAndJoinsItsChannel) {
  WatchChannel("help");
  WMStartup({Link("help.lnk", "help")});
  ASSERT_EQ(Windows.Windows.size(), 1u);
  TServerWindow* w = Windows.Windows[0].get();
  ASSERT_TRUE(WaitUntil([&] { return w->FLoggedOn; }, 10000)) << Windows.AllLines() << Server.Output();
  EXPECT_EQ(w->FNick, "linker");
  std::string line;
  ASSERT_TRUE(Watcher.WaitFor(LineContains(":linker!"), 10000, &line)) << Windows.AllLines();
  EXPECT_NE(line.find(" JOIN :#help"), std::string::npos) << line;
  EXPECT_TRUE(w->FPendingJoins.empty());
}

TEST_F(LinkFileE2E, ASecondLinkToTheSameServerJoinsThroughTheLoggedOnWindow) {
  WatchChannel("first");
  WatchChannel("second");
  OpenLinkFile(Link("first.lnk", "first"));
  TServerWindow* w = Windows.Windows.at(0).get();
  ASSERT_TRUE(WaitUntil([&] { return w->FLoggedOn; }, 10000)) << Windows.AllLines();
  ASSERT_TRUE(Watcher.WaitFor(LineContains(":linker!"), 10000));

  WMOpenLinkFile(Link("second.lnk", "second"));
  EXPECT_EQ(Windows.Windows.size(), 1u);  // the window of that server, found by its host
  std::string line;
  ASSERT_TRUE(Watcher.WaitFor(LineContains("JOIN :#second"), 10000, &line)) << Windows.AllLines();
  EXPECT_EQ(line.rfind(":linker!", 0), 0u) << line;
  EXPECT_TRUE(Prompts.Boxes.empty());
}

TEST_F(LinkFileE2E, ALinkChannelThatIsSeveralChannelsJoinsNone) {
  WatchChannel("a");
  OpenLinkFile(Link("bad.lnk", "a,#b"));
  TServerWindow* w = Windows.Windows.at(0).get();
  ASSERT_TRUE(WaitUntil([&] { return w->FLoggedOn; }, 10000)) << Windows.AllLines();
  // The server keeps the order of one client's lines: a join sent at logon
  // would reach the channel before this message reaches the watcher.
  w->ProcessCommand(w, "/PRIVMSG watcher done");
  ASSERT_TRUE(Watcher.WaitFor(LineContains("PRIVMSG watcher :done"), 10000));
  for (const std::string& l : Watcher.Lines())
    EXPECT_FALSE(l.rfind(":linker!", 0) == 0 && l.find(" JOIN ") != std::string::npos) << l;
  EXPECT_NE(Windows.AllLines().find("not a single channel name"), std::string::npos) << Windows.AllLines();
}

}  // namespace
}  // namespace vemba::test
