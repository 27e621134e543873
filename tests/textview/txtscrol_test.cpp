// The line model through its public calls, with a measuring stub: every
// character is 10 pixels wide, bold ones 12, the fixed face 6 and the symbol
// face 14, so a width in the cases below is a count of characters.

#include "textview/txtscrol.h"

#include "platform/text.h"

#include <gtest/gtest.h>

#include <random>

#include <string>
#include <vector>

namespace vemba {
namespace {

// These tests check the model that stores chat lines as display rows, mostly by feeding it raw
// text and comparing the stored rows, laid-out items, looked-up words or copied selections. A line
// passes through FormatLine, which cuts it to the byte limit, marks addresses, puts a stamp in
// front and wraps it. Later calls such as LayoutRow, WordAt, SelectedLines and Rewrap work from
// the stored rows alone. The colour and address helpers are also called directly. Address marking
// depends on the global UrlPrefixList, so tests that need it must run on ModelFixture, which fills
// the list and empties it again.
class StubMeasurer final : public TTextMeasurer {
 public:
  int CharWidth(char32_t, std::uint8_t Style, std::uint8_t Face) const override {
    // The face is tested before the style, so bold fixed or symbol text keeps its face's width;
    // only other faces grow from 10 to 12 when bold.
    if (Face == faceFixed) return 6;
    if (Face == faceSymbol) return 14;
    return Style & fsBold ? 12 : 10;
  }
};

// One code character.
std::string C(int Code) { return std::string(1, static_cast<char>(Code)); }
// The literal is split after the code because a hex escape takes in every hex digit that follows:
// "\x1514" would be one character, not a code and "14". The time matches the fixture's clock, and
// the whole stamp is 8 bytes: one code, five for the time and two blanks.
const std::string Stamp =
    "\x15"
    "14:05  ";
// A continuation row opens with this one code in place of a stamp, so dropping its first byte
// gives back the row's part of the text.
const std::string Cont = "\x14";

// The measurer is declared before the model, so it is destroyed after it and the pointer the model
// holds stays valid for the model's whole life.
struct ModelFixture : ::testing::Test {
  StubMeasurer measurer;
  TLineModel model;
  ModelFixture() {
    model.Measurer = &measurer;
    // A fixed clock makes stamps predictable; a test that needs another time replaces the function
    // between two calls of FormatLine.
    model.Clock = [] { return std::pair<int, int>{14, 5}; };
    model.WrapWidth = 104;  // a row holds text narrower than 100 pixels
    // Seven characters of 10 pixels make a stamp column of 70. It must be measured with the same
    // stub that the wrap uses, or the stamped widths below would not add up.
    model.TimeStampWidth = measurer.TextWidth("00:00  ");
    UrlPrefixList = std::make_unique<TUrlPrefixList>();
    for (const std::string& p : DefaultUrlPrefixes()) UrlPrefixList->Add(p);
  }
  // The list is global and would outlive the fixture, so it is emptied here to keep one test's
  // added prefixes out of the next.
  ~ModelFixture() override { UrlPrefixList.reset(); }
  std::vector<std::string> Rows() const {
    std::vector<std::string> r;
    for (const TDisplayLine& l : model.Lines()) r.push_back(l.Text);
    return r;
  }
};

// The clock is read for each added line, so the second line carries 07:09 while the first keeps
// 14:05. Text without a type code gets none added, and an empty line still takes a row that holds
// just its stamp.
TEST_F(ModelFixture, AddStoresStampThenTypeCodeThenText) {
  EXPECT_EQ(model.FormatLine(C(19) + "hello"), 1);
  EXPECT_EQ(Rows(), std::vector<std::string>{Stamp + C(19) + "hello"});
  model.Clock = [] { return std::pair<int, int>{7, 9}; };
  model.FormatLine("plain");
  EXPECT_EQ(model.Text(1),
            "\x15"
            "07:09  plain");
  model.FormatLine("");
  EXPECT_EQ(model.Text(2),
            "\x15"
            "07:09  ");
}

// Rows holds the stored text, stamp included, whatever Stamps says. Stamps only decides whether
// the stamp column takes room from the wrap.
struct WrapCase {
  const char* Name;
  int WrapWidth;
  bool Stamps;
  std::string Line;
  std::vector<std::string> Rows;
};

class WrapTest : public ModelFixture, public ::testing::WithParamInterface<WrapCase> {};

// The width and the stamp switch must be set before FormatLine, because the rows are cut as the
// line is added. The model starts empty, so the returned count of added rows must equal the number
// of rows it holds.
TEST_P(WrapTest, CutsRowsAtTheRightPlaces) {
  const WrapCase& c = GetParam();
  model.WrapWidth = c.WrapWidth;
  model.UseTimeStamps = c.Stamps;
  int n = model.FormatLine(c.Line);
  EXPECT_EQ(Rows(), c.Rows);
  EXPECT_EQ(n, static_cast<int>(c.Rows.size()));
}

const std::string N = C(19);
const std::string U8 = "\xc3\xa9";  // é

// At width 104 the text of a row must stay below 100 pixels: nine plain characters (90) fit and
// ten (100) do not. A word that does not fit moves down with its leading blank, but the second
// word is cut by characters when just one word precedes it, as in "ab cdefgh" and "ijklmn". With
// stamps, 174 less the 70 of the stamp column gives the same 104. Bold "aaaaa" takes 60 and " bb"
// 30, so the last "b" would reach 100 and goes down. Even at width 10 each row takes one
// character, so the wrap always advances.
INSTANTIATE_TEST_SUITE_P(
    Widths, WrapTest,
    ::testing::Values(
        WrapCase{"FitsOnOneRow", 104, false, N + "aaa bbb c", {Stamp + N + "aaa bbb c"}},
        WrapCase{
            "WordMovesWithItsBlank", 104, false, N + "aaa bbb ccc", {Stamp + N + "aaa bbb", Cont + " ccc"}},
        WrapCase{
            "WidthMustStayBelowTheRow", 104, false, N + "aa bb cccc", {Stamp + N + "aa bb", Cont + " cccc"}},
        WrapCase{"LongWordIsBrokenByCharacters",
                 104,
                 false,
                 N + "abcdefghijklmnop",
                 {Stamp + N + "abcdefghi", Cont + "jklmnop"}},
        WrapCase{"SecondWordIsBrokenAfterASingleWord",
                 104,
                 false,
                 N + "ab cdefghijklmn",
                 {Stamp + N + "ab cdefgh", Cont + "ijklmn"}},
        WrapCase{"NarrowViewPlacesOneCharacterPerRow",
                 10,
                 false,
                 N + "abc",
                 {Stamp + N + "a", Cont + "b", Cont + "c"}},
        WrapCase{"GlyphColumnIsReservedOnTheFirstRowOnly",
                 104,
                 false,
                 C(2) + "aa bb cc dd",
                 {Stamp + C(2) + "aa bb", Cont + " cc dd"}},
        WrapCase{"StampColumnNarrowsEveryRow",
                 174,
                 true,
                 N + "aaa bbb ccc ddd",
                 {Stamp + N + "aaa bbb", Cont + " ccc ddd"}},
        WrapCase{"BoldTextIsWider",
                 104,
                 false,
                 N + C(2) + "aaaaa" + C(2) + " bbb",
                 {Stamp + N + C(2) + "aaaaa" + C(2) + " bb", Cont + "b"}},
        WrapCase{"ColourParametersTakeNoRoomCommaIncluded",
                 104,
                 false,
                 N + "\x03"
                     ",aaaaaaaaa",
                 {Stamp + N +
                  "\x03"
                  ",aaaaaaaaa"}},
        WrapCase{"ColourCodeStaysWithItsDigits",
                 104,
                 false,
                 N + "abcdefghi\x03"
                     "04jkl",
                 {Stamp + N +
                      "abcdefghi\x03"
                      "04",
                  Cont + "jkl"}},
        WrapCase{"FixedFaceIsMeasuredInItsFace",
                 104,
                 false,
                 N + C(17) + "aaaaaaaaaaaaaaa" + C(17),
                 {Stamp + N + C(17) + "aaaaaaaaaaaaaaa" + C(17)}},
        WrapCase{"Utf8CharactersAreNeverSplit",
                 104,
                 false,
                 N + U8 + U8 + U8 + U8 + U8 + U8 + U8 + U8 + U8 + U8 + U8,
                 {Stamp + N + U8 + U8 + U8 + U8 + U8 + U8 + U8 + U8 + U8, Cont + U8 + U8}}),
    [](const ::testing::TestParamInfo<WrapCase>& i) { return std::string(i.param.Name); });

// Sixteen characters of 6 pixels make 96 and a seventeenth would make 102, so the first row ends
// after sixteen and four are left for the second.
TEST_F(ModelFixture, FixedFaceEndsWithItsRowButItsToggleStaysOpen) {
  // 20 fixed-face characters (120 px) do not fit one row: the second row
  // starts in the view's face again, so it is measured at 10 px a character.
  model.FormatLine(N + C(17) + std::string(20, 'a') + C(17) + "b");
  ASSERT_EQ(model.TextCount(), 2);
  EXPECT_EQ(model.Text(0), Stamp + N + C(17) + std::string(16, 'a'));
  EXPECT_EQ(model.Text(1), Cont + "aaaa" + C(17) + "b");
  TRowLayout l;
  model.LayoutRow(1, l);
  EXPECT_EQ(l.Items[0].Face, faceView);
  // The ^Q that follows still closes the section: "b" is drawn in the
  // colour the section opened with.
  EXPECT_EQ(l.Items.back().Fg, model.Scheme.TypeColors[mtNormal]);
}

// Bold "bbb" after "aaa " reaches 76 pixels, and a bold " ccc" of 48 would pass 100, so the break
// falls inside the bold section. The second row must therefore inherit both the open toggle and
// the colour to return to.
TEST_F(ModelFixture, TogglesAndTypeColourCarryAcrossWrappedRows) {
  // The bold colour is set apart from the type's colour, so the checks can tell the open section
  // from the text after it.
  model.Scheme.StyleColors[1] = clFuchsia;
  model.WrapWidth = 144;  // 100 pixels after the glyph column
  model.FormatLine(C(14) + "aaa " + C(2) + "bbb ccc" + C(2) + " ddd");
  ASSERT_GE(model.TextCount(), 2);
  EXPECT_EQ(model.Text(1), Cont + " ccc" + C(2) + " ddd");
  // Painting may start at any row: the continuation row is laid out from its
  // logical line's start, whatever was painted before.
  TRowLayout l;
  model.LayoutRow(1, l);
  // Nine items are four for " ccc", one for the ^B and four for " ddd". A code inside the text has
  // an item of its own, while the leading continuation code has none, so item 1 is the first "c"
  // and item 8 the last "d".
  ASSERT_EQ(l.Items.size(), 9u);
  EXPECT_EQ(l.Items[1].Ch, U'c');
  EXPECT_EQ(l.Items[1].Style & fsBold, fsBold);
  EXPECT_EQ(l.Items[1].Fg, clFuchsia);
  EXPECT_EQ(l.Items[8].Ch, U'd');
  EXPECT_EQ(l.Items[8].Style & fsBold, 0);
  EXPECT_EQ(l.Items[8].Fg, clTeal);  // back to the Action colour
}

TEST_F(ModelFixture, ContinuationRowOfATrimmedLineIsNormal) {
  model.FormatLine(C(14) + "aaa bbb ccc ddd eee");
  // The count matters for the trim below: 3 rows and 62 more make 65, and at a limit of 64
  // TrimForAdd leaves 63. One row of the Action line is then still there, without the row that
  // held its type code.
  ASSERT_EQ(model.TextCount(), 3);
  model.SetMaxLines(64);
  for (int i = 0; i < 62; ++i) model.FormatLine(N + "x");
  model.TrimForAdd();  // the Action line's first row goes
  ASSERT_EQ(model.Text(0)[0], ccContinue);
  TRowLayout l;
  model.LayoutRow(0, l);
  // The type is known only from the first row of a logical line. Once that row is gone nothing can
  // supply it, so the rest is laid out as type 0 in the normal colour.
  EXPECT_EQ(l.Type, 0);
  EXPECT_EQ(l.Items[1].Fg, model.Scheme.TypeColors[mtNormal]);
}

// Ignore is the scheme's ColorIgnore: in these cases 0 applies the codes, 1 drops the colours they
// set, 2 drops only backgrounds, and 3 replaces text whose two colours are equal with the normal
// pair.
struct ColorCase {
  const char* Name;
  std::string Text;  // its last character is examined
  int Ignore;
  TColor Fg, Bg;
};

class ColorCodeTest : public ModelFixture, public ::testing::WithParamInterface<ColorCase> {};

constexpr TColor Bkg = clWindow;
constexpr TColor Nrm = clBlack;

// The text is laid out without a row or type code around it, starting from the state of a normal
// line. Normal and hilite colours are set to black and purple, so an expected colour shows which
// of the two it came from.
TEST_P(ColorCodeTest, LastCharacterHasItsColours) {
  const ColorCase& c = GetParam();
  model.Scheme.TypeColors[mtNormal] = Nrm;
  model.Scheme.StyleColors[4] = clPurple;
  model.Scheme.ColorIgnore = static_cast<std::uint8_t>(c.Ignore);
  // The scheme is filled in before the context is taken from the model, and the start state is
  // made from that same context, so both rest on the colours under test.
  TLayoutContext ctx = model.Context();
  TLayoutState st = LineStartState(mtNormal, ctx);
  std::vector<TLayoutItem> items;
  LayoutText(c.Text, true, st, ctx, 0, &items);
  ASSERT_FALSE(items.empty());
  // The last item must be a character and not a code, or its colours would say nothing about the
  // case.
  ASSERT_TRUE(items.back().Printable());
  EXPECT_EQ(items.back().Fg, c.Fg);
  EXPECT_EQ(items.back().Bg, c.Bg);
}

// A colour number is at most two digits, taken modulo 16: 99 gives 3, which is green, and "123"
// gives 12 with the "3" left as text. A bare code ends both colours, while a code that names one
// colour leaves the background alone, so foreground 12 after "04,12" becomes blue on blue and
// counts as invisible. A comma without digits returns the foreground to normal but keeps the
// background.
INSTANTIATE_TEST_SUITE_P(Codes, ColorCodeTest,
                         ::testing::Values(ColorCase{"Foreground",
                                                     "\x03"
                                                     "04x",
                                                     0, clRed, Bkg},
                                           ColorCase{"ForegroundAndBackground",
                                                     "\x03"
                                                     "04,12x",
                                                     0, clRed, clBlue},
                                           ColorCase{"NumbersAreModSixteen",
                                                     "\x03"
                                                     "99x",
                                                     0, clGreen, Bkg},
                                           ColorCase{"ThirdDigitIsText",
                                                     "\x03"
                                                     "123",
                                                     0, clBlue, Bkg},
                                           ColorCase{"BackgroundOnly",
                                                     "\x03"
                                                     ",12x",
                                                     0, Nrm, clBlue},
                                           ColorCase{"BareCodeEndsColours",
                                                     "\x03"
                                                     "04,12a\x03x",
                                                     0, Nrm, Bkg},
                                           ColorCase{"BareCodeInHiliteGivesHilite",
                                                     "\x05\x03"
                                                     "04a\x03x",
                                                     0, clPurple, Bkg},
                                           ColorCase{"CommaAloneKeepsBackground",
                                                     "\x03"
                                                     "04,12a\x03,x",
                                                     0, Nrm, clBlue},
                                           ColorCase{"ForegroundKeepsBackground",
                                                     "\x03"
                                                     "04,12a\x03"
                                                     "03x",
                                                     0, clGreen, clBlue},
                                           ColorCase{"RedOnRedShown",
                                                     "\x03"
                                                     "04,04x",
                                                     0, clRed, clRed},
                                           ColorCase{"IgnoreCodes",
                                                     "\x03"
                                                     "04,12x",
                                                     1, Nrm, Bkg},
                                           ColorCase{"IgnoreCodesStillEndsColoursOnBareCode",
                                                     "\x03"
                                                     "04,12a\x03x",
                                                     1, Nrm, Bkg},
                                           ColorCase{"IgnoreBackgrounds",
                                                     "\x03"
                                                     "04,12x",
                                                     2, clRed, Bkg},
                                           ColorCase{"InvisibleReplaced",
                                                     "\x03"
                                                     "04,04x",
                                                     3, Nrm, Bkg},
                                           ColorCase{"InvisibleByForegroundAlone",
                                                     "\x03"
                                                     "04,12a\x03"
                                                     "12x",
                                                     3, Nrm, Bkg},
                                           ColorCase{"VisibleKept",
                                                     "\x03"
                                                     "04,12x",
                                                     3, clRed, clBlue},
                                           ColorCase{"ToggleRestoresColourItOpenedWith",
                                                     "\x03"
                                                     "04a\x02"
                                                     "b\x02x",
                                                     0, clRed, Bkg},
                                           ColorCase{"OtherCodesTakeTheNormalColour",
                                                     "\x03"
                                                     "04a\x01x",
                                                     0, Nrm, Bkg}),
                         [](const ::testing::TestParamInfo<ColorCase>& i) {
                           // Google Test needs unique names of letters and digits here, so a new
                           // case must be given such a name.
                           return std::string(i.param.Name);
                         });

// Both functions take the view by reference and move it past what they read, so the rest of the
// text can be checked after the call. A missing number is -1, which keeps it apart from colour 0.
// From "345" the digits 34 are read, giving 2, and "5" stays.
TEST(ColorNumbers, ReadAndParse) {
  std::string_view s = "12,05rest";
  EXPECT_EQ(ParseColorCode(s), (std::pair<int, int>{12, 5}));
  EXPECT_EQ(s, "rest");
  s = "x";
  EXPECT_EQ(ReadColorNumber(s), -1);
  s = "345";
  EXPECT_EQ(ReadColorNumber(s), 34 % 16);
  EXPECT_EQ(s, "5");
  s = ",7";
  EXPECT_EQ(ParseColorCode(s), (std::pair<int, int>{-1, 7}));
}

// The stripping follows the same reading of digits as the layout: "123" leaves "3", and the comma
// of "4,b" goes although no number follows it. Other codes such as ^B stay in the text.
TEST(StripColorCodes, RemovesCodeDigitsAndComma) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x03"
       "04,12red\x03 text",
       "red text"},
      {"\x03"
       ",5x",
       "x"},
      {"\x03"
       "123",
       "3"},
      {"a\x03"
       "4,b",
       "ab"},
      {"\x02"
       "bold\x02",
       "\x02"
       "bold\x02"},
      {"\x03", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StripColorCodes(in), out) << in;
}

struct MarkCase {
  const char* Name;
  std::string In, Out;
};

// The model is not used by these cases; the fixture is needed for the prefix list that MarkUrls
// reads.
class MarkUrlsTest : public ModelFixture, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkUrlsTest, MarksAddressesOfMarkedTypes) {
  // MarkUrls changes its argument in place, so it works on a copy of the parameter, which is const
  // and shared.
  std::string p = GetParam().In;
  MarkUrls(p);
  EXPECT_EQ(p, GetParam().Out);
}

// The same code has two meanings by position: first in a line it is the kick type and is kept,
// further on it is an address mark.
const std::string F = C(6);

INSTANTIATE_TEST_SUITE_P(
    Lines, MarkUrlsTest,
    ::testing::Values(
        MarkCase{"Normal", N + "see http://x now", N + "see " + F + "http://x" + F + " now"},
        MarkCase{"NickLineUnmarked", C(4) + "see http://x now", C(4) + "see http://x now"},
        MarkCase{"NoTypeUnmarked", "see http://x now", "see http://x now"},
        MarkCase{"CaseSensitive", N + "HTTP://X", N + "HTTP://X"},
        MarkCase{"EveryPrefixAndOccurrence", C(14) + "ftp://a http://b http://c",
                 C(14) + F + "ftp://a" + F + " " + F + "http://b" + F + " " + F + "http://c" + F},
        MarkCase{"EndsAtACode", C(1) + "http://x\x02y", C(1) + F + "http://x" + F + "\x02y"},
        MarkCase{"OldMarksRemoved", N + F + "a" + F + " http://b", N + "a " + F + "http://b" + F},
        MarkCase{"KickCodeKeptOtherMarksGo", C(6) + "kick " + F + "x", C(6) + "kick x"},
        MarkCase{"AfterStamp", Stamp + N + "http://x", Stamp + N + F + "http://x" + F},
        MarkCase{"ContinuationMarked", Cont + "http://x", Cont + F + "http://x" + F},
        MarkCase{"AddressInsideAnotherIsNotMarkedTwice", N + "http://ftp://x", N + F + "http://ftp://x" + F},
        MarkCase{"Utf8Address", N + "http://\xc3\xa9/ z", N + F + "http://\xc3\xa9/" + F + " z"}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.Name); });

// The sizes are one type code, eight bytes of address, a blank and the filler. With 500 filler
// bytes that is 510, and two marks would pass the limit of 511, so neither is set: half a pair
// would leave a section open. With 499 the line grows from 509 to exactly 511.
TEST_F(ModelFixture, MarksNeverPassTheLineLimit) {
  std::string p = N + "http://a " + std::string(500, 'x');
  ASSERT_EQ(p.size(), 510u);
  MarkUrls(p);
  EXPECT_EQ(p.size(), 510u);  // a pair of marks would make 512
  p = N + "http://a " + std::string(499, 'x');
  MarkUrls(p);
  EXPECT_EQ(p.size(), 511u);
}

// A missing list is a valid state: old marks are still removed, no new ones are set, and no text
// counts as an address.
TEST_F(ModelFixture, WithoutPrefixListOnlyOldMarksGo) {
  UrlPrefixList.reset();
  std::string p = N + F + "http://x" + F;
  MarkUrls(p);
  EXPECT_EQ(p, N + "http://x");
  EXPECT_FALSE(IsUrlPrefix("http://x"));
}

TEST_F(ModelFixture, IsUrlPrefixIgnoresCaseAndNamesThePrefix) {
  auto aliases = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"/browse $1"});
  UrlPrefixList->Add("www.", aliases);
  const TUrlPrefix* found = nullptr;
  EXPECT_TRUE(IsUrlPrefix("HTTP://X", &found));
  EXPECT_EQ(found->Prefix, "http://");
  EXPECT_TRUE(IsUrlPrefix("WWW.example.org", &found));
  EXPECT_EQ(found->AliasList, aliases);
  EXPECT_FALSE(IsUrlPrefix("http:/", &found));
  EXPECT_FALSE(IsUrlPrefix("", &found));
}

TEST_F(ModelFixture, FormatLineStoresMarkedAddresses) {
  model.WrapWidth = 2000;
  model.FormatLine(N + "see http://x now");
  EXPECT_EQ(model.Text(0), Stamp + N + "see " + F + "http://x" + F + " now");
}

// TrimForAdd goes to one row below the limit, which leaves room for the next: at a limit of 64, 65
// rows become 63 and it returns 2. SetMaxLines also returns the number of rows it drops, here 127
// less 100, and holds the limit between 64 and 1024. Raising the limit brings no dropped rows
// back.
TEST_F(ModelFixture, ScrollBackTrimAndMaxLinesClamp) {
  for (int i = 0; i < 200; ++i) {
    model.FormatLine(N + "line");
    model.TrimForAdd();
  }
  EXPECT_EQ(model.TextCount(), 127);
  EXPECT_EQ(model.SetMaxLines(100), 27);
  EXPECT_EQ(model.TextCount(), 100);
  model.SetMaxLines(5000);
  EXPECT_EQ(model.MaxLines(), 1024);
  EXPECT_EQ(model.TextCount(), 100);
  model.SetMaxLines(10);
  EXPECT_EQ(model.MaxLines(), 64);
  EXPECT_EQ(model.TextCount(), 64);
  // The newest lines stay.
  model.FormatLine(N + "last");
  EXPECT_EQ(model.TrimForAdd(), 2);  // 65 rows: down to 63
  EXPECT_EQ(model.Text(model.TextCount() - 1), Stamp + N + "last");
}

// The width is far above what a full line can take, so each line stays in one row and its size can
// be read directly.
TEST_F(ModelFixture, LongInputIsCutAtTheLimitOnACharacterBoundary) {
  std::string ascii = N + std::string(600, 'a');
  model.WrapWidth = 100000;
  model.FormatLine(ascii);
  EXPECT_EQ(model.Text(0).size(), Stamp.size() + MaxLineBytes);
  // The type code and "a" take two bytes, so each two-byte character starts at an even offset. The
  // last of the 511 allowed bytes would be the first half of a character, so the cut falls back to
  // 510.
  std::string utf8 = N + "a";
  while (utf8.size() < 600) utf8 += U8;  // the 511th byte starts a character
  model.FormatLine(utf8);
  const std::string& stored = model.Text(1);
  EXPECT_EQ(stored.size(), Stamp.size() + 510);
  EXPECT_TRUE(IsValidUtf8(stored));
  EXPECT_TRUE(model.Lines()[1].Utf8);
  // A NUL ends the text, as it ends the buffer.
  model.FormatLine(N + std::string("ab\0cd", 5));
  EXPECT_EQ(model.Text(2), Stamp + N + "ab");
}

// The encoding is chosen for a line as a whole. The stray byte makes the line invalid as UTF-8, so
// the valid pair C3 A9 after it is also read as two Windows-1252 characters instead of one "é".
TEST_F(ModelFixture, InvalidUtf8LineIsWindows1252Throughout) {
  model.FormatLine(N + "caf\xe9 \xc3\xa9");  // a stray 0xE9 makes the line 1252
  ASSERT_FALSE(model.Lines()[0].Utf8);
  TRowLayout l;
  model.LayoutRow(0, l);
  std::u32string shown;
  for (const TLayoutItem& it : l.Items) shown += it.Ch;
  EXPECT_EQ(shown, U"caf\u00e9 \u00c3\u00a9");
}

// Rewrap has to join the rows of each logical line, cut them anew and leave everything else alone.
// The clock moves on between the two lines, so a stamp made again during the rewrap would show as
// 15:00 on the first line.
TEST_F(ModelFixture, RewrapKeepsStampsMarksAndText) {
  model.WrapWidth = 2000;
  model.FormatLine(C(14) + "one http://a.b two three four five six");
  model.Clock = [] { return std::pair<int, int>{15, 0}; };
  model.FormatLine(N + "second");
  ASSERT_EQ(model.TextCount(), 2);
  model.WrapWidth = 104;
  model.Rewrap();
  EXPECT_FALSE(model.Rewrapping);
  std::vector<std::string> rows = Rows();
  ASSERT_GT(rows.size(), 3u);
  // Nine bytes are the 8 of the stamp and the type code after it.
  EXPECT_EQ(rows[0].substr(0, 9), Stamp + C(14));
  EXPECT_EQ(rows.back(),
            "\x15"
            "15:00  " +
                N + "second");
  // Joined again, the first line is what it was.
  std::string joined = rows[0];
  // The last row is left out because it is the whole second line, which fits in one row.
  for (std::size_t i = 1; i + 1 < rows.size(); ++i) joined += rows[i].substr(1);
  EXPECT_EQ(joined, Stamp + C(14) + "one " + F + "http://a.b" + F + " two three four five six");
  model.WrapWidth = 2000;
  // Going back to the wide width must give the same two rows as before, which shows that narrow
  // wrapping loses no blanks and that marks are not doubled.
  model.Rewrap();
  EXPECT_EQ(Rows(), (std::vector<std::string>{joined,
                                              "\x15"
                                              "15:00  " +
                                                  N + "second"}));
}

// The first line needs at least four rows, so more than 64 are held before the trim. Of the 63
// that remain, 62 belong to the short lines, which leaves one continuation row at the top.
TEST_F(ModelFixture, RewrapKeepsTheRestOfATrimmedLineAsContinuation) {
  model.SetMaxLines(64);
  model.FormatLine(N + "http://x.y aaa bbb ccc ddd eee fff");
  for (int i = 0; i < 62; ++i) model.FormatLine(N + "x");
  model.TrimForAdd();
  std::vector<std::string> before = Rows();
  ASSERT_EQ(before[0][0], ccContinue);
  std::string orphan;
  for (const std::string& r : before) {
    if (r[0] != ccContinue) break;
    orphan += r.substr(1);
  }
  model.WrapWidth = 2000;
  model.Rewrap();
  // The remaining row has neither stamp nor type, and the rewrap must not invent them or join it
  // to the line that follows.
  EXPECT_EQ(model.Text(0), Cont + orphan);
  EXPECT_EQ(model.Text(1), Stamp + N + "x");
}

// Lines of random bytes (codes, digits, commas, blanks, UTF-8 and stray
// high bytes, address prefixes) at random widths: the rows always join back
// into the formatted line, no row splits a UTF-8 character, and laying out,
// hit-testing and copying any row stays inside its text.
TEST_F(ModelFixture, RandomLinesWrapBackIntoTheirText) {
  // The seed is fixed, so a failure comes back at the same iteration number on each run.
  std::mt19937 rng(20240611);
  const std::vector<std::string> pieces = {" ",
                                           "  ",
                                           "a",
                                           "word",
                                           ",",
                                           "7",
                                           "12",
                                           "\x03",
                                           "\x02",
                                           "\x06",
                                           "\x11",
                                           "\x14",
                                           "\x15",
                                           "\x1f",
                                           "\xc3\xa9",
                                           "\xe2\x82\xac",
                                           "\xf0\x9f\x98\x80",
                                           "\xe9",
                                           "\xc3",
                                           "http://",
                                           "ftp://x"};
  for (int iter = 0; iter < 60; ++iter) {
    model.Clear();
    // Widths run from 5 to 304, so some are smaller than a single character and the wrap has to
    // force one into each row.
    model.WrapWidth = 5 + static_cast<int>(rng() % 300);
    model.UseTimeStamps = rng() % 2;
    model.ShowGlyphs = rng() % 2;
    std::string line;
    if (rng() % 2) line += static_cast<char>(1 + rng() % 19);
    // Targets reach 699 bytes, beyond the line limit, so some lines are cut, possibly inside a
    // multi-byte character or a colour code.
    const std::size_t target = rng() % 700;
    while (line.size() < target) line += pieces[rng() % pieces.size()];
    std::string expected = line;
    // The expected text goes through the same two steps as in FormatLine, in the same order:
    // cutting after marking could remove a closing mark.
    CutToLimit(expected, MaxLineBytes);
    MarkUrls(expected);
    model.FormatLine(line);
    const std::vector<std::string> rows = Rows();
    ASSERT_FALSE(rows.empty());
    // The stamp is stored even when UseTimeStamps is off, so it is removed in every iteration.
    std::string joined = rows[0].substr(StampLength);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i][0], ccContinue);
      joined += rows[i].substr(1);
    }
    ASSERT_EQ(joined, expected) << iter;
    // A line with stray bytes is not valid UTF-8 to begin with, so its rows are held to that check
    // only when the whole text passes it.
    const bool utf8 = IsValidUtf8(expected);
    // Column 1000 lies beyond the end of any row, so the selection takes in everything and also
    // tests an end column past the text.
    TSelection all{0, 1, model.TextCount() - 1, 1000};
    EXPECT_LE(model.SelectedLines(all).size(), rows.size());
    for (int r = 0; r < model.TextCount(); ++r) {
      if (utf8) {
        EXPECT_TRUE(IsValidUtf8(model.Text(r))) << iter << " row " << r;
      }
      TRowLayout l;
      model.LayoutRow(r, l);
      for (const TLayoutItem& it : l.Items)
        ASSERT_LE(static_cast<std::size_t>(it.Byte + it.ByteLen), l.Shown.size());
      // The result is not compared; the call has to cope with positions left of, inside and right
      // of any row.
      model.WordAt(r, static_cast<int>(rng() % 400));
    }
  }
}

struct ViewFixture : ModelFixture {
  ViewFixture() { model.WrapWidth = 104; }
};

// The wrap cuts the address by characters because it is the second word after "go". A click on
// either part has to collect the pieces from the neighbouring rows, without the continuation codes
// and marks between them.
TEST_F(ViewFixture, WordAtJoinsAnAddressBrokenByTheWrap) {
  model.FormatLine(N + "go http://abcdefghijklmn end");
  ASSERT_GE(model.TextCount(), 2);
  // Each row is laid out from x 2; the third character of row 0 is "h".
  TRowLayout l;
  model.LayoutRow(0, l);
  // The ^F mark is an item of its own without width, so "h" is item 4 although it is the fourth
  // visible character. Adding 1 puts the point inside the character and not on its edge.
  int xOfH = l.Items[4].X + 1;  // items: "g","o"," ",^F,"h"...
  EXPECT_EQ(model.WordAt(0, xOfH), "http://abcdefghijklmn");
  model.LayoutRow(1, l);
  EXPECT_EQ(model.WordAt(1, l.Items[0].X + 1), "http://abcdefghijklmn");
  EXPECT_EQ(model.WordAt(0, 3), "go");
  EXPECT_EQ(model.WordAt(0, 25), "");    // the blank
  EXPECT_EQ(model.WordAt(0, 1), "");     // left of the text
  EXPECT_EQ(model.WordAt(0, 5000), "");  // right of the text
}

// Without glyphs the type appears as the text "***" and belongs to the first word. With glyphs a
// 40-pixel column takes its place and the text starts at 42, so 30 hits nothing and 45 hits "j".
// The stamp column moves everything 70 further, to 112, which leaves 45 empty and makes 115 the
// hit.
TEST_F(ViewFixture, WordAtSeesThePrefixAndSkipsTheGlyphColumn) {
  model.WrapWidth = 2000;
  model.FormatLine(C(2) + "joins");
  EXPECT_EQ(model.WordAt(0, 3), "***joins");
  model.ShowGlyphs = true;
  EXPECT_EQ(model.WordAt(0, 30), "");
  EXPECT_EQ(model.WordAt(0, 45), "joins");
  model.UseTimeStamps = true;
  EXPECT_EQ(model.WordAt(0, 45), "");
  EXPECT_EQ(model.WordAt(0, 45 + model.TimeStampWidth), "joins");
}

// Columns count from 1 over the visible characters, both ends included, and codes take no column.
// The type's prefix counts as text while it is shown as text, so end column 3 of "*waves" gives
// "*wa". Style and colour codes inside the range are copied, address marks are not.
TEST_F(ViewFixture, SelectedLinesCutAtColumnsAndDropMarks) {
  model.WrapWidth = 2000;
  model.FormatLine(C(2) + "abc " + C(2) +
                   "def\x03"
                   "04,05ghi");  // Join: code 2 is also ^B in the text
  model.FormatLine(N + "see " + "http://x" + " end");
  model.FormatLine(C(14) + "waves");
  TSelection sel;
  sel.StartLine = 0;
  sel.StartCol = 5;  // "***abc def": column 5 is "b"
  sel.EndLine = 2;
  sel.EndCol = 3;
  std::vector<TDisplayLine> lines = model.SelectedLines(sel);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Text, "bc " + C(2) +
                               "def\x03"
                               "04,05ghi");
  EXPECT_EQ(lines[1].Text, "see http://x end");  // the ^F marks are gone
  EXPECT_EQ(lines[2].Text, "*wa");
  // With glyphs on, the prefix is no longer part of the text and the columns shift: in "abc def"
  // column 2 is "b" and column 5 is "d", so the copy stops after the "d".
  model.ShowGlyphs = true;
  sel.StartCol = 2;
  sel.EndLine = 0;
  sel.EndCol = 5;
  lines = model.SelectedLines(sel);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Text, "bc " + C(2) + "d");
  sel.EndCol = 1;  // before the start: nothing
  EXPECT_TRUE(model.SelectedLines(sel).empty());
}

}  // namespace
}  // namespace vemba
