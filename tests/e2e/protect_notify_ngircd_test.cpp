// A channel operator's automation against a real ngircd with two peers:
// auto-op for a friend as he joins, the clone warning when a second user
// comes from the same host, and revenge on a peer who kicks, deops or bans
// the protected friend. Then the notify list: "/NOTIFY peer" reports the
// peer coming on IRC and leaving it, in the status view and in the notify
// window, and with the redirect option in the current window.

#include "automation/engine.h"
#include "app/install.h"
#include "channels/childwin.h"
#include "foundation/addrmask.h"
#include "logged_on_window.h"
#include "server/servwin.h"
#include "server/servwin_commands.h"
#include "server/ui/notify_window.h"
#include "shell/ui/main.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <string>

namespace vemba::test {
namespace {

class LineView final : public TServerView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Text) override { Lines.push_back(Text); }
  bool Has(const std::string& Text) const {
    return std::find(Lines.begin(), Lines.end(), Text) != Lines.end();
  }
};

class LineMessageView final : public TMessageView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Line, bool) override { Lines.push_back(Line); }
};

// Channel windows without forms, as the frame would open them; the first
// one opened is the current window.
class WindowsRouter final : public TChannelRouter {
 public:
  std::map<std::string, std::pair<std::unique_ptr<LineMessageView>, std::unique_ptr<TMessageWindow>>> Windows;
  bool CurrentIsChannel = false;
  WindowsRouter() {
    Factory = [this](TServerWindow& Server, const std::string& Name, TWindowKind Kind, TWindowMode) {
      auto& [view, window] = Windows[Name];
      view = std::make_unique<LineMessageView>();
      window = std::make_unique<TMessageWindow>(Server, Name, Kind, view.get());
      window->InitWindow();
      return window.get();
    };
  }
  TMessageWindow* Window(const std::string& Name) {
    auto it = Windows.find(Name);
    return it == Windows.end() ? nullptr : it->second.second.get();
  }
  // The first conversation window is the current one, while CurrentIsChannel.
  QObject* CurrentWindow() override {
    return CurrentIsChannel && !Windows.empty() ? &CurrentHandle : nullptr;
  }
  TRouteTarget WindowKind(QObject* Handle) override {
    TMessageWindow* w = Handle && !Windows.empty() ? Windows.begin()->second.second.get() : nullptr;
    return w ? TRouteTarget{true, w->FServerWindow, w} : TRouteTarget{};
  }
  QObject CurrentHandle;
};

std::shared_ptr<TStringList> ListOf(std::initializer_list<const char*> Entries) {
  auto list = std::make_shared<TStringList>();
  for (const char* e : Entries) list->Add(e);
  return list;
}

void Command(TServerWindow& Win, std::string Line) { Win.ExecuteCommand(&Win, Line); }

class AutomationE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Output();
    SetMessageRouter(&Router);
  }
  void TearDown() override {
    SetMessageRouter(nullptr);
    Router.Windows.clear();
    if (Win) ForgetServerWindow(*Win);
    Win.reset();
    ProcessMessages();
    Server.Stop();
    SetAutomation(nullptr);
    SetEventHook(nullptr);
    for (const char* word : {"ADDUSER", "REMUSER", "CHLEVEL", "ENABLE", "DISABLE", "TRIGGER"})
      RegisterCommandHandler(word, nullptr);
  }

  TSettingsFolder Folder;
  TNgircdFixture Server;
  WindowsRouter Router;
  LineView View;
  std::unique_ptr<TServerWindow> Win;
};

TEST_F(AutomationE2E, AnOperatorGivesAutoOpWarnsOfClonesAndAvengesTheProtectedFriend) {
  Folder.Write("events.ini",
               "[Levels]\nEnabled=1\nCount=1\nLevel1=All\n"
               "[All]\nUserCount=1\nUser1=*!*@*\nEventCount=1\n"
               "Event1=ON CLONES:*:#room:/msg #room clones $0 $CloneMask\n");
  Folder.Write("aliases.irc", "");
  InstallAliasEngine();
  Win = LoggedOnServerWindow(View, Server.Port(), [](TServerWindow& w) {
    w.LoadServerScripts(false);
    w.SetRuntimeOption(&OptionsRecord::AutoOpList, ListOf({"friend!*@*"}));
    w.SetRuntimeOption(&OptionsRecord::opEnabled, true);
    w.SetRuntimeOption(&OptionsRecord::ProtectList, ListOf({"friend!*@*"}));
    w.SetRuntimeOption(&OptionsRecord::prEnabled, true);
    w.SetRuntimeOption(&OptionsRecord::UseBanProtect, true);
    w.SetRuntimeOption(&OptionsRecord::BanMethod, bmUser);
  });
  ASSERT_TRUE(Win) << Server.Output();
  Command(*Win, "/JOIN #room");
  ASSERT_TRUE(WaitUntil([&] { return Router.Window("#room") && Router.Window("#room")->FOwnOp; }, 10000));

  TRawIrcClient friendPeer, rude;
  ASSERT_TRUE(friendPeer.Connect(Server.Port()) && friendPeer.Register("friend", "fu")) << Server.Output();
  ASSERT_TRUE(rude.Connect(Server.Port()) && rude.Register("rude", "ru")) << Server.Output();

  // The friend joins and is given operator status.
  friendPeer.Send("JOIN #room");
  ASSERT_TRUE(friendPeer.WaitFor(LineContains("MODE #room +o friend"), 10000)) << Server.Output();

  // A second user from the same host raises the clone warning.
  rude.Send("JOIN #room");
  std::string line;
  ASSERT_TRUE(rude.WaitFor(LineContains("PRIVMSG #room :clones "), 10000, &line)) << Server.Output();
  EXPECT_NE(line.find(" *!*@127.0.0.1"), std::string::npos) << line;

  // rude, made operator, kicks the friend and is kicked back.
  Command(*Win, "/MODE #room +o rude");
  ASSERT_TRUE(rude.WaitFor(LineContains("MODE #room +o rude"), 10000));
  rude.Send("KICK #room friend :go away");
  ASSERT_TRUE(rude.WaitFor(LineContains("KICK #room rude :Don't kick friend"), 10000)) << Server.Output();

  // Both come back; rude deops the friend and loses his own status for it.
  rude.Send("JOIN #room");
  friendPeer.Send("JOIN #room");
  ASSERT_TRUE(friendPeer.WaitFor(LineContains("MODE #room +o friend"), 10000)) << Server.Output();
  Command(*Win, "/MODE #room +o rude");
  ASSERT_TRUE(rude.WaitFor(LineContains("MODE #room +o rude"), 10000));
  rude.Send("MODE #room -o friend");
  ASSERT_TRUE(rude.WaitFor(LineContains("MODE #room -o+o rude friend"), 10000)) << Server.Output();

  // Banned for banning the friend, and kicked.
  Command(*Win, "/MODE #room +o rude");
  ASSERT_TRUE(rude.WaitFor(LineContains("MODE #room +o rude"), 10000));
  rude.Send("MODE #room +b friend!*@*");
  // One "-o-b+b" line, which the server reports change by change.
  for (const char* change :
       {"MODE #room -b friend!*@*", "MODE #room +b rude!*ru@127.0.0.1", "MODE #room -o rude"})
    ASSERT_TRUE(rude.WaitFor(LineContains(change), 10000)) << change << Server.Output();
  ASSERT_TRUE(rude.WaitFor(LineContains("KICK #room rude :That was a bad idea"), 10000)) << Server.Output();
  EXPECT_EQ(Win->RuntimeOptions().BanMethod, bmUser) << "the clone check gave the ban method back";
}

TEST_F(AutomationE2E, NotifyReportsThePeerComingAndGoingInTheStatusViewAndTheNotifyWindow) {
  // The address entry's arrival is looked up, and its event comes with the
  // peer's real address.
  Folder.Write("events.ini",
               "[Levels]\nEnabled=1\nCount=1\nLevel1=All\n"
               "[All]\nUserCount=1\nUser1=*!*@*\nEventCount=1\nEvent1=ON NOTIFY:/msg $nick seen $address\n");
  Folder.Write("aliases.irc", "");
  InstallAliasEngine();
  InstallNotifyWindow(nullptr);
  ShowNotifyWindow();
  ASSERT_TRUE(NotifyWindow);
  Win = LoggedOnServerWindow(View, Server.Port(), [](TServerWindow& w) {
    w.LoadServerScripts(false);
    w.NetworkText = "LocalNet";
    w.SetRuntimeOption(&OptionsRecord::noEnabled, true);
    w.NotificationTimer.SetInterval(200);
  });
  ASSERT_TRUE(Win) << Server.Output();
  EXPECT_EQ(NotifyWindow->FindNetworkItem("localnet"), 0) << "the network's branch comes with the logon";

  Command(*Win, "/NOTIFY peer");
  auto shown = [&](const std::string& Text) {
    return WaitUntil([&] { return View.Has("\x07" + Text); }, 10000);
  };
  TRawIrcClient peer;
  ASSERT_TRUE(peer.Connect(Server.Port()) && peer.Register("peer", "pu")) << Server.Output();
  ASSERT_TRUE(shown("peer is on IRC")) << Server.Output();
  EXPECT_EQ(NotifyWindow->NetworkNicks("LocalNet"), std::vector<std::string>{"peer"});
  EXPECT_FALSE(View.Has("\x07No one in your notify list is on IRC"));
  NotifyWindow->grab().save(QStringLiteral(VEMBA32_BINARY_DIR "/notify_window.png"));

  peer.Send("QUIT :later");
  ASSERT_TRUE(shown("peer has left IRC")) << Server.Output();
  EXPECT_TRUE(NotifyWindow->NetworkNicks("LocalNet").empty());

  // Redirected: the lines go to the current window, a channel window here.
  Command(*Win, "/JOIN #here");
  ASSERT_TRUE(WaitUntil([&] { return Router.Window("#here") != nullptr; }, 10000));
  Router.CurrentIsChannel = true;
  Win->SetRuntimeOption(&OptionsRecord::NotifyRedir, true);
  // An entry with an address mask looks the nick up first.
  Command(*Win, "/NOTIFY -d peer");
  Command(*Win, "/NOTIFY peer!*@*");
  View.Lines.clear();
  TRawIrcClient again;
  ASSERT_TRUE(again.Connect(Server.Port()) && again.Register("peer", "pu")) << Server.Output();
  const std::vector<std::string>& channelLines = Router.Windows.at("#here").first->Lines;
  ASSERT_TRUE(WaitUntil(
      [&] { return std::count(channelLines.begin(), channelLines.end(), "\x07peer is on IRC") == 1; }, 10000))
      << Server.Output();
  EXPECT_FALSE(View.Has("\x07peer is on IRC"));
  EXPECT_TRUE(again.WaitFor(LineContains("PRIVMSG peer :seen ~pu@127.0.0.1"), 10000)) << Server.Output();

  Win->CloseConnection();
  EXPECT_EQ(NotifyWindow->FindNetworkItem("LocalNet"), -1) << "the branch goes with the connection";
  delete NotifyWindow;
}

TEST(NotifyWindowProgram, TheToolsMenuBuildsAndShowsTheNotifyWindow) {
  TSettingsFolder folder;
  ScriptedPrompts prompts;
  auto form = std::make_unique<TMainForm>();
  CreateStartupForms(*form);
  InstallProgram(*form);
  EXPECT_EQ(NotifyWindow, nullptr) << "built when first shown or reported to";
  auto* item = form->Tools1->findChild<QAction*>(QStringLiteral("NotifyWindow1"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("&Notify Window..."));
  EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+N")));
  item->trigger();
  ASSERT_NE(NotifyWindow, nullptr);
  EXPECT_TRUE(NotifyWindow->isVisible());
  // The server windows report to it.
  NotifyDisplay().AddNetworkLines("somenet", {"amy"});
  EXPECT_EQ(NotifyWindow->NetworkNicks("SOMENET"), std::vector<std::string>{"amy"});
  form.reset();
  EXPECT_EQ(NotifyWindow, nullptr);
  NotifyDisplay().AddNetworkLines("somenet", {"amy"});  // the default again: nothing
  SetAutomation(nullptr);
  SetEventHook(nullptr);
}

}  // namespace
}  // namespace vemba::test
