// A channel listing into the server window form's panel: 321, the given
// number of 322 replies (50,000 by default) and 323 through ParseMessage,
// offscreen with painting on. Printed: the time from the first reply to the
// panel shown and painted, and the time to scroll the list from top to
// bottom a page at a time.
//
//   bench_server_chanlist [channels]

#include "server/servwin.h"
#include "server/ui/chanlist_form.h"
#include "server/ui/servwin_form.h"

#include "platform/paths.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vemba;

namespace {

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  setenv("VEMBA32_HOME", home.path().toLocal8Bit().constData(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ResetProgramFolder();
  QApplication app(argc, argv);
  const long channels = argc > 1 ? std::atol(argv[1]) : 50000;
  TServerWindowForm form("");
  form.resize(900, 600);
  form.show();
  TServerWindow& s = form.Server();
  s.FRegistered = true;
  NetworkChannelCount = int32_t(channels);
  std::string line;
  auto start = std::chrono::steady_clock::now();
  line = ":srv 321 me Channel :Users  Name";
  s.ParseMessage(line);
  for (long i = 0; i < channels; ++i) {
    line = ":srv 322 me #chan" + std::to_string(i) + " " + std::to_string(i % 300) +
           " :a \x02topic\x02 of channel " + std::to_string(i);
    s.ParseMessage(line);
    if (i % 1000 == 0) QApplication::processEvents();
  }
  line = ":srv 323 me :End of LIST";
  s.ParseMessage(line);
  QApplication::processEvents();
  form.ChannelList->viewport()->repaint();
  const double listed = Seconds(start);
  start = std::chrono::steady_clock::now();
  QScrollBar* bar = form.ChannelList->verticalScrollBar();
  long pages = 0;
  for (int at = 0; at <= bar->maximum() && pages < 100000; at += std::max(1, bar->pageStep()), ++pages) {
    bar->setValue(at);
    form.ChannelList->viewport()->repaint();
  }
  const double scrolled = Seconds(start);
  std::printf("%ld channels: listed and shown in %.3f s (%.0f replies/s), %zu entries\n", channels, listed,
              double(channels) / listed, s.ChannelListItems.size());
  std::printf("scrolled %ld pages in %.3f s (%.2f ms a page)\n", pages, scrolled,
              pages ? 1000.0 * scrolled / pages : 0);
  s.FRegistered = false;
  return 0;
}
