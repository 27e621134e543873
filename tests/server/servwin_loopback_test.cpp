// The server window over a real socket, against a scripted peer on loopback.
#include "servwin_fixture.h"
#include "support/raw_irc_peer.h"

#include <gtest/gtest.h>

using namespace vemba;
using namespace vemba::test;

namespace {

class LoopbackServer : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerHost(&Host);
    // The window's address contains the peer's port, so the peer has to be listening before the
    // window is made.
    ASSERT_TRUE(Peer.Listen());
    Win = MakeTestServerWindow(View, "127.0.0.1:" + std::to_string(Peer.Port()));
    Win->OnDispatch = [this](const TIrcMessage& m) { Seen.push_back(m.Command + " " + m.Rest); };
  }
  // Seen is declared after Win and would be destroyed before it, so Win is reset here, while
  // everything its OnDispatch handler writes to still exists.
  void TearDown() override {
    Win.reset();
    PumpFor(20);
    SetServerHost(nullptr);
  }
  // Stops at registration, before log-on: the peer has not sent 001 yet. Waiting for the USER line
  // means that later checks of Received() do not race the socket.
  void Register() {
    Win->ConnectBtnClick();
    ASSERT_TRUE(Peer.WaitForClient());
    ASSERT_TRUE(WaitUntil([&] { return Win->FRegistered; }));
    ASSERT_TRUE(Peer.WaitFor(LineContains("USER user ")));
  }
  // Bytes exactly as given, handed to the system before the test goes on.
  void Write(const std::string& Bytes) {
    Peer.SendBytes(Bytes);
    ASSERT_TRUE(Peer.Flush());
  }

  ScriptedPrompts Prompts;
  RecordingHost Host;
  RecordingView View;
  TScriptedIrcServer Peer;
  std::unique_ptr<TServerWindow> Win;
  std::vector<std::string> Seen;
};

}  // namespace

TEST_F(LoopbackServer, RegistersLogsOnAndAnswersPing) {
  Register();
  EXPECT_EQ(Peer.Received().substr(0, 9), "NICK me\r\n");
  EXPECT_NE(Peer.Received().find(" 127.0.0.1 :Real Name\r\n"), std::string::npos);
  // A line split over two writes is parsed once, when its LF arrives.
  Write(":irc.test 001 me :Wel");
  // Gives the first half time to arrive, so that an empty Seen means the half line is held back
  // and not that it is still on its way.
  PumpFor(50);
  EXPECT_TRUE(Seen.empty());
  Write("come\r\n:irc.test 422 me :MOTD File is missing\r\nPING :irc.test\r\n");
  ASSERT_TRUE(Peer.WaitFor(LineContains("PONG :irc.test")));
  EXPECT_TRUE(Win->FLoggedOn);
  EXPECT_EQ(Win->FServerName, "irc.test");
  EXPECT_NE(Peer.Received().find("MODE me -isw\r\n"), std::string::npos);
  EXPECT_EQ(Seen.front(), "001 me :Welcome");
}

TEST_F(LoopbackServer, ABurstLargerThanOneReadArrivesWholeAndInOrder) {
  Register();
  std::string burst;
  // Each line is 60 to 63 bytes long, which makes about 125,000 bytes in one write.
  for (int i = 0; i < 2000; ++i)
    burst += ":s 372 me :line " + std::to_string(i) + " " + std::string(40, 'x') + "\r\n";
  burst += std::string(":s 372 me :has a ") + '\0' + " NUL\r\n";
  Write(burst);
  ASSERT_TRUE(WaitUntil([&] { return Seen.size() == 2001; }, 10000)) << Seen.size();
  EXPECT_EQ(Seen[1999].substr(0, 18), "372 me :line 1999 ");
  // The text ends at the NUL and " NUL" is dropped, yet the LF behind it still ends the line.
  EXPECT_EQ(Seen[2000], "372 me :has a ");
}

TEST_F(LoopbackServer, TheServerClosingResetsTheWindow) {
  Register();
  Write(":s 001 me :hi\r\n:s 376 me :End\r\n");
  ASSERT_TRUE(WaitUntil([&] { return Win->FLoggedOn; }));
  Write("ERROR :Closing link\r\n");
  // The close follows the ERROR line at once, so the text must be read and shown even though the
  // connection is already ending.
  Peer.Disconnect();
  ASSERT_TRUE(WaitUntil([&] { return !Win->FRegistered; })) << ::testing::PrintToString(View.Lines);
  EXPECT_TRUE(View.Has("\x07*** SHUTDOWN ***"));
  EXPECT_TRUE(
      View.Has("\x0f"
               "Closing link "));
  EXPECT_EQ(Win->Caption, "Server/Status");
  // The socket may outlive the reset by a few turns of the event loop, so it is checked after
  // another pump.
  PumpFor(20);
  EXPECT_FALSE(Win->FSocket);
}

TEST_F(LoopbackServer, ARefusedPortIsReportedAndTheNextPortTried) {
  int dead = 0;
  {
    TScriptedIrcServer gone;  // its port refuses once it is gone
    ASSERT_TRUE(gone.Listen());
    dead = gone.Port();
  }
  // Both ports belong to one address and are tried in order, so a client reaching Peer after a
  // single click proves the move from the dead port to the second.
  Win->ConnectionText = "127.0.0.1:" + std::to_string(dead) + "," + std::to_string(Peer.Port());
  Win->ConnectionItems = {Win->ConnectionText};
  Win->ConnectBtnClick();
  ASSERT_TRUE(Peer.WaitForClient());
  ASSERT_TRUE(WaitUntil([&] { return Win->FRegistered; }));
  EXPECT_TRUE(View.Has("\x0fUnable to connect to 127.0.0.1"));
}

TEST_F(LoopbackServer, WritesOfAnyShapeGiveTheSameLines) {
  struct Case {
    const char* Name;
    std::vector<std::string> Writes;
    std::vector<std::string> Lines;
  };
  // Just one CR before the LF belongs to the line end, so "z\r\r\n" keeps a CR. The over-long line
  // is cut to 1024 bytes counted with its prefix: ":s 993 me " takes 10, which leaves 1014 of the
  // 3000 q's, and the rest is dropped up to the LF so that the 992 line stays whole.
  const std::vector<Case> cases = {
      {"one line in three writes", {":s 999 me ab", "c d", "ef\r\n"}, {"999 me abc def"}},
      {"CR LF and bare LF mixed",
       {":s 998 me x\n:s 997 me y\r\n:s 996 me z\r\r\n"},
       {"998 me x", "997 me y", "996 me z\r"}},
      {"NUL inside a line",
       {std::string(":s 995 me a") + '\0' + "b\r\n:s 994 me c\r\n"},
       {"995 me a", "994 me c"}},
      {"over-long line cut",
       {":s 993 me " + std::string(3000, 'q') + "\r\n:s 992 me ok\r\n"},
       {"993 me " + std::string(1024 - 10, 'q'), "992 me ok"}},
  };
  // The cases share one connection, so bytes left over from one would show up in the next.
  Register();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Seen.clear();
    for (const std::string& w : c.Writes) {
      Write(w);
      // Pumping between writes lets the window read each piece by itself instead of all of them
      // joined.
      PumpFor(10);
    }
    // Waits for at least the expected number, so that a surplus line fails in the comparison
    // below, which prints the contents, and not as a timeout.
    ASSERT_TRUE(WaitUntil([&] { return Seen.size() >= c.Lines.size(); })) << Seen.size();
    EXPECT_EQ(Seen, c.Lines);
  }
}
