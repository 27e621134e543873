// Operator commands from a channel window against a real ngircd: the user
// opens the channel (and so holds operator status), two raw clients of the
// test's own join, and what the mass and kick commands send reaches them.

#include "channels/childwin.h"
#include "platform/strings.h"
#include "server/servwin.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace vemba::test {
namespace {

class StatusView final : public TServerView {
 public:
  void AddLine(const std::string&) override {}
};

class ChannelOpsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Output();
    Win = std::make_unique<TServerWindow>("", &Status);
    Win->InitServerWindow();
    Win->FNick = "vemba";
    Win->FUserName = "vuser";
    Win->FRealName = "Vemba Tester";
    Win->SetRuntimeOption(&OptionsRecord::DefaultKickMsg, "bye");
    Win->ConnectionText = "127.0.0.1:" + std::to_string(Server.Port());
    Router.Factory = [this](TServerWindow&, const std::string& Name, TWindowKind Kind, TWindowMode) {
      auto& w = Windows[Name];
      w = std::make_unique<TMessageWindow>(*Win, Name, Kind);
      w->InitWindow();
      return w.get();
    };
    SetMessageRouter(&Router);
    Win->ConnectBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return Win->FLoggedOn; }, 10000));
    Win->ProcessCommand(Win.get(), "/JOIN #ops");
    ASSERT_TRUE(WaitUntil([&] { return Windows.count("#ops") && Windows["#ops"]->FOwnOp; }));
    for (TRawIrcClient* c : {&Ann, &Bob}) {
      ASSERT_TRUE(c->Connect(Server.Port()) && c->Register(c == &Ann ? "ann" : "bob")) << Server.Output();
      c->Send("JOIN #ops");
      ASSERT_TRUE(c->WaitFor(LineContains(" 366 ")));
    }
    ASSERT_TRUE(WaitUntil([&] { return Room().NamesList.Count() == 3; }));
  }
  void TearDown() override {
    SetMessageRouter(nullptr);
    Windows.clear();
    ForgetServerWindow(*Win);
    Win.reset();
    ProcessMessages();
    Server.Stop();
  }
  TMessageWindow& Room() { return *Windows["#ops"]; }

  TNgircdFixture Server;
  StatusView Status;
  TChannelRouter Router;
  std::unique_ptr<TServerWindow> Win;
  std::map<std::string, std::unique_ptr<TMessageWindow>> Windows;
  TRawIrcClient Ann, Bob;
};

TEST_F(ChannelOpsE2E, MassOpAndKickReachTheChannel) {
  Room().HandleInput("/massop #ops ann,bob,nobody", true);
  std::string line;
  ASSERT_TRUE(Ann.WaitFor(LineCommandIs("MODE"), 5000, &line));
  EXPECT_NE(line.find("MODE #ops +oo ann bob"), std::string::npos) << line;
  // The window learns of the change from the server and deops by entry.
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::string> e = Room().LookupNicks("bob", true);
    return e.size() == 1 && e[0].rfind("@bob!", 0) == 0;  // with the address seen in the JOIN
  }));
  Room().DeopNicks(Room().LookupNicks("bob,vemba", true));
  ASSERT_TRUE(Ann.WaitFor(LineCommandIs("MODE"), 5000, &line));
  EXPECT_NE(line.find("MODE #ops -o bob"), std::string::npos) << line;

  Room().HandleInput("/kick #ops bob enough", true);
  ASSERT_TRUE(Bob.WaitFor(LineCommandIs("KICK"), 5000, &line));
  EXPECT_NE(line.find("KICK #ops bob :enough"), std::string::npos) << line;
  ASSERT_TRUE(WaitUntil([&] { return Room().FindNick("bob") < 0; }));
}

}  // namespace
}  // namespace vemba::test
