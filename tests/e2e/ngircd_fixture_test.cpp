// The IRC test peers themselves: a real ngircd started by its fixture and
// the scripted raw peers that later tests drive it with.

#include "support/ngircd_fixture.h"
#include "support/peer_process.h"
#include "support/raw_irc_peer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace vemba::test {
namespace {

// Runs ngircd on a local port and drives it with raw clients, to pin down the behaviour that later
// tests lean on: relayed messages, numerics, nick collisions, restarts and ping timeouts. The
// fixture tests start the server first, then connect and register a client before it sends channel
// or operator commands. Received lines stay in Lines(), so a check can look back at what came
// during registration, while WaitFor blocks for lines still on their way. The last two tests do
// without the fixture: one starts ngircd on an occupied port, the other puts a scripted server in
// its place.
TEST(NgircdFixture, TwoRawClientsJoinAChannelAndSeeEachOthersMessages) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();

  TRawIrcClient ann, bob;
  ASSERT_TRUE(ann.Connect(server.Port()));
  ASSERT_TRUE(bob.Connect(server.Port()));
  ASSERT_TRUE(ann.Register("ann")) << server.Output();
  ASSERT_TRUE(bob.Register("bob")) << server.Output();
  // Without a MOTD file the server says so with 422.
  EXPECT_NE(std::find_if(ann.Lines().begin(), ann.Lines().end(), LineCommandIs("422")), ann.Lines().end());

  ann.Send("JOIN #vemba");
  ASSERT_TRUE(ann.WaitFor(LineContains("JOIN")));
  bob.Send("JOIN #vemba");
  ASSERT_TRUE(ann.WaitFor(LineContains(":bob!"))) << "ann did not see bob join";

  ann.Send("PRIVMSG #vemba :hello from ann");
  bob.Send("PRIVMSG #vemba :hello from bob");
  std::string line;
  ASSERT_TRUE(bob.WaitFor(LineContains("PRIVMSG #vemba :hello from ann"), 5000, &line));
  EXPECT_EQ(line.rfind(":ann!", 0), 0u) << line;
  ASSERT_TRUE(ann.WaitFor(LineContains("PRIVMSG #vemba :hello from bob"), 5000, &line));
  EXPECT_EQ(line.rfind(":bob!", 0), 0u) << line;
}

TEST(NgircdFixture, MotdFileAndOperatorBlockTakeEffect) {
  TNgircdOptions o;
  o.Motd = "Welcome to the test net\n";
  o.Operator = true;
  TNgircdFixture server;
  ASSERT_TRUE(server.Start(o)) << server.Output();

  TRawIrcClient c;
  ASSERT_TRUE(c.Connect(server.Port()));
  ASSERT_TRUE(c.Register("opper"));
  // 376 closes a MOTD, where a server without one answers 422, so this numeric shows that the text
  // was configured.
  EXPECT_NE(std::find_if(c.Lines().begin(), c.Lines().end(), LineCommandIs("376")), c.Lines().end())
      << "registration ended without the MOTD";
  EXPECT_NE(std::find_if(c.Lines().begin(), c.Lines().end(), LineContains("Welcome to the test net")),
            c.Lines().end());
  // 381 is the reply to a successful OPER, so it proves that both the name and the password were
  // accepted.
  c.Send("OPER oper operpass");
  EXPECT_TRUE(c.WaitFor(LineCommandIs("381"))) << "no 381 after OPER";
}

TEST(NgircdFixture, SecondClientWithTheSameNickIsRefused) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient a, b;
  ASSERT_TRUE(a.Connect(server.Port()));
  ASSERT_TRUE(a.Register("same"));
  ASSERT_TRUE(b.Connect(server.Port()));
  // The first client is still connected and holds the nick, so registration has to fail; 433 then
  // tells a refused nick from a lost connection or a timeout.
  EXPECT_FALSE(b.Register("same"));
  EXPECT_NE(std::find_if(b.Lines().begin(), b.Lines().end(), LineCommandIs("433")), b.Lines().end());
}

TEST(NgircdFixture, RestartDropsTheClientsAndServesTheSamePortAgain) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  const int port = server.Port();
  // The second round shows that a server which has already been restarted can be restarted again
  // on the same port.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TRawIrcClient before;
    ASSERT_TRUE(before.Connect(port) && before.Register("ann")) << server.Output();
    ASSERT_TRUE(server.Restart()) << server.Output();
    EXPECT_EQ(server.Port(), port);
    EXPECT_TRUE(before.WaitForDisconnect());
    // The nick of the dropped client is free on the new server.
    TRawIrcClient after;
    ASSERT_TRUE(after.Connect(port) && after.Register("ann")) << server.Output();
  }
  server.Stop();
  EXPECT_FALSE(server.Running());
  EXPECT_FALSE(LoopbackPortAnswers(port));
}

TEST(NgircdFixture, AShortPingTimeoutMakesTheServerPingAndDropASilentClient) {
  TNgircdOptions o;
  o.PingTimeout = o.PongTimeout = TNgircdOptions::ShortestPingTimeout;
  TNgircdFixture server;
  ASSERT_TRUE(server.Start(o)) << server.Output();
  EXPECT_EQ(server.Output().find("too low"), std::string::npos) << server.Output();
  TRawIrcClient c;
  ASSERT_TRUE(c.Connect(server.Port()) && c.Register("mute"));
  // Switched off only once registration is through; from here the server's PING stays unanswered
  // and its timeout can run out.
  c.AutoPong = false;
  // In milliseconds, and granted to each of the two waits separately: a shortest timeout of 5
  // would give (3 * 5 + 5) * 1000 = 20000.
  const int limit = (3 * TNgircdOptions::ShortestPingTimeout + 5) * 1000;
  ASSERT_TRUE(c.WaitFor(LineCommandIs("PING"), limit)) << server.Output();
  EXPECT_TRUE(c.WaitForDisconnect(limit)) << server.Output();
}

// Under parallel tests another test's server can take the port between its
// choice and the peer's bind: the peer then fails, and the other server must
// neither be mistaken for it nor be connected to by the start-up check.
TEST(PeerProcess, APortTakenByAnotherServerIsNotMistakenForThePeer) {
  int port = 0;
  const int other = ListenOnLoopback(port);
  ASSERT_GE(other, 0);
  TPeerProcess peer;
  const std::string conf = peer.WriteFile(
      "ngircd.conf", "[Global]\nName = irc.test.local\nListen = 127.0.0.1\nPorts = " + std::to_string(port) +
                         "\n[Options]\nDNS = no\nIdent = no\nPAM = no\n");
  // Something does answer on this port, so an answering port alone must not count as a successful
  // start.
  EXPECT_FALSE(peer.Start({"/usr/sbin/ngircd", "-n", "-f", conf}, port, 5000)) << peer.Output();
  EXPECT_NE(peer.Output().find("Address already in use"), std::string::npos) << peer.Output();
  // A listening socket polls readable once a connection waits to be accepted, so 0 with no waiting
  // time means that nobody connected.
  pollfd p{other, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0) << "the start-up check connected to the other server";
  ::close(other);
}

TEST(ScriptedIrcServer, ReplaysItsLinesAndCollectsWhatTheClientSends) {
  TScriptedIrcServer server;
  ASSERT_TRUE(server.Listen());
  TRawIrcClient client;
  ASSERT_TRUE(client.Connect(server.Port()));
  ASSERT_TRUE(server.WaitForClient());

  client.Send("NICK me");
  ASSERT_TRUE(server.WaitFor(LineCommandIs("NICK")));
  std::vector<std::string> burst;
  for (int i = 0; i < 2000; ++i) burst.push_back(":s PRIVMSG me :line " + std::to_string(i));
  burst.push_back("PING :tok");
  server.Replay(burst);
  ASSERT_TRUE(client.WaitFor(LineContains(":line 1999"), 10000));
  // The client answers the ping by itself.
  ASSERT_TRUE(server.WaitFor(LineContains("PONG :tok")));
  EXPECT_EQ(client.Lines().size(), 2001u);

  server.Close();
  EXPECT_TRUE(client.WaitForDisconnect());
}

}  // namespace
}  // namespace vemba::test
