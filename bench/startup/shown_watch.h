#pragma once
// Shared by both sides of bench_startup_window: the moment a program's main
// window is shown is the end of its first paint. Then the time is printed
// ("shown NS", steady clock) and the window is closed as a user would, so
// the program goes down its own way.

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace bench {

class TShownWatch final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (!FSeen && Event->type() == QEvent::Paint) {
      auto* w = qobject_cast<QMainWindow*>(Watched);
      if (w && w->isWindow()) {
        FSeen = true;
        // After the paint pass that this event starts has finished.
        QPointer<QMainWindow> window(w);
        QTimer::singleShot(0, [window] {
          const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
              std::chrono::steady_clock::now().time_since_epoch());
          std::printf("shown %lld\n", static_cast<long long>(ns.count()));
          std::fflush(stdout);
          if (window) window->close();
        });
      }
    }
    return false;
  }

 private:
  bool FSeen = false;
};

// Installed on the application as soon as it exists.
inline void WatchForShownMainWindow() { qApp->installEventFilter(new TShownWatch(qApp)); }

}  // namespace bench
