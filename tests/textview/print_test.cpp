// The printout's line model: joining rows into logical lines, the printed
// text of a line, the printer wrap and the page arithmetic.

#include "textview/print.h"

#include <gtest/gtest.h>

namespace vemba {
namespace {

// Every character is ten units wide.
class TFixedMeasurer final : public TTextMeasurer {
 public:
  int CharWidth(char32_t, std::uint8_t, std::uint8_t) const override { return 10; }
};

TEST(PrintModelTest, JoinsContinuationRowsAndShowsEmptyLinesAsDashes) {
  std::deque<TDisplayLine> rows = {{"\x15"
                                    "12:00  \x10one ",
                                    true},
                                   {"\x14"
                                    "two",
                                    true},
                                   {"", true},
                                   {"\x15"
                                    "12:01  three",
                                    true},
                                   {"\x14"
                                    "four",
                                    true}};
  auto joined = JoinLogicalLines(rows, 0, 4);
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(joined[0].Text,
            "\x15"
            "12:00  \x10one two");
  EXPECT_EQ(joined[1].Text, "-");
  EXPECT_EQ(joined[2].Text,
            "\x15"
            "12:01  threefour");
  // A range that starts inside a logical line takes its rows as they are.
  auto part = JoinLogicalLines(rows, 1, 3);
  ASSERT_EQ(part.size(), 3u);
  EXPECT_EQ(part[0].Text, "two");
}

TEST(PrintModelTest, PrintedTextDropsCodesAndMarksCodedLines) {
  struct Case {
    std::string Line, Printed;
  } cases[] = {
      {"\x15"
       "12:00  \x10Name: \x02x\x02",
       "*** 12:00  Name: x"},
      {"\x14"
       "continued",
       "*** continued"},
      {"plain \x03"
       "4,5text",
       "plain 4,5text"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintedText(c.Line), c.Printed) << c.Line;
}

TEST(PrintModelTest, WrapGivesCodedFirstPiecesLessRoomAndMarksContinuations) {
  TFixedMeasurer m;
  // 100 units: ten characters; a first piece that starts with a code gets 60.
  auto pieces = WrapForPrinter(
      "\x10"
      "aaaa bbbb cccc dddd",
      true, 100, m);
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_EQ(pieces[0],
            "\x10"
            "aaaa ");
  for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_EQ(pieces[i][0], ccContinue) << i;
  std::string back;
  for (std::size_t i = 0; i < pieces.size(); ++i) back += i ? pieces[i].substr(1) : pieces[i];
  EXPECT_EQ(back,
            "\x10"
            "aaaa bbbb cccc dddd");
  // A word longer than a line is broken by characters.
  auto broken = WrapForPrinter(std::string(25, 'z'), true, 100, m);
  ASSERT_EQ(broken.size(), 3u);
  EXPECT_EQ(broken[0], std::string(9, 'z'));
  EXPECT_EQ(WrapForPrinter("", true, 100, m), std::vector<std::string>{""});
}

TEST(PrintModelTest, PageArithmetic) {
  EXPECT_EQ(PrintPageCount(0, 60), 1);
  EXPECT_EQ(PrintPageCount(60, 60), 1);
  EXPECT_EQ(PrintPageCount(70, 60), 2);
  EXPECT_EQ(PageLineRange(2, 2, 60, 70), (std::pair<int, int>{60, 70}));
  EXPECT_EQ(PageLineRange(1, 1, 60, 70), (std::pair<int, int>{0, 60}));
  EXPECT_EQ(PageLineRange(3, 5, 60, 70), (std::pair<int, int>{70, 70}));
  EXPECT_EQ(PageLineRange(1, 2, 60, 70), (std::pair<int, int>{0, 70}));
}

}  // namespace
}  // namespace vemba
