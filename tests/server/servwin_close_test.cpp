// What the end of a connection takes with it: the connection's channel,
// query and display windows (never a DCC chat, never another connection's),
// and its /TIMER timers, even when the timer's own command ends it.

#include "server/commands_fixture.h"

namespace vemba::test {
namespace {

// A conversation window that records how the server window closes it.
class ClosingTarget final : public TTargetWindow {
 public:
  ClosingTarget(TServerWindow* Server, std::string Name, TWindowKind Kind, std::vector<std::string>& Log)
      : FServer(Server), FName(std::move(Name)), FKind(Kind), FLog(Log) {
    RegisterTargetWindow(this);
  }
  ~ClosingTarget() override { UnregisterTargetWindow(this); }
  bool Refuse = false;
  std::function<void()> OnInput;

  TServerWindow* ServerWindow() const override { return FServer; }
  std::string Target() const override { return FName; }
  TWindowKind Kind() const override { return FKind; }
  bool CloseQuery() override {
    FLog.push_back(FName + " asked");
    return !Refuse;
  }
  void ClearJoined() override { FLog.push_back(FName + " unjoined"); }
  void CloseWindow() override { FLog.push_back(FName + " closed"); }
  void HandleInput(const std::string& Text, bool) override {
    FLog.push_back(FName + " input " + Text);
    if (OnInput) OnInput();
  }

 private:
  TServerWindow* FServer;
  std::string FName;
  TWindowKind FKind;
  std::vector<std::string>& FLog;
};

class ConnectionEnd : public CommandTest {
 protected:
  // A running timer: the end of the connection stops it.
  TTimer* AddTimer(const std::string& Command, TTargetWindow* Owner = nullptr) {
    return AddUserTimer(*Win, Command, Owner, true);
  }
  std::vector<std::string> Log;
};

TEST_F(ConnectionEnd, ClosesThisConnectionsWindowsButNoChatAndNoOtherConnections) {
  TServerWindow other("");
  other.InitServerWindow();
  ClosingTarget chan(Win.get(), "#chan", TWindowKind::Channel, Log);
  ClosingTarget chat(Win.get(), "DCC-bob", TWindowKind::DccChat, Log);
  ClosingTarget query(Win.get(), "bob", TWindowKind::Query, Log);
  ClosingTarget foreign(&other, "#chan", TWindowKind::Channel, Log);
  ClosingTarget display(Win.get(), "view", TWindowKind::Display, Log);

  // The server drops the connection.
  Link().Connected = false;
  Link().Events.OnDisconnect();

  EXPECT_EQ(Log, (std::vector<std::string>{"#chan asked", "#chan unjoined", "#chan closed", "bob asked",
                                           "bob unjoined", "bob closed", "view asked", "view unjoined",
                                           "view closed"}));
  EXPECT_FALSE(Win->FRegistered);
  EXPECT_EQ(Win->Caption, "Server/Status");
}

TEST_F(ConnectionEnd, AWindowThatRefusesStopsTheClosingButNotTheReset) {
  ClosingTarget first(Win.get(), "#one", TWindowKind::Channel, Log);
  ClosingTarget stays(Win.get(), "#two", TWindowKind::Channel, Log);
  ClosingTarget last(Win.get(), "#three", TWindowKind::Channel, Log);
  stays.Refuse = true;
  Win->CloseConnection();
  EXPECT_EQ(Log, (std::vector<std::string>{"#one asked", "#one unjoined", "#one closed", "#two asked"}));
  EXPECT_FALSE(Win->FRegistered);
  EXPECT_TRUE(View.Has("\x07*** SHUTDOWN ***"));
}

TEST_F(ConnectionEnd, TimersEndWithTheConnection) {
  TTimer* a = AddTimer("/quote PING a");
  AddTimer("/quote PING b");
  Win->CloseConnection();
  EXPECT_TRUE(Win->UserTimers.empty());
  // A tick that was already on its way finds no command any more.
  Win->UserTimerExec(a);
  EXPECT_EQ(Link().Sent, "");
}

TEST_F(ConnectionEnd, ATimerWhoseCommandEndsTheConnectionOutlivesItsTick) {
  ClosingTarget owner(Win.get(), "#chan", TWindowKind::Channel, Log);
  TTimer* t = AddTimer("/bye", &owner);
  AddTimer("/later");
  owner.OnInput = [this] { Win->CloseConnection(); };
  Win->UserTimerExec(t);  // under the sanitizer a freed timer would show here
  EXPECT_TRUE(Win->UserTimers.empty());
  EXPECT_FALSE(t->Enabled());
  EXPECT_EQ(Log.front(), "#chan input /bye");
  ProcessMessages();
}

}  // namespace
}  // namespace vemba::test
