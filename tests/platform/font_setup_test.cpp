// The font configuration read ahead: begun here on a thread of its own, or
// taken over from the launcher that began it; either way the first text
// waits for its end once.

#include "platform/font_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vemba {
namespace {

std::atomic<int> Reads{0}, Joins{0};
std::atomic<bool> ReadOnOtherThread{false};
std::thread::id Starter;

int SlowRead() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ReadOnOtherThread = std::this_thread::get_id() != Starter;
  ++Reads;
  return 1;
}

void Join() { ++Joins; }

TEST(FontSetup, ReadsOnAThreadOfItsOwnAndTheFirstTextWaitsForIt) {
  Reads = 0;
  Starter = std::this_thread::get_id();
  {
    TFontSetup fonts(&SlowRead);
    WaitForFontSetup();
    EXPECT_EQ(Reads, 1);
    EXPECT_TRUE(ReadOnOtherThread);
    WaitForFontSetup();
  }
  EXPECT_EQ(Reads, 1);
  // With no setup alive there is nothing to wait for.
  WaitForFontSetup();
}

TEST(FontSetup, ARunTakesOverTheLaunchersReadAndJoinsItOnce) {
  Joins = 0;
  {
    TFontSetup fonts(&Join);
    EXPECT_EQ(Joins, 0);
    WaitForFontSetup();
    EXPECT_EQ(Joins, 1);
    WaitForFontSetup();
    EXPECT_EQ(Joins, 1);
  }
  EXPECT_EQ(Joins, 1);
  {
    // Never waited for before its end: the end joins it.
    TFontSetup fonts(&Join);
  }
  EXPECT_EQ(Joins, 2);
}

// Waits from two threads at once: each sees the read ended, and it is
// joined once.
TEST(FontSetup, TwoThreadsWaitingBothSeeTheReadEndedAndJoinItOnce) {
  Reads = 0;
  Starter = std::this_thread::get_id();
  TFontSetup fonts(&SlowRead);
  std::atomic<int> sawRead{0};
  std::thread other([&] {
    WaitForFontSetup();
    sawRead += Reads.load();
  });
  WaitForFontSetup();
  sawRead += Reads.load();
  other.join();
  EXPECT_EQ(Reads, 1);
  EXPECT_EQ(sawRead, 2);
}

}  // namespace
}  // namespace vemba
