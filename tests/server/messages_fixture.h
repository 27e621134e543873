/*
 * Plays the part of the conversation windows so that a test can feed server lines to a logged-on
 * server window and read back what happened. The router turns hand-overs into text entries in one
 * ordered log, while the fixture installs it, logs on and delivers the lines. The set of window
 * names is the shared state: creating and freeing windows change it, and lookups, mode changes and
 * names lists depend on it. Feed empties the view and the log first, so a test inspects both after
 * a Feed and before the next one.
 */
#pragma once
// A logged-on server window over a scripted connection, with a message
// router that plays the conversation windows: it knows the windows the test
// names, records every hand-over and answers events as scripted.

#include "servwin_fixture.h"

#include <QObject>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vemba::test {

// Folds only A to Z, so the result does not depend on the locale and other bytes pass unchanged:
// "#Chan[1]" becomes "#chan[1]".
inline std::string LowerAscii(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return S;
}

class RecordingRouter final : public TMessageRouter {
 public:
  // Lookups fold only the name they are given, so a test that inserts "#Chan" here directly would
  // never have it found.
  std::set<std::string> Windows;             // conversation windows, lower case
  std::set<std::string> ServerNames;         // names that are server windows
  std::vector<std::string> Calls;            // every hand-over, in order
  std::map<std::string, bool> EventDefault;  // event name -> default stays on (true when absent)
  std::set<std::string> Ignored;             // ignored nick!user@host masks
  bool CanCreate = true;
  bool Maximized = false;
  int NamesAnswer = 0;                   // FillNamesList's answer for a known channel window
  TServerWindow* OtherServer = nullptr;  // what ServerNames are found as
  QObject Window;                        // the current tab window, as the frame would name it
  QObject* Current = nullptr;            // &Window while a window is current
  TRouteTarget CurrentKind;
  // May rewrite the code and the text through its references; its result becomes HandleCtcp's
  // answer, and an empty function answers false.
  std::function<bool(int&, std::string&)> Ctcp;
  std::string EventFailure;  // ProcessEvent raises this when set

  // A conversation window wins over a server window of the same name; a name in neither set gives
  // the default, empty target.
  TRouteTarget Find(TServerWindow&, const std::string& Name) override {
    TRouteTarget t;
    if (Windows.count(LowerAscii(Name)))
      t.Conversation = true;
    else if (ServerNames.count(LowerAscii(Name)))
      t.Server = OtherServer;
    return t;
  }
  void ProcessEvent(TServerWindow&, const std::string& Name, int Code, const std::string& Nick,
                    const std::string& Address, const std::string& Text) override {
    // Raised before the entry is logged, so a failing event leaves no trace in Calls.
    if (!EventFailure.empty()) throw std::runtime_error(EventFailure);
    Calls.push_back("event " + Name + " " + std::to_string(Code) + " " + Nick + " " + Address + " |" + Text);
  }
  void ProcessText(TServerWindow&, const std::string& Name, int Code, const std::string& Nick,
                   const std::string& Address, const std::string& Text) override {
    Calls.push_back("text " + Name + " " + std::to_string(Code) + " " + Nick + " " + Address + " |" + Text);
  }
  void ProcessEventAll(TServerWindow&, int Code, const std::string& Nick, const std::string& Address,
                       const std::string& Text) override {
    Calls.push_back("all " + std::to_string(Code) + " " + Nick + " " + Address + " |" + Text);
  }
  // Logged even when the name is unknown, so freeing a window twice shows up as two entries.
  void FreeWindow(TServerWindow&, const std::string& Name) override {
    Windows.erase(LowerAscii(Name));
    Calls.push_back("free " + Name);
  }
  void FreeAllWindows(TServerWindow&) override {
    Windows.clear();
    Calls.push_back("free all");
  }
  bool NewWindow(TServerWindow&, const std::string& Name, TWindowKind Kind, TWindowMode Mode) override {
    Calls.push_back("new " + Name + " kind " + std::to_string(int(Kind)) + " mode " +
                    std::to_string(int(Mode)));
    // The request is already logged here, so a refused creation still appears in Calls but Find
    // does not see the window afterwards.
    if (CanCreate) Windows.insert(LowerAscii(Name));
    return CanCreate;
  }
  bool ActiveChildMaximized() override { return Maximized; }
  bool SetChannelModes(TServerWindow&, const std::string& Name, const std::string& Modes) override {
    // An unknown window is answered with false and leaves no entry; FillNamesList does the same
    // with -1.
    if (!Windows.count(LowerAscii(Name))) return false;
    Calls.push_back("modes " + Name + " |" + Modes);
    return true;
  }
  int FillNamesList(TServerWindow&, const std::string& Name, const std::vector<std::string>& Names) override {
    if (!Windows.count(LowerAscii(Name))) return -1;
    std::string all;
    // Each name is followed by a comma, the last one too: "a" and "b" give "a,b,".
    for (const std::string& n : Names) all += n + ",";
    Calls.push_back("names " + Name + " |" + all);
    return NamesAnswer;
  }
  bool FireServerEvent(TServerWindow&, const std::string& EventName, const std::string& Nick,
                       const std::string& Address, const std::string& Channel,
                       const TCommandVariables& ExtraVars, const std::string& Text) override {
    std::string extra;
    // Pairs are joined by a slash without one at the end, such as "a=1/b=2".
    for (const auto& [name, value] : ExtraVars) extra += (extra.empty() ? "" : "/") + name + "=" + value;
    Calls.push_back("fire " + EventName + " " + Nick + " " + Address + " [" + Channel + "] [" + extra +
                    "] |" + Text);
    // Event names are matched with their case; a misspelt key therefore acts as absent and the
    // default stays on.
    auto it = EventDefault.find(EventName);
    return it == EventDefault.end() || it->second;
  }
  // Masks are compared exactly, case included, unlike window names.
  bool IsIgnoredAddress(TServerWindow&, const std::string& Mask) override { return Ignored.count(Mask) > 0; }
  bool HandleCtcp(TServerWindow&, int& Code, const std::string&, bool, std::string& Text, const std::string&,
                  const std::string&) override {
    return Ctcp ? Ctcp(Code, Text) : false;
  }
  void RunDeferred(TServerWindow&, const TDeferredCommands& Commands) override {
    std::string vars;
    for (const auto& v : Commands.VariableList) vars += v.first + "=" + v.second + ";";
    Calls.push_back("run " + Commands.TargetName + " " + vars);
  }
  QObject* CurrentWindow() override { return Current; }
  // A null window gives an empty target even while CurrentKind is set.
  TRouteTarget WindowKind(QObject* W) override { return W ? CurrentKind : TRouteTarget{}; }
  void ProcessTextIn(QObject*, int Code, const std::string& Nick, const std::string& Address,
                     const std::string& Text) override {
    Calls.push_back("current " + std::to_string(Code) + " " + Nick + " " + Address + " |" + Text);
  }
  void KeepFocus(TServerWindow&, const std::string& Name, QObject*, bool CheckActive) override {
    Calls.push_back("keep focus " + Name + (CheckActive ? " if active" : " always"));
  }
  void Undelivered(TServerWindow& Server, const std::string& Name, int Code, bool IsText,
                   const std::string& Nick, const std::string& Address, const std::string& Text) override {
    Calls.push_back("undelivered " + Name + " " + std::to_string(Code) + (IsText ? " text " : " event ") +
                    Nick + " |" + Text);
    (void)Server, (void)Address;
  }
};

// Lines after logon: Feed() sends server lines and returns what the status
// view showed for them.
class MessagesTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    // Installed before the logon so that hand-overs made during it already reach this router.
    SetMessageRouter(&Router);
    LogOn();
    // Only the view is emptied; what the logon put into Router.Calls stays until the first Feed.
    View.Lines.clear();
  }
  void TearDown() override {
    // The router is a member of the fixture, so it is taken out while it still exists and before
    // the base class tears down its part.
    SetMessageRouter(nullptr);
    ServerWindowTest::TearDown();
  }
  std::vector<std::string> Feed(const std::vector<std::string>& ServerLines) {
    View.Lines.clear();
    Router.Calls.clear();
    std::string bytes;
    // All lines go out as one block, each ended by CR LF, so a Feed of several lines also
    // exercises their splitting.
    for (const std::string& l : ServerLines) bytes += l + "\r\n";
    Receive(bytes);
    return View.Lines;
  }
  // Needed for braced literals: two of them could also be read as an iterator pair for one
  // std::string, and this overload takes precedence.
  std::vector<std::string> Feed(std::initializer_list<std::string> ServerLines) {
    return Feed(std::vector<std::string>(ServerLines));
  }
  std::vector<std::string> Feed(const std::string& ServerLine) {
    return Feed(std::vector<std::string>{ServerLine});
  }

  RecordingRouter Router;
};

// A status line as the view gets it: the type code, then the text.
inline std::string L(int Type, const std::string& Text) { return std::string(1, char(Type)) + Text; }
inline const std::string Sep = "-";

}  // namespace vemba::test
