// /PLAYFILE typed in a channel window on a real ngircd: a peer in the
// channel receives the file's lines one by one, a second apart.

#include "channels/childwin.h"
#include "channels/childwin_playfile.h"
#include "logged_on_window.h"
#include "server/servwin.h"
#include "server/servwin_commands.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// Plays a small text file into a channel and checks, from a peer's side, the text, the order and
// the pace of the lines. The program's server window logs on and joins, which makes the channel
// window; the command typed there starts the play, and PlayFileTimer is off again at the end.
TEST(PlayFileE2E, APeerInTheChannelReceivesTheFileLineByLineOneSecondApart) {
  InstallPlayFileCommands();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.filePath("poem.txt").toStdString();
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // played. Of its four lines the second is empty.
  std::ofstream(file, std::ios::binary) << "Roses are red\r\n\r\nViolets are blue\r\nThe end\r\n";

  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TFormlessWindows windows;
  TNoServerView view;
  auto win = LoggedOnServerWindow(view, server.Port());
  ASSERT_TRUE(win) << server.Output();
  TRawIrcClient peer;
  ASSERT_TRUE(peer.Connect(server.Port()) && peer.Register("peer")) << server.Output();
  peer.Send("JOIN #play");
  ASSERT_TRUE(peer.WaitFor(LineContains(" JOIN "), 10000)) << server.Output();
  win->ProcessCommand(win.get(), "/JOIN #play");
  ASSERT_TRUE(WaitUntil([&] { return windows.Find("#play") != nullptr; }, 10000)) << server.Output();
  TMessageWindow& channel = *windows.Find("#play");
  ASSERT_TRUE(peer.WaitFor(LineContains("JOIN"), 10000)) << server.Output();

  QElapsedTimer clock;
  clock.start();
  // The clock already runs here, so the first arrival includes the delay before the first line.
  channel.HandleInput("/playfile #play " + file, false);
  const std::vector<std::string> expected = {"Roses are red", "Violets are blue", "The end"};
  std::vector<qint64> arrivals;
  for (const std::string& text : expected) {
    std::string line;
    // Matches a message with any text, so that a wrong or misplaced line fails the comparison
    // below instead of being skipped over.
    ASSERT_TRUE(peer.WaitFor(LineContains("PRIVMSG #play :"), 5000, &line)) << text << "\n"
                                                                            << server.Output();
    EXPECT_NE(line.find("PRIVMSG #play :" + text), std::string::npos) << line;
    arrivals.push_back(clock.elapsed());
  }
  EXPECT_FALSE(peer.WaitFor(LineContains("PRIVMSG #play"), 1500)) << "the empty line was sent";
  EXPECT_FALSE(channel.PlayFileTimer.Enabled());
  // One second before the first line and between lines (the timer is
  // coarse and the machine may be busy: a generous margin).
  EXPECT_GT(arrivals[0], 800);
  // Arrivals at 1000, 2050 and 3000 ms give gaps of 1050 and 950, both within 800 to 1800.
  for (size_t i = 1; i < arrivals.size(); ++i) {
    EXPECT_GT(arrivals[i] - arrivals[i - 1], 800) << i;
    EXPECT_LT(arrivals[i] - arrivals[i - 1], 1800) << i;
  }

  // The channel windows go before the server window they belong to; the reference channel must not
  // be used after this.
  windows.Close();
  ForgetServerWindow(*win);
  win.reset();
  ProcessMessages();
  server.Stop();
  for (const char* word : {"PLAYFILE", "PLAYPAUSE", "PLAYRESUME", "PLAYSTOP"})
    RegisterCommandHandler(word, nullptr);
}

}  // namespace
}  // namespace vemba::test
