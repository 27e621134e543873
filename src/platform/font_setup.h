#pragma once
// The desktop's font configuration read ahead: the first text a window lays
// out makes Qt read it (fontconfig parses every configuration file and maps
// its caches), milliseconds the start would otherwise wait for. While a
// TFontSetup lives, a thread of its own reads it as the application and its
// windows are built; WaitForFontSetup() is called just before the first
// text is laid out (a second reader would only read it again), and the
// destructor waits too.

#include <thread>

namespace vemba {

class TFontSetup {
 public:
  TFontSetup();
  ~TFontSetup();
  TFontSetup(const TFontSetup&) = delete;
  TFontSetup& operator=(const TFontSetup&) = delete;

  void Wait() {
    if (FThread.joinable()) FThread.join();
  }

 private:
  std::thread FThread;
};

// Waits for the font setup under way, if there is one.
void WaitForFontSetup();

}  // namespace vemba
