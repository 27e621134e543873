/*
 * Checks how lines leave a server window: at once without flood control, paced by a timer with it.
 * Lines enter through SendRaw or ProcessCommand, may wait in FOutQueue, and then leave when a test
 * calls NoFloodTimerTimer by hand, so pacing is measured in calls instead of real time. Link
 * records the bytes sent, and the assertions compare those bytes or count their line ends.
 * SetRuntimeOption only stores the flood limit; ApplyWindowOptions on the logged-on window puts it
 * into force.
 */
#include "servwin_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace vemba;
using namespace vemba::test;

namespace {

class OutgoingQueue : public ServerWindowTest {
 protected:
  // Flood control on, as after the options were applied to a registered window.
  void PacedLogOn(int Limit) {
    Win->SetRuntimeOption(&OptionsRecord::FloodControl, true);
    Win->SetRuntimeOption(&OptionsRecord::FloodDelay, 500);
    Win->SetRuntimeOption(&OptionsRecord::FloodLimit, Limit);
    LogOn();
    // LogOn alone leaves FFloodLimit at 0, as RightAfterLogonTheLimitIsZero checks, so without
    // this call Limit would not count and no burst would go out.
    Win->ApplyWindowOptions();
  }
  int SentLines() const {
    return int(std::count(Links.back()->Sent.begin(), Links.back()->Sent.end(), '\n'));
  }
};

}  // namespace

TEST_F(OutgoingQueue, WithoutFloodControlEveryLineLeavesAtOnce) {
  LogOn();
  Win->SendRaw("PRIVMSG #a :hello");
  Win->SendRaw("");
  // The limit of 512 bytes includes CR LF, so 510 of the 511 characters go out. The empty line
  // before it sends nothing, not even a bare CR LF.
  Win->SendRaw(std::string(511, 'a'));
  EXPECT_EQ(Link().Sent, "PRIVMSG #a :hello\r\n" + std::string(510, 'a') + "\r\n");
  EXPECT_FALSE(Win->OutQueuePending());
}

TEST_F(OutgoingQueue, TextNeverBecomesASecondProtocolLine) {
  LogOn();
  Win->SendRaw("PRIVMSG #a :x\r\nQUIT :gotcha");
  // The length is given because a plain C string would end at the NUL: 13 characters, the NUL and
  // 6 more make 20. Only the text before the NUL is sent.
  Win->SendRaw(std::string("PRIVMSG #a :y\0KILL z", 20));
  Win->ProcessCommand(Win.get(), "/privmsg #a z\nQUIT");
  EXPECT_EQ(Link().Sent, "PRIVMSG #a :x\r\nPRIVMSG #a :y\r\nPRIVMSG #a :z\r\n");
}

TEST_F(OutgoingQueue, ProcessCommandCutsTheLineTo512) {
  LogOn();
  Win->ProcessCommand(Win.get(), "/foo " + std::string(600, 'b'));
  // "/foo " + 507 characters reach the interpreter; "FOO " + 507 go out, cut to 510.
  EXPECT_EQ(Link().Sent, "FOO " + std::string(506, 'b') + "\r\n");
}

TEST_F(OutgoingQueue, SendingWhileDisconnectedShowsNotConnectedPerLine) {
  Win->SendRaw("PRIVMSG a :1");
  Win->SendRaw("PRIVMSG a :2");
  EXPECT_EQ(View.Count("\x0fNot connected"), 2);
  EXPECT_FALSE(Win->OutQueuePending());
}

TEST_F(OutgoingQueue, APacedQueueSendsBurstsThenEverySecondTick) {
  PacedLogOn(4);
  for (int i = 0; i < 10; ++i) Win->SendRaw("PRIVMSG #a :" + std::to_string(i));
  EXPECT_EQ(SentLines(), 0);
  std::vector<int> sentAt;
  for (int tick = 1; tick <= 20; ++tick) {
    int before = SentLines();
    Win->NoFloodTimerTimer();
    if (SentLines() != before) sentAt.push_back(tick);
  }
  // With a limit of 4 the first four ticks send one line each. After that a line leaves on every
  // second tick, so the remaining six go out at ticks 6, 8, 10, 12, 14 and 16.
  EXPECT_EQ(sentAt, (std::vector<int>{1, 2, 3, 4, 6, 8, 10, 12, 14, 16}));
  EXPECT_EQ(Link().Sent.substr(0, 15), "PRIVMSG #a :0\r\n");
}

TEST_F(OutgoingQueue, RightAfterLogonTheLimitIsZero) {
  Win->SetRuntimeOption(&OptionsRecord::FloodControl, true);
  LogOn();
  EXPECT_TRUE(Win->NoFloodTimer.Enabled());
  EXPECT_EQ(Win->FFloodLimit, 0);
  for (int i = 0; i < 3; ++i) Win->SendRaw("PRIVMSG #a :x");
  std::vector<int> sentAt;
  for (int tick = 1; tick <= 8; ++tick) {
    int before = SentLines();
    Win->NoFloodTimerTimer();
    if (SentLines() != before) sentAt.push_back(tick);
  }
  // A limit of 0 allows no burst: the first line already waits for tick 2, and the others follow
  // at 4 and 6.
  EXPECT_EQ(sentAt, (std::vector<int>{2, 4, 6}));
}

TEST_F(OutgoingQueue, KeepAlivePongGoesPastTheQueue) {
  PacedLogOn(4);
  Win->FServerName = "irc.test.local";
  for (int tick = 1; tick <= 60; ++tick) Win->NoFloodTimerTimer();
  EXPECT_EQ(Link().Sent, "");
  Win->NoFloodTimerTimer();
  EXPECT_EQ(Link().Sent, "PONG irc.test.local\r\n");
  Link().Sent.clear();
  for (int i = 0; i < 30; ++i) Win->SendRaw("PRIVMSG #a :x");
  // Ticks 62 to 122 are 61 ticks, just enough for one more PONG. The 30 queued lines need at most
  // 60 ticks even at one line per two ticks, so they are all out as well: 30 + 1 = 31 line ends.
  for (int tick = 62; tick <= 122; ++tick) Win->NoFloodTimerTimer();
  EXPECT_EQ(std::count(Link().Sent.begin(), Link().Sent.end(), '\n'), 31);
  EXPECT_NE(Link().Sent.find("PONG irc.test.local\r\n"), std::string::npos);
}

TEST_F(OutgoingQueue, ASendErrorInsideTheTimerIsShownNotThrown) {
  PacedLogOn(4);
  Win->SendRaw("PRIVMSG #a :x");
  Link().FailSend = true;
  EXPECT_NO_THROW(Win->NoFloodTimerTimer());
  EXPECT_TRUE(
      View.Has("\x0f"
               "Error 10054 (Connection reset by peer) sending"));
  // At a count of 60 the next tick is the one that sends the PONG, so this second call tries the
  // keep-alive's own send, which must not throw out of the timer either.
  Win->FKeepAliveTicks = 60;
  EXPECT_NO_THROW(Win->NoFloodTimerTimer());
  // The socket layer closed the socket: the window learns the connection is gone.
  ProcessMessages();
  EXPECT_FALSE(Win->FRegistered);
  EXPECT_TRUE(View.Has("\x07*** SHUTDOWN ***"));
}

TEST_F(OutgoingQueue, CloseConnectionDropsUnsentLinesAndStopsTheTimer) {
  PacedLogOn(4);
  Win->SendRaw("PRIVMSG #a :x");
  Win->CloseConnection();
  EXPECT_FALSE(Win->OutQueuePending());
  EXPECT_FALSE(Win->NoFloodTimer.Enabled());
}

TEST_F(OutgoingQueue, ThePingHandlerAnswersWithTheArgumentAsReceived) {
  LogOn();
  Receive("PING :irc.test.local\r\n:irc PING irc\r\n");
  EXPECT_EQ(Link().Sent, "PONG :irc.test.local\r\nPONG irc\r\n");
  EXPECT_EQ(View.Count("\x01*** PING, PONG ***"), 2);
  Win->SetRuntimeOption(&OptionsRecord::HidePingPong, true);
  Receive("PING :x\r\n");
  EXPECT_EQ(View.Count("\x01*** PING, PONG ***"), 2);
}

TEST_F(OutgoingQueue, TheCommandEntryRejectsLinesWithoutSlash) {
  LogOn();
  Win->ProcessCommand(Win.get(), "hello");
  Win->ProcessCommand(Win.get(), "/");
  Win->ProcessCommand(Win.get(), "/ word");
  EXPECT_TRUE(View.Has("\x0f ***INTERNAL*** hello *** Not a Command"));
  EXPECT_EQ(Link().Sent, "");
  Win->ProcessCommand(Win.get(), "/join #a");
  Win->ProcessCommand(Win.get(), "/quit bye now");
  // The command word is upper-cased, and the quit text gets a colon in front so that "bye now"
  // stays one parameter.
  EXPECT_EQ(Link().Sent, "JOIN #a\r\nQUIT :bye now\r\n");
  EXPECT_TRUE(Win->FUserQuit);
}

TEST_F(OutgoingQueue, FloodValuesOutsideTheirRangeAreClampedWhenApplied) {
  // A delay of 0 or less stopped the pacing timer and a negative limit never
  // let a line out: every line waited for ever without a word.
  struct Case {
    int32_t delay, limit;
    int32_t interval, appliedLimit;
  } cases[] = {
      {0, 4, MinFloodDelay, 4},
      {-500, 4, MinFloodDelay, 4},
      {500, -1, 500, MinFloodLimit},
      {500, INT32_MIN, 500, MinFloodLimit},
      {INT32_MAX, INT32_MAX, MaxFloodDelay, MaxFloodLimit},
      {250, 2, 250, 2},
  };
  LogOn();
  for (const Case& c : cases) {
    Win->SetRuntimeOption(&OptionsRecord::FloodControl, true);
    Win->SetRuntimeOption(&OptionsRecord::FloodDelay, c.delay);
    Win->SetRuntimeOption(&OptionsRecord::FloodLimit, c.limit);
    Win->ApplyWindowOptions();
    EXPECT_EQ(Win->NoFloodTimer.Interval(), c.interval) << c.delay;
    EXPECT_EQ(Win->FFloodLimit, c.appliedLimit) << c.limit;
    // Clamping also writes the value back into the runtime options, so a delay of -500 reads as
    // MinFloodDelay afterwards.
    EXPECT_EQ(Win->RuntimeOptions().FloodDelay, c.interval) << "the options show what runs";
    const int before = SentLines();
    Win->SendRaw("PRIVMSG #a :paced");
    // The ticks are bounded so that a limit that blocks the queue fails its row instead of hanging
    // the test.
    for (int tick = 0; tick < 4 && SentLines() == before; ++tick) Win->NoFloodTimerTimer();
    EXPECT_EQ(SentLines(), before + 1) << c.delay << " " << c.limit;
  }
}

TEST_F(OutgoingQueue, APacedQueuePastItsCapDropsTheRestWithOneErrorLine) {
  // A server that sends PINGs faster than the pacing lets the PONGs out
  // filled the queue without end.
  PacedLogOn(4);
  const std::string cut = "\x0fThe outgoing queue was cut at " + std::to_string(MaxOutQueueLines) +
                          " entries; the rest of it is dropped";
  for (size_t i = 0; i < MaxOutQueueLines + 100; ++i) Win->SendRaw("PONG :" + std::to_string(i));
  EXPECT_EQ(Win->FOutQueue.size(), MaxOutQueueLines);
  EXPECT_EQ(View.Count(cut), 1);
  // The last entry is number MaxOutQueueLines - 1, so the oldest lines are kept and the newest
  // dropped. Entries are stored with their CR LF.
  EXPECT_EQ(Win->FOutQueue.back(), "PONG :" + std::to_string(MaxOutQueueLines - 1) + "\r\n");
  // Once it has run dry it takes lines again.
  Win->FOutQueue.clear();
  Win->SendRaw("PRIVMSG #a :again");
  EXPECT_EQ(Win->FOutQueue.size(), 1u);
}
