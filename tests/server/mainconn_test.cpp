// The server-window registry of the main window without widgets: plain
// server windows over scripted connections, a host that records what the
// registry asks of the main window, and a private settings folder.

#include "server/mainconn.h"

#include "platform/profile.h"
#include "server/connect.h"
#include "server/linkfile.h"
#include "server/servwin.h"
#include "server/servwin_fixture.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// What the main window would do, recorded.
class RecordingConnHost final : public TMainConnHost {
 public:
  struct DialogRun {
    std::string Profile;
    bool Shown;
  };
  std::vector<DialogRun> Dialogs;
  // Answers are used up from the front, one for each shown dialog; a hidden run takes none.
  std::deque<bool> DialogAnswers;  // OK for a shown dialog; empty: OK
  bool FailCreate = false;
  int Tiles = 0;
  std::vector<TServerWindow*> Fronted;
  std::vector<TServerWindow*> TornOff;
  // The host owns the windows, and the other lists hold plain pointers into this one. A torn-off
  // window stays in here too.
  std::vector<std::unique_ptr<TServerWindow>> Windows;
  // Each window was given a plain pointer to its view, so a view has to outlive its window.
  std::map<TServerWindow*, std::unique_ptr<RecordingView>> Views;

  // Settings are filled from the profile before the answer is decided, so a cancelled dialog has
  // changed them as well. A hidden run counts as confirmed.
  bool RunConnectionDialog(const std::string& Profile, bool Show, TConnectionSettings& Settings) override {
    Dialogs.push_back({Profile, Show});
    Settings = LoadConnectionSettings(Profile);
    if (!Show) return true;
    if (DialogAnswers.empty()) return true;
    bool ok = DialogAnswers.front();
    DialogAnswers.pop_front();
    return ok;
  }
  // The view is made first because the window's constructor takes a pointer to it, and it is
  // stored last because its key is the address of the finished window.
  TServerWindow* MakeServerWindow(const std::string& Profile) override {
    if (FailCreate) throw std::runtime_error("out of windows");
    auto view = std::make_unique<RecordingView>();
    Windows.push_back(std::make_unique<TServerWindow>(Profile, view.get()));
    Views[Windows.back().get()] = std::move(view);
    return Windows.back().get();
  }
  void TileWindows() override { ++Tiles; }
  void BringToFront(TServerWindow& Server) override { Fronted.push_back(&Server); }
  // The frame's windows are worked out as all windows less the torn-off ones, in the order they
  // were created. A test tears a window off just by putting it in TornOff.
  std::vector<TServerWindow*> FrameServerWindows() const override {
    std::vector<TServerWindow*> out;
    for (const auto& w : Windows)
      if (std::find(TornOff.begin(), TornOff.end(), w.get()) == TornOff.end()) out.push_back(w.get());
    return out;
  }
  std::vector<TServerWindow*> TornOffServerWindows() const override { return TornOff; }

  RecordingView& ViewOf(TServerWindow* W) { return *Views.at(W); }
};

class MainConnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ConnectionStarted outlives a single test, so it is reset here and in TearDown; left true, it
    // would make WMStartup open nothing in the next test.
    ConnectionStarted = false;
    SetMainConnHost(&Host);
    UseFakeLinks(Links);
  }
  void TearDown() override {
    // Windows go first, while their views are still there. Left to the host's destructor, the
    // order would be the reverse of the declarations: Views before Windows. The messages are then
    // processed with the host still set, and only after that are the factory and the host taken
    // away.
    Host.Windows.clear();
    ProcessMessages();
    SetServerLinkFactory(nullptr);
    SetMainConnHost(nullptr);
    ConnectionStarted = false;
  }

  // A profile in the settings folder.
  std::string Profile(const std::string& Name, const std::string& Server, bool AutoConnect,
                      const std::string& Nick = "linker") {
    // The full path comes back, so a test can use it as a line of autoconn.irc or compare it with
    // a window's FProfileFile.
    return ProfileAt(Folder.Path(Name), Server, AutoConnect, Nick);
  }
  // The fixed e-mail address is what gives windows from these profiles the user name "user", the
  // part before the "@". The second nick is the first with "_" added, so "linker" gets "linker_".
  std::string ProfileAt(const std::string& Path, const std::string& Server, bool AutoConnect,
                        const std::string& Nick) {
    TUserSection u;
    u.NetworkPref = "TestNet";
    u.ServerPref = Server;
    u.Nick1 = Nick;
    u.Nick2 = Nick + "_";
    u.EMail = "user@example.org";
    u.Name = "Link User";
    u.AutoConnect = AutoConnect;
    WriteUserSection(Path, u);
    return Path;
  }

  // A link file's window takes the default profile, which must name the
  // user before the window connects.
  void DefaultUser() { ProfileAt(DefaultProfileFile(), "", false, "linker"); }

  // The window over its scripted connection up to logon.
  void LogOn(TServerWindow* W, FakeLinkState& L) {
    // Logon takes two steps: the connect event makes the window register, and the replies 001 and
    // 376 then log it on. The replies are addressed to the window's current nick. A failed ASSERT
    // leaves only this helper, not the test that called it.
    L.Connected = true;
    L.Events.OnConnect();
    ASSERT_TRUE(W->FRegistered);
    L.Inbound +=
        ":irc.test.local 001 " + W->FNick + " :Welcome\r\n:irc.test.local 376 " + W->FNick + " :End\r\n";
    L.Events.OnRead();
    ASSERT_TRUE(W->FLoggedOn);
  }

  std::string LinkFile(const std::string& Name, const std::string& Text) {
    Folder.Write(Name, Text);
    return Folder.Path(Name);
  }

  // Declared first, the folder is made before the other members and destroyed after them.
  TSettingsFolder Folder;
  ScriptedPrompts Prompts;
  RecordingConnHost Host;
  std::vector<std::shared_ptr<FakeLinkState>> Links;
};

// These settings name no profile file, so the windows made from them have no profile that could
// ask for tiling. The chosen entry has two ports, which lets a test see that the first one, 6668,
// is tried.
TConnectionSettings Settings(const std::string& EMail) {
  TConnectionSettings s;
  s.ProfileFile = "";
  s.ConnectionItems = {"irc.one.test:6667", "irc.two.test:6668,6669"};
  s.User.ServerPref = "irc.two.test:6668,6669";
  s.User.NetworkPref = "TestNet";
  s.User.Nick1 = "nick";
  s.User.Nick2 = "nick2";
  s.User.EMail = EMail;
  s.User.Name = "Real Name";
  s.User.Password = "secret";
  s.User.ModeInvisible = true;
  s.User.ModeWallops = true;
  return s;
}

// --- Creating windows ------------------------------------------------------------

TEST_F(MainConnTest, CreateServerWindowTakesTheDialogsValuesAndUserNameBeforeTheAt) {
  struct Case {
    std::string EMail, UserName;
  } cases[] = {
      {"someone@example.org", "someone"},
      {"nobody", ""},  // no "@": no user name
      {"@example.org", ""},
      {"a@b@c", "a"},                                       // the first "@"
      {std::string(30, 'u') + "@x", std::string(20, 'u')},  // cut to 20
  };
  // The windows pile up over the rounds, so the checks use the returned pointer and not an index
  // into Host.Windows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.EMail);
    TServerWindow* w = CreateServerWindow(Settings(c.EMail));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FUserName, c.UserName);
    EXPECT_EQ(w->FNick, "nick");
    EXPECT_EQ(w->FAltNick, "nick2");
    EXPECT_EQ(w->FRealName, "Real Name");
    EXPECT_EQ(w->FPassword, "secret");
    EXPECT_TRUE(w->FModeInvisible);
    // Two of the four modes are set in Settings and two are not, so a flag copied to the wrong
    // field would show.
    EXPECT_FALSE(w->FModeServerMsg);
    EXPECT_TRUE(w->FModeWallops);
    EXPECT_FALSE(w->FModeOper);
    EXPECT_EQ(w->ConnectionText, "irc.two.test:6668,6669");
    EXPECT_EQ(w->ConnectionItems.size(), 2u);
    EXPECT_EQ(w->NetworkText, "TestNet");
    EXPECT_TRUE(w->ConnectBtnEnabled);  // initialised
    EXPECT_TRUE(Links.empty());         // nothing connects by itself
  }
  EXPECT_TRUE(Prompts.Boxes.empty());
}

// Each value is longer than its field: 60 characters are cut to 45 for the nicks and the password,
// and 100 are cut to 80 for the real name.
TEST_F(MainConnTest, CreateServerWindowCutsEachShortFieldToItsWidth) {
  TConnectionSettings s = Settings("u@h");
  s.User.Nick1 = std::string(60, 'n');
  s.User.Nick2 = std::string(60, 'a');
  s.User.Name = std::string(100, 'r');
  s.User.Password = std::string(60, 'p');
  TServerWindow* w = CreateServerWindow(s);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->FNick.size(), 45u);
  EXPECT_EQ(w->FAltNick.size(), 45u);
  EXPECT_EQ(w->FRealName.size(), 80u);
  EXPECT_EQ(w->FPassword.size(), 45u);
}

// The host's exception must not reach the caller: it becomes one message box and a null result, so
// callers of CreateServerWindow have to check for null.
TEST_F(MainConnTest, AFailedCreationSaysSoAndGivesNoWindow) {
  Host.FailCreate = true;
  EXPECT_EQ(CreateServerWindow(Settings("u@h")), nullptr);
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Error creating server window");
  // The registry goes on working afterwards.
  Host.FailCreate = false;
  EXPECT_NE(CreateServerWindow(Settings("u@h")), nullptr);
}

TEST_F(MainConnTest, AWindowWhoseProfileAsksForTilingTilesTheFrame) {
  std::string tiled = Profile("tiled.ini", "irc.test:6667", false);
  WritePrivateProfileString("General", "AutoTile", "1", tiled);
  TConnectionSettings s = Settings("u@h");
  // The first window has no profile file and must leave the count at 0; only then does the same
  // call with the tiling profile raise it to 1.
  CreateServerWindow(s);
  EXPECT_EQ(Host.Tiles, 0);
  s.ProfileFile = tiled;
  CreateServerWindow(s);
  EXPECT_EQ(Host.Tiles, 1);
}

// --- New connections --------------------------------------------------------------

TEST_F(MainConnTest, NewConnectionFromTheDialogOpensAWindowOnlyWhenConfirmed) {
  // The first dialog is cancelled and the second confirmed, so two calls give two dialog runs but
  // one window.
  Host.DialogAnswers = {false, true};
  NewConnection(false, "");
  EXPECT_TRUE(ConnectionStarted);  // set even when the user cancels
  EXPECT_TRUE(Host.Windows.empty());
  NewConnection(false, "");
  ASSERT_EQ(Host.Dialogs.size(), 2u);
  EXPECT_TRUE(Host.Dialogs[1].Shown);
  EXPECT_EQ(Host.Dialogs[1].Profile, "");
  EXPECT_EQ(Host.Windows.size(), 1u);
}

// Both profiles open a window without showing the dialog, but AutoConnect decides whether it
// connects. The idle one only has its server entry filled in. From "7001,7002" the first port is
// opened.
TEST_F(MainConnTest, AnAutomaticConnectionLoadsTheNamedProfileAndConnectsWhenItSaysSo) {
  Profile("auto.ini", "irc.auto.test:7001,7002", true, "autonick");
  Profile("idle.ini", "irc.idle.test:7003", false, "idlenick");
  NewConnection(true, "auto.ini");  // a bare name lies in the program's folder
  NewConnection(true, "idle.ini");
  ASSERT_EQ(Host.Dialogs.size(), 2u);
  EXPECT_FALSE(Host.Dialogs[0].Shown);
  EXPECT_EQ(Host.Dialogs[0].Profile, Folder.Path("auto.ini"));
  ASSERT_EQ(Host.Windows.size(), 2u);
  TServerWindow* a = Host.Windows[0].get();
  EXPECT_EQ(a->FProfileFile, Folder.Path("auto.ini"));
  EXPECT_EQ(a->FNick, "autonick");
  EXPECT_EQ(a->FUserName, "user");
  EXPECT_EQ(a->FNetworkName, "TestNet");
  ASSERT_EQ(Links.size(), 1u);  // only the auto-connect profile connects
  EXPECT_EQ(Links[0]->OpenedHost, "irc.auto.test");
  EXPECT_EQ(Links[0]->OpenedPort, 7001);
  EXPECT_TRUE(a->FConnecting);
  EXPECT_FALSE(Host.Windows[1]->FConnecting);
  EXPECT_EQ(Host.Windows[1]->ConnectionText, "irc.idle.test:7003");
}

TEST_F(MainConnTest, AnAutomaticConnectionRefusesAProfilePathTooLongToKeep) {
  // The name alone is four characters over the limit, so the path is too long whatever folder it
  // lies in.
  const std::string name = std::string(MaxProfilePathLength, 'p') + ".ini";
  Profile(name, "irc.auto.test:7001", true, "autonick");
  NewConnection(true, name);
  EXPECT_TRUE(Host.Windows.empty()) << "no window works on a cut path";
  EXPECT_TRUE(Links.empty());
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "The profile path is longer than " + std::to_string(MaxProfilePathLength) +
                                       " characters: " + Folder.Path(name));
}

// The path has 133 characters: one slash, 120 letters and the 12 of "/profile.ini". No view is
// handed over and no host is set, as keeping the path needs neither.
TEST(ServerWindowProfile, TheWindowKeepsTheWholeProfilePath) {
  const std::string path = "/" + std::string(120, 'd') + "/profile.ini";
  TServerWindow w(path);
  EXPECT_EQ(w.FProfileFile, path);
}

// A missing profile still gives a window, because that is where the message is shown; no link is
// made for it.
TEST_F(MainConnTest, AProfileThatIsGoneOpensAWindowThatSaysSo) {
  NewConnection(true, "missing.ini");
  ASSERT_EQ(Host.Windows.size(), 1u);
  EXPECT_TRUE(
      Host.ViewOf(Host.Windows[0].get()).Has("\x0fProfile " + Folder.Path("missing.ini") + " not found"));
  EXPECT_TRUE(Links.empty());
}

// --- Finding windows ------------------------------------------------------------------

TEST_F(MainConnTest, WindowsAreFoundByNetworkAndByHostWithoutRegardToCaseInTheFrameOnly) {
  TServerWindow* a = CreateServerWindow(Settings("u@h"));
  TServerWindow* b = CreateServerWindow(Settings("u@h"));
  TServerWindow* c = CreateServerWindow(Settings("u@h"));
  // Network and host are set by hand because no connection is made here that could fill them in.
  a->FNetworkName = "EFnet";
  a->FServerHost = "irc.efnet.test";
  b->FNetworkName = "Undernet";
  b->FServerHost = "irc.under.test";
  c->FNetworkName = "Torn";
  c->FServerHost = "irc.torn.test";
  // The window is still owned by Host.Windows and only leaves the list that FrameServerWindows
  // gives, so neither search can reach it.
  Host.TornOff = {c};

  struct Case {
    std::string Name;
    TServerWindow* ByNetwork;
    TServerWindow* ByHost;
  } cases[] = {
      {"efnet", a, nullptr},
      {"UNDERNET", b, nullptr},
      {"IRC.Under.Test", nullptr, b},
      {"irc.efnet.test", nullptr, a},
      {"Torn", nullptr, nullptr},  // torn-off windows are not searched
      {"irc.torn.test", nullptr, nullptr},
      {"", nullptr, nullptr},  // an empty name matches no window
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    EXPECT_EQ(FindServerByName(k.Name), k.ByNetwork);
    EXPECT_EQ(FindServerByHost(k.Name), k.ByHost);
  }
  // A window that has not connected yet has no server host.
  a->FServerHost.clear();
  b->FServerHost.clear();
  // With both frame windows' hosts empty, a plain comparison would match the empty name to the
  // first of them. The search has to turn an empty name away before it compares.
  EXPECT_EQ(FindServerByHost(""), nullptr);
}

// Within each group the host's order counts: with both windows torn off as {b, a}, the answer is b
// although a was created first.
TEST_F(MainConnTest, FirstServerWindowIsTheFrameFirstThenTheTornOffOnes) {
  EXPECT_EQ(FirstServerWindow(), nullptr);
  TServerWindow* a = CreateServerWindow(Settings("u@h"));
  TServerWindow* b = CreateServerWindow(Settings("u@h"));
  EXPECT_EQ(FirstServerWindow(), a);
  Host.TornOff = {a};
  EXPECT_EQ(FirstServerWindow(), b);
  Host.TornOff = {b, a};
  EXPECT_EQ(FirstServerWindow(), b);
}

// --- Connect and join ------------------------------------------------------------------

TEST_F(MainConnTest, ALinkToALoggedOnWindowJoinsAtOnce) {
  TServerWindow* w = CreateServerWindow(Settings("u@h"));
  // The window learns its server host by connecting to this entry, and that is how the link in
  // capitals finds it later.
  w->ConnectionText = "irc.link.test:6667";
  w->ConnectBtnClick();
  ASSERT_EQ(Links.size(), 1u);
  LogOn(w, *Links[0]);
  // Registration has already written to the link. Clearing that lets the check below demand
  // exactly one JOIN and nothing else.
  Links[0]->Sent.clear();

  ConnectAndJoin("IRC.LINK.TEST", "6667", "Example Chat", "help");
  EXPECT_TRUE(ConnectionStarted);
  EXPECT_EQ(Host.Fronted, std::vector<TServerWindow*>{w});
  EXPECT_TRUE(Host.ViewOf(w).Has("\x01Joining Example Chat (#help)"));
  EXPECT_EQ(Links[0]->Sent, "JOIN #help\r\n");
  EXPECT_TRUE(w->FPendingJoins.empty());
  EXPECT_EQ(Links.size(), 1u);  // no new connection
  EXPECT_EQ(Host.Windows.size(), 1u);
}

// A first start: the default profile names nobody, so the link's window
// says how to set a nick instead of registering an empty one.
TEST_F(MainConnTest, ALinkWithoutANickInTheDefaultProfileSaysSoAndDoesNotConnect) {
  ConnectAndJoin("irc.link.test", "6667", "Example Chat", "help");
  ASSERT_EQ(Host.Windows.size(), 1u);
  TServerWindow* w = Host.Windows[0].get();
  EXPECT_TRUE(Links.empty());
  EXPECT_FALSE(w->FConnecting);
  EXPECT_TRUE(
      Host.ViewOf(w).Has("\x0f No nickname specified: enter one under Nickname in IRC > New IRC Server "
                         "Connection... (or in [User] Nick1 of the profile) and connect again"));
  // The channel stays queued although nothing connects, so it is still waiting when the user has
  // entered a nick and connects again.
  EXPECT_EQ(w->FPendingJoins, std::vector<std::string>{"help"});
}

TEST_F(MainConnTest, TheSameLinkTwiceBeforeLogonQueuesTheChannelTwiceAndConnectsOnce) {
  // The default profile names another server and port on purpose: only its identity may be used,
  // and the address has to come from the link.
  ProfileAt(DefaultProfileFile(), "irc.default.test:6667", false, "linker");
  ConnectAndJoin("irc.link.test", "6670", "Example Chat", "help");
  ASSERT_EQ(Host.Windows.size(), 1u);
  TServerWindow* w = Host.Windows[0].get();
  // The new window takes the link's server and port, and connects.
  ASSERT_EQ(Links.size(), 1u);
  EXPECT_EQ(Links[0]->OpenedHost, "irc.link.test");
  EXPECT_EQ(Links[0]->OpenedPort, 6670);
  EXPECT_EQ(w->FNick, "linker");  // identity from the default profile
  EXPECT_EQ(Host.Dialogs.size(), 1u);
  EXPECT_FALSE(Host.Dialogs[0].Shown);

  // The second link comes while the first connection is still being made. The window must be found
  // already at this stage, or a second window would open.
  ConnectAndJoin("irc.link.test", "6670", "Example Chat", "help");
  EXPECT_EQ(Host.Windows.size(), 1u);
  EXPECT_EQ(Links.size(), 1u);  // still the one attempt
  RecordingView& v = Host.ViewOf(w);
  EXPECT_EQ(v.Count("\x01Joining Example Chat (#help)"), 1);
  // The literal is split after the escape because a hex escape takes in every hex digit that
  // follows, and the "A" of "Already" is one.
  EXPECT_EQ(v.Count("\x01"
                    "Already attempting to join Example Chat (#help)"),
            1);
  // The queue keeps duplicates: each link adds its entry, and each entry is sent as a JOIN of its
  // own at logon.
  EXPECT_EQ(w->FPendingJoins, (std::vector<std::string>{"help", "help"}));

  // Both queued joins go out at logon.
  LogOn(w, *Links[0]);
  // The two lines are searched for, not compared with the whole text, because Sent also holds what
  // the window wrote to register.
  EXPECT_NE(Links[0]->Sent.find("JOIN #help\r\nJOIN #help\r\n"), std::string::npos) << Links[0]->Sent;
}

TEST_F(MainConnTest, ALinkToAnIdleWindowQueuesTheChannelAndConnectsIt) {
  TServerWindow* w = CreateServerWindow(Settings("u@h"));
  w->FServerHost = "irc.two.test";  // as a closed connection leaves it
  ConnectAndJoin("irc.two.test", "6667", "Two", "chan");
  EXPECT_EQ(w->FPendingJoins, std::vector<std::string>{"chan"});
  ASSERT_EQ(Links.size(), 1u);
  EXPECT_EQ(Links[0]->OpenedHost, "irc.two.test");
  // The link asks for 6667, but a window that already exists connects with its own entry
  // "irc.two.test:6668,6669", whose first port is 6668.
  EXPECT_EQ(Links[0]->OpenedPort, 6668);  // the window's own entry
  EXPECT_TRUE(Host.ViewOf(w).Has("\x01Joining Two (#chan)"));
}

// Between connect and logon the window is registered but neither connecting nor logged on. A check
// of FConnecting alone would take it for idle and start a second connection, losing the one in
// progress.
TEST_F(MainConnTest, ALinkToAWindowThatIsRegisteringDoesNotStartItAgain) {
  TServerWindow* w = CreateServerWindow(Settings("u@h"));
  w->ConnectionText = "irc.reg.test:6667";
  w->ConnectBtnClick();
  Links[0]->Connected = true;
  Links[0]->Events.OnConnect();
  ASSERT_TRUE(w->FRegistered);
  ASSERT_FALSE(w->FConnecting);
  ASSERT_FALSE(w->FLoggedOn);
  ConnectAndJoin("irc.reg.test", "6667", "", "later");
  EXPECT_EQ(Links.size(), 1u);
  EXPECT_TRUE(w->FRegistered);
  EXPECT_EQ(w->FPendingJoins, std::vector<std::string>{"later"});
}

// An empty channel is not an error: the window comes to the front and the notice leaves out the
// brackets, but nothing is sent.
TEST_F(MainConnTest, ALinkWithoutAChannelOnlyBringsTheWindowUp) {
  TServerWindow* w = CreateServerWindow(Settings("u@h"));
  w->ConnectionText = "irc.up.test:6667";
  w->ConnectBtnClick();
  LogOn(w, *Links[0]);
  Links[0]->Sent.clear();
  ConnectAndJoin("irc.up.test", "6667", "Up", "");
  EXPECT_EQ(Host.Fronted.size(), 1u);
  EXPECT_TRUE(Host.ViewOf(w).Has("\x01Joining Up"));
  EXPECT_EQ(Links[0]->Sent, "");
  EXPECT_EQ(Links.size(), 1u);
}

TEST_F(MainConnTest, AChannelThatIsNotOneChannelNameIsRefusedAndNeverSent) {
  // Each of these would do more than join one channel or break the command: a comma lists several
  // channels, a blank starts the next parameter, and "0" leaves all channels.
  for (const std::string& bad : std::vector<std::string>{"a,b", "a b", "0", std::string("a\0b", 3)}) {
    SCOPED_TRACE(bad);
    // Starting each round without windows and links makes Links[0] and Host.Windows[1] belong to
    // the current round.
    Host.Windows.clear();
    Links.clear();
    // Logged-on window: nothing is sent.
    TServerWindow* w = CreateServerWindow(Settings("u@h"));
    w->ConnectionText = "irc.bad.test:6667";
    w->ConnectBtnClick();
    LogOn(w, *Links[0]);
    Links[0]->Sent.clear();
    ConnectAndJoin("irc.bad.test", "6667", "Bad", bad);
    // The window shows the very text that CheckJoinChannel returns, so a change of wording there
    // needs no change here.
    EXPECT_TRUE(Host.ViewOf(w).Has("\x0f" + CheckJoinChannel(bad)));
    EXPECT_EQ(Links[0]->Sent, "");
    // New window: nothing is queued for logon.
    ConnectAndJoin("irc.other.test", "6667", "Bad", bad);
    // No window has this host, so a second one opens. The refusal concerns the channel only; the
    // window is made all the same.
    ASSERT_EQ(Host.Windows.size(), 2u);
    // An entry left here would go out at logon, past the check made for a window that is already
    // logged on.
    EXPECT_TRUE(Host.Windows[1]->FPendingJoins.empty());
    EXPECT_TRUE(Host.ViewOf(Host.Windows[1].get()).Has("\x0f" + CheckJoinChannel(bad)));
  }
}

// Without a server there is nothing to connect to, but the channel is kept for when the user picks
// one. Each such link opens a window of its own, since an empty host matches none.
TEST_F(MainConnTest, ALinkWithoutAServerOpensAWindowThatWaits) {
  ConnectAndJoin("", "6667", "Nowhere", "help");
  ASSERT_EQ(Host.Windows.size(), 1u);
  EXPECT_TRUE(Links.empty());
  EXPECT_EQ(Host.Windows[0]->FPendingJoins, std::vector<std::string>{"help"});
  // A second such link does not find the waiting window by its empty host.
  ConnectAndJoin("", "6667", "Nowhere", "help");
  EXPECT_EQ(Host.Windows.size(), 2u);
}

// --- Link files and the start message ---------------------------------------------------

TEST_F(MainConnTest, OpenLinkFileConnectsToWhatTheFileNames) {
  // Without this the default profile would have no nick, and the window would report that and not
  // connect.
  DefaultUser();
  std::string file = LinkFile("chat.lnk",
                              "SERVER irc.old.test\r\n"
                              "TITLE   Example   Chat\r\n"
                              "server irc.ignored.test\r\n"  // keys are compared with case
                              "NOTE whatever\r\n"
                              "SERVER irc.file.test\r\n"  // a later line wins
                              "CHANNEL help\r\n");
  OpenLinkFile(file);
  ASSERT_EQ(Host.Windows.size(), 1u);
  ASSERT_EQ(Links.size(), 1u);
  EXPECT_EQ(Links[0]->OpenedHost, "irc.file.test");
  EXPECT_EQ(Links[0]->OpenedPort, 6667);  // the default port
  // Blanks between the key and the title are dropped, while those inside the title are kept as
  // written.
  EXPECT_TRUE(Host.ViewOf(Host.Windows[0].get()).Has("\x01Joining Example   Chat (#help)"));
  // A missing file does nothing.
  OpenLinkFile(Folder.Path("gone.lnk"));
  EXPECT_EQ(Host.Windows.size(), 1u);
  EXPECT_TRUE(Prompts.Boxes.empty());
}

// WMOpenLinkFile tells the user about a missing file, where OpenLinkFile stays silent. The good
// file afterwards adds no box, so the count stays at one.
TEST_F(MainConnTest, AHandedOverLinkFileThatIsMissingIsNamed) {
  DefaultUser();
  WMOpenLinkFile(Folder.Path("gone.lnk"));
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, Folder.Path("gone.lnk") + " not found");
  EXPECT_TRUE(Host.Windows.empty());
  // This file has no CHANNEL line; the server and its port are enough for a connection.
  WMOpenLinkFile(LinkFile("ok.lnk", "SERVER irc.ok.test\nPORT 7000\n"));
  EXPECT_EQ(Prompts.Boxes.size(), 1u);
  ASSERT_EQ(Links.size(), 1u);
  EXPECT_EQ(Links[0]->OpenedPort, 7000);
}

TEST_F(MainConnTest, ALinkFileThatCannotBeReadIsReportedAndNothingOpens) {
  const std::string dir = Folder.Path("folder.lnk");
  std::filesystem::create_directory(dir);
  WMOpenLinkFile(dir);
  WMStartup({dir});
  ASSERT_EQ(Prompts.Boxes.size(), 2u);
  // Searching backwards from position 0 can only match at the start, so this is a test for a
  // prefix. The reason after the colon comes from the failed read and is left open.
  for (const auto& b : Prompts.Boxes) EXPECT_EQ(b.Text.rfind("Cannot read " + dir + ": ", 0), 0u) << b.Text;
  EXPECT_TRUE(Host.Windows.empty());
  // The flag is still false after the failed link file, which is why the next WMStartup goes on to
  // look at the list.
  EXPECT_FALSE(ConnectionStarted);
  // Likewise an auto-connect list that cannot be read.
  std::filesystem::create_directory(Folder.Path("autoconn.irc"));
  WMStartup({});
  ASSERT_EQ(Prompts.Boxes.size(), 3u);
  EXPECT_EQ(Prompts.Boxes[2].Text.rfind("Cannot read " + Folder.Path("autoconn.irc") + ": ", 0), 0u);
  EXPECT_TRUE(Host.Windows.empty());
}

TEST_F(MainConnTest, TheStartMessageOpensTheLinkFileOfTheCommandLineOnce) {
  DefaultUser();
  LinkFile("start.lnk", "SERVER irc.start.test\nCHANNEL one\n");
  // The listed profile connects by itself, so running the list as well would show up as a second
  // entry in Links.
  Folder.Write("autoconn.irc", Profile("a.ini", "irc.a.test:6667", true) + "\r\n");
  WMStartup({"start.lnk"});  // a bare name lies in the program's folder
  EXPECT_TRUE(ConnectionStarted);
  ASSERT_EQ(Links.size(), 1u);  // the link only: the list is not run
  EXPECT_EQ(Links[0]->OpenedHost, "irc.start.test");
  // The first start has set ConnectionStarted, so neither the same link file nor an empty command
  // line opens anything more.
  WMStartup({"start.lnk"});
  WMStartup({});
  EXPECT_EQ(Links.size(), 1u);
  EXPECT_EQ(Host.Windows.size(), 1u);
}

// In contrast to a file handed over through WMOpenLinkFile, a missing one on the command line
// brings up no box, and the start does not count as a connection.
TEST_F(MainConnTest, AMissingLinkFileOnTheCommandLineDoesNothing) {
  WMStartup({"missing.lnk"});
  EXPECT_FALSE(ConnectionStarted);
  EXPECT_TRUE(Host.Windows.empty());
  EXPECT_TRUE(Prompts.Boxes.empty());
}

TEST_F(MainConnTest, TheStartMessageConnectsTheAutoConnectListInFileOrderOnce) {
  std::string a = Profile("first.ini", "irc.a.test:6001", true, "first");
  std::string b = Profile("second profile.ini", "irc.b.test:6002", false, "second");
  std::string c = Profile("third.ini", "irc.c.test:6003", true, "third");
  // The list holds one profile path to a line. The empty line and the line of blanks between the
  // first two are skipped, so three windows open, not five.
  Folder.Write("autoconn.irc", a + "\r\n\r\n   \r\n" + b + "\r\n" + c + "\r\n");
  WMStartup({});
  EXPECT_TRUE(ConnectionStarted);
  ASSERT_EQ(Host.Windows.size(), 3u);
  EXPECT_EQ(Host.Windows[0]->FNick, "first");
  EXPECT_EQ(Host.Windows[1]->FNick, "second");  // a name with a blank is one profile
  EXPECT_EQ(Host.Windows[2]->FNick, "third");
  for (const auto& d : Host.Dialogs) EXPECT_FALSE(d.Shown);
  // The second profile opens its window without connecting, so the second link belongs to the
  // third profile and its port is 6003.
  ASSERT_EQ(Links.size(), 2u);  // each connects when its profile says so
  EXPECT_EQ(Links[0]->OpenedPort, 6001);
  EXPECT_EQ(Links[1]->OpenedPort, 6003);
  WMStartup({});
  EXPECT_EQ(Host.Windows.size(), 3u);
}

TEST_F(MainConnTest, NoAutoConnectListOrAStartedConnectionOpensNothing) {
  // The start message sets the flag even when there is no list, so the flag alone does not mean
  // that a window was opened.
  WMStartup({});
  EXPECT_TRUE(ConnectionStarted);
  EXPECT_TRUE(Host.Windows.empty());
  // Taking the flag back makes the next part a fresh start, so that it is NewConnection that sets
  // it.
  ConnectionStarted = false;
  Folder.Write("autoconn.irc", Profile("p.ini", "irc.p.test:6667", true) + "\r\n");
  NewConnection(false, "");  // the user connected before the start message came
  WMStartup({});
  // The one window is the user's own from the dialog. Had the list run, p.ini would have added a
  // second window and a link.
  EXPECT_EQ(Host.Windows.size(), 1u);
  EXPECT_TRUE(Links.empty());
}

}  // namespace
}  // namespace vemba::test
