// A server window over its socket component against a real ngircd answers
// the CTCP requests of a raw client with NOTICE lines the client receives.

#include "logged_on_window.h"
#include "server/servwin.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

class NoView final : public TServerView {
 public:
  void AddLine(const std::string&) override {}
};

TEST(CtcpE2E, RawClientGetsVersionAndPingAnswers) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  NoView view;
  auto win = LoggedOnServerWindow(view, server.Port());
  ASSERT_TRUE(win) << server.Output();

  TRawIrcClient bob;
  ASSERT_TRUE(bob.Connect(server.Port()) && bob.Register("bob")) << server.Output();
  bob.Send("PRIVMSG vemba :\x01VERSION\x01");
  bob.Send("PRIVMSG vemba :\x01PING 123\x01");

  std::string line;
  ASSERT_TRUE(bob.WaitFor(LineContains("NOTICE bob :\x01VERSION "), 10000, &line)) << server.Output();
  EXPECT_EQ(line.substr(line.find(" :") + 2), "\x01VERSION " + TServerWindow::CTCPVersionText() + "\x01");
  EXPECT_EQ(line.rfind(":vemba!", 0), 0u) << line;
  ASSERT_TRUE(bob.WaitFor(LineContains("NOTICE bob :\x01PING 123\x01"), 10000)) << server.Output();
  EXPECT_TRUE(win->FLoggedOn) << "the window is still connected";

  win.reset();
  ProcessMessages();
  server.Stop();
}

}  // namespace
}  // namespace vemba::test
