// The frame animation: frames played forward, backward and in a loop, and
// the strip drawn on the transparent colour's background.

#include "shell/ui/components/animate.h"

#include "support/test_support.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

namespace vemba {
namespace {

TEST(Animated, PlaysForwardToTheLastFrameAndStopsWithoutLoop) {
  TAnimated a;
  a.SetFrameCount(18);
  a.SetInterval(125);
  a.SetLoop(false);
  int changes = 0;
  a.OnChangeFrame = [&] { ++changes; };
  a.SetPlay(true);
  // The ticks are given by hand, so no real time passes. From frame 0 there are 17 changes to
  // frame 17; the limit of 40 only keeps a player that fails to stop from hanging the test.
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
  // Three more ticks go 3, 2, 1, 0, and looping keeps it playing.
  EXPECT_EQ(a.Frame(), 0);
  EXPECT_TRUE(a.Play());
  a.SetLoop(false);
  a.SetFrame(1);
  a.TimerTick();
  EXPECT_EQ(a.Frame(), 0);
  EXPECT_FALSE(a.Play());
  // Frame numbers wrap around the count of four: -1 becomes 3 and 9 becomes 1.
  a.SetFrame(-1);
  EXPECT_EQ(a.Frame(), 3);
  a.SetFrame(9);
  EXPECT_EQ(a.Frame(), 1);
  a.SetInterval(0);
  a.SetPlay(true);
  EXPECT_TRUE(a.Play());
  // The condition is never true, so this just runs events for 50 ms, in which a running timer
  // would have moved the frame.
  EXPECT_TRUE(test::WaitUntil([] { return false; }, 50) == false);
  EXPECT_EQ(a.Frame(), 1) << "no interval, no ticks";
}

TEST(Animated, TakesTheStripsHeightAndShowsTheTransparentColourAsBackground) {
  TAnimated a;
  a.resize(10, 10);
  // An empty pixmap replaces the height of 10 with 30, while a real strip sets its own.
  a.SetBitMap(QPixmap());
  EXPECT_EQ(a.height(), 30);
  QPixmap strip(20, 12);
  strip.fill(QColor(0xC0, 0xC0, 0xC0));
  a.SetBitMap(strip);
  a.SetFrameCount(2);
  EXPECT_EQ(a.height(), 12);
  a.SetTransparentColor(0xC0C0C0);
  QPalette pal = a.palette();
  pal.setColor(QPalette::Window, QColor(0, 128, 0));
  a.setPalette(pal);
  QImage img = a.grab().toImage();
  EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), QColor(0, 128, 0));
}

}  // namespace
}  // namespace vemba
