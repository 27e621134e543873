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

void TTimer::SetPrecise(bool Precise) {
  FTimer->setTimerType(Precise ? Qt::PreciseTimer : Qt::CoarseTimer);
}

void TTimer::Update() {
  // Setting any property restarts the countdown, as the class library does.
  FTimer->stop();
  if (FEnabled && FInterval > 0 && FOnTimer) FTimer->start(FInterval);
}

}  // namespace vemba
