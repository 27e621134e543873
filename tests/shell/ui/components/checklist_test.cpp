// The check list box through its widget: clicks on an item's box toggle it.

#include "shell/ui/components/checklist.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

TEST(CheckListBox, AClickOnTheBoxTogglesAndReportsOnTheTextOnlySelects) {
  TCheckListBox list;
  list.addItems({"friends", "ops", "bots"});
  list.resize(200, 120);
  list.show();
  std::vector<std::string> events;
  list.OnCheck = [&](TCheckListBox&, int i) { events.push_back("check " + std::to_string(i)); };
  list.OnUncheck = [&](TCheckListBox&, int i) { events.push_back("uncheck " + std::to_string(i)); };
  EXPECT_FALSE(list.Checked(1));  // never set: unchecked
  const QRect item = list.visualItemRect(list.item(1));
  const QPoint box = TCheckListBox::CheckBoxRect(item).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box);
  EXPECT_TRUE(list.Checked(1));
  EXPECT_EQ(list.currentRow(), 1);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(item.left() + 60, item.center().y()));
  EXPECT_TRUE(list.Checked(1));  // on the text: no toggle
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box);
  EXPECT_FALSE(list.Checked(1));
  list.SetChecked(2, true);
  list.SetChecked(2, true);  // no change: no event
  EXPECT_EQ(events, (std::vector<std::string>{"check 1", "uncheck 1", "check 2"}));
}

}  // namespace
}  // namespace vemba::test
