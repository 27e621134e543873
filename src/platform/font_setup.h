#pragma once
// The desktop's font configuration read ahead: the first text a window lays
// out makes Qt read it (fontconfig parses every configuration file and maps
// its caches), milliseconds the start would otherwise wait for. While a
// TFontSetup lives, a thread of its own reads it as the application and its
// windows are built; WaitForFontSetup() is called just before the first
// text is laid out (a second reader would only read it again), and the
// destructor waits too. Links nothing but the C library: the launcher
// begins the read before Qt is loaded, and the program takes it over.

#include <mutex>
#include <thread>

namespace vemba {

class TFontSetup {
 public:
  using TInit = int (*)();
  using TJoin = void (*)();

  // Reads with fontconfig's FcInit, taken from the process where Qt's font
  // database has brought it; with no fontconfig there is nothing to read.
  TFontSetup();
  // Reads with Init (the launcher's own fontconfig).
  explicit TFontSetup(TInit Init);
  // Takes over a read begun elsewhere: Join waits for its end.
  explicit TFontSetup(TJoin Join);
  ~TFontSetup();
  TFontSetup(const TFontSetup&) = delete;
  TFontSetup& operator=(const TFontSetup&) = delete;

  // Any thread may wait; the first waits for the read's end, the others for
  // the first.
  void Wait();

 private:
  std::thread FThread;
  TJoin FJoin = nullptr;
  std::once_flag FWaited;
};

// Waits for the font setup under way, if there is one.
void WaitForFontSetup();

}  // namespace vemba
