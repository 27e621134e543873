// The default delivery over the connection's own seams: registered
// conversation windows, the user's events, the ignore list and the alias
// engine.
#include "server/messages_fixture.h"
#include "server/automation_seam.h"

#include "platform/strings.h"

using namespace vemba;
using namespace vemba::test;

namespace {

// A conversation window that writes the events, texts and close calls it gets to a log. It joins
// the window registry in the constructor body, when its members are already set, and leaves it in
// the destructor. The server and the log are held by reference and must outlive it; windows that
// share one log also record the order in which they were called.
class FakeConversation final : public TTargetWindow {
 public:
  FakeConversation(TServerWindow& Server, std::string Target, TWindowKind Kind, std::vector<std::string>& Log)
      : S(Server), T(std::move(Target)), K(Kind), L(Log) {
    RegisterTargetWindow(this);
  }
  ~FakeConversation() override { UnregisterTargetWindow(this); }
  TServerWindow* ServerWindow() const override { return &S; }
  std::string Target() const override { return T; }
  TWindowKind Kind() const override { return K; }
  void ProcessEvent(int Code, const std::string& Nick, const std::string& Address,
                    const std::string& Text) override {
    L.push_back(T + " event " + std::to_string(Code) + " " + Nick + " " + Address + " |" + Text);
  }
  void ProcessText(int Code, const std::string& Nick, const std::string& Address,
                   const std::string& Text) override {
    L.push_back(T + " text " + std::to_string(Code) + " " + Nick + " " + Address + " |" + Text);
  }
  void ClearJoined() override { L.push_back(T + " not joined"); }
  void CloseWindow() override { L.push_back(T + " closes"); }

 private:
  TServerWindow& S;
  std::string T;
  TWindowKind K;
  std::vector<std::string>& L;
};

class ScriptedAutomation final : public TAutomation {
 public:
  std::map<std::string, std::string> Events;  // event name -> command
  std::vector<std::string> Runs;
  // The event name has to match exactly. On a miss Command stays as the caller passed it.
  bool MatchEvent(TServerWindow&, const TEventQuery& Query, std::string& Command) override {
    auto it = Events.find(Query.EventName);
    if (it == Events.end()) return false;
    Command = it->second;
    return true;
  }
  // Flattens the call into one string, target first, then the body lines, then the variables as
  // name=value. Nothing is executed, and the result is false.
  bool ExpandAlias(TServerWindow&, TCommandSender, const std::vector<std::string>& Body,
                   const std::string& TargetName, TCommandVariables& Vars) override {
    std::string run = TargetName + ":";
    for (const std::string& b : Body) run += " " + b;
    for (const auto& v : Vars) run += " " + v.first + "=" + v.second;
    Runs.push_back(run);
    return false;
  }
};

class DefaultRouting : public ServerWindowTest {
 protected:
  // The scripts are installed before LogOn, so the logon already runs with them. SetAutomation
  // gets a bare pointer to a member, which is why TearDown takes it back before the fixture is
  // destroyed.
  void SetUp() override {
    ServerWindowTest::SetUp();
    SetAutomation(&Scripts);
    LogOn();
  }
  void TearDown() override {
    SetAutomation(nullptr);
    ServerWindowTest::TearDown();
  }
  // Empties the view and the log first, so an expectation sees the effects of this one line.
  // Scripts.Runs is left alone and has to be cleared by the test.
  std::vector<std::string> Feed(const std::string& Line) {
    View.Lines.clear();
    Log.clear();
    Receive(Line + "\r\n");
    return View.Lines;
  }
  ScriptedAutomation Scripts;
  std::vector<std::string> Log;
};

}  // namespace

TEST_F(DefaultRouting, RegisteredWindowsTakeTheirEvents) {
  FakeConversation room(*Win, "#room", TWindowKind::Channel, Log);
  FakeConversation bob(*Win, "bob", TWindowKind::Query, Log);
  FakeConversation chat(*Win, "DCC-ann", TWindowKind::DccChat, Log);
  TServerWindow other("", nullptr);
  // Same name on another connection: were windows matched by name alone, the JOIN below would be
  // logged twice.
  FakeConversation elsewhere(other, "#room", TWindowKind::Channel, Log);

  EXPECT_TRUE(Feed(":ann!a@h JOIN #room").empty());
  EXPECT_EQ(Log, (std::vector<std::string>{"#room event 4 ann a@h |"}));
  EXPECT_TRUE(Feed(":bob!b@h PRIVMSG me :psst").empty());
  EXPECT_EQ(Log, (std::vector<std::string>{"bob text 1 bob b@h |psst"}));
  Feed(":ann!a@h QUIT :gone");
  // A QUIT names no channel, so the three windows of this connection get it, in the order in which
  // they were created above.
  EXPECT_EQ(Log, (std::vector<std::string>{"#room event 6 ann a@h |gone", "bob event 6 ann a@h |gone",
                                           "DCC-ann event 6 ann a@h |gone"}));
  Feed(":me!u@h PART #room");
  EXPECT_EQ(Log, (std::vector<std::string>{"#room not joined", "#room closes"}));
  // The user's own quit closes the connection's windows, not its DCC chats.
  Feed(":me!u@h QUIT :bye");
  // #room shows up again after its PART because CloseWindow of the fake just logs and the object
  // stays registered.
  EXPECT_EQ(Log,
            (std::vector<std::string>{"#room not joined", "#room closes", "bob not joined", "bob closes"}));
}

TEST_F(DefaultRouting, EventsIgnoreListAndLookUpsAreTheConnections) {
  Scripts.Events["ON WALLOPS"] = "/echo hidden:-";
  EXPECT_TRUE(Feed(":oper!o@h WALLOPS :quiet please").empty());
  ASSERT_EQ(Scripts.Runs.size(), 1u);
  EXPECT_NE(Scripts.Runs[0].find("/echo hidden"), std::string::npos) << Scripts.Runs[0];

  Win->SetRuntimeOption(&OptionsRecord::igEnabled, true);
  Win->SetRuntimeOption(&OptionsRecord::IgnoreList, std::make_shared<TStringList>());
  Win->RuntimeOptions().IgnoreList->Add("*!*@bad.host");
  EXPECT_TRUE(Feed(":spam!s@bad.host PRIVMSG #nowin :buy now").empty());
  // No window is registered for #nowin, so the text lands in the server's own view with the target
  // named. The literal is split because a hex escape takes in as many hex digits as follow:
  // "\x01fine" would be read as \x01f and "ine".
  EXPECT_EQ(Feed(":fine!f@good.host PRIVMSG #nowin :hello"),
            (std::vector<std::string>{"\x01"
                                      "fine: -#nowin- hello"}));

  Scripts.Runs.clear();
  auto lookup = std::make_unique<TDeferredCommands>("/say $nick is $ident", "#here");
  // Queued by hand, so no WHOIS has to be sent first. The 311 reply then supplies ident bu and
  // address bob.host for nick bob, and the 318 reply ends the look-up.
  Win->FPendingLookups.emplace_back("bob", std::move(lookup));
  Feed(":s 311 me bob bu bob.host * :Bob");
  Feed(":s 318 me bob :End of WHOIS list");
  EXPECT_EQ(
      Scripts.Runs,
      (std::vector<std::string>{"#here: /say $nick is $ident #=#here nick=bob ident=bu address=bob.host"}));
}
