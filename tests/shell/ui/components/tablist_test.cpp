// The list box with tab stops in percent of its width.

#include "shell/ui/components/tablist.h"

#include <gtest/gtest.h>

#include <vector>

namespace vemba {
namespace {

// Commas and blanks both separate values, and reading back joins them with ", ". Values run from 0
// to 200 and must rise strictly, so "20 20" fails. An eleventh value is dropped without an error,
// and an empty text reads back as "0".
TEST(TabListBox, PercentagesAreCheckedAndReadBack) {
  struct {
    const char* Text;
    const char* Read;  // nullptr: raises
    const char* Error;
  } cases[] = {
      {"37, 83", "37, 83", nullptr},
      {"83, 37", nullptr, "Tab percentage values must be in increasing order"},
      {"300", nullptr, "Tab percentage values must be between 0 and 200"},
      {"10 20,30", "10, 20, 30", nullptr},
      {"0 50", "0, 50", nullptr},
      {"", "0", nullptr},
      {"20 20", nullptr, "Tab percentage values must be in increasing order"},
      {"-5", nullptr, "Tab percentage values must be between 0 and 200"},
      {"12a", nullptr, "Tab percentage values must be between 0 and 200"},
      {"99999999999999999999", nullptr, "Tab percentage values must be between 0 and 200"},
      {"1 2 3 4 5 6 7 8 9 10 11", "1, 2, 3, 4, 5, 6, 7, 8, 9, 10", nullptr},
  };
  for (const auto& c : cases) {
    TTabListBox box;
    if (c.Read) {
      box.SetTabPercentages(c.Text);
      EXPECT_EQ(box.TabPercentages(), c.Read) << c.Text;
    } else {
      // A known good value is set first, so the check after the exception can tell kept stops from
      // cleared ones.
      box.SetTabPercentages("5");
      try {
        box.SetTabPercentages(c.Text);
        ADD_FAILURE() << c.Text << " was accepted";
      } catch (const EOrderException& e) {
        EXPECT_STREQ(e.what(), c.Error) << c.Text;
      }
      EXPECT_EQ(box.TabPercentages(), "5") << "a bad text keeps the old stops";
    }
  }
}

TEST(TabListBox, StopsFollowTheWidth) {
  TTabListBox box;
  box.resize(400, 200);
  box.show();
  box.SetTabPercentages("37, 83");
  // The stops are measured on the viewport, which can be narrower than the box, so its width is
  // read again after each resize. The division drops fractions: a width of 380 would give 140 and
  // 315.
  int w = box.viewport()->width();
  EXPECT_EQ(box.TabStopPixels(), (std::vector<int>{w * 37 / 100, w * 83 / 100}));
  box.resize(200, 200);
  w = box.viewport()->width();
  EXPECT_EQ(box.TabStopPixels(), (std::vector<int>{w * 37 / 100, w * 83 / 100}));
  box.SetTabPercentages("");
  // An empty text leaves no stops at all, although it reads back as "0"; an item with tabs must
  // still be drawn then.
  EXPECT_TRUE(box.TabStopPixels().empty());
  box.addItem("zip\t/tmp\tunzip");
  EXPECT_FALSE(box.grab().isNull());
}

}  // namespace
}  // namespace vemba
