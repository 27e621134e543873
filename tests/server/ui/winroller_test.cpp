// The roll-up button of a tool window, clicked as the user does.

#include "server/ui/winroller.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// The roller is declared after the area, so it is destroyed before the sub-window that the area
// owns.
TEST(WinRoller, TheButtonRollsAnMdiWindowToItsCaptionAndBack) {
  QMdiArea area;
  area.resize(600, 400);
  auto* form = area.addSubWindow(new QWidget);
  form->resize(300, 200);
  area.show();
  form->show();
  TWinRoller roller(form);
  std::vector<int> modes;
  roller.OnRoller = [&](TWinRoller&, int Mode) { modes.push_back(Mode); };
  EXPECT_EQ(roller.Button()->arrowType(), Qt::UpArrow);
  QTest::mouseClick(roller.Button(), Qt::LeftButton);
  EXPECT_TRUE(roller.Roller());
  EXPECT_LT(form->height(), 100);
  EXPECT_EQ(roller.Button()->arrowType(), Qt::DownArrow);
  form->resize(300, 250);  // resized by another hand: rolled up again
  EXPECT_EQ(form->height(), roller.RolledHeight());
  QTest::mouseClick(roller.Button(), Qt::LeftButton);
  EXPECT_FALSE(roller.Roller());
  // The height restored is the 250 asked for while rolled up, not the 200 from before the first
  // click: a resize in the rolled state is remembered, though it does not show.
  EXPECT_EQ(form->height(), 250);
  roller.SetEnabled(false);
  roller.SetRoller(true);  // only while enabled
  EXPECT_FALSE(roller.Roller());
  EXPECT_FALSE(roller.Button()->isEnabled());
  // Two clicks give two calls, 1 for rolling up and 0 for rolling back. Neither the forced re-roll
  // after the resize nor the refused SetRoller(true) reaches the handler.
  EXPECT_EQ(modes, (std::vector<int>{1, 0}));
}

TEST(WinRoller, AnOwnerThatIsNoWindowIsRefused) {
  QWidget window;
  QWidget child(&window);
  try {
    TWinRoller roller(&child);
    FAIL() << "no error";
  } catch (const EOwnerError& e) {
    EXPECT_STREQ(e.what(), "Class of the owner is not a TForm!");
  }
}

}  // namespace
}  // namespace vemba::test
