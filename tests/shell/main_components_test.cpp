// The small components the main window is made of: the placement keeper,
// the frame animation and the list box with tab stops in percent.

#include "shell/ui/components/animate.h"
#include "server/ui/placemnt.h"
#include "shell/ui/components/tablist.h"

#include "main_windows_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace vemba {
namespace {

// Checks window placement kept in an ini file, a frame animation and a list box with tab stops.
// The placement tests share one utility ini file on disk, so the fixture removes it before and
// after each of them. The animation tests call TimerTick themselves, which makes the frame count
// independent of the clock. The list box tests follow a text from its percentages to pixel
// positions.
class PlacementTest : public ::testing::Test {
 protected:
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
  // The stored edges are left plus width and top plus height: 15 + 410 = 425 and 25 + 310 = 335.
  // QRect::right() and bottom() would give one less.
  EXPECT_EQ(ini.ReadInteger("PopupForm", "right", 0), 425);
  EXPECT_EQ(ini.ReadInteger("PopupForm", "bottom", 0), 335);
  QWidget other;
  other.setGeometry(1, 2, 50, 60);
  TPlacement(&other, UtilityIniName, "PopupForm").RestorePlacement();
  EXPECT_EQ(other.geometry(), QRect(15, 25, 410, 310));
  TPlacement none(&other, "", "PopupForm");
  // Moved away from the saved rectangle, so a restore that still read the file would show.
  other.setGeometry(1, 2, 50, 60);
  none.RestorePlacement();
  none.SavePlacement();
  EXPECT_EQ(other.geometry(), QRect(1, 2, 50, 60));
}

TEST_F(PlacementTest, ShowStylesGiveTheWindowState) {
  struct {
    int Show;
    // Several styles share a state: 1 and 8 are normal, 2 and 7 minimised.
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
  // restored size must stay within bounds in both directions.
  test::WriteUtilityIni("[S]\nleft=-2147483648\ntop=10\nright=2147483647\nbottom=-5\n");
  QWidget w;
  TPlacement(&w, UtilityIniName, "S").RestorePlacement();
  EXPECT_LE(w.width(), 1 << 15);
  EXPECT_GE(w.height(), 0);
}

TEST(Animated, PlaysForwardToTheLastFrameAndStopsWithoutLoop) {
  TAnimated a;
  a.SetFrameCount(18);
  a.SetInterval(125);
  a.SetLoop(false);
  int changes = 0;
  a.OnChangeFrame = [&] { ++changes; };
  a.SetPlay(true);
  // The limit of 40 ticks ends the loop even if play never stops. From frame 0 to 17 there are 17
  // changes, one for each step.
  for (int i = 0; i < 40 && a.Play(); ++i) a.TimerTick();
  EXPECT_FALSE(a.Play());
  EXPECT_EQ(a.Frame(), 17);
  EXPECT_EQ(changes, 17);
}

TEST(Animated, ReverseLoopAndFrameNumbers) {
  TAnimated a;
  a.SetFrameCount(4);
  a.SetReverse(true);
  a.SetLoop(true);
  a.SetInterval(10);
  a.SetPlay(true);
  a.TimerTick();
  EXPECT_EQ(a.Frame(), 3) << "from 0 back to the last frame";
  a.TimerTick();
  a.TimerTick();
  a.TimerTick();
  EXPECT_EQ(a.Frame(), 0);
  EXPECT_TRUE(a.Play());
  // In reverse, frame 0 is the end, so without the loop the step from 1 to 0 also stops play.
  a.SetLoop(false);
  a.SetFrame(1);
  a.TimerTick();
  EXPECT_EQ(a.Frame(), 0);
  EXPECT_FALSE(a.Play());
  // Frame numbers wrap round the count of 4, so -1 becomes 3 and 9 becomes 1.
  a.SetFrame(-1);
  EXPECT_EQ(a.Frame(), 3);
  a.SetFrame(9);
  EXPECT_EQ(a.Frame(), 1);
  a.SetInterval(0);
  a.SetPlay(true);
  EXPECT_TRUE(a.Play());
  // The condition never holds, so the wait runs to its limit and gives a timer the chance to fire
  // if one was started.
  EXPECT_TRUE(test::WaitUntil([] { return false; }, 50) == false);
  EXPECT_EQ(a.Frame(), 1) << "no interval, no ticks";
}

TEST(Animated, TakesTheStripsHeightAndShowsTheTransparentColourAsBackground) {
  TAnimated a;
  a.resize(10, 10);
  a.SetBitMap(QPixmap());
  // Without a picture the height becomes 30, whatever it was before.
  EXPECT_EQ(a.height(), 30);
  QPixmap strip(20, 12);
  strip.fill(QColor(0xC0, 0xC0, 0xC0));
  a.SetBitMap(strip);
  a.SetFrameCount(2);
  EXPECT_EQ(a.height(), 12);
  // The same grey as the strip's fill, so the whole frame turns transparent and the window colour
  // shows through.
  a.SetTransparentColor(0xC0C0C0);
  QPalette pal = a.palette();
  pal.setColor(QPalette::Window, QColor(0, 128, 0));
  a.setPalette(pal);
  QImage img = a.grab().toImage();
  // The centre is taken from the image's own size, because a grab can have more pixels than the
  // widget on a scaled display.
  EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), QColor(0, 128, 0));
}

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
  // Blanks and commas both separate values, an equal value counts as not increasing, and an
  // eleventh value is dropped without an error. A number too long for an int is reported as out of
  // range.
  for (const auto& c : cases) {
    TTabListBox box;
    if (c.Read) {
      box.SetTabPercentages(c.Text);
      EXPECT_EQ(box.TabPercentages(), c.Read) << c.Text;
    } else {
      // A known good value goes in first, so that the check after the failure can tell whether the
      // old stops survived.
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
  // Qt holds back resize events for a hidden widget, so the box is shown before its viewport is
  // measured.
  box.show();
  box.SetTabPercentages("37, 83");
  int w = box.viewport()->width();
  // The stops are shares of the viewport, not of the outer width, and are rounded down. A viewport
  // 398 wide gives 147 and 330.
  EXPECT_EQ(box.TabStopPixels(), (std::vector<int>{w * 37 / 100, w * 83 / 100}));
  box.resize(200, 200);
  w = box.viewport()->width();
  EXPECT_EQ(box.TabStopPixels(), (std::vector<int>{w * 37 / 100, w * 83 / 100}));
  // An empty text reads back as 0 but leaves no stops at all.
  box.SetTabPercentages("");
  EXPECT_TRUE(box.TabStopPixels().empty());
  // Painting an item that contains tabs must also work with an empty list of stops.
  box.addItem("zip\t/tmp\tunzip");
  EXPECT_FALSE(box.grab().isNull());
}

}  // namespace
}  // namespace vemba
