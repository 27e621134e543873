// /FINGER and /DNS typed in a server window: an address goes to the finger
// session with the status view as its output; a nick is looked up by WHOIS
// first and its reply runs the command again with the nick's address.

#include "services/ui/finger_commands.h"
#include "services/ui/finger_form.h"

#include "server/commands_fixture.h"
#include "server/servwin_commands.h"
#include "support/peer_process.h"

#include <algorithm>

namespace vemba::test {
namespace {

// Types /FINGER and /DNS into a server window and checks three outlets: lines in the status view,
// bytes sent to the IRC server, and scripts handed to the recorded automation in Auto. The
// argument decides the path: an address goes straight to the finger session, while a nick causes a
// WHOIS whose reply runs a follow-up script. The finger client is created for each test because
// its session does the network work, and it is deleted again afterwards.
class FingerCommands : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InstallFingerCommands();
    Session = &CreateFingerClient(nullptr)->Session();
  }
  // The client was created without a parent, so it is deleted here; Session points into it and is
  // invalid from then on. Null handlers take both commands out again for later tests.
  void TearDown() override {
    delete FingerClient;
    RegisterCommandHandler("FINGER", nullptr);
    RegisterCommandHandler("DNS", nullptr);
    CommandTest::TearDown();
  }
  // Compares whole lines, including the control character at the front that marks the kind of
  // line.
  bool Shown(const std::string& Line) const {
    return std::count(View.Lines.begin(), View.Lines.end(), Line) > 0;
  }
  TFingerSession* Session = nullptr;
};

TEST_F(FingerCommands, FingerOfAnAddressShowsFingerdsReplyInTheStatusView) {
  if (access("/usr/sbin/in.fingerd", X_OK) != 0) GTEST_SKIP() << "fingerd is not installed";
  TPeerProcess fingerd;
  const int port = FreeLoopbackPort();
  // socat plays the part of inetd: it listens on the free port and, because of fork, runs one
  // in.fingerd for each connection.
  ASSERT_TRUE(fingerd.Start({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                             "EXEC:/usr/sbin/in.fingerd -l"},
                            port))
      << fingerd.Output();
  Session->Port = static_cast<std::uint16_t>(port);
  Run(Win.get(), "/finger root@127.0.0.1");
  ASSERT_TRUE(WaitUntil([&] { return !Session->Busy(); }, 10000));
  // The literal is split because a \x escape takes in every hex digit that follows, and the "C" of
  // "Connecting" is one. Joined up, the prefix would be a different character.
  EXPECT_TRUE(
      Shown("\x10"
            "Connecting to 127.0.0.1"));
  // Tests the start of the line, as the rest of the login line depends on the machine's root
  // account.
  EXPECT_TRUE(std::any_of(View.Lines.begin(), View.Lines.end(), [](const std::string& L) {
    return L.rfind(
               "\x10"
               "Login: root",
               0) == 0;
  }));
  EXPECT_TRUE(
      Shown("\x10"
            "Process Complete"));
  EXPECT_EQ(Link().Sent, "") << "nothing goes to the IRC server";
  EXPECT_EQ(Session->History().front(), "root@127.0.0.1");
}

TEST_F(FingerCommands, FingerOfANickLooksItUpAndFingersIdentAtAddress) {
  Run(Win.get(), "/finger Bob");
  EXPECT_EQ(Link().Sent, "WHOIS Bob\r\n");
  // Reply 311 carries the user name bobby and the host host.example; 318 ends the WHOIS list.
  Receive(
      ":irc.test.local 311 me Bob bobby host.example * :Bob\r\n"
      ":irc.test.local 318 me Bob :End of WHOIS list\r\n");
  ASSERT_FALSE(Auto.Runs.empty());
  EXPECT_EQ(Auto.Runs.back().Body, std::vector<std::string>{"/finger $ident $+ @ $+ $address"});
  ASSERT_NE(Auto.Runs.back().Vars.Value("ident"), nullptr);
  EXPECT_EQ(*Auto.Runs.back().Vars.Value("ident"), "bobby");
  EXPECT_EQ(*Auto.Runs.back().Vars.Value("address"), "host.example");
}

TEST_F(FingerCommands, DnsOfAnAddressResolvesWithOnDnsAndOfANickLooksItUp) {
  Auto.Events["ON DNS"] = "/echo $ipname";
  Run(Win.get(), "/dns 127.0.0.1");
  EXPECT_EQ(View.Lines, (std::vector<std::string>{"\x10"
                                                  "Looking up 127.0.0.1...",
                                                  "\x10"
                                                  "Name: localhost",
                                                  "\x10"
                                                  "Address: 127.0.0.1",
                                                  "\x10"
                                                  "Process Complete",
                                                  "-"}));
  ASSERT_FALSE(Auto.Queries.empty());
  EXPECT_EQ(Auto.Queries.back().EventName, "ON DNS");
  // The event's sender mask is built from the resolved name, with wildcards for nick and user.
  EXPECT_EQ(Auto.Queries.back().SenderMask, "*!*@localhost");
  ASSERT_FALSE(Auto.Runs.empty());
  EXPECT_EQ(*Auto.Runs.back().Vars.Value("ipaddress"), "127.0.0.1");
  EXPECT_EQ(Link().Sent, "");
  // "bob" has neither a dot nor an "@", so with a server connected it is taken as a nick.
  Run(Win.get(), "/dns bob");
  EXPECT_EQ(Link().Sent, "WHOIS bob\r\n");
}

TEST_F(FingerCommands, DnsOfAWordWithoutADotResolvesItWhenThereIsNoServerToAsk) {
  Win->CloseConnection();
  ASSERT_FALSE(Win->FLoggedOn);
  // Drops whatever closing the connection printed, so the lines checked below come from the
  // lookup.
  View.Lines.clear();
  Run(Win.get(), "/dns localhost");
  EXPECT_TRUE(
      Shown("\x10"
            "Looking up localhost..."));
  EXPECT_TRUE(
      Shown("\x10"
            "Name: localhost"));
  EXPECT_TRUE(
      Shown("\x10"
            "Address: 127.0.0.1"));
}

TEST_F(FingerCommands, FingerWithoutAnAddressComplainsInsteadOfAskingTheServer) {
  Run(Win.get(), "/finger");
  // The whole list is compared, so an extra line such as "Connecting to" would fail as well.
  EXPECT_EQ(View.Lines, (std::vector<std::string>{"\x0f"
                                                  "Please supply a person to finger",
                                                  "\x0f"
                                                  "Format is user@host",
                                                  "-"}));
  EXPECT_EQ(Link().Sent, "");
}

}  // namespace
}  // namespace vemba::test
