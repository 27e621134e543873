// A server window against a real IRC server (ngircd) on 127.0.0.1, directly
// and through a real SOCKS 4 proxy (dante).

#include "server/servwin.h"

#include "foundation/proxy.h"
#include "support/dante_fixture.h"
#include "support/ngircd_fixture.h"
#include "support/peer_process.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// Keeps the status lines in order of arrival. Has and Count compare whole lines, including a
// leading control byte such as \x07, so a line with the right words but another first byte does
// not match.
class StatusLines final : public TServerView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Text) override { Lines.push_back(Text); }
  bool Has(const std::string& Line) const {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  }
  std::size_t Count(const std::string& Line) const {
    return static_cast<std::size_t>(std::count(Lines.begin(), Lines.end(), Line));
  }
  // True when Expected appear in this order among the lines from From on
  // (other lines may come between them).
  bool InOrderFrom(std::size_t From, const std::vector<std::string>& Expected) const {
    // One pass, moving to the next expected line at each match. With lines a, b, x, y, z, From = 2
    // and expected x, z, the match at index 2 makes next 1, y is passed over, and index 4 makes it
    // 2, which is true. An expected line given twice needs two lines, and an empty list is true at
    // once.
    std::size_t next = 0;
    for (std::size_t i = From; i < Lines.size() && next < Expected.size(); ++i)
      if (Lines[i] == Expected[next]) ++next;
    return next == Expected.size();
  }
  std::string All() const {
    std::string s;
    for (const std::string& l : Lines) s += l + "\n";
    return s;
  }
};

// A server window with its identity set, for one test.
struct Client {
  // Fills in the identity and the entry before anything connects. The alternate nick is the nick
  // with "_" behind it, which the tests for taken nicks rely on. ConnectionItems holds this one
  // entry, so there is no other to fall over to unless a test replaces the list.
  explicit Client(const std::string& Nick, const std::string& Entry) {
    Win = std::make_unique<TServerWindow>("", &View);
    Win->InitServerWindow();
    Win->FNick = Nick;
    Win->FAltNick = Nick + "_";
    Win->FUserName = "vemba";
    Win->FRealName = "VEMBA32 test";
    Win->ConnectionText = Entry;
    Win->ConnectionItems = {Entry};
  }
  // Starts the connection and runs events until the window is logged on. False means only that the
  // time ran out, so callers print the status lines to show how far it got.
  bool LogOn(int TimeoutMs = 10000) {
    Win->ConnectBtnClick();
    return WaitUntil([&] { return Win->FLoggedOn; }, TimeoutMs);
  }
  // Declared above Win, which holds its address, so the view is still there while the window is
  // destroyed.
  StatusLines View;
  std::unique_ptr<TServerWindow> Win;
};

std::string Entry(int Port) { return "127.0.0.1:" + std::to_string(Port); }

class ServerE2E : public ::testing::Test {
 protected:
  // The test body's clients and servers are destroyed by now; this lets events they left behind
  // run before the next test starts.
  void TearDown() override { PumpFor(20); }
  ScriptedPrompts Prompts;
};

// Each round has its own server and client, so the second logon owes nothing to the state of the
// first.
TEST_F(ServerE2E, RegistersAndLogsOnWithAndWithoutAMotd) {
  for (bool withMotd : {false, true}) {
    SCOPED_TRACE(withMotd ? "MOTD" : "no MOTD");
    TNgircdOptions o;
    if (withMotd) o.Motd = "Hello from the test net\n";
    TNgircdFixture server;
    ASSERT_TRUE(server.Start(o)) << server.Output();
    Client c("vemba", Entry(server.Port()));
    ASSERT_TRUE(c.LogOn()) << c.View.All() << server.Output();
    EXPECT_EQ(c.Win->FNick, "vemba");
    EXPECT_EQ(c.Win->FServerName, "irc.test.local");
    EXPECT_EQ(c.Win->Caption, "irc.test.local:vemba");
    EXPECT_TRUE(c.View.Has("\x01You are now logged on. Enjoy"));
    // The user mode asked for at logon is confirmed by the server.
    ASSERT_TRUE(WaitUntil([&] {
      // Matches the word anywhere in a line, since the test depends on the confirmation arriving
      // and not on its wording.
      return std::any_of(c.View.Lines.begin(), c.View.Lines.end(),
                         [](const std::string& l) { return l.find("MODE") != std::string::npos; });
    })) << c.View.All();
    c.Win->ProcessCommand(c.Win.get(), "/QUIT bye");
    // The flag falls only once the connection's end has been handled, which is when the shutdown
    // line can be expected.
    ASSERT_TRUE(WaitUntil([&] { return !c.Win->FRegistered; })) << c.View.All();
    EXPECT_TRUE(c.View.Has("\x07*** SHUTDOWN ***"));
  }
}

TEST_F(ServerE2E, ATakenNickFallsBackToTheAlternate) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  // Has to be registered before the window connects, or the window would get the nick itself.
  TRawIrcClient holder;
  ASSERT_TRUE(holder.Connect(server.Port()));
  ASSERT_TRUE(holder.Register("vemba"));
  Client c("vemba", Entry(server.Port()));
  ASSERT_TRUE(c.LogOn()) << c.View.All();
  EXPECT_EQ(c.Win->FNick, "vemba_");
  // The literal is in two parts because A is a hexadecimal digit: written together, the compiler
  // would read it as part of the \x07 escape.
  EXPECT_TRUE(
      c.View.Has("\x07"
                 "Attempting to log in using alternate nickname: vemba_"));
  // The fallback to the alternate nick must happen without asking the user.
  EXPECT_TRUE(Prompts.Queries.empty());
}

TEST_F(ServerE2E, WhenTheAlternateIsTakenTooTheUserIsAsked) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient a, b;
  ASSERT_TRUE(a.Connect(server.Port()) && a.Register("vemba"));
  ASSERT_TRUE(b.Connect(server.Port()) && b.Register("vemba_"));
  // Queued before the logon, because the question comes up while LogOn is still waiting and has to
  // find its answer there.
  Prompts.InputAnswers.push_back("vemba3");
  Client c("vemba", Entry(server.Port()));
  ASSERT_TRUE(c.LogOn()) << c.View.All();
  EXPECT_EQ(Prompts.Queries.size(), 1u);
  EXPECT_EQ(c.Win->FNick, "vemba3");
}

TEST_F(ServerE2E, MessagesFromAnotherUserArriveThroughTheReceivePath) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  Client c("vemba", Entry(server.Port()));
  std::vector<std::string> privmsgs;
  c.Win->OnDispatch = [&](const TIrcMessage& m) {
    if (m.Command == "PRIVMSG") privmsgs.push_back(std::string(m.Nick) + " " + m.Rest);
  };
  ASSERT_TRUE(c.LogOn()) << c.View.All();
  TRawIrcClient bob;
  ASSERT_TRUE(bob.Connect(server.Port()) && bob.Register("bob"));
  for (int i = 0; i < 50; ++i) bob.Send("PRIVMSG vemba :line " + std::to_string(i));
  // The count shows that none of the 50 is lost; the first and last entries then show that the run
  // kept its order at both ends.
  ASSERT_TRUE(WaitUntil([&] { return privmsgs.size() == 50; }, 10000)) << privmsgs.size();
  EXPECT_EQ(privmsgs.front(), "bob vemba :line 0");
  EXPECT_EQ(privmsgs.back(), "bob vemba :line 49");
}

TEST_F(ServerE2E, AKilledServerMakesTheWindowReconnectToTheNextPort) {
  TNgircdFixture first, second;
  ASSERT_TRUE(first.Start()) << first.Output();
  ASSERT_TRUE(second.Start()) << second.Output();
  // One entry with two ports separated by a comma, so the fallback here is between ports of one
  // host and not between entries of the list.
  Client c("vemba", "127.0.0.1:" + std::to_string(first.Port()) + "," + std::to_string(second.Port()));
  c.Win->SetRuntimeOption(&OptionsRecord::Reconnect, true);
  ASSERT_TRUE(c.LogOn()) << c.View.All();
  // Makes sure the first port was really in use; otherwise stopping that server would prove
  // nothing.
  ASSERT_EQ(c.Win->FPort, std::to_string(first.Port()));
  first.Stop();
  // The first port is tried again and refuses; the second takes over.
  ASSERT_TRUE(
      WaitUntil([&] { return c.Win->FLoggedOn && c.Win->FPort == std::to_string(second.Port()); }, 15000))
      << c.View.All();
  EXPECT_TRUE(c.View.Has("\x07*** SHUTDOWN ***"));
  EXPECT_TRUE(c.View.Has("\x0fUnable to connect to 127.0.0.1"));
}

// The server goes away while the window is logged on: killed and started
// again on the same port before the window sees the loss (the test does not
// run the event loop meanwhile), or only after the window's one attempt.
TEST_F(ServerE2E, AKilledServerOnTheSamePortIsReconnectedToOnlyWithReconnectOn) {
  const std::string shutdown = "\x07*** SHUTDOWN ***";
  const std::string loggedOn = "\x01You are now logged on. Enjoy";
  // BackAtOnce chooses between Restart and a plain Stop, and LoggedOnAgain is the outcome
  // expected.
  struct Case {
    const char* Name;
    bool Reconnect;
    bool BackAtOnce;
    bool LoggedOnAgain;
  };
  for (const Case& k : {Case{"Reconnect on, server back at once", true, true, true},
                        Case{"Reconnect off, server back at once", false, true, false},
                        Case{"Reconnect on, server still down", true, false, false}}) {
    SCOPED_TRACE(k.Name);
    TNgircdFixture server;
    ASSERT_TRUE(server.Start()) << server.Output();
    const std::string port = std::to_string(server.Port());
    const std::string attempt =
        "\x07"
        "Attempting to connect to 127.0.0.1 on port " +
        port;
    Client c("vemba", Entry(server.Port()));
    c.Win->SetRuntimeOption(&OptionsRecord::Reconnect, k.Reconnect);
    ASSERT_TRUE(c.LogOn()) << c.View.All() << server.Output();
    // Lines before this index belong to the first logon. The ordered check starts here, so the
    // earlier attempt and logon lines cannot satisfy it.
    const std::size_t mark = c.View.Lines.size();

    if (k.BackAtOnce) {
      ASSERT_TRUE(server.Restart()) << server.Output();
    } else {
      server.Stop();
    }
    ASSERT_TRUE(WaitUntil([&] { return c.View.Count(shutdown) >= 1; }, 10000)) << c.View.All();
    // FLoggedOn alone could not tell a new logon from the old one. The ordered check does, as it
    // wants shutdown, attempt and logon lines after the mark.
    if (k.LoggedOnAgain) {
      ASSERT_TRUE(WaitUntil([&] { return c.Win->FLoggedOn; }, 10000)) << c.View.All() << server.Output();
      EXPECT_TRUE(c.View.InOrderFrom(mark, {shutdown, attempt, loggedOn})) << c.View.All();
      EXPECT_EQ(c.Win->FPort, port);
      EXPECT_EQ(c.Win->FServerName, "irc.test.local");
      EXPECT_EQ(c.Win->Caption, "irc.test.local:vemba");
      EXPECT_FALSE(c.View.Has("\x0fUnable to connect to 127.0.0.1")) << c.View.All();
      // The server knows the nick again.
      TRawIrcClient watcher;
      ASSERT_TRUE(watcher.Connect(server.Port()) && watcher.Register("watcher")) << server.Output();
      // ISON is answered with numeric 303 and those of the given nicks that are online, so the
      // server itself confirms the window's return.
      watcher.Send("ISON vemba");
      EXPECT_TRUE(watcher.WaitFor(LineContains(" 303 watcher :vemba")));
      // The checks below are for the rounds that must stay disconnected.
      continue;
    }
    if (k.Reconnect) {
      // One attempt, refused; the entry is the last of the list, so nothing
      // more is tried, even once the server is back.
      ASSERT_TRUE(WaitUntil([&] { return c.View.Has("\x0fUnable to connect to 127.0.0.1"); }, 10000))
          << c.View.All();
      ASSERT_TRUE(server.Restart()) << server.Output();
    }
    // Something that must not happen cannot be waited for, so events run for half a second to give
    // an unwanted attempt time to show itself.
    PumpFor(500);
    EXPECT_FALSE(c.Win->FLoggedOn || c.Win->FRegistered || c.Win->FConnecting) << c.View.All();
    EXPECT_EQ(c.View.Count(loggedOn), 1u) << c.View.All();
    // The first connection accounts for one attempt line; with Reconnect on, the single refused
    // retry makes it two.
    EXPECT_EQ(c.View.Count(attempt), k.Reconnect ? 2u : 1u) << c.View.All();
    EXPECT_EQ(c.Win->Caption, "Server/Status");
  }
}

// ngircd pings a client that has been silent for PingTimeout seconds and
// drops it when no PONG follows within PongTimeout. A second PING can only
// come after the first was answered, so two of them prove the answers.
TEST_F(ServerE2E, APingFromTheServerIsAnsweredAndKeepsTheConnection) {
  TNgircdOptions o;
  o.PingTimeout = o.PongTimeout = TNgircdOptions::ShortestPingTimeout;
  TNgircdFixture server;
  ASSERT_TRUE(server.Start(o)) << server.Output();
  const std::string note = "\x01*** PING, PONG ***";
  // Both windows at once: one shows the note, the other hides it.
  Client shown("vemba", Entry(server.Port())), hidden("quiet", Entry(server.Port()));
  hidden.Win->SetRuntimeOption(&OptionsRecord::HidePingPong, true);
  int pings[2] = {0, 0};
  Client* clients[2] = {&shown, &hidden};
  // The index is captured by value, so each handler keeps its own slot of pings after the loop
  // variable is gone.
  for (int i = 0; i < 2; ++i)
    clients[i]->Win->OnDispatch = [&pings, i](const TIrcMessage& m) {
      if (m.Command == "PING") ++pings[i];
    };
  shown.Win->ConnectBtnClick();
  hidden.Win->ConnectBtnClick();
  ASSERT_TRUE(WaitUntil([&] { return shown.Win->FLoggedOn && hidden.Win->FLoggedOn; }, 10000))
      << shown.View.All() << hidden.View.All();
  // The limit is worked out in seconds and turned into milliseconds. If the shortest timeout were
  // 5, it would be (4 * 5 + 6) * 1000 = 26000.
  ASSERT_TRUE(WaitUntil([&] { return pings[0] >= 2 && pings[1] >= 2; },
                        (4 * TNgircdOptions::ShortestPingTimeout + 6) * 1000))
      << pings[0] << " " << pings[1] << "\n"
      << shown.View.All() << server.Output();
  for (Client* c : clients) {
    EXPECT_TRUE(c->Win->FLoggedOn) << c->View.All();
    EXPECT_EQ(c->View.Count("\x07*** SHUTDOWN ***"), 0u) << c->View.All();
  }
  // No events run between the wait and this line, so the pings counted and the notes shown belong
  // to the same moment.
  EXPECT_EQ(shown.View.Count(note), static_cast<std::size_t>(pings[0])) << shown.View.All();
  EXPECT_EQ(hidden.View.Count(note), 0u) << hidden.View.All();
}

TEST_F(ServerE2E, AServerListWhoseFirstEntryRefusesFallsOverToTheSecond) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRefusingPort refusing;
  const int dead = refusing.Port();
  Client c("vemba", Entry(dead));
  // Replaces the single-entry list from the constructor. ConnectionText still names the refusing
  // entry, so the attempt starts there.
  c.Win->ConnectionItems = {Entry(dead), Entry(server.Port())};
  ASSERT_TRUE(c.LogOn(15000)) << c.View.All();
  // The entry text moves along with the fallover and names the server actually reached.
  EXPECT_EQ(c.Win->ConnectionText, Entry(server.Port()));
  EXPECT_TRUE(c.View.Has("\x0fUnable to connect to 127.0.0.1"));
}

// SocksSettings is shared by the whole program, so each test saves it first and puts it back at
// the end. TearDown runs even after a failed assertion, which keeps the proxy out of later tests.
class SocksE2E : public ServerE2E {
 protected:
  void SetUp() override { Saved = SocksSettings; }
  void TearDown() override {
    SocksSettings = Saved;
    ServerE2E::TearDown();
  }
  void UseProxy(int Port) {
    // Starts from default values, so nothing saved earlier can mix with the fields set here.
    SocksSettings = TSocksSettings{};
    SocksSettings.Enabled = true;
    SocksSettings.SocksHost = "127.0.0.1";
    SocksSettings.SocksPort = std::to_string(Port);
    SocksSettings.Userid = "vemba";
  }
  TSocksSettings Saved;
};

TEST_F(SocksE2E, LogsOnThroughTheProxy) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TDanteFixture proxy;
  ASSERT_TRUE(proxy.Start()) << proxy.Output();
  UseProxy(proxy.Port());
  Client c("vemba", Entry(server.Port()));
  ASSERT_TRUE(c.LogOn()) << c.View.All() << proxy.Output();
  // In SOCKS 4, reply code 90 means the request was granted. Seeing its text proves that the
  // connection went through the proxy and not directly.
  EXPECT_TRUE(c.View.Has("\x09" + SocksReplyText(90)));
  EXPECT_EQ(c.Win->FServerName, "irc.test.local");
}

TEST_F(SocksE2E, ARefusedRequestClosesWithoutRetry) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TDanteOptions o;
  // Lets through only the port next to the server's: with the server on 6667, the proxy passes
  // 6668 and refuses the request for 6667.
  o.PassPort = server.Port() + 1;  // every other destination is refused
  TDanteFixture proxy;
  ASSERT_TRUE(proxy.Start(o)) << proxy.Output();
  UseProxy(proxy.Port());
  Client c("vemba", Entry(server.Port()));
  // LogOn is not used, because it would sit out its whole timeout waiting for a logon that must
  // not come.
  c.Win->ConnectBtnClick();
  ASSERT_TRUE(WaitUntil([&] { return c.View.Has("\x09" + SocksReplyText(91)); })) << c.View.All();
  // Leaves time for a retry to begin, which would show in the flags checked below.
  PumpFor(200);
  EXPECT_FALSE(c.Win->FRegistered);
  EXPECT_FALSE(c.Win->FConnecting);
}

}  // namespace
}  // namespace vemba::test
