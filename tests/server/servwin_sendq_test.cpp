// What the socket cannot take at once waits in the server window and goes
// out, whole and in order, when the socket can take more: first over a
// connection that takes a set number of bytes, then over a real socket to a
// scripted server that stops reading.
#include "servwin_fixture.h"
#include "support/raw_irc_peer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vemba;
using namespace vemba::test;

namespace {

// The server window fixture; each connection's system buffer takes
// NextRoom bytes, NextChunk at a time.
class PendingOutput : public ServerWindowTest {
 protected:
  void Connect() {
    Win->ConnectBtnClick();
    ASSERT_FALSE(Links.empty());
    Link().Room = NextRoom;
    Link().Chunk = NextChunk;
    Link().Connected = true;
    Link().Events.OnConnect();
    ASSERT_TRUE(Win->FRegistered);
    ProcessMessages();
  }
  // The system buffer empties and the socket reports it; true once nothing
  // waits any more. Bounded, like every loop here.
  bool DrainAll(int Rounds = 100000) {
    for (int i = 0; i < Rounds && Win->OutQueuePending(); ++i) {
      Link().Used = 0;
      Link().Events.OnWrite();
    }
    return !Win->OutQueuePending();
  }
  int ErrorLines(const std::string& Start) const {
    return int(std::count_if(View.Lines.begin(), View.Lines.end(),
                             [&](const std::string& L) { return L.rfind("\x0f" + Start, 0) == 0; }));
  }

  std::size_t NextRoom = 1 << 30, NextChunk = 1 << 30;
};

std::string Numbered(int I, std::size_t Width) {
  std::string line = "PRIVMSG #t :" + std::to_string(I) + " ";
  line.resize(std::max(Width, line.size()), 'x');
  return line;
}

}  // namespace

// Whatever the socket takes per call and per buffer, the bytes that reach it
// are the lines in order, each whole, registration first.
TEST_F(PendingOutput, EveryLineArrivesWholeAndInOrderWhateverTheSocketTakes) {
  struct Case {
    std::size_t Room, Chunk;
  };
  for (Case c : {Case{1, 1}, Case{7, 3}, Case{100, 100}, Case{4096, 509}, Case{65536, 1 << 30}}) {
    SCOPED_TRACE("room " + std::to_string(c.Room) + ", chunk " + std::to_string(c.Chunk));
    View.Lines.clear();
    NextRoom = c.Room;
    NextChunk = c.Chunk;
    Connect();
    std::string expected = "NICK me\r\nUSER user client.local irc.test.local :Real Name\r\n";
    for (int i = 0; i < 300; ++i) {
      std::string line = Numbered(i, std::size_t(20 + i % 490));
      Win->SendRaw(line);
      expected += line + "\r\n";
    }
    if (c.Room < expected.size()) {
      EXPECT_TRUE(Win->OutQueuePending());
      EXPECT_GT(Link().WouldBlock, 0);
    }
    ASSERT_TRUE(DrainAll());
    EXPECT_EQ(Link().Sent, expected);
    EXPECT_EQ(ErrorLines(""), 0) << ::testing::PrintToString(View.Lines);
    Win->CloseConnection();
  }
}

// The keep-alive goes through the same path: it never cuts into a line the
// socket took only part of, nor overtakes a line that waits.
TEST_F(PendingOutput, TheKeepAliveQueuesBehindWaitingLines) {
  NextRoom = 1 << 20;
  Connect();
  Win->FServerName = "irc.test.local";
  Link().Sent.clear();
  Link().Room = 10;
  Link().Used = 0;
  Win->SendRaw("PRIVMSG #t :first line");
  Win->FKeepAliveTicks = 60;
  Win->NoFloodTimerTimer();
  Win->SendRaw("PRIVMSG #t :second");
  EXPECT_EQ(Link().Sent, "PRIVMSG #t");
  ASSERT_TRUE(DrainAll());
  EXPECT_EQ(Link().Sent, "PRIVMSG #t :first line\r\nPONG irc.test.local\r\nPRIVMSG #t :second\r\n");
}

// Past the bound whole lines are dropped with one error line; what does go
// out is a run of whole lines; once drained, lines are taken again, and a
// later overflow is reported again.
TEST_F(PendingOutput, PastTheBoundWholeLinesAreDroppedWithOneErrorLine) {
  NextRoom = 1000;
  NextChunk = 333;
  Connect();
  const std::string dropping = "The server is not taking output";
  for (int i = 0; i < 4000; ++i) Win->SendRaw(Numbered(i, 500));
  EXPECT_EQ(ErrorLines(dropping), 1);
  EXPECT_LE(Win->PendingOutputBytes(), TServerWindow::PendingOutputLimit);
  ASSERT_TRUE(DrainAll());
  // Registration, then lines 0 .. n-1, each whole; nothing after the first drop.
  std::string all = Link().Sent;
  std::string registration = "NICK me\r\nUSER user client.local irc.test.local :Real Name\r\n";
  ASSERT_EQ(all.compare(0, registration.size(), registration), 0);
  std::string expected = registration;
  int n = 0;
  while (expected.size() < all.size()) expected += Numbered(n++, 500) + "\r\n";
  EXPECT_EQ(all, expected);
  EXPECT_GT(n, int(TServerWindow::PendingOutputLimit / 502) - 2);
  EXPECT_LT(n, 4000);

  Win->SendRaw("PRIVMSG #t :after");
  ASSERT_TRUE(DrainAll());
  EXPECT_EQ(Link().Sent.substr(all.size()), "PRIVMSG #t :after\r\n");
  for (int i = 0; i < 4000; ++i) Win->SendRaw(Numbered(i, 500));
  EXPECT_EQ(ErrorLines(dropping), 2);
}

// The end of the connection drops what waits; a send error drops it too and
// takes the connection down. The next connection starts clean.
TEST_F(PendingOutput, TheConnectionsEndDropsWhatWaits) {
  NextRoom = 50;
  Connect();
  for (int i = 0; i < 20; ++i) Win->SendRaw(Numbered(i, 100));
  ASSERT_TRUE(Win->OutQueuePending());
  Win->CloseConnection();
  EXPECT_FALSE(Win->OutQueuePending());
  EXPECT_EQ(Win->PendingOutputBytes(), 0u);

  NextRoom = 1 << 20;
  Connect();
  EXPECT_EQ(Link().Sent, "NICK me\r\nUSER user client.local irc.test.local :Real Name\r\n");
  Link().Room = Link().Used + 5;
  Win->SendRaw("PRIVMSG #t :one");
  Win->SendRaw("PRIVMSG #t :two");
  ASSERT_TRUE(Win->OutQueuePending());
  Link().FailSend = true;
  Link().Used = 0;
  Link().Events.OnWrite();
  EXPECT_TRUE(
      View.Has("\x0f"
               "Error 10054 (Connection reset by peer) sending"));
  EXPECT_FALSE(Win->OutQueuePending());
  ProcessMessages();
  EXPECT_FALSE(Win->FRegistered);
}

// --- Over a real socket --------------------------------------------------------

namespace {

// The client's end of the loopback connection lives in this process: find
// its descriptor by the two ports and give it a small send buffer, so that
// its writes would block long before the lines run out.
bool ShrinkLocalSendBuffer(int LocalPort, int PeerPort, int Bytes) {
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in local{}, peer{};
    socklen_t a = sizeof local, b = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &a) != 0 || local.sin_family != AF_INET)
      continue;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &b) != 0) continue;
    if (ntohs(local.sin_port) != LocalPort || ntohs(peer.sin_port) != PeerPort) continue;
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &Bytes, sizeof Bytes) == 0;
  }
  return false;
}

class StalledServer : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerHost(&Host);
    ASSERT_TRUE(Server.Listen());
    Win = std::make_unique<TServerWindow>("", &View);
    Win->InitServerWindow();
    Win->FNick = "me";
    Win->FUserName = "user";
    Win->FRealName = "Real Name";
    Win->ConnectionText = "127.0.0.1:" + std::to_string(Server.Port());
  }
  void TearDown() override {
    Win.reset();
    PumpFor(20);
    SetServerHost(nullptr);
  }
  // Logged on, with flood control off; then the server stops reading.
  void LogOnAndStall() {
    Win->ConnectBtnClick();
    ASSERT_TRUE(Server.WaitForClient());
    ASSERT_TRUE(Server.WaitFor(LineCommandIs("USER")));
    Server.Replay({":irc.test 001 me :Welcome", ":irc.test 376 me :End of MOTD"});
    ASSERT_TRUE(WaitUntil([&] { return Win->FLoggedOn; }));
    ASSERT_TRUE(Server.WaitFor(LineCommandIs("MODE")));
    ASSERT_FALSE(Win->NoFloodTimer.Enabled());
    Server.PauseReading();
    ASSERT_TRUE(ShrinkLocalSendBuffer(Server.PeerPort(), Server.LocalPort(), 4096));
  }
  // The PRIVMSG lines the server has, once it reads again and nothing more
  // comes for a while.
  std::vector<std::string> ReadEverything(std::size_t Expect) {
    Server.ResumeReading();
    std::size_t scanned = 0, privmsgs = 0;
    WaitUntil(
        [&] {
          for (; scanned < Server.Lines().size(); ++scanned)
            privmsgs += LineCommandIs("PRIVMSG")(Server.Lines()[scanned]);
          return privmsgs >= Expect && !Win->OutQueuePending();
        },
        30000);
    PumpFor(100);
    std::vector<std::string> lines;
    for (const std::string& l : Server.Lines())
      if (LineCommandIs("PRIVMSG")(l)) lines.push_back(l);
    return lines;
  }

  ScriptedPrompts Prompts;
  RecordingHost Host;
  RecordingView View;
  TScriptedIrcServer Server;
  std::unique_ptr<TServerWindow> Win;
};

}  // namespace

TEST_F(StalledServer, ABurstTheSocketCannotTakeArrivesWholeAndInOrder) {
  LogOnAndStall();
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i) {
    expected.push_back(Numbered(i, 180));
    Win->ProcessCommand(Win.get(), "/QUOTE " + expected.back());
  }
  // The socket would block: the rest waits in the window.
  EXPECT_TRUE(Win->OutQueuePending());
  EXPECT_GT(Win->PendingOutputBytes(), 100000u);
  std::vector<std::string> got = ReadEverything(expected.size());
  EXPECT_FALSE(Win->OutQueuePending());
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  // Nothing but whole lines: no fragment, nothing after the last line.
  EXPECT_EQ(Server.Received().back(), '\n');
  for (const std::string& l : Server.Lines())
    EXPECT_TRUE(LineCommandIs("NICK")(l) || LineCommandIs("USER")(l) || LineCommandIs("MODE")(l) ||
                LineCommandIs("PRIVMSG")(l))
        << l;
  EXPECT_TRUE(Win->FLoggedOn);
}

TEST_F(StalledServer, PastTheBoundTheServerGetsARunOfWholeLines) {
  LogOnAndStall();
  for (int i = 0; i < 3000; ++i) Win->ProcessCommand(Win.get(), "/QUOTE " + Numbered(i, 500));
  EXPECT_EQ(std::count_if(
                View.Lines.begin(), View.Lines.end(),
                [](const std::string& L) { return L.rfind("\x0fThe server is not taking output", 0) == 0; }),
            1);
  std::vector<std::string> got = ReadEverything(1);
  ASSERT_GT(got.size(), TServerWindow::PendingOutputLimit / 502);
  ASSERT_LT(got.size(), 3000u);
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], Numbered(int(i), 500)) << i;
  // Drained: lines are taken again.
  Win->ProcessCommand(Win.get(), "/QUOTE PRIVMSG #t :after");
  ASSERT_TRUE(Server.WaitFor(LineContains("PRIVMSG #t :after")));
}
