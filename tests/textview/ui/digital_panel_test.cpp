// The LED text panel, offscreen: which cells a paint shows, the picture it
// draws, and the scroll steps.

#include "textview/ui/digital_panel.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QImage>

namespace vemba::test {
namespace {

// The panel's picture of cell N (counted from the inner left edge).
QImage CellShown(TDigitalPanel& Panel, int N) {
  // QImage equality takes the pixel format into account as well as the pixels, so the grab is
  // brought to RGB32 before its cells are compared with those of the strip.
  const QImage shot = Panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int bevel = Panel.frameWidth();
  // The row of cells is centred in the panel's height. Cells are counted from inside the frame, so
  // cell 0 starts at the bevel and not at x 0.
  return shot.copy(bevel + N * Panel.CellWidth(), (Panel.height() - Panel.CellHeight()) / 2,
                   Panel.CellWidth(), Panel.CellHeight());
}
QImage StripCell(const TDigitalPanel& Panel, int Index) {
  return Panel.Strip().copy(Index * Panel.CellWidth(), 0, Panel.CellWidth(), Panel.CellHeight());
}

TEST(DigitalPanelTest, SmallDigitsShowUnlitCellsForOtherCharacters) {
  TDigitalPanel panel;
  panel.resize(100, 28);
  panel.SetDigitStyle(TDigitStyle::ds08x13);
  panel.SetCaption("  0");
  panel.SetFixedDigits(3);
  EXPECT_EQ(panel.CellIndex(' '), 0);
  EXPECT_EQ(panel.CellIndex('0'), 1);
  EXPECT_EQ(panel.CellIndex('9'), 10);
  // A letter the small digits cannot show falls back to index 0, the same cell as the blank.
  EXPECT_EQ(panel.CellIndex('A'), 0);
  // The blank and the zero must look different, or the three picture checks below would pass
  // whatever the panel drew.
  EXPECT_EQ(StripCell(panel, 0) == StripCell(panel, 1), false);
  EXPECT_EQ(CellShown(panel, 0), StripCell(panel, 0));
  EXPECT_EQ(CellShown(panel, 1), StripCell(panel, 0));
  EXPECT_EQ(CellShown(panel, 2), StripCell(panel, 1));
}

TEST(DigitalPanelTest, FixedDigitsPadByAlignment) {
  TDigitalPanel panel;
  panel.resize(200, 28);
  panel.SetCaption("5");
  panel.SetFixedDigits(3);
  panel.SetAlignment(Qt::AlignRight);
  EXPECT_EQ(panel.PaintText(), "  5");
  panel.SetAlignment(Qt::AlignHCenter);
  EXPECT_EQ(panel.PaintText(), " 5 ");
  panel.SetAlignment(Qt::AlignLeft);
  EXPECT_EQ(panel.PaintText(), "5  ");
  panel.SetFixedDigits(0);
  EXPECT_EQ(panel.PaintText(), "5");
  panel.SetFixedDigits(-1);
  // With -1 the length follows the widget's width and not the caption: 200 / 16 is 12, plus 3
  // gives 15 characters.
  EXPECT_EQ(panel.PaintText().size(), std::size_t(200 / 16 + 3));
}

TEST(DigitalPanelTest, AnEmptyTextDrawsOnlyTheBackground) {
  TDigitalPanel panel;
  panel.resize(120, 28);
  const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The frame is left out of the scan. ASSERT ends the test at the first wrong pixel, which keeps
  // a bad picture from reporting thousands of them.
  const int b = panel.frameWidth();
  for (int y = b; y < shot.height() - b; ++y)
    for (int x = b; x < shot.width() - b; ++x) ASSERT_EQ(shot.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
}

TEST(DigitalPanelTest, ScrollingStepsByPixelsAndWrapsToTheFirstCharacter) {
  TDigitalPanel panel;
  panel.resize(64, 28);
  panel.SetScrollText("AB\tC", nullptr);
  // The tab comes back as a space and takes one cell like any other character.
  EXPECT_EQ(panel.PaintText().substr(0, 4), "AB C");
  panel.SetScrollIncrement(6);
  panel.ScrollTick();
  panel.ScrollTick();
  EXPECT_EQ(panel.PixelOffset(), -12);
  EXPECT_EQ(panel.CurrentCharacter(), 0u);
  panel.ScrollTick();  // -18: one cell passed
  // A passed cell gives its 16 pixels back to the offset: -18 + 16 is -2, and the current
  // character moves on by one.
  EXPECT_EQ(panel.PixelOffset(), -2);
  EXPECT_EQ(panel.CurrentCharacter(), 1u);
  // Eleven ticks in all make 66 pixels, which is four cells of 16 and 2 over, so the
  // four-character text is back at its start.
  for (int i = 0; i < 8; ++i) panel.ScrollTick();
  EXPECT_EQ(panel.CurrentCharacter(), 0u);  // wrapped after the fourth
}

TEST(DigitalPanelTest, AutoScrollRunsAPreciseTimerOnTheUiThread) {
  TDigitalPanel panel;
  panel.resize(64, 28);
  panel.SetCaption("HELLO");
  panel.SetScrollDelay(5);
  panel.SetAutoScroll(true);
  EXPECT_TRUE(panel.Scrolling());
  // Any index from 1 on will do, since an exact one could come and go between two checks.
  ASSERT_TRUE(WaitUntil([&] { return panel.CurrentCharacter() >= 1; }, 5000));
  panel.SetAutoScroll(false);
  EXPECT_FALSE(panel.Scrolling());
}

}  // namespace
}  // namespace vemba::test
