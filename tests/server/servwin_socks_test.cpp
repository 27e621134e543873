/*
 * Plays the proxy's side of a SOCKS4 connect against a fake link, once granting the request and
 * once refusing it. The fixture fills the global proxy settings before each test and puts the old
 * ones back afterwards. Both tests first open the link through ProxyAccepts and then feed reply
 * bytes by hand.
 */
#include "servwin_fixture.h"

#include "foundation/proxy.h"

#include <string>

using namespace vemba;
using namespace vemba::test;

namespace {

class SocksConnection : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    Saved = SocksSettings;
    SocksSettings = TSocksSettings{};
    SocksSettings.Enabled = true;
    SocksSettings.SocksHost = "127.0.0.9";
    SocksSettings.SocksPort = "1080";
    SocksSettings.Userid = "me";
    Win->ConnectionText = "10.1.2.3:6668";
    Win->ConnectionItems = {"10.1.2.3:6668", "10.1.2.4"};
  }
  void TearDown() override {
    SocksSettings = Saved;
    ServerWindowTest::TearDown();
  }
  void ProxyAccepts() {
    Win->ConnectBtnClick();
    Link().Connected = true;
    Link().Events.OnConnect();
  }
  TSocksSettings Saved;
};

}  // namespace

TEST_F(SocksConnection, TheRequestGoesToTheProxyAndRegistrationWaitsForTheWholeReply) {
  ProxyAccepts();
  EXPECT_EQ(Link().OpenedHost, "127.0.0.9");
  EXPECT_TRUE(Link().OpenedAsAddress);
  EXPECT_EQ(Link().OpenedPort, 1080);
  EXPECT_EQ(Link().Sent, std::string("\x04\x01\x1a\x0c\x0a\x01\x02\x03me\0", 11));
  EXPECT_TRUE(Win->FSocksPending);
  EXPECT_TRUE(Win->FRegistered);
  Link().Sent.clear();
  // Three of the reply's eight bytes: nothing may be sent yet.
  Receive(std::string("\0\x5a\x1a", 3));
  EXPECT_TRUE(Win->FSocksPending);
  EXPECT_EQ(Link().Sent, "");
  Receive(std::string("\x0c\x0a\x01\x02\x03", 5) + ":irc 001 me :hi\r\n");
  EXPECT_FALSE(Win->FSocksPending);
  EXPECT_EQ(Link().Sent.substr(0, 9), "NICK me\r\n");
  EXPECT_TRUE(View.Has("\x09" + SocksReplyText(90)));
  // What came behind the reply is read as IRC text.
  ProcessMessages();
  Link().Events.OnRead();
  EXPECT_EQ(Win->FNick, "me");
  EXPECT_EQ(Win->FServerName, "irc");
}

TEST_F(SocksConnection, ARefusalClosesWithoutRetry) {
  ProxyAccepts();
  Receive(std::string("\0\x5b\0\0\0\0\0\0", 8));
  ProcessMessages();
  EXPECT_TRUE(View.Has("\x09" + SocksReplyText(91)));
  EXPECT_FALSE(Win->FRegistered);
  EXPECT_FALSE(Win->FSocksPending);
  // A retry would have opened a second link.
  EXPECT_EQ(Links.size(), 1u);
}
