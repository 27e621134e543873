// Tabs added in one pass through real tab bars offscreen: the bar ends as
// one that had them added one by one, shown, in order and laid out.

#include "platform/ui/tab_batch.h"

#include <QApplication>
#include <QTabBar>

#include <gtest/gtest.h>

namespace vemba {
namespace {

// The formula scatters the numbers: From 3, Count 2 gives 21 % 13 = 8 and 28 % 13 = 2, so
// "#chan8", "#chan2". It repeats after thirteen, so the row adding 40 also covers duplicate
// captions, and one- and two-digit numbers vary the tab widths.
std::vector<QString> Captions(int From, int Count) {
  std::vector<QString> out;
  for (int i = From; i < From + Count; ++i) out.push_back(QString("#chan%1").arg(i * 7 % 13));
  return out;
}

TEST(AddTabsInOneLayout, EndsAsTabsAddedOneByOne) {
  struct Row {
    const char* What;
    bool Shown;
    int Before, Added;
  } rows[] = {
      {"a shown bar, many at once", true, 3, 40},
      {"a shown empty bar", true, 0, 5},
      {"one tab", true, 4, 1},
      {"a hidden bar", false, 2, 9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    QTabBar single, batched;
    for (QTabBar* bar : {&single, &batched}) {
      bar->setShape(QTabBar::RoundedSouth);
      bar->setUsesScrollButtons(true);
      bar->setExpanding(false);
      bar->resize(600, 30);
      for (const QString& c : Captions(0, r.Before)) bar->addTab(c);
      if (r.Shown) bar->show();
    }
    // Lets both bars settle their layout first, so the tabs below join a bar that is already laid
    // out.
    QApplication::processEvents();
    for (const QString& c : Captions(r.Before, r.Added)) single.addTab(c);
    AddTabsInOneLayout(&batched, Captions(r.Before, r.Added));
    // Checked before events run again: the call itself must leave visibility as it was.
    EXPECT_EQ(batched.isVisible(), r.Shown);
    QApplication::processEvents();
    // Fatal on a mismatch, since the loop below uses one count to index both bars.
    ASSERT_EQ(batched.count(), single.count());
    EXPECT_EQ(batched.currentIndex(), single.currentIndex());
    for (int i = 0; i < single.count(); ++i) {
      EXPECT_EQ(batched.tabText(i), single.tabText(i)) << i;
      EXPECT_EQ(batched.tabRect(i), single.tabRect(i)) << i;
    }
    EXPECT_EQ(batched.sizeHint(), single.sizeHint());
  }
}

}  // namespace
}  // namespace vemba
