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

// A timer with a tick budget. Setting NumTicks sets the budget and the
// remaining count. Each tick fires OnTimer and counts down (-1: no end);
// the tick that reaches 0 fires OnLastTick right after OnTimer, and the
// next tick only disables the timer and restores the count, so a budget of
// N gives N events and the timer is ready to run N again.
class TTimerIterate : public TTimer {
 public:
  using TNotifyTickEvent = std::function<void(TTimerIterate& Sender, int CurrentTick)>;

  TTimerIterate();
  ~TTimerIterate();

  int NumTicks() const { return FNumTicks; }
  void SetNumTicks(int Ticks);
  int Remaining() const { return FRemaining; }
  // The per-tick event (the base's handler drives the count).
  void SetOnTimer(TNotifyEvent Handler) { FOnTick = std::move(Handler); }
  void SetOnLastTick(TNotifyTickEvent Handler) { FOnLastTick = std::move(Handler); }
  // What one tick of the underlying timer does.
  void Tick();

 private:
  int FNumTicks = 0;
  int FRemaining = 0;
  TNotifyEvent FOnTick;
  TNotifyTickEvent FOnLastTick;
  // Cleared by the destructor: a handler may free the timer it runs for.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace vemba
