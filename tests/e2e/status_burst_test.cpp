// A server's lines into a shown server window, read by read from a scripted
// server of the test's own: the status view paints at most once per frame
// while they come, not once per read.

#include "e2e_windows.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vemba::test {
namespace {

constexpr int FrameMs = 16;  // the text view's frame

// When each paint of a widget came.
struct PaintTimes : QObject {
  QElapsedTimer Clock;
  std::vector<qint64> At;
  PaintTimes() { Clock.start(); }
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) At.push_back(Clock.elapsed());
    return false;
  }
};

TEST(StatusBurstE2E, AServerBurstPaintsTheStatusViewAtMostOncePerFrame) {
  TScriptedIrcServer server;
  ASSERT_TRUE(server.Listen());
  QMdiArea area;
  QPointer<TServerWindowForm> form = LocalServerForm(area, "vemba", server.Port());
  TServerWindow& s = form->Server();
  form->ConnectBtn->click();
  ASSERT_TRUE(server.WaitForClient());
  ASSERT_TRUE(server.WaitFor(LineCommandIs("USER")));
  server.Replay({":srv 001 vemba :Welcome", ":srv 376 vemba :End of MOTD"});
  ASSERT_TRUE(WaitUntil([&] { return s.FLoggedOn; }, 10000)) << StatusText(*form);
  PumpFor(3 * FrameMs);

  auto* view = qobject_cast<QAbstractScrollArea*>(statusview::Widget(form->TextScroller1));
  ASSERT_NE(view, nullptr);
  PaintTimes paints;
  view->viewport()->installEventFilter(&paints);
  // A busy server: a few lines every few milliseconds, each batch a read of
  // its own, so reads come faster than frames.
  for (int batch = 0; batch < 300; ++batch) {
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i)
      lines.push_back(":srv 372 vemba :- burst " + std::to_string(batch) + " line " + std::to_string(i));
    server.Replay(lines);
    PumpFor(2);
  }
  server.Replay({":srv 372 vemba :- the last line"});
  ASSERT_TRUE(WaitUntil([&] { return StatusShows(*form, "the last line"); }, 30000));
  const qint64 arrived = paints.Clock.elapsed();
  PumpFor(3 * FrameMs);
  view->viewport()->removeEventFilter(&paints);

  ASSERT_FALSE(paints.At.empty());
  for (std::size_t i = 1; i < paints.At.size(); ++i)
    EXPECT_GE(paints.At[i] - paints.At[i - 1], FrameMs - 1)
        << "paint " << i << " came too soon after the one before";
  EXPECT_LE(paints.At.size(), std::size_t(arrived / FrameMs + 3)) << "in " << arrived << " ms";
  EXPECT_GE(paints.At.back(), arrived - FrameMs) << "the last lines are painted";
  area.closeAllSubWindows();
  ProcessMessages();
}

}  // namespace
}  // namespace vemba::test
