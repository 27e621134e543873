// The slider's selection range offscreen: the band is drawn where the
// style puts the handle for the range's two ends, under the handle, and
// not at all for an empty range.

#include "platform/ui/trackbar.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

namespace vemba {
namespace {

constexpr QRgb Band = qRgb(255, 0, 0);

// A slider whose band is pure red, which nothing else of the style draws.
struct TRedBar : TTrackBar {
  explicit TRedBar(Qt::Orientation O) : TTrackBar(O) {
    QPalette p = palette();
    p.setColor(QPalette::Highlight, QColor::fromRgb(Band));
    setPalette(p);
    setRange(0, 32767);
    setPageStep(3600);
    setTickInterval(5000);
    setTickPosition(QSlider::TicksRight);
    if (O == Qt::Vertical)
      resize(30, 220);
    else
      resize(220, 30);
  }
  // The style's centre of the handle along the groove at Value.
  int HandleCentre(int Value) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.sliderPosition = Value;
    const QRect h = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    return orientation() == Qt::Vertical ? h.center().y() : h.center().x();
  }
  QRect Groove() {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  }
  QImage Shot() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The first and last position along the axis, at the band's middle across
// it, where the image shows the band's colour; {-1, -1}: nowhere.
std::pair<int, int> RedSpan(const QImage& Image, Qt::Orientation O, int Across) {
  int first = -1, last = -1;
  const int length = O == Qt::Vertical ? Image.height() : Image.width();
  for (int along = 0; along < length; ++along) {
    const QRgb pixel = O == Qt::Vertical ? Image.pixel(Across, along) : Image.pixel(along, Across);
    if (pixel != Band) continue;
    if (first < 0) first = along;
    last = along;
  }
  return {first, last};
}

bool AnyRed(const QImage& Image) {
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Image.pixel(x, y) == Band) return true;
  return false;
}

struct TCase {
  Qt::Orientation Orientation;
  bool Inverted;
  int SelStart, SelEnd, Value;
};

TEST(TrackBarTest, TheSelectionRangeIsDrawnBetweenItsEnds) {
  const TCase cases[] = {
      {Qt::Vertical, false, 16000, 32767, 0},  // the media player's volume at first, handle below
      {Qt::Vertical, false, 4000, 12000, 32767},
      {Qt::Vertical, true, 16000, 32767, 0},
      {Qt::Horizontal, false, 8000, 24000, 32767},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.SelStart << ".." << c.SelEnd
                                    << (c.Orientation == Qt::Vertical ? " vertical" : " horizontal")
                                    << (c.Inverted ? " inverted" : ""));
    TRedBar bar(c.Orientation);
    bar.setInvertedAppearance(c.Inverted);
    bar.setValue(c.Value);
    bar.SetSelStart(c.SelStart);
    bar.SetSelEnd(c.SelEnd);
    const QRect rect = bar.SelectionRect();
    ASSERT_FALSE(rect.isEmpty());
    const int across = c.Orientation == Qt::Vertical ? rect.center().x() : rect.center().y();
    const auto [first, last] = RedSpan(bar.Shot(), c.Orientation, across);
    const int a = bar.HandleCentre(c.SelStart), b = bar.HandleCentre(c.SelEnd);
    EXPECT_NEAR(first, std::min(a, b), 1);
    EXPECT_NEAR(last, std::max(a, b), 1);
    EXPECT_TRUE(bar.Groove().contains(rect));
  }
}

TEST(TrackBarTest, TheHandleIsDrawnOverTheBand) {
  TRedBar bar(Qt::Vertical);
  bar.SetSelStart(0);
  bar.SetSelEnd(32767);
  bar.setValue(16000);
  const QRect rect = bar.SelectionRect();
  const QImage shot = bar.Shot();
  const int handle = bar.HandleCentre(16000);
  EXPECT_NE(shot.pixel(rect.center().x(), handle), Band);
  EXPECT_EQ(shot.pixel(rect.center().x(), bar.HandleCentre(30000)), Band);
  EXPECT_EQ(shot.pixel(rect.center().x(), bar.HandleCentre(2000)), Band);
}

TEST(TrackBarTest, AnEmptyOrReversedRangeDrawsNoBand) {
  const std::pair<int, int> ranges[] = {{0, 0}, {16000, 16000}, {20000, 10000}};
  for (const auto& [start, end] : ranges) {
    TRedBar bar(Qt::Vertical);
    bar.SetSelStart(start);
    bar.SetSelEnd(end);
    EXPECT_TRUE(bar.SelectionRect().isEmpty()) << start << ".." << end;
    EXPECT_FALSE(AnyRed(bar.Shot())) << start << ".." << end;
  }
  // The groove itself is plain wherever the handle stands: the band is its
  // only fill.
  TRedBar low(Qt::Vertical), high(Qt::Vertical);
  high.setValue(32767);
  const QPoint middle = low.Groove().center();
  EXPECT_EQ(low.Shot().pixel(middle), high.Shot().pixel(middle));
  // Setting the end afterwards shows it, without anything else repainting.
  TRedBar bar(Qt::Vertical);
  bar.SetSelStart(16000);
  EXPECT_FALSE(AnyRed(bar.Shot()));
  bar.SetSelEnd(32767);
  EXPECT_TRUE(AnyRed(bar.Shot()));
}

}  // namespace
}  // namespace vemba
