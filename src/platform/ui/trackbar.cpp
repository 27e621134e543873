#include "platform/ui/trackbar.h"

#include <QStyleOptionSlider>
#include <QStylePainter>

#include <algorithm>

namespace vemba {

TTrackBar::TTrackBar(Qt::Orientation Orientation, QWidget* Parent) : QSlider(Orientation, Parent) {}

void TTrackBar::SetSelStart(int Value) {
  if (Value == FSelStart) return;
  FSelStart = Value;
  update();
}

void TTrackBar::SetSelEnd(int Value) {
  if (Value == FSelEnd) return;
  FSelEnd = Value;
  update();
}

int TTrackBar::CentreOf(int Value) const {
  // The style places the handle; asking it for the handle at Value keeps
  // the band's ends under the handle's centre in every style.
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.sliderPosition = std::clamp(Value, minimum(), maximum());
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  return orientation() == Qt::Horizontal ? handle.center().x() : handle.center().y();
}

QRect TTrackBar::SelectionRect() const {
  const int start = std::max(FSelStart, minimum()), end = std::min(FSelEnd, maximum());
  if (end <= start) return {};
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const int a = CentreOf(start), b = CentreOf(end);
  const int from = std::min(a, b), to = std::max(a, b);
  // Inside the groove's channel, one pixel in from its edges where it is
  // wide enough.
  if (orientation() == Qt::Horizontal) {
    const int inset = groove.height() > 4 ? 1 : 0;
    return QRect(QPoint(from, groove.top() + inset), QPoint(to, groove.bottom() - inset));
  }
  const int inset = groove.width() > 4 ? 1 : 0;
  return QRect(QPoint(groove.left() + inset, from), QPoint(groove.right() - inset, to));
}

void TTrackBar::paintEvent(QPaintEvent*) {
  // As the slider paints itself, with the band laid between the groove and
  // the handle.
  QStylePainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);
  // The groove is drawn as if the handle stood at the minimum: a style that
  // fills the groove up to the handle then leaves it plain, and the band is
  // its only fill.
  QStyleOptionSlider groove = option;
  groove.sliderPosition = groove.sliderValue = minimum();
  groove.subControls = QStyle::SC_SliderGroove;
  if (tickPosition() != NoTicks) groove.subControls |= QStyle::SC_SliderTickmarks;
  painter.drawComplexControl(QStyle::CC_Slider, groove);
  const QRect band = SelectionRect();
  if (!band.isEmpty())
    painter.fillRect(
        band, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight));
  option.subControls = QStyle::SC_SliderHandle;
  painter.drawComplexControl(QStyle::CC_Slider, option);
}

}  // namespace vemba
