#pragma once
// Command tests: a logged-on server window over the scripted link, an
// automation stand-in whose aliases and events the test defines, and
// conversation windows that record what the server window hands them.

#include "server/automation_seam.h"
#include "server/servwin_fixture.h"

#include <map>

namespace vemba::test {

struct AliasRun {
  std::string Word;  // the alias, or the event's first command line
  std::string Target;
  TCommandVariables Vars;
  std::vector<std::string> Body;
  TCommandSender Sender;
};

class TestAutomation final : public TAutomation {
 public:
  std::map<std::string, std::vector<std::string>> Aliases;  // upper-case name -> body
  std::map<std::string, std::string> Events;                // event name -> command text
  std::vector<TEventQuery> Queries;
  std::vector<AliasRun> Runs;
  std::vector<std::string> Looked;  // every FindAlias word
  // Runs every body line through the interpreter, as the alias engine does.
  bool RunLines = false;

  TestAutomation() { SetAutomation(this); }
  ~TestAutomation() override { SetAutomation(nullptr); }

  bool FindAlias(TServerWindow&, const std::string& Word, std::vector<std::string>& Body) override {
    Looked.push_back(Word);
    auto it = Aliases.find(Word);
    if (it == Aliases.end()) return false;
    Body = it->second;
    FWord = Word;
    return true;
  }
  bool ExpandAlias(TServerWindow&, TCommandSender Sender, const std::vector<std::string>& Body,
                   const std::string& Target, TCommandVariables& Vars) override {
    Runs.push_back({FWord, Target, Vars, Body, Sender});
    FWord.clear();
    return true;
  }
  void ExpandWords(TServerWindow& Server, TCommandSender Sender, const std::vector<std::string>& Body,
                   const std::string&, TCommandVariables&) override {
    if (!RunLines) return;
    auto guard = Server.LifeGuard();
    for (std::string line : Body) {
      if (guard.expired()) return;
      Server.ExecuteCommand(Sender, line);
    }
  }
  std::vector<std::pair<std::string, std::string>> PopupItems;  // the server popup file's items
  TUserPopup UserPopup(TPopupKind Kind) override {
    TUserPopup popup;
    if (Kind != TPopupKind::Server) return popup;
    // A caption "-" is a separator line of the file, as its default "-".
    for (const auto& [caption, command] : PopupItems) {
      const std::string name = "UserPopup" + std::to_string(popup.Menu.Items.size() + 1);
      if (caption == "-") {
        popup.Menu.Items.push_back({name, caption, -1, false, {}});
        continue;
      }
      const int tag = int(popup.Commands.size());
      popup.Menu.Items.push_back({name, caption, tag, false, {}});
      popup.Commands.push_back(command);
    }
    return popup;
  }
  bool MatchEvent(TServerWindow&, const TEventQuery& Query, std::string& Command) override {
    Queries.push_back(Query);
    auto it = Events.find(Query.EventName);
    if (it == Events.end()) return false;
    Command = it->second;
    return true;
  }

 private:
  std::string FWord;
};

class FakeTarget final : public TTargetWindow {
 public:
  FakeTarget(TServerWindow* Server, std::string Name, TWindowKind Kind, bool TornOff = false)
      : FServer(Server), FName(std::move(Name)), FKind(Kind), FTornOff(TornOff) {
    RegisterTargetWindow(this);
  }
  ~FakeTarget() override { UnregisterTargetWindow(this); }

  struct Text {
    int Code;
    std::string Nick, Address, Body;
    bool operator==(const Text&) const = default;
  };
  std::vector<Text> Texts;
  std::vector<std::string> Inputs;
  std::vector<std::string> Shown;  // lines given to AddLine
  int Closes = 0, Clears = 0, State = 0;
  bool RefuseClose = false;

  TServerWindow* ServerWindow() const override { return FServer; }
  std::string Target() const override { return FName; }
  TWindowKind Kind() const override { return FKind; }
  bool TornOff() const override { return FTornOff; }
  void ProcessText(int Code, const std::string& Nick, const std::string& Address,
                   const std::string& Body) override {
    Texts.push_back({Code, Nick, Address, Body});
  }
  void HandleInput(const std::string& Line, bool) override { Inputs.push_back(Line); }
  void AddLine(const std::string& Line) override { Shown.push_back(Line); }
  bool CloseQuery() override { return !RefuseClose; }
  void CloseWindow() override { ++Closes; }
  void ClearView() override { ++Clears; }
  void SetWindowState(int S) override { State = S; }

 private:
  TServerWindow* FServer;
  std::string FName;
  TWindowKind FKind;
  bool FTornOff;
};

// A /TIMER timer of Server as /TIMER makes it: named "Timer" and its number.
inline TTimer* AddUserTimer(TServerWindow& Server, const std::string& Command, TTargetWindow* Owner = nullptr,
                            bool Running = false) {
  TUserTimer t;
  t.Command = Command;
  t.Name = "Timer" + std::to_string(Server.UserTimers.size() + 1);
  t.Owner = Owner;
  t.Timer = std::make_unique<TTimerIterate>();
  t.Timer->SetNumTicks(-1);
  t.Timer->SetInterval(60000);
  t.Timer->SetEnabled(Running);
  TTimer* raw = t.Timer.get();
  Server.UserTimers.push_back(std::move(t));
  return raw;
}

class CommandTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    LogOn();
    View.Lines.clear();
  }
  std::string Run(TCommandSender Sender, std::string Line) {
    Win->ExecuteCommand(Sender, Line);
    return Line;
  }
  TestAutomation Auto;
};

}  // namespace vemba::test
