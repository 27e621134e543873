#pragma once
// Plays the frames of a horizontal bitmap strip, each frame as wide as the
// control.

#include "platform/timers.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <functional>

namespace vemba {

class TAnimated : public QWidget {
 public:
  explicit TAnimated(QWidget* Parent = nullptr);

  const QPixmap& BitMap() const { return FBitMap; }
  // The control takes the strip's height (30 for an empty one).
  void SetBitMap(const QPixmap& Strip);
  int Frame() const { return FFrame; }
  // A negative frame is the last one; others wrap at FrameCount.
  void SetFrame(int Frame);
  int FrameCount() const { return FFrameCount; }
  void SetFrameCount(int Count);
  int Interval() const { return FInterval; }
  void SetInterval(int Ms);
  bool Loop() const { return FLoop; }
  void SetLoop(bool Loop) { FLoop = Loop; }
  bool Play() const { return FPlay; }
  void SetPlay(bool Play);
  bool Reverse() const { return FReverse; }
  void SetReverse(bool Reverse) { FReverse = Reverse; }
  // A Windows colour (0x00BBGGRR) shown as the control's background; -1: none.
  int TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(int Color);

  std::function<void()> OnChangeFrame;

  // One step of the timer (public so a test can drive it without waiting).
  void TimerTick();

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void RebuildShown();

  QPixmap FBitMap;
  QPixmap FShown;
  int FFrame = 0;
  int FFrameCount = 1;
  int FInterval = 0;
  bool FLoop = true;
  bool FPlay = false;
  bool FReverse = false;
  int FTransparentColor = -1;
  TTimer FTimer;
};

}  // namespace vemba
