#include "platform/timers.h"

#include "platform/messages.h"

#include <QTimer>

namespace vemba {

TTimer::TTimer() : FTimer(std::make_unique<QTimer>()) {
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
    // Copy: the handler may replace itself or disable the timer.
    TNotifyEvent handler = FOnTimer;
    if (handler) GuardedCall(handler);
  });
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int Ms) {
  FInterval = Ms < 0 ? 0 : Ms;
  Update();
}

void TTimer::SetEnabled(bool On) {
  FEnabled = On;
  Update();
}

void TTimer::SetOnTimer(TNotifyEvent Handler) {
  FOnTimer = std::move(Handler);
  Update();
}

void TTimer::SetPrecise(bool Precise) { FTimer->setTimerType(Precise ? Qt::PreciseTimer : Qt::CoarseTimer); }

void TTimer::Update() {
  // Setting any property restarts the countdown, as the class library does.
  FTimer->stop();
  if (FEnabled && FInterval > 0 && FOnTimer) FTimer->start(FInterval);
}

TTimerIterate::TTimerIterate() {
  TTimer::SetOnTimer([this] { Tick(); });
}

TTimerIterate::~TTimerIterate() { *FAlive = false; }

void TTimerIterate::SetNumTicks(int Ticks) {
  FNumTicks = Ticks;
  FRemaining = Ticks;
}

void TTimerIterate::Tick() {
  if (FRemaining == 0) {
    SetEnabled(false);
    FRemaining = FNumTicks;
    return;
  }
  const std::weak_ptr<bool> alive = FAlive;
  if (TNotifyEvent handler = FOnTick) handler();
  if (alive.expired()) return;
  if (FRemaining == -1) return;
  // A handler may have set a new budget; the count goes on from there.
  if (FRemaining > 0 && --FRemaining == 0)
    if (TNotifyTickEvent last = FOnLastTick) last(*this, 1);
}

}  // namespace vemba
