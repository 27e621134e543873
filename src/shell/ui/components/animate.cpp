/*
 * Steps through a bitmap strip on a timer and paints one frame at a time. Each tick works out the
 * next frame and goes through SetFrame, which stores it, fires OnChangeFrame and requests a
 * repaint. FBitMap keeps the strip as given, while FShown is the masked copy that paintEvent draws
 * and must be rebuilt when the strip or the transparent colour changes.
 */
#include "shell/ui/components/animate.h"

#include <QBitmap>
#include <QPainter>

namespace vemba {

TAnimated::TAnimated(QWidget* Parent) : QWidget(Parent) {
  resize(30, 30);
  FTimer.SetEnabled(false);
  FTimer.SetOnTimer([this] { TimerTick(); });
}

void TAnimated::SetBitMap(const QPixmap& Strip) {
  FBitMap = Strip;
  resize(width(), FBitMap.height() > 0 ? FBitMap.height() : 30);
  RebuildShown();
  update();
}

void TAnimated::SetFrame(int Frame) {
  int count = FFrameCount > 0 ? FFrameCount : 1;
  // With 4 frames, 5 becomes 1 and -1 becomes 3.
  int f = Frame < 0 ? count - 1 : Frame % count;
  if (f == FFrame) return;
  FFrame = f;
  if (OnChangeFrame) OnChangeFrame();
  update();
}

void TAnimated::SetFrameCount(int Count) {
  FFrameCount = Count > 0 ? Count : 1;
  // The modulo in SetFrame brings the frame back into range: frame 5 with a new count of 3 becomes
  // 2.
  if (FFrame >= FFrameCount) SetFrame(FFrame);
}

void TAnimated::SetInterval(int Ms) {
  FInterval = Ms;
  if (FPlay) {
    FTimer.SetEnabled(false);
    SetPlay(true);
  }
}

void TAnimated::SetPlay(bool Play) {
  // Kept even when the interval is 0 and the timer stays off, so a later SetInterval with a
  // positive value starts the playback.
  FPlay = Play;
  if (Play && FInterval > 0) {
    FTimer.SetInterval(FInterval);
    FTimer.SetEnabled(true);
  } else {
    FTimer.SetEnabled(false);
  }
}

void TAnimated::SetTransparentColor(int Color) {
  FTransparentColor = Color;
  RebuildShown();
  update();
}

void TAnimated::TimerTick() {
  int last = FFrameCount - 1;
  if (!FReverse) {
    SetFrame(FFrame + 1 > last ? 0 : FFrame + 1);
    // Tested after the step, so a run without looping stops with its last frame showing; in
    // reverse that is frame 0.
    if (FFrame == last && !FLoop) SetPlay(false);
  } else {
    SetFrame(FFrame == 0 ? last : FFrame - 1);
    if (FFrame == 0 && !FLoop) SetPlay(false);
  }
}

void TAnimated::RebuildShown() {
  // Starts from the unmasked strip each time, so an earlier colour's mask doesn't linger.
  FShown = FBitMap;
  if (FShown.isNull() || FTransparentColor < 0) return;
  auto c = static_cast<unsigned>(FTransparentColor);
  QColor key(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  FShown.setMask(FBitMap.createMaskFromColor(key, Qt::MaskInColor));
}

void TAnimated::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (FShown.isNull()) {
    p.fillRect(rect(), Qt::white);
    return;
  }
  p.fillRect(rect(), palette().window());
  int w = width();
  // Frame 2 of a control 30 pixels wide starts at x = 60 in the strip.
  p.drawPixmap(QPoint(0, 0), FShown, QRect(FFrame * w, 0, w, FShown.height()));
}

}  // namespace vemba
