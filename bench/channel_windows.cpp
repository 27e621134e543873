// The N-th conversation window: a shown main window (offscreen) with a
// server window form, and JOINs of the user's own nick to channel after
// channel through the receive path's parser, as a server that forces the
// client into channels sends them; each JOIN opens a channel window in the
// frame with its tab. The event loop turns after every 16 JOINs, as after a
// read of the socket. Printed per block of windows: the median time of one
// window (its JOIN and its share of the loop turns). The yardstick, from the
// same run, is the first block: the target is that the last block's window
// costs at most 1.5x as much (the cost does not grow with N).
//
//   bench_channel_windows [windows] [block]

#include "rounds.h"
#include "server/servwin.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int JoinsPerRead = 16;
constexpr double TargetGrowth = 1.5;

void Turn() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace

int main(int argc, char** argv) {
  const int windows = argc > 1 ? std::max(64, std::atoi(argv[1])) : 1000;
  const int block = argc > 2 ? std::max(16, std::atoi(argv[2])) : 100;
  QTemporaryDir home;
  qputenv("VEMBA32_HOME", home.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  auto* main = new vemba::TMainForm;
  vemba::InstallProgramWindows(*main);
  main->resize(900, 650);
  main->show();
  Turn();
  vemba::TServerWindowForm* form = vemba::CreateServerWindowForm(*main, "");
  vemba::TServerWindow& server = form->Server();
  server.FNick = "bench";
  server.FRegistered = true;
  server.FLoggedOn = true;
  Turn();

  // Per window: the time of its JOIN, plus the loop turn after every 16th
  // spread over those 16.
  std::vector<double> perWindow;
  perWindow.reserve(size_t(windows));
  std::vector<double> pending;
  for (int i = 0; i < windows; ++i) {
    std::string line = ":bench!b@bench.local JOIN :#forced" + std::to_string(i);
    const auto start = Clock::now();
    server.ParseMessage(line);
    pending.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (pending.size() == JoinsPerRead || i == windows - 1) {
      const auto turn = Clock::now();
      Turn();
      const double share =
          std::chrono::duration<double, std::milli>(Clock::now() - turn).count() / double(pending.size());
      for (double ms : pending) perWindow.push_back(ms + share);
      pending.clear();
    }
  }
  const int opened = int(main->MdiChildren().size()) - 1;

  std::printf("%d JOINs, %d conversation windows opened, blocks of %d\n", windows, opened, block);
  std::vector<double> medians;
  for (int from = 0; from + block <= windows; from += block) {
    std::vector<double> part(perWindow.begin() + from, perWindow.begin() + from + block);
    medians.push_back(bench::Median(part));
    std::printf("windows %5d-%5d: %8.3f ms per window (median)\n", from + 1, from + block, medians.back());
  }
  const double first = medians.front(), last = medians.back();
  const double growth = last / first;
  std::printf("yardstick, the first %d windows: %.3f ms per window; the last %d: %.3f ms (%.2fx)\n", block,
              first, block, last, growth);
  const bool pass = opened == windows && growth <= TargetGrowth;
  std::printf("%s: the N-th window costs at most %.1fx the first ones (%.2fx)\n", pass ? "PASS" : "FAIL",
              TargetGrowth, growth);
  vemba::RemoveConversationWindows(*main);
  std::fflush(stdout);
  // The windows go with the process; taking a thousand down one by one is
  // not what is measured.
  std::_Exit(pass ? 0 : 1);
}
