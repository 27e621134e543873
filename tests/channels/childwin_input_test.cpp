// The input line: pieces of typed and pasted text, the closing style codes,
// what reaches the server, the history, recent targets and Tab completion.

#include "channel_fixture.h"
#include "input_keys.h"
#include "server/url_browser.h"
#include "textview/line_codes.h"

namespace vemba::test {

namespace {

using ::testing::ElementsAre;

// The closing codes come in ascending code order, not in the order of opening: \x1f, \x02, \x16
// are closed as \x02, \x16, \x1f. A code that occurs an even number of times is already closed, so
// in \x11\x12\x11 only \x12 is added.
TEST(CloseFormatCodesTest, AppendsOneOfEveryToggleThatIsLeftOpen) {
  struct Case {
    std::string In, Out;
  } cases[] = {
      {"plain", "plain"},
      {"\x02"
       "bold",
       "\x02"
       "bold\x02"},
      {"\x02"
       "b\x02",
       "\x02"
       "b\x02"},
      {"\x1f"
       "u \x02"
       "b \x16"
       "i",
       "\x1f"
       "u \x02"
       "b \x16"
       "i\x02\x16\x1f"},  // ascending code order
      {"\x03"
       "4red \x04",
       "\x03"
       "4red \x04"},  // colours are no toggles
      {"\x11\x12\x11", "\x11\x12\x11\x12"},
  };
  for (auto& c : cases) {
    std::string s = c.In;
    CloseFormatCodes(s);
    EXPECT_EQ(s, c.Out) << c.In;
    // The length function must agree with what CloseFormatCodes really appends, since it tells how
    // much room the closing codes take without building the text.
    EXPECT_EQ(ClosingCodesLength(c.In), c.Out.size() - c.In.size());
  }
}

// CR LF, a lone LF and a lone CR each end a piece. Blank lines vanish, while a blank at the end of
// a piece is kept as typed.
TEST(SplitInputTextTest, CutsAtEveryLineEndAndLeavesNoEmptyPiece) {
  struct Case {
    std::string In;
    std::vector<std::string> Out;
  } cases[] = {
      {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      {"\r\n\r\nx\n\n", {"x"}},
      {"", {}},
      {"a \nb", {"a ", "b"}},
  };
  for (auto& c : cases) EXPECT_EQ(SplitInputText(c.In, 100), c.Out) << c.In;
}

TEST(SplitInputTextTest, LongPiecesBreakAtTheLastBlankOrAtTheLimit) {
  // Without a blank the cut falls on the limit itself: 1200 characters at 499 give 499, 499 and
  // 202.
  std::string noBlanks(1200, 'x');
  auto pieces = SplitInputText(noBlanks, 499);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), 499u);
  EXPECT_EQ(pieces[1].size(), 499u);
  EXPECT_EQ(pieces[2].size(), 202u);

  // The last blank among the first 12 characters is at index 8, so the first piece is the eight
  // a's. The rest, with its leading blank, is exactly 12 long and needs no further cut.
  std::string words = std::string(8, 'a') + " " + std::string(8, 'b') + " cc";
  // The blank of the break leads the rest, where servers keep it.
  EXPECT_THAT(SplitInputText(words, 12), ElementsAre("aaaaaaaa", " bbbbbbbb cc"));
  EXPECT_THAT(SplitInputText("aaaaaaaaaaaa  b", 12), ElementsAre("aaaaaaaaaaaa", "  b"));
}

// With the bold code open, a piece may take only 9 of the 10 bytes, as the closing code needs the
// last one. The limits count bytes, not characters.
TEST(SplitInputTextTest, ClosingCodesAndMultibyteCharactersStayInsideTheLimit) {
  // One bold code opened: every piece needs room for the closing one.
  std::string bold = "\x02" + std::string(30, 'x');
  for (const std::string& p : SplitInputText(bold, 10)) {
    std::string closed = p;
    CloseFormatCodes(closed);
    EXPECT_LE(closed.size(), 10u) << p;
  }
  // "é" is two bytes: a cut never splits it.
  std::string accents;
  for (int i = 0; i < 20; ++i) accents += "\xC3\xA9";
  std::string joined;
  // At a limit of 9 a piece can hold four of the two-byte characters, 8 bytes. Odd sizes would
  // mean a split character, and joining the pieces shows that none was lost.
  for (const std::string& p : SplitInputText(accents, 9)) {
    EXPECT_LE(p.size(), 9u);
    EXPECT_EQ(p.size() % 2, 0u) << "a piece ends inside a character";
    joined += p;
  }
  EXPECT_EQ(joined, accents);
}

// The arguments are the start and length of the selection. Wrapping five characters at position 6
// puts the caret behind the closing code: 6 + 1 + 5 + 1 = 13. With an empty selection a single
// code goes in and the caret follows it.
TEST(InsertFormatCodeTest, WrapsTheSelectionOrInsertsAtTheCaret) {
  std::string t = "hello world";
  int caret = 0;
  InsertFormatCode(t, 6, 5, ccBold, caret);
  EXPECT_EQ(t, "hello \x02world\x02");
  EXPECT_EQ(caret, 13);
  InsertFormatCode(t, 0, 0, ccUnderline, caret);
  EXPECT_EQ(t, "\x1fhello \x02world\x02");
  EXPECT_EQ(caret, 1);
  InsertFormatCode(t, 500, 3, ccItalics, caret);  // past the end: appended
  EXPECT_EQ(t.back(), ccItalics);
}

// The channel has no members until a test fills its list. Chan is owned by the fixture's Windows.
class InputLineTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Chan = &Open(TWindowKind::Channel, "#test");
  }
  TMessageWindow* Chan = nullptr;
};

// The hook sees one ON INPUT for each piece, not one for the whole paste, so a script can answer
// for each line separately.
TEST_F(InputLineTest, PastedThreeLinesSendThreeMessagesEachOfferedToOnInput) {
  Chan->EnterPressed("first line\r\nsecond line\nthird line");
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG #test :first line", "PRIVMSG #test :second line",
                                       "PRIVMSG #test :third line"));
  EXPECT_THAT(EventNames(), ElementsAre("ON INPUT", "ON INPUT", "ON INPUT"));
  EXPECT_EQ(Events[1].Nick, "*");
  EXPECT_EQ(Events[1].Address, "*@*");
  EXPECT_EQ(Events[1].Text, "second line");
  // Each one is echoed as the own message.
  EXPECT_EQ(ViewOf(*Chan).Lines.size(), 3u);
  EXPECT_EQ(ViewOf(*Chan).Lines[0], "\x13<me> first line");
}

// The expected text is cut to exactly 600 characters, perhaps in the middle of a word. Since a
// blank at a break stays with the rest, plain joining of the pieces must give the typed text back.
TEST_F(InputLineTest, A600CharacterLineArrivesWholeInTwoPieces) {
  std::string typed;
  for (int i = 0; typed.size() < 600; ++i) typed += "word" + std::to_string(i) + " ";
  typed.resize(600);
  Chan->EnterPressed(typed);
  auto lines = SentLines();
  ASSERT_EQ(lines.size(), 2u);
  std::string received;
  for (const std::string& l : lines) {
    // A protocol line may have 512 bytes including its CR LF, which leaves 510. The 15 skipped
    // below are the length of "PRIVMSG #test :".
    EXPECT_LE(l.size(), 510u);
    ASSERT_EQ(l.rfind("PRIVMSG #test :", 0), 0u) << l;
    received += l.substr(15);
  }
  EXPECT_EQ(received, typed);
}

// Other clients receive the line with the sender's prefix in front, and that must fit into 510 as
// well. With the address unknown the prefix counts 4 + 10 + 1 + 63 + 1 = 79, so the first line has
// 431 bytes, 416 of them text.
TEST_F(InputLineTest, TheRelayedCopyWithTheSendersPrefixFitsTooOnceTheOwnAddressIsKnown) {
  for (const char* address : {"", "~user@a.rather.long.host.name.example.org"}) {
    // The own join teaches the window its address. The unknown case has to come first, because the
    // address stays known afterwards. The known prefix is 46 bytes long, so the first line grows
    // to 464.
    if (*address) Chan->ProcessEvent(ecJoin, "me", address, "");
    // Unknown address: room for a 10-character user name and a 63-character host.
    const std::string prefix =
        ":me!" + (*address ? std::string(address) : std::string(10, 'u') + "@" + std::string(63, 'h')) + " ";
    Chan->EnterPressed(std::string(1000, 'z'));
    auto lines = SentLines();
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& l : lines) EXPECT_LE(prefix.size() + l.size(), 510u) << address;
    EXPECT_EQ(prefix.size() + lines[0].size(), 510u) << "pieces are as long as they can be";
  }
}

TEST_F(InputLineTest, AnOpenStyleCodeIsClosedInsideTheProtocolLine) {
  std::string typed = "\x02" + std::string(700, 'x');
  Chan->EnterPressed(typed);
  auto lines = SentLines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& l : lines) EXPECT_LE(l.size(), 510u);
  EXPECT_EQ(lines[0].back(), '\x02');
  // The sum leaves out both 15-byte command parts. The opening code is only in the first piece, so
  // that piece alone needs a closing one: 701 typed bytes become 702.
  EXPECT_EQ(lines[0].size() + lines[1].size() - 2 * 15, typed.size() + 1);  // one closing code added
}

// An answer of -1 to ON INPUT drops the piece before anything is sent. A line that starts with a
// slash is carried out as a command, so /quote sends its argument unchanged and not as a message
// to the channel.
TEST_F(InputLineTest, OnInputCanStopAPieceAndSlashLinesGoToTheInterpreter) {
  Answers["ON INPUT"] = -1;
  Chan->EnterPressed("hidden");
  EXPECT_TRUE(SentLines().empty());
  Answers.clear();
  Chan->EnterPressed("/quote PRIVMSG #x :raw");
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG #x :raw"));
}

TEST_F(InputLineTest, HistoryKeepsTheLastTenAndCyclesFromTheNewest) {
  EXPECT_EQ(PressKey(*Chan, Qt::Key_Up), std::nullopt);  // empty: the line stays
  for (int i = 1; i <= 12; ++i) Chan->EnterPressed("line " + std::to_string(i));
  EXPECT_EQ(Chan->FInputHistory->size(), 10u);
  EXPECT_EQ(Chan->FInputHistory->front(), "line 3");
  EXPECT_EQ(PressKey(*Chan, Qt::Key_Up), "line 12");
  EXPECT_EQ(PressKey(*Chan, Qt::Key_Up), "line 11");
  for (int i = 0; i < 8; ++i) PressKey(*Chan, Qt::Key_Up);
  EXPECT_EQ(PressKey(*Chan, Qt::Key_Up), "line 12");  // wrapped from the oldest
  EXPECT_EQ(PressKey(*Chan, Qt::Key_Down), "");       // Down empties and stops browsing
  EXPECT_EQ(Chan->FHistoryIndex, -1);
  EXPECT_EQ(PressKey(*Chan, Qt::Key_Up), "line 12");
  // Enter also ends browsing, so the next Up starts from the newest entry again.
  Chan->EnterPressed("again");
  EXPECT_EQ(Chan->FHistoryIndex, -1);
}

// The word completed is the last one of the first line; text after a line break is carried over
// unchanged. An empty word completes nothing, or every member would match. In multi-line mode
// completion is off.
TEST_F(InputLineTest, TabCompletesTheFirstMatchingMemberWithoutPrefixes) {
  Chan->FillNamesList({"@Robert", "robin+", "rosa", "me"});
  struct Case {
    std::string In, Out;
    bool Done;
  } cases[] = {
      {"hi rob", "hi Robert ", true},  // "@Robert" sorts first; case ignored
      {"ROS", "rosa ", true},         {"hi zed", "hi zed", false},
      {"hi ", "hi ", false},          {"x ro\nsecond", "x Robert \nsecond", true},
  };
  for (auto& c : cases) {
    std::string line = c.In;
    EXPECT_EQ(Chan->CompleteNick(line), c.Done) << c.In;
    EXPECT_EQ(line, c.Out);
  }
  Chan->FMultiLine = true;
  std::string line = "rob";
  EXPECT_FALSE(Chan->CompleteNick(line));
}

TEST_F(InputLineTest, NonDedicatedWindowCyclesRecentSendersOnDown) {
  TMessageWindow& nd = Open(TWindowKind::NonDedicated, NonDedicatedTarget);
  EXPECT_EQ(ViewOf(nd).Input, "/msg ");
  EXPECT_EQ(PressKey(nd, Qt::Key_Down), "");
  // "Ann" replaces the earlier "ann" because nicks are compared without case, and it moves to its
  // new place behind "ben". Down then walks from the newest sender to the oldest and wraps around.
  for (const char* nick : {"ann", "ben", "Ann", "cid"}) nd.ProcessText(ecPrivmsg, nick, "u@h", "hi");
  EXPECT_THAT(RecentTargets().Items, ElementsAre("ben", "Ann", "cid"));
  EXPECT_EQ(PressKey(nd, Qt::Key_Down), "/msg cid ");
  EXPECT_EQ(PressKey(nd, Qt::Key_Down), "/msg Ann ");
  EXPECT_EQ(PressKey(nd, Qt::Key_Down), "/msg ben ");
  EXPECT_EQ(PressKey(nd, Qt::Key_Down), "/msg cid ");
  // Three targets plus twelve make fifteen, of which the last ten stay, so "n2" is now the oldest.
  for (int i = 0; i < 12; ++i) AddRecentTarget(RecentTargets(), "n" + std::to_string(i));
  EXPECT_EQ(RecentTargets().Items.size(), 10u);
  EXPECT_EQ(RecentTargets().Items.front(), "n2");
}

TEST_F(InputLineTest, DccChatSendsOverTheChatAndEchoesWithoutTheServer) {
  TMessageWindow& dcc = Open(TWindowKind::DccChat, "pal");
  // The seam registers itself globally for as long as this object lives, so it must exist before
  // the first line is sent.
  RecordingChatSeam chat;
  dcc.DccChatOpened();
  dcc.EnterPressed("hello\x02 there");
  dcc.HandleInput(
      "\x01"
      "ACTION waves\x01",
      false);
  EXPECT_THAT(chat.Lines, ElementsAre("hello\x02 there\x02",
                                      "\x01"
                                      "ACTION waves\x01"));
  // The closing style code is part of both the sent line and the echo. The action, passed with
  // false, is sent but leaves no line in the view.
  EXPECT_THAT(ViewOf(dcc).Lines, ElementsAre("\x13<me> hello\x02 there\x02"));
  EXPECT_TRUE(SentLines().empty());
  EXPECT_EQ(dcc.Caption(), "DCC-pal");
  EXPECT_EQ(dcc.TabText(), "DCC-pal");
}

// Code that works with the history must allow for a null pointer, as a display window has none; Up
// then leaves the input line as it is.
TEST_F(InputLineTest, DisplayWindowHasNoHistory) {
  TMessageWindow& display = Open(TWindowKind::Display, "out");
  EXPECT_EQ(display.FInputHistory, nullptr);
  display.HandleInput("text", true);  // a nil history is ignored
  EXPECT_EQ(PressKey(display, Qt::Key_Up), std::nullopt);
}

TEST_F(InputLineTest, AClickedWebAddressGoesToTheBrowserUnlessItsSchemeHasAliasLines) {
  std::vector<std::string> opened;
  // Without a browser the click does nothing.
  const std::vector<std::string> before = View.Lines;
  Chan->TextScroller1URLClick("http://host/", nullptr);
  EXPECT_EQ(View.Lines, before);
  TUrlBrowser browser;
  browser.Open = [&](const std::string& Url) { opened.push_back(Url); };
  SetUrlBrowser(browser);
  Chan->TextScroller1URLClick("http://host/", nullptr);
  // A null pointer means that the address's scheme has no alias lines. With lines given, the click
  // must not reach the browser, so only the first address is recorded.
  const std::vector<std::string> lines{"/echo $1"};
  Chan->TextScroller1URLClick("http://aliased/", &lines);
  EXPECT_EQ(opened, std::vector<std::string>{"http://host/"});
  // The browser is global and its callback refers to the local vector, so it has to be reset
  // before the test returns.
  SetUrlBrowser({});
}

}  // namespace
}  // namespace vemba::test
