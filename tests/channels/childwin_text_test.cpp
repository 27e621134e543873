// Incoming text: the composed lines of every code, highlighting, events
// that hide or show a line, the web-address hand-off, the new-text mark,
// the inactive beep and the log.

#include "channel_fixture.h"

#include "platform/strings.h"

namespace vemba::test {

namespace {

using ::testing::ElementsAre;

// Every test here starts with channel #a open and with a catcher that copies each text handed over
// for web addresses into Caught.
class IncomingTextTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Chan = &Open(TWindowKind::Channel, "#a");
    SetUrlCatcher([this](const std::string& t) { Caught.push_back(t); });
  }
  // The catcher holds this fixture's address, so it is taken out first; left installed, a later
  // hand-off would write into a fixture that is gone.
  void TearDown() override {
    SetUrlCatcher(nullptr);
    ChannelTest::TearDown();
  }
  TMessageWindow* Chan = nullptr;
  std::vector<std::string> Caught;
};

TEST_F(IncomingTextTest, EveryCodeComposesItsLineAndRaisesItsEvent) {
  struct Case {
    int Code;
    const char* Nick;
    const char* Line;
    const char* Event;  // "" for none
  } cases[] = {
      {ecPrivmsg, "bob", "\x13<bob> text", "ON TEXT"},
      {ecNotice, "bob",
       "\x01"
       "bob: text",
       "ON NOTICE"},
      {ecOpNotice, "bob",
       "\x0a"
       "bob: text",
       "ON NOTICE"},
      {ecAction, "bob",
       "\x0e"
       "bob text",
       "ON ACTION"},
      {ecActionOther, "bob",
       "\x0e"
       "bob text",
       "ON ACTION"},
      {ecSound, "bob",
       "\x0b"
       "bob text",
       ""},
      {ecPrivmsg, "me", "\x13<me> text", ""},  // the own echo raises nothing
  };
  // Events is emptied for each case because it gathers across calls. The view is not emptied, so
  // the check looks at its last line alone.
  for (const Case& c : cases) {
    Events.clear();
    Chan->ProcessText(c.Code, c.Nick, "b@h", "text");
    EXPECT_EQ(ViewOf(*Chan).Last(), c.Line) << c.Code;
    // An empty Event turns into an empty list, not a list with one empty name, so those cases
    // demand that no event was raised at all.
    EXPECT_EQ(EventNames(),
              std::string(c.Event).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Event})
        << c.Code;
  }
}

TEST_F(IncomingTextTest, EmptyMessagesAndUnknownCodesShowNothing) {
  for (int code : {ecPrivmsg, ecNotice, ecOpNotice}) Chan->ProcessText(code, "bob", "b@h", "");
  // The code 3 stands for one the routine has no line for: it must leave neither a line nor an
  // event, although its text is not empty.
  Chan->ProcessText(3, "bob", "b@h", "x");
  EXPECT_TRUE(ViewOf(*Chan).Lines.empty());
  EXPECT_TRUE(Events.empty());
  Chan->ProcessText(ecAction, "bob", "b@h", "");  // an empty action still shows
  EXPECT_EQ(ViewOf(*Chan).Lines.size(), 1u);
}

TEST_F(IncomingTextTest, HiddenByAnEventButAddressesStillCaught) {
  // An answer of -1 to ON TEXT suppresses the line, but the text still goes to the catcher.
  Answers["ON TEXT"] = -1;
  Chan->ProcessText(ecPrivmsg, "bob", "b@h", "see http://x.test");
  EXPECT_TRUE(ViewOf(*Chan).Lines.empty());
  EXPECT_THAT(Caught, ElementsAre("see http://x.test"));
  // Caught keeps growing through the test, so the second check lists the first text again; the one
  // with y.test is the one left out.
  Chan->ProcessText(ecAction, "bob", "b@h", "a http://y.test");  // code 0 is not caught
  Chan->ProcessText(ecActionOther, "me", "", "b http://z.test");
  EXPECT_THAT(Caught, ElementsAre("see http://x.test", "b http://z.test"));
  EXPECT_TRUE(Chan->FActivitySeen);
}

// The match ignores case: the listed pizza finds PIZZA. The \x05 pair goes inside the line's
// leading code, so \x13 stays the first character and the second \x05 ends the line.
TEST_F(IncomingTextTest, HighlightWrapsTheLineAndHideOwnNickShortensTheEcho) {
  Win->SetRuntimeOption(&OptionsRecord::HighlightList, std::make_shared<TStringList>());
  Win->RuntimeOptions().HighlightList->Add("pizza");
  Win->SetRuntimeOption(&OptionsRecord::hlbeep, true);
  Chan->ProcessText(ecPrivmsg, "bob", "b@h", "want PIZZA?");
  EXPECT_EQ(ViewOf(*Chan).Last(), "\x13\x05<bob> want PIZZA?\x05");
  EXPECT_EQ(Prompts.Beeps, 2);  // the list's beep and the line's
  Win->SetRuntimeOption(&OptionsRecord::HideOwnNick, true);
  Chan->ProcessText(ecPrivmsg, "me", "", "mine");
  EXPECT_EQ(ViewOf(*Chan).Last(), "\x13> mine");
}

// Two separate states are driven here: whether the application is active and whether the window
// is. With the application inactive but the window active, AddLine beeps and AddLineStr does not,
// and no new-text mark is set. Once the window itself is inactive, AddLineStr beeps too and sets
// the mark, which Activated() clears.
TEST_F(IncomingTextTest, NewTextMarkAndInactiveBeepFollowTheWindowsFocus) {
  RecordingMessageView& v = ViewOf(*Chan);
  Win->SetRuntimeOption(&OptionsRecord::BeepOnInactive, true);
  Chan->AddLine("x");
  EXPECT_FALSE(Chan->GetNewText());
  EXPECT_EQ(Prompts.Beeps, 0);
  v.AppActive = false;  // the active window of an inactive application
  Chan->AddLineStr("x");
  EXPECT_EQ(Prompts.Beeps, 0);
  Chan->AddLine("x");
  EXPECT_EQ(Prompts.Beeps, 1);
  EXPECT_FALSE(Chan->GetNewText());
  v.Active = false;
  Chan->AddLineStr("x");
  EXPECT_TRUE(Chan->GetNewText());
  EXPECT_EQ(Prompts.Beeps, 2);
  Chan->Activated();
  EXPECT_FALSE(Chan->GetNewText());
}

TEST_F(IncomingTextTest, TheLogGetsEachLineWithoutControlCharacters) {
  Chan->AddLine("\x13<bob> \x02hi\x02");  // before logging starts
  Chan->SetLogging(true);
  Chan->AddLine("\x13<bob> \x02hi\x02");
  Chan->ProcessEvent(ecJoin, "al", "a@h", "");
  // Logging is switched off before the file is read, so the log also holds what is written at its
  // end.
  Chan->SetLogging(false);
  std::vector<std::string> log = LogLinesOf(Chan->FLogFileName);
  // Five lines are two at the start, the two logged here and one at the end. The line added before
  // SetLogging(true) would make it six. The assertion also guards the indexes below.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[2], "<bob> hi");
  EXPECT_EQ(log[3], "al [a@h] has joined #a");
}

// Beeps is a running count, so it must still be 1 after the channel and display windows open.
// SentLines() hands over what was sent since its last call, so the empty result means those two
// windows asked for no WHOIS.
TEST_F(IncomingTextTest, QueryWindowBeepsAndAsksWhoisWhenAsked) {
  Win->SetRuntimeOption(&OptionsRecord::AutoWhoisOnMsg, true);
  Open(TWindowKind::Query, "pal");
  EXPECT_EQ(Prompts.Beeps, 1);
  EXPECT_THAT(SentLines(), ElementsAre(::testing::StartsWith("WHOIS pal")));
  Open(TWindowKind::Channel, "#b");
  Open(TWindowKind::Display, "out");
  EXPECT_EQ(Prompts.Beeps, 1);
  EXPECT_TRUE(SentLines().empty());
}

}  // namespace
}  // namespace vemba::test
