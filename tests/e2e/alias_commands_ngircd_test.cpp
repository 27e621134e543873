// The alias engine's /TIMER typed at a server window connected to a real
// ngircd: a raw client receives the timer's lines at its interval.

#include "automation/alias_commands.h"
#include "logged_on_window.h"
#include "server/servwin.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

class RecordingView final : public TServerView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Line) override { Lines.push_back(Line); }
};

TEST(AliasCommandsE2E, ATimerDeliversItsLinesOneIntervalApart) {
  InstallAliasCommands(nullptr);
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  RecordingView view;
  auto win = LoggedOnServerWindow(view, server.Port());
  ASSERT_TRUE(win) << server.Output();
  TRawIrcClient peer;
  ASSERT_TRUE(peer.Connect(server.Port()) && peer.Register("peer")) << server.Output();

  QElapsedTimer clock;
  clock.start();
  win->ProcessCommand(win.get(), "/TIMER 1 3 1 /msg peer x");
  std::vector<qint64> arrivals;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(peer.WaitFor(LineContains("PRIVMSG peer :x"), 5000)) << "line " << i << "\n"
                                                                     << server.Output();
    arrivals.push_back(clock.elapsed());
  }
  ASSERT_TRUE(WaitUntil([&] { return win->UserTimers.empty(); }, 5000));
  EXPECT_FALSE(peer.WaitFor(LineContains("PRIVMSG peer :x"), 1500)) << "a fourth line came";
  // One interval before the first line, and one between the lines (the
  // timer is coarse and the machine may be busy: a generous margin).
  EXPECT_GT(arrivals[0], 700);
  for (size_t i = 1; i < arrivals.size(); ++i) {
    EXPECT_GT(arrivals[i] - arrivals[i - 1], 700) << i;
    EXPECT_LT(arrivals[i] - arrivals[i - 1], 1600) << i;
  }
  EXPECT_NE(std::find(view.Lines.begin(), view.Lines.end(), "\x10Timer 1 has expired."), view.Lines.end());
  win.reset();
  ProcessMessages();
  server.Stop();
  InstallAliasCommands(nullptr);
}

}  // namespace
}  // namespace vemba::test
