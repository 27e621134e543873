#pragma once
// A server window over a scripted connection: the test puts bytes where the
// window reads them, fires the socket events itself, and sees every byte the
// window writes and every status line it shows.

#include "server/servwin.h"
#include "support/fake_link.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vemba::test {

// A window with its options applied, a scripted connection factory and a
// recording view. Connect() goes as far as registration.
class ServerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerHost(&Host);
    UseFakeLinks(Links);
    Win = MakeTestServerWindow(View, "irc.test.local");
  }
  void TearDown() override {
    Win.reset();
    ProcessMessages();
    SetServerLinkFactory(nullptr);
    SetServerHost(nullptr);
  }

  FakeLinkState& Link() { return *Links.back(); }

  // Connect button, then a successful connect notification.
  void Connect() {
    Win->ConnectBtnClick();
    ASSERT_FALSE(Links.empty());
    Link().Connected = true;
    Link().Events.OnConnect();
    ASSERT_TRUE(Win->FRegistered);
    ProcessMessages();
    Link().Sent.clear();
  }
  // Server bytes, then one read notification.
  void Receive(const std::string& Bytes) {
    Link().Inbound += Bytes;
    Link().Events.OnRead();
  }
  void LogOn() {
    Connect();
    Receive(":irc.test.local 001 me :Welcome\r\n:irc.test.local 376 me :End of MOTD\r\n");
    ASSERT_TRUE(Win->FLoggedOn);
    Link().Sent.clear();
  }

  ScriptedPrompts Prompts;
  RecordingHost Host;
  RecordingView View;
  std::vector<std::shared_ptr<FakeLinkState>> Links;
  std::unique_ptr<TServerWindow> Win;
};

}  // namespace vemba::test
