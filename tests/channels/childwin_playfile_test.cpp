// Text file playback: PLAYFILE's options, the play queue and its pace, the
// control words, and a file that cannot be read.

#include "channels/childwin_playfile.h"

#include "channel_fixture.h"
#include "server/servwin_commands.h"

#include <QTemporaryDir>

#include <fstream>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Feeds small text files to the playback commands and compares what leaves the connection with
// what stays queued. A play command fills FPlayQueue of the target's window, and
// PlayFileTimerTimer moves lines from there to the connection. The tests call that tick by hand,
// so no real time has to pass. Outgoing drains the sent lines and Win's FOutQueue together, so
// each check sees what came since the last one. The command words are registered outside the
// fixture, which is why TearDown has to clear them.
class PlayFileTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    InstallPlayFileCommands();
    // WriteFile does not check its stream, so a missing directory has to stop the test here.
    ASSERT_TRUE(Dir.isValid());
  }
  void TearDown() override {
    for (const char* word : {"PLAYFILE", "PLAYPAUSE", "PLAYRESUME", "PLAYSTOP"})
      RegisterCommandHandler(word, nullptr);
    ChannelTest::TearDown();
  }
  std::string WriteFile(const std::string& Name, const std::string& Bytes) {
    const std::string path = Dir.filePath(QString::fromStdString(Name)).toStdString();
    // Binary mode keeps the mix of CR LF and bare LF as given. The temporary stream dies at the
    // end of the statement, which flushes and closes the file before anyone reads it.
    std::ofstream(path, std::ios::binary) << Bytes;
    return path;
  }
  // What the connection sent or holds queued, in order, without CR LF.
  std::vector<std::string> Outgoing() {
    // Sent lines come first, because lines still in FOutQueue would leave after them.
    std::vector<std::string> lines = SentLines();
    for (std::string l : Win->FOutQueue) {
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      lines.push_back(l);
    }
    // Besides avoiding repeats, this keeps the connection from looking busy: a line left in
    // FOutQueue would hold back the next playback tick.
    Win->FOutQueue.clear();
    return lines;
  }
  void Type(TMessageWindow& W, const std::string& Line) { W.HandleInput(Line, false); }

  QTemporaryDir Dir;
};

TEST_F(PlayFileTest, ADelayOfZeroOrOneSendsEveryLineAtOnceAndNoticeModeUsesNotices) {
  // CR LF, an empty line, a bare LF and a last line without an end still make three messages; the
  // empty line is skipped.
  const std::string file = WriteFile("a.txt", "one\r\n\r\ntwo\nthree");
  struct Case {
    std::string Options;
    std::vector<std::string> Expected;
  };
  // The fourth case shows that the option letter may be a capital and that a fraction such as 0.4
  // still counts as no delay.
  const Case cases[] = {
      {file + " 0", {"PRIVMSG #a :one", "PRIVMSG #a :two", "PRIVMSG #a :three"}},
      {file + " 1", {"PRIVMSG #a :one", "PRIVMSG #a :two", "PRIVMSG #a :three"}},
      {"-n " + file + " 0", {"NOTICE #a :one", "NOTICE #a :two", "NOTICE #a :three"}},
      {"-N " + file + " 0.4", {"NOTICE #a :one", "NOTICE #a :two", "NOTICE #a :three"}},
  };
  TMessageWindow& w = Open(TWindowKind::Channel, "#a");
  for (const Case& c : cases) {
    Type(w, "/playfile #a " + c.Options);
    EXPECT_EQ(Outgoing(), c.Expected) << c.Options;
    // The same window serves every case, so a line left queued here would turn up in the next one.
    EXPECT_THAT(w.FPlayQueue, IsEmpty()) << c.Options;
    EXPECT_FALSE(w.PlayFileTimer.Enabled()) << c.Options;
  }
}

TEST_F(PlayFileTest, WithoutADelayLinesLeaveOnePerTickAndNeverWhileTheConnectionIsBusy) {
  const std::string file = WriteFile("b.txt", "first\n\nsecond\nthird\n");
  TMessageWindow& w = Open(TWindowKind::Channel, "#a");
  // The command is given in the server window, yet the queue that fills is that of #a, the target
  // it names.
  Win->ProcessCommand(Win.get(), "/PLAYFILE #a " + file);
  EXPECT_THAT(Outgoing(), IsEmpty());
  EXPECT_EQ(w.PlayFileTimer.Interval(), 1000);
  EXPECT_TRUE(w.PlayFileTimer.Enabled());
  // Queued lines end in CR LF although the file has bare LF, and the empty second line is already
  // gone.
  EXPECT_THAT(w.FPlayQueue, ElementsAre("first\r\n", "second\r\n", "third\r\n"));

  w.PlayFileTimerTimer();
  EXPECT_THAT(Outgoing(), ElementsAre("PRIVMSG #a :first"));
  // Lines of the connection's own wait, or its flood counter runs: nothing.
  Win->FOutQueue.push_back("PING x\r\n");
  w.PlayFileTimerTimer();
  EXPECT_EQ(w.FPlayQueue.size(), 2u);
  // The queue is emptied before the flood counter is set, so that each of the two holds is tested
  // alone.
  Win->FOutQueue.clear();
  Win->FFloodCount = 1;
  w.PlayFileTimerTimer();
  EXPECT_EQ(w.FPlayQueue.size(), 2u);
  Win->FFloodCount = 0;
  w.PlayFileTimerTimer();
  // This tick sends the last line and also switches the timer off; no further tick on an empty
  // queue is needed.
  w.PlayFileTimerTimer();
  EXPECT_THAT(Outgoing(), ElementsAre("PRIVMSG #a :second", "PRIVMSG #a :third"));
  EXPECT_FALSE(w.PlayFileTimer.Enabled());
}

TEST_F(PlayFileTest, TheDelayWordSetsTheIntervalAndANonNumberKeepsOneSecond) {
  const std::string file = WriteFile("c.txt", "x\n");
  // 99.6 is rounded to 100, not cut to 99. A word that is no number gives the same 1000 as no word
  // at all.
  const std::pair<std::string, int> cases[] = {{" 250", 250}, {" 99.6", 100}, {" soon", 1000}, {"", 1000}};
  TMessageWindow& w = Open(TWindowKind::Channel, "#a");
  for (const auto& [delay, interval] : cases) {
    // Drops the playback of the previous case, whose line is still queued because no tick ran.
    Type(w, "/playstop");
    Type(w, "/playfile #a " + file + delay);
    EXPECT_EQ(w.PlayFileTimer.Interval(), interval) << delay;
  }
}

TEST_F(PlayFileTest, PauseResumeAndStopControlTheSendersPlayback) {
  const std::string file = WriteFile("d.txt", "1\n2\n");
  TMessageWindow& w = Open(TWindowKind::Channel, "#a");
  Type(w, "/playresume");
  EXPECT_FALSE(w.PlayFileTimer.Enabled()) << "an empty queue leaves the timer off";
  Type(w, "/playfile #a " + file + " 500");
  Type(w, "/playpause");
  EXPECT_FALSE(w.PlayFileTimer.Enabled());
  // A direct call reaches the handler although the timer is off, so the handler itself must check
  // for the pause.
  w.PlayFileTimerTimer();
  EXPECT_EQ(w.FPlayQueue.size(), 2u) << "a paused timer sends nothing";
  Type(w, "/playresume");
  EXPECT_TRUE(w.PlayFileTimer.Enabled());
  // Unlike a pause, a stop drops the remaining lines, so a later resume has nothing to go on with.
  Type(w, "/playstop");
  EXPECT_FALSE(w.PlayFileTimer.Enabled());
  EXPECT_THAT(w.FPlayQueue, IsEmpty());
  // From the server window the words do nothing.
  Type(w, "/playfile #a " + file + " 500");
  Win->ProcessCommand(Win.get(), "/PLAYSTOP");
  EXPECT_EQ(w.FPlayQueue.size(), 2u);
}

TEST_F(PlayFileTest, AFileThatCannotBeReadGivesTheErrorLineAndTheServerIsNoTarget) {
  TMessageWindow& w = Open(TWindowKind::Channel, "#a");
  const std::string missing = Dir.filePath("none.txt").toStdString();
  Type(w, "/playfile #a " + missing);
  // The error is the last line but one, since a "-" line follows it.
  EXPECT_EQ(View.Lines.at(View.Lines.size() - 2),
            "\x0f"
            "Error reading file " +
                missing + " : 2");
  // A folder exists but cannot be read as a file, so it ends in another error number than the
  // missing file.
  const std::string folder = Dir.path().toStdString();
  Type(w, "/playfile #a " + folder);
  EXPECT_EQ(View.Lines.at(View.Lines.size() - 2),
            "\x0f"
            "Error reading file " +
                folder + " : 21");
  EXPECT_THAT(Outgoing(), IsEmpty());
  View.Lines.clear();
  // Takes the caption up to its first colon, or all of it if there is none. With an empty name the
  // file path would move into the target's place, hence the check below.
  const std::string server = Win->Caption.substr(0, Win->Caption.find(':'));
  ASSERT_FALSE(server.empty());
  Win->ProcessCommand(Win.get(), "/PLAYFILE " + server + " " + WriteFile("e.txt", "x\n") + " 0");
  EXPECT_THAT(View.Lines, ElementsAre("\x0f"
                                      "Can not playfile to the server",
                                      "-"));
}

TEST_F(PlayFileTest, ATargetWithoutAWindowGetsAQueryWindowThatPlaysTheFile) {
  TChannelRouter router;
  std::vector<std::pair<std::string, TWindowKind>> made;
  // Records each request for a window and answers it with one from the fixture.
  router.Factory = [&](TServerWindow&, const std::string& Name, TWindowKind Kind, TWindowMode) {
    made.emplace_back(Name, Kind);
    return &Open(Kind, Name);
  };
  SetMessageRouter(&router);
  Win->ProcessCommand(Win.get(), "/PLAYFILE carol -n " + WriteFile("g.txt", "psst\n") + " 0");
  // The router is a local object, so it is unhooked before the assertions, which may leave the
  // test early.
  SetMessageRouter(nullptr);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].first, "carol");
  EXPECT_EQ(made[0].second, TWindowKind::Query);
  EXPECT_THAT(Outgoing(), ElementsAre("NOTICE carol :psst"));
  // Without a file name nothing happens.
  Win->ProcessCommand(Win.get(), "/PLAYFILE dave");
  EXPECT_EQ(made.size(), 1u);
}

TEST_F(PlayFileTest, InAnOpenDccChatEachLineGoesOnTheChatAndIsShownAsOwn) {
  TMessageWindow& w = Open(TWindowKind::DccChat, "bob");
  RecordingChatSeam chat;
  // The chat has to count as open before the file is played, or the lines would have no chat to go
  // to.
  w.DccChatOpened();
  w.PlayTextFile(WriteFile("f.txt", "hi\nthere\n"));
  // Each line goes out with a space at its end and no line break. No tick is needed: the whole
  // file is sent within the call.
  EXPECT_THAT(chat.Lines, ElementsAre("hi ", "there "));
  EXPECT_THAT(w.FPlayQueue, IsEmpty());
  EXPECT_THAT(Outgoing(), IsEmpty());
  EXPECT_THAT(ViewOf(w).Last(), ::testing::HasSubstr("<" + Win->FNick + "> there"));
}

}  // namespace
}  // namespace vemba::test
