// The placement keeper: a window's rectangle and show style saved to and
// restored from its section of a settings file.

#include "server/ui/placemnt.h"

#include "platform/profile.h"
#include "server/utility_ini.h"

#include "support/utility_ini_file.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace vemba {
namespace {

class PlacementTest : public ::testing::Test {
 protected:
  // Removed before and after, so no placement saved by another test is restored here.
  void SetUp() override { test::RemoveUtilityIni(); }
  void TearDown() override { test::RemoveUtilityIni(); }
};

TEST_F(PlacementTest, NoSavedSectionLeavesTheWindowWhereTheFormPutIt) {
  QWidget w;
  w.setObjectName("ServerWindow");
  w.setGeometry(70, 80, 300, 200);
  TPlacement p(&w, UtilityIniName);
  EXPECT_EQ(p.Section(), "ServerWindow") << "the section defaults to the owner's name";
  p.RestorePlacement();
  EXPECT_EQ(w.geometry(), QRect(70, 80, 300, 200));
  EXPECT_EQ(w.windowState(), Qt::WindowNoState);
}

TEST_F(PlacementTest, SavedPlacementComesBackAndAnEmptyFileNameDoesNothing) {
  QWidget w;
  w.setGeometry(15, 25, 410, 310);
  TPlacement p(&w, UtilityIniName, "PopupForm");
  p.SavePlacement();
  TIniFile ini(UtilityIniName);
  // The edges are left plus width and top plus height: 15 + 410 = 425 and 25 + 310 = 335.
  // QRect::right() would give 424, one less.
  EXPECT_EQ(ini.ReadInteger("PopupForm", "right", 0), 425);
  EXPECT_EQ(ini.ReadInteger("PopupForm", "bottom", 0), 335);
  QWidget other;
  other.setGeometry(1, 2, 50, 60);
  // Another keeper and window can restore the placement, as only the file and section names link
  // them.
  TPlacement(&other, UtilityIniName, "PopupForm").RestorePlacement();
  EXPECT_EQ(other.geometry(), QRect(15, 25, 410, 310));
  TPlacement none(&other, "", "PopupForm");
  other.setGeometry(1, 2, 50, 60);
  none.RestorePlacement();
  none.SavePlacement();
  EXPECT_EQ(other.geometry(), QRect(1, 2, 50, 60));
}

TEST_F(PlacementTest, ShowStylesGiveTheWindowState) {
  // The windows start full screen, so styles 1 and 8 pass only if restoring clears that state,
  // while 5 passes because it is left as it was.
  struct {
    int Show;
    Qt::WindowStates State;
  } cases[] = {{1, Qt::WindowNoState},   {8, Qt::WindowNoState},   {2, Qt::WindowMinimized},
               {7, Qt::WindowMinimized}, {3, Qt::WindowMaximized}, {5, Qt::WindowFullScreen}};
  for (const auto& c : cases) {
    test::WriteUtilityIni("[S]\nshowstyle=" + std::to_string(c.Show) + "\n");
    QWidget w;
    w.setWindowState(Qt::WindowFullScreen);  // an unknown style leaves this alone
    TPlacement(&w, UtilityIniName, "S").RestorePlacement();
    EXPECT_EQ(w.windowState(), c.State) << c.Show;
  }
}

TEST_F(PlacementTest, ADamagedRectangleGivesNoAbsurdWindow) {
  // Right minus left is 4294967295, too large for a 32-bit int, and bottom minus top is -15. The
  // restored size must still lie within bounds.
  test::WriteUtilityIni("[S]\nleft=-2147483648\ntop=10\nright=2147483647\nbottom=-5\n");
  QWidget w;
  TPlacement(&w, UtilityIniName, "S").RestorePlacement();
  EXPECT_LE(w.width(), 1 << 15);
  EXPECT_GE(w.height(), 0);
}

}  // namespace
}  // namespace vemba
