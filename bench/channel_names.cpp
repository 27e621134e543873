// A channel of 65,536 members (or the first argument) in a shown channel
// window (offscreen, its text view hidden): JOIN, PART, NICK and MODE events
// one after another, the event loop turned after every 16 of them as after a
// read of the socket (a 16 KiB read holds about 150 such lines), so that the
// names pane lays itself out and paints as it does under a flood. Printed per kind: the time of one event
// (median of the rounds), and as the yardstick from the same run the time
// that one refill of a list widget with the same names takes, which is what
// every change cost while the pane was refilled for each. Then a PASS/FAIL
// line for the target: every kind at most 0.1 ms per event.

#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "channels/ui/names_model.h"
#include "channels/ui/names_view.h"
#include "textview/ui/txtscrol.h"
#include "server/servwin.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rounds = 5;
constexpr int EventsPerRound = 1000;
constexpr int EventsPerRead = 16;
constexpr double TargetMs = 0.1;

std::string Member(int I) {
  char name[16];
  std::snprintf(name, sizeof name, "m%05d", I);
  return name;
}

double MedianOf(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

void Turn() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Milliseconds per call of Event(i) for i in [0, EventsPerRound), the loop
// turned after every EventsPerRead of them.
template <typename Fn>
double PerEventMs(Fn Event) {
  const auto start = Clock::now();
  for (int i = 0; i < EventsPerRound; ++i) {
    Event(i);
    if (i % EventsPerRead == EventsPerRead - 1) Turn();
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / EventsPerRound;
}

}  // namespace

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 65536;
  QTemporaryDir home;
  qputenv("VEMBA32_HOME", home.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  vemba::TServerWindow server("");
  server.InitServerWindow();
  server.FNick = "bench";
  server.SetRuntimeOption(&vemba::OptionsRecord::HideJoinParts, false);
  auto* form = vemba::TMessageWindowForm::CreateWindow(nullptr, server, "#big", vemba::TWindowKind::Channel);
  form->resize(800, 600);
  // The text view's lines for these events are the text view's cost, which
  // the burst benchmark measures; here the names pane is what is shown.
  form->TextScroller1->hide();
  form->show();
  vemba::TMessageWindow& w = form->Window();

  std::vector<std::string> names{"@bench"};
  for (int i = 0; i < members - 1; ++i) names.push_back((i % 50 == 0 ? "@" : "") + Member(i));
  w.FillNamesList(names);
  Turn();
  // A few members selected, as a user looking at the list has them.
  for (int row : {10, 20, 30})
    form->NamesList->selectionModel()->select(form->NamesModel->index(row), QItemSelectionModel::Select);
  Turn();

  const char* kinds[] = {"JOIN", "PART", "NICK", "MODE"};
  std::vector<double> perKind[4];
  for (int round = 0; round < Rounds; ++round) {
    const std::string tag = "r" + std::to_string(round) + "_";
    // Each joiner from a host of its own, as the members of a big channel
    // mostly are: joins from one host are clones, whose report lists them
    // all (a cost that grows with the clones, not with the channel).
    perKind[0].push_back(PerEventMs([&](int i) {
      w.ProcessEvent(vemba::ecJoin, tag + Member(i), "j@" + tag + Member(i) + ".bench.local", "");
    }));
    perKind[2].push_back(PerEventMs([&](int i) {
      w.ProcessEvent(vemba::ecNick, tag + Member(i), "j@bench.local", tag + "x" + Member(i));
    }));
    perKind[3].push_back(PerEventMs([&](int i) {
      // +v and -v in turn on members spread over the whole list.
      const std::string target = Member((i * 61) % (members - 1));
      w.ProcessEvent(vemba::ecMode, "bench", "b@bench.local", (round % 2 ? "-v " : "+v ") + target);
    }));
    perKind[1].push_back(PerEventMs(
        [&](int i) { w.ProcessEvent(vemba::ecPart, tag + "x" + Member(i), "j@bench.local", ""); }));
  }
  const int count = w.NamesList.Count();

  // The yardstick: the list widget filled anew with the same names.
  QListWidget refill;
  refill.resize(120, 600);
  refill.show();
  std::vector<double> refillMs;
  for (int round = 0; round < Rounds; ++round) {
    const auto start = Clock::now();
    refill.clear();
    for (const vemba::TNameItem& item : w.NamesList.Items())
      refill.addItem(QString::fromStdString(item.Text));
    Turn();
    refillMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const double yardstick = MedianOf(refillMs);

  std::printf("channel of %d members (%d after the rounds), %d rounds of %d events per kind\n", members,
              count, Rounds, EventsPerRound);
  bool pass = count == members;
  for (int k = 0; k < 4; ++k) {
    const double ms = MedianOf(perKind[k]);
    pass = pass && ms <= TargetMs;
    std::printf("%-4s %8.4f ms per event  (%.0fx faster than one refill)\n", kinds[k], ms, yardstick / ms);
  }
  std::printf("yardstick: one refill of a list widget with %d names: %.2f ms\n", count, yardstick);
  std::printf("%s: JOIN, PART, NICK and MODE at most %.1f ms each\n", pass ? "PASS" : "FAIL", TargetMs);
  delete form;
  return pass ? 0 : 1;
}
