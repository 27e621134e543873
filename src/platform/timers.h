#pragma once
// The class library's TTimer over QTimer: Interval in milliseconds, Enabled,
// and OnTimer, which runs on the UI thread inside the exception guard.

#include <functional>
#include <memory>

class QTimer;

namespace vemba {

class TTimer {
 public:
  using TNotifyEvent = std::function<void()>;

  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int Interval() const { return FInterval; }
  void SetInterval(int Ms);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool On);
  // Like the class library, a timer ticks only while it has a handler.
  void SetOnTimer(TNotifyEvent Handler);
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  // Uses Qt's precise timer (the millisecond timer component's stand-in).
  void SetPrecise(bool Precise);

 private:
  void Update();

  int FInterval = 1000;
  bool FEnabled = true;
  TNotifyEvent FOnTimer;
  std::unique_ptr<QTimer> FTimer;
};

}  // namespace vemba
