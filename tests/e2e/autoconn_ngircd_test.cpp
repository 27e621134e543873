// The auto-connect list against a real IRC server (ngircd) on 127.0.0.1:
// every listed profile connects at start, and each runs its auto-exec
// commands after logon, in their order.

#include "linkfile_windows.h"

#include "platform/profile.h"
#include "platform/strings.h"
#include "server/autoexec.h"
#include "server/connect.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vemba::test {
namespace {

class AutoConnE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Output();
    ASSERT_TRUE(Watcher.Connect(Server.Port()));
    ASSERT_TRUE(Watcher.Register("watcher"));
    Watcher.Send("JOIN #auto");
    ASSERT_TRUE(Watcher.WaitFor(LineContains("JOIN :#auto")));
  }
  void TearDown() override { PumpFor(20); }

  // A profile that connects by itself and runs Commands at logon.
  std::string Profile(const std::string& Name, const std::string& Nick,
                      const std::vector<std::string>& Commands) {
    TUserSection u;
    u.ServerPref = "127.0.0.1:" + std::to_string(Server.Port());
    u.Nick1 = Nick;
    u.Nick2 = Nick + "_";
    u.EMail = Nick + "@example.org";
    u.Name = "Auto " + Nick;
    u.AutoConnect = true;
    const std::string path = Folder.Path(Name);
    WriteUserSection(path, u);
    TStringList lines;
    for (const std::string& c : Commands) lines.Add(c);
    SaveAutoExec(path, lines);
    return path;
  }

  // What Nick said in #auto, in the order the watcher saw it.
  std::vector<std::string> SaidBy(const std::string& Nick) const {
    std::vector<std::string> out;
    const std::string prefix = ":" + Nick + "!";
    const std::string mark = " PRIVMSG #auto :";
    for (const std::string& l : Watcher.Lines()) {
      size_t at = l.find(mark);
      if (l.rfind(prefix, 0) == 0 && at != std::string::npos) out.push_back(l.substr(at + mark.size()));
    }
    return out;
  }

  TSettingsFolder Folder;
  ScriptedPrompts Prompts;
  TNgircdFixture Server;
  TRawIrcClient Watcher;
  TPlainWindowsHost Windows;
};

TEST_F(AutoConnE2E, BothListedProfilesConnectAtStartAndRunTheirCommandsInOrder) {
  const std::vector<std::string> annCommands = {"/JOIN #auto", "/PRIVMSG #auto one", "/PRIVMSG #auto two",
                                                "/PRIVMSG #auto three"};
  const std::vector<std::string> bobCommands = {"/JOIN #auto", "/PRIVMSG #auto alpha", "/PRIVMSG #auto beta"};
  const std::string ann = Profile("ann.ini", "ann", annCommands);
  // A profile name with a blank in it is one entry of the list.
  const std::string bob = Profile("bob profile.ini", "bob", bobCommands);
  Folder.Write("autoconn.irc", ann + "\r\n" + bob + "\r\n");

  WMStartup({});
  ASSERT_EQ(Windows.Windows.size(), 2u);
  ASSERT_TRUE(
      WaitUntil([&] { return Windows.Windows[0]->FLoggedOn && Windows.Windows[1]->FLoggedOn; }, 10000))
      << Windows.AllLines() << Server.Output();
  ASSERT_TRUE(WaitUntil([&] { return SaidBy("ann").size() == 3 && SaidBy("bob").size() == 2; }, 10000))
      << Windows.AllLines();
  EXPECT_EQ(SaidBy("ann"), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(SaidBy("bob"), (std::vector<std::string>{"alpha", "beta"}));
  // Each window runs its own profile's commands only.
  EXPECT_EQ(Windows.Windows[0]->FNick, "ann");
  EXPECT_EQ(Windows.Windows[1]->FNick, "bob");
  EXPECT_TRUE(Prompts.Boxes.empty());
}

TEST_F(AutoConnE2E, AutoExecStopsAtTheFirstGapAndALineThatIsNoCommandIsRefused) {
  const std::string p =
      Profile("gap.ini", "gap", {"/JOIN #auto", "PRIVMSG #auto :no slash", "/PRIVMSG #auto after"});
  // A gap in the numbering ends the list at logon.
  WritePrivateProfileString("AutoExec", "auto4", "", p);
  WritePrivateProfileString("AutoExec", "auto5", "/PRIVMSG #auto beyond the gap", p);
  Folder.Write("autoconn.irc", p + "\r\n");
  WMStartup({});
  ASSERT_EQ(Windows.Windows.size(), 1u);
  TServerWindow* w = Windows.Windows[0].get();
  ASSERT_TRUE(WaitUntil([&] { return SaidBy("gap").size() == 1; }, 10000)) << Windows.AllLines();
  w->ProcessCommand(w, "/PRIVMSG #auto last");
  ASSERT_TRUE(WaitUntil([&] { return SaidBy("gap").size() == 2; }, 10000)) << Windows.AllLines();
  EXPECT_EQ(SaidBy("gap"), (std::vector<std::string>{"after", "last"}));
  EXPECT_NE(Windows.AllLines().find("Not a Command"), std::string::npos) << Windows.AllLines();
}

}  // namespace
}  // namespace vemba::test
