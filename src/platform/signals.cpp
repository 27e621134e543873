/*
 * Carries SIGTERM and SIGINT from the signal handler to the Qt event loop through a pipe. The
 * signal handler writes one byte, a socket notifier wakes the loop, and the notifier's slot reads
 * the bytes and runs terminateHandler for each one. The QCoreApplication must exist before the
 * first install, since it becomes the notifier's parent.
 */
#include "platform/signals.h"

#include "platform/messages.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vemba {
namespace {

int signalPipe[2] = {-1, -1};
std::function<void()> terminateHandler;

void onTerminateSignal(int) {
  char c = 1;
  // Only async-signal-safe work here; the loop does the rest.
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

}  // namespace

void InstallTerminateHandler(std::function<void()> OnTerminate) {
  terminateHandler = std::move(OnTerminate);
  if (signalPipe[0] >= 0) return;
  // O_NONBLOCK serves both ends: a full pipe cannot stall the signal handler, and the read loop
  // below ends once the pipe is empty instead of blocking the UI thread.
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char buf[16];
    ssize_t n;
    while ((n = ::read(signalPipe[0], buf, sizeof buf)) > 0) {
      for (ssize_t i = 0; i < n; ++i)
        if (terminateHandler) GuardedCall(terminateHandler);
    }
  });
  // The signals are hooked up last, so the handler finds an open pipe to write to.
  struct sigaction sa {};
  sa.sa_handler = onTerminateSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace vemba
