// The messaging commands: the server line each builds and the echo it
// leaves in the issuing conversation window or the status view.

#include "channels/channel_fixture.h"

#include "server/play_media.h"
#include "server/servwin_commands_msg.h"

#include <ctime>

namespace vemba::test {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Run issues a line from a chosen sender, SentLines takes what went to the server, and Echoes
// reads the #a window. Chan is opened anew for each test, and Played collects what the media hook
// was asked to play.
class MessagingCommandTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Chan = &Open(TWindowKind::Channel, "#a");
    // The hook records requests in place of playing them. It captures this, so TearDown has to
    // remove it while the fixture still exists.
    SetPlayMediaHook([this](TServerWindow&, TPlayMediaRequest& Request) {
      Played.push_back(Request.Requester + ":" + Request.FileName + (Request.FromPeer ? " (peer)" : ""));
    });
  }
  void TearDown() override {
    SetPlayMediaHook(nullptr);
    ChannelTest::TearDown();
  }
  void Run(TCommandSender Sender, std::string Line) { Win->ExecuteCommand(Sender, Line); }
  // Returns a copy and clears nothing, so a test that expects exact echoes clears the window's
  // lines itself between commands.
  std::vector<std::string> Echoes() { return ViewOf(*Chan).Lines; }
  TMessageWindow* Chan = nullptr;
  std::vector<std::string> Played;
};

TEST_F(MessagingCommandTest, MessagesAndNoticesFromAConversationWindow) {
  struct Case {
    const char* Command;
    // The ACTION literals are split after \x01 because a hex escape takes in all hex digits that
    // follow, and A and C are hex digits. VERSION and PING start with other letters and need no
    // split.
    const char* Sent;
    // A message to the window's own target is echoed plainly; one to somebody else names the
    // target, as in "*bob* hello". /me takes its target from the window, so it gives the same line
    // as /describe with #a.
    const char* Echo;
  } cases[] = {
      {"/msg #a hello there", "PRIVMSG #a :hello there", "\x13<me> hello there"},
      {"/PRIVMSG bob hello", "PRIVMSG bob :hello", "\x01me:  *bob* hello"},
      {"/notice #a hi", "NOTICE #a :hi", "\x01me: hi"},
      {"/notice bob hi", "NOTICE bob :hi", "\x01me: *bob* hi"},
      {"/notice bob \x01VERSION x\x01", "NOTICE bob :\x01VERSION x\x01", "\x01me: *bob* \x01VERSION x\x01"},
      {"/me waves",
       "PRIVMSG #a :\x01"
       "ACTION waves\x01",
       "\x0eme waves"},
      {"/describe #a nods",
       "PRIVMSG #a :\x01"
       "ACTION nods\x01",
       "\x0eme nods"},
      {"/describe bob nods",
       "PRIVMSG bob :\x01"
       "ACTION nods\x01",
       "\x0eme  *bob* nods"},
  };
  for (const Case& c : cases) {
    ViewOf(*Chan).Lines.clear();
    Run(Chan, c.Command);
    EXPECT_THAT(SentLines(), ElementsAre(c.Sent)) << c.Command;
    EXPECT_THAT(Echoes(), ElementsAre(c.Echo)) << c.Command;
  }
}

TEST_F(MessagingCommandTest, FromTheStatusWindowEchoesGoToTheStatusView) {
  struct Case {
    const char* Command;
    const char* Sent;
    // A notice framed in \x01 is sent but leaves no status line, whereas the channel window above
    // does echo one.
    const char* Status;  // "" for none
  } cases[] = {
      {"/msg bob hello", "PRIVMSG bob :hello", "\x01 *bob* hello"},
      {"/notice bob hi", "NOTICE bob :hi", "\x01[bob] hi"},
      {"/notice bob \x01PING 1\x01", "NOTICE bob :\x01PING 1\x01", ""},
      {"/describe bob nods",
       "PRIVMSG bob :\x01"
       "ACTION nods\x01",
       "\x0e *bob* nods"},
  };
  for (const Case& c : cases) {
    View.Lines.clear();
    Run(Win.get(), c.Command);
    EXPECT_THAT(SentLines(), ElementsAre(c.Sent)) << c.Command;
    if (*c.Status)
      EXPECT_THAT(View.Lines, ElementsAre(c.Status)) << c.Command;
    else
      EXPECT_THAT(View.Lines, IsEmpty()) << c.Command;
  }
  View.Lines.clear();
  // /me has no target here, so the single line expected below belongs to the /msg after it.
  Run(Win.get(), "/me waves");  // outside a conversation window: nothing
  // A null sender still gets its line sent, but there is no window to echo it in.
  Run(nullptr, "/msg bob quiet");
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG bob :quiet"));
  EXPECT_THAT(View.Lines, IsEmpty());
}

TEST_F(MessagingCommandTest, CtcpRequestsAreFramedAndShownAsQueries) {
  View.Lines.clear();
  Run(Win.get(), "/ctcp bob version");
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG bob :\x01VERSION\x01"));
  // The kind is shown in upper case, and its trailing blank remains when no argument follows.
  EXPECT_THAT(View.Lines, ElementsAre("\x0c*bob* VERSION "));
  View.Lines.clear();
  Run(Win.get(), "/ctcp bob userinfo please");
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG bob :\x01USERINFO please\x01"));
  // A kind that is not known is framed and sent like the others.
  Run(Win.get(), "/ctcp bob madeup x");
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG bob :\x01MADEUP x\x01"));

  // Taken before the commands run, so each stamp must lie between this value and the time read
  // after sending.
  const int64_t before = std::time(nullptr);
  // Both forms throw away the words after the nick and send the current time in their place.
  for (const char* ping : {"/ctcp bob ping ignored words", "/ping bob also ignored"}) {
    Run(Win.get(), ping);
    auto lines = SentLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string head = "PRIVMSG bob :\x01PING ";
    ASSERT_EQ(lines[0].rfind(head, 0), 0u);
    ASSERT_EQ(lines[0].back(), '\x01');
    // The length leaves out the head and the closing delimiter. With a ten-digit stamp the line
    // has 30 characters, and 30 - 19 - 1 gives the ten digits.
    const int64_t stamp = std::stoll(lines[0].substr(head.size(), lines[0].size() - head.size() - 1));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, std::time(nullptr));
  }
  EXPECT_TRUE(View.Has("\x0c*bob* PING"));
}

TEST_F(MessagingCommandTest, SoundRequestsSendPlayAndEchoTheirText) {
  // One command has four effects: the framed line with .wav added, the echo of the text, the local
  // playing, and the query line in the status view.
  Run(Chan, "/sound bob ding hi there");
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG bob :\x01SOUND ding.wav hi there\x01"));
  EXPECT_THAT(Echoes(), ElementsAre("\x0bme *bob* hi there"));
  EXPECT_THAT(Played, ElementsAre("me:ding.wav"));
  EXPECT_TRUE(View.Has("\x0c*bob* SOUND "));

  ViewOf(*Chan).Lines.clear();
  Run(Chan, "/media #a sounds/clip.mp3");
  // Only the file name goes out, without its folder, and the blank before the closing delimiter
  // stays when there is no text.
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG #a :\x01MEDIA clip.mp3 \x01"));
  EXPECT_THAT(Echoes(), IsEmpty());  // no text and SndShowBlanks off
  Win->SetRuntimeOption(&OptionsRecord::SndShowBlanks, true);
  Run(Chan, "/ctcp #a sound bell");
  // Through /ctcp the name is sent as typed, without .wav; the extension is added only for
  // playing, as the last entry of Played shows.
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG #a :\x01SOUND bell\x01"));
  EXPECT_THAT(Echoes(), ElementsAre("\x0bme "));
  // The own nick plays as a requester: the folder goes, as for a peer.
  EXPECT_THAT(Played, ElementsAre("me:ding.wav", "me:clip.mp3", "me:bell.wav"));
}

TEST_F(MessagingCommandTest, RawAndAwayCommands) {
  struct Case {
    const char* Command;
    const char* Sent;
  } cases[] = {
      {"/wallops hello all", "WALLOPS :hello all"}, {"/away lunch", "AWAY :lunch"}, {"/unaway", "AWAY :"},
      {"/quote MODE #a +m", "MODE #a +m"},          {"/verbose WHO #a", "WHO #a"},
  };
  for (const Case& c : cases) {
    Run(Chan, c.Command);
    EXPECT_THAT(SentLines(), ElementsAre(c.Sent)) << c.Command;
  }
}

TEST_F(MessagingCommandTest, OperatorNoticesReachEveryOtherOperatorInBatches) {
  // Eleven operators are listed. The own nick and X are left out and v1 is only voiced, so nine
  // remain: eight in the first NOTICE and one in the second.
  std::vector<std::string> names{"@me", "@X", "+v1"};
  for (int i = 0; i < 9; ++i) names.push_back("@op" + std::to_string(i));
  Chan->FillNamesList(names);
  Run(Win.get(), "/opnotice #a meeting");
  EXPECT_THAT(SentLines(), ElementsAre("NOTICE op0,op1,op2,op3,op4,op5,op6,op7 :-CHANOPS- #a:meeting",
                                       "NOTICE op8 :-CHANOPS- #a:meeting"));
  // The echo appears once, however many lines went out, and in the channel's window although the
  // status window issued the command.
  EXPECT_THAT(Echoes(), ElementsAre("\x0a-CHANOPS- meeting"));
  Run(Win.get(), "/opmsg #nowhere hi");
  EXPECT_THAT(SentLines(), IsEmpty());
  EXPECT_TRUE(View.Has("\x0fNo window or invalid channel: #nowhere"));
}

TEST_F(MessagingCommandTest, DccMessagesNeedAnOpenChatWindow) {
  Run(Win.get(), "/dccmsg pal hi");
  EXPECT_TRUE(View.Has("\x0fNo DCC connection created for pal"));
  TMessageWindow& dcc = Open(TWindowKind::DccChat, "pal");
  RecordingChatSeam chat;
  dcc.DccChatOpened();
  Run(Win.get(), "/dccmsg pal hi there");
  // In a chat window /me goes over the chat connection with the same framing as on the server, and
  // no server line is sent.
  Run(&dcc, "/me waves");
  EXPECT_THAT(chat.Lines, ElementsAre("hi there",
                                      "\x01"
                                      "ACTION waves\x01"));
  EXPECT_THAT(SentLines(), IsEmpty());
  EXPECT_EQ(dcc.FInputHistory->size(), 1u);  // /dccmsg with history, /me without
}

TEST_F(MessagingCommandTest, LongTextIsCutSoTheClosingDelimiterGoesFirst) {
  const std::string text(600, 'y');
  Run(Win.get(), "/describe bob " + text);
  auto lines = SentLines();
  ASSERT_EQ(lines.size(), 1u);
  // 510 characters leave room for CR LF within a line of 512. The head up to "ACTION " takes 21 of
  // them, so 489 of the 600 y's fit.
  EXPECT_EQ(lines[0].size(), 510u);
  EXPECT_NE(lines[0].back(), '\x01');  // a text that fills the line loses it
  Run(Win.get(), "/msg  ");            // empty target: still sent, the server answers
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG  :"));
}

TEST(SoundExtensionTest, AddsWavOnlyWithoutAnExtension) {
  struct Case {
    const char* In;
    const char* Out;
  } cases[] = {{"ding", "ding.wav"},
               {"ding.mid", "ding.mid"},
               {"dir.x/ding", "dir.x/ding.wav"},
               {"a.verylongext", "a.verylongext.wav"},
               {"", ".wav"},
               {"trailing.", "trailing..wav"}};
  // A dot counts only in the last path part, so "dir.x/ding" gets the extension. An ending that is
  // too long, or empty as in "trailing.", counts as none.
  for (auto& c : cases) EXPECT_EQ(WithSoundExtension(c.In), c.Out) << c.In;
}

}  // namespace
}  // namespace vemba::test
