// Server events, window look-up, broadcast, the ignore test and the /TIMER
// firing point.

#include "server/automation_seam.h"
#include "server/commands_fixture.h"

#include "platform/strings.h"

namespace vemba::test {
namespace {

using Events = CommandTest;

// The look-up is still made, with nick and address joined as "bob!b@h", but without a match the
// caller's flag is left alone and the result is false.
TEST_F(Events, NoMatchingLineRunsNothingAndKeepsTheDefault) {
  bool doDefault = true;
  EXPECT_FALSE(Win->FireServerEvent("ON INVITE", "bob", "b@h", "#x", {}, "text", doDefault));
  EXPECT_TRUE(doDefault);
  ASSERT_EQ(Auto.Queries.size(), 1u);
  EXPECT_EQ(Auto.Queries[0].SenderMask, "bob!b@h");
  EXPECT_EQ(Auto.Queries[0].Channel, "#x");
  EXPECT_EQ(Auto.Queries[0].Victim, "");
  EXPECT_TRUE(Auto.Runs.empty());
}

// A command is cut at "|", blanks before each piece are dropped, and empty pieces and those
// starting with ";" are left out. Blanks at the end of a piece stay, as in "/msg a hi ". A closing
// ":+" turns the default on and ":-" turns it off; both are cut from the line before it runs. The
// first and third rows start with the opposite value so that the change shows.
TEST_F(Events, TheDisplayFlagSuffixes) {
  struct Row {
    std::string Command;
    bool Before, After;
    std::vector<std::string> Lines;
  } rows[] = {
      {"/a :+", false, true, {"/a "}},
      {":+", false, false, {":+"}},  // two characters: run as it stands
      {"/b:-", true, false, {"/b"}},
      {"/c|  /d|;comment|/e", true, true, {"/c", "/d", "/e"}},
      {"  /msg a hi | ;note |  |/say b", true, true, {"/msg a hi ", "/say b"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Command);
    Auto.Events["ON NOTICE"] = r.Command;
    Auto.Runs.clear();
    bool doDefault = r.Before;
    EXPECT_TRUE(Win->FireServerEvent("ON NOTICE", "n", "u@h", "", {}, "t", doDefault));
    EXPECT_EQ(doDefault, r.After);
    ASSERT_EQ(Auto.Runs.size(), 1u);
    EXPECT_EQ(Auto.Runs[0].Body, r.Lines);
    EXPECT_EQ(Auto.Runs[0].Sender, Win.get());
  }
}

// Unlike a bare ":+", which runs as text, a bare ":-" acts as the mark. It is also taken off
// before the split, so it works at the end of a comment or of an empty piece. The event counts as
// matched although no line is left to run.
TEST_F(Events, ALineOfOnlyTheSuppressMarkTurnsTheDefaultOffAndRunsNothing) {
  for (const char* command : {":-", " ; just a note:-", " | :-"}) {
    SCOPED_TRACE(command);
    Auto.Events["ON INCOMING"] = command;
    Auto.Runs.clear();
    bool doDefault = true;
    EXPECT_TRUE(Win->FireServerEvent("ON INCOMING", "bob", "b@h", "", {}, "hi", doDefault));
    EXPECT_FALSE(doDefault);
    EXPECT_TRUE(Auto.Runs.empty());
  }
}

TEST_F(Events, ExtraVariablesAndTheTargetName) {
  Auto.Events["ON DCCDONE"] = "/x";
  bool d = true;
  // The "#" pair supplies the target of the run. The "0" pair loses to the event's own text, and
  // nick and address come last.
  Win->FireServerEvent("ON DCCDONE", "bob", "b@h", "", {{"#", "#chan"}, {"x", "1"}, {"0", "lost"}},
                       "the text", d);
  ASSERT_EQ(Auto.Runs.size(), 1u);
  EXPECT_EQ(Auto.Runs[0].Target, "#chan");
  EXPECT_EQ(
      Auto.Runs[0].Vars,
      (TCommandVariables{{"#", "#chan"}, {"x", "1"}, {"0", "the text"}, {"nick", "bob"}, {"address", "b@h"}}))
      << "the event's text, set again after the extra pairs, moves to their end";
  Auto.Runs.clear();
  Win->FServerHost = "irc.test.local";
  // A null text adds no "0" variable at all, and without a "#" pair the target falls back to the
  // server's host name.
  Win->FireServerEvent("ON DCCDONE", "bob", "b@h", "", {}, nullptr, d);
  ASSERT_EQ(Auto.Runs.size(), 1u);
  EXPECT_EQ(Auto.Runs[0].Target, "irc.test.local");
  EXPECT_EQ(Auto.Runs[0].Vars, (TCommandVariables{{"nick", "bob"}, {"address", "b@h"}}));
}

TEST_F(Events, AServersTextStaysTheValueOfItsOwnVariable) {
  // The extra variables were joined with CR and split again: a CR in an
  // INVITE's channel made a variable of the server's choosing.
  Auto.Events["ON INVITE"] = "/x";
  // A lone CR doesn't end the line; the CR LF does. The whole trailing parameter is therefore one
  // channel name.
  Receive(":bob!b@h INVITE me :#x\rtarget=#evil\r#=#evil\r\n");
  ASSERT_EQ(Auto.Runs.size(), 1u);
  const std::string channel = "#x\rtarget=#evil\r#=#evil";
  EXPECT_EQ(Auto.Runs[0].Target, channel);
  // Exactly five variables, three of them holding the full name with its CRs. The "target=" and
  // "#=" inside it stay plain text.
  EXPECT_EQ(Auto.Runs[0].Vars,
            (TCommandVariables{
                {"#", channel}, {"target", channel}, {"0", channel}, {"nick", "bob"}, {"address", "b@h"}}));
}

// The result says that a line matched, not that anything ran. The only piece is a comment, so the
// automation isn't asked to run an empty list.
TEST_F(Events, AnEventThatOnlyHoldsCommentsRunsNothingButCountsAsMatched) {
  Auto.Events["ON AWAY"] = ";nothing";
  bool d = true;
  EXPECT_TRUE(Win->FireServerEvent("ON AWAY", "n", "a", "", {}, "", d));
  EXPECT_TRUE(Auto.Runs.empty());
}

// Names compare without regard to case and only among the windows of the asking connection, so the
// two "#chan" windows don't mix. With the second argument true only DCC chats count, and "bob"
// then stands for the chat named "DCC-bob".
TEST_F(Events, FindTargetWindowByNameKindAndConnection) {
  TServerWindow other("", nullptr);
  FakeTarget chan(Win.get(), "#Chan", TWindowKind::Channel);
  FakeTarget otherChan(&other, "#chan", TWindowKind::Channel);
  FakeTarget query(Win.get(), "bob", TWindowKind::Query);
  FakeTarget chat(Win.get(), "DCC-bob", TWindowKind::DccChat);
  FakeTarget tornQuery(Win.get(), "ann", TWindowKind::Query, true);
  FakeTarget mdiAnn(Win.get(), "ann", TWindowKind::Display);

  EXPECT_EQ(Win->FindTargetWindow("#CHAN").Window, &chan);
  EXPECT_EQ(other.FindTargetWindow("#CHAN").Window, &otherChan);
  EXPECT_EQ(Win->FindTargetWindow("bob").Window, &query);
  EXPECT_EQ(Win->FindTargetWindow("bob", true).Window, &chat);
  EXPECT_EQ(Win->FindTargetWindow("DCC-bob").Window, &chat);
  EXPECT_FALSE(Win->FindTargetWindow("ann", true));
  EXPECT_EQ(Win->FindTargetWindow("ann").Window, &tornQuery);  // torn-off windows first
  EXPECT_FALSE(Win->FindTargetWindow("nobody"));
  // The server window by its caption before ":", and only this one.
  ASSERT_EQ(Win->Caption, "irc.test.local:me");
  // This match comes back in Server, not in Window. The caption "irc.test.local:me" is compared up
  // to the colon.
  EXPECT_EQ(Win->FindTargetWindow("IRC.test.local").Server, Win.get());
  EXPECT_FALSE(other.FindTargetWindow("irc.test.local"));
  EXPECT_FALSE(Win->FindTargetWindow("irc.test.local", true));
}

// A conversation window whose name changes, as a query's does on NICK.
class RenamedTarget final : public TTargetWindow {
 public:
  // Registering in the body, after both members are set, means that a look-up asking for the name
  // or the connection gets valid values.
  RenamedTarget(TServerWindow* Server, std::string Name) : FServer(Server), FName(std::move(Name)) {
    RegisterTargetWindow(this);
  }
  // Unregistering comes first, while the name and the connection still exist; a window left on the
  // list would be found after its death.
  ~RenamedTarget() override { UnregisterTargetWindow(this); }
  // The new name is stored before the notice goes out, so that whoever asks for Target() during
  // the notice gets the new one.
  void Rename(std::string Name) {
    FName = std::move(Name);
    TargetWindowRenamed(this);
  }
  TServerWindow* ServerWindow() const override { return FServer; }
  std::string Target() const override { return FName; }
  TWindowKind Kind() const override { return TWindowKind::Query; }

 private:
  TServerWindow* FServer;
  std::string FName;
};

TEST_F(Events, FindTargetWindowFollowsRenamesAndCloses) {
  auto first = std::make_unique<RenamedTarget>(Win.get(), "bob");
  RenamedTarget later(Win.get(), "ann");
  auto gone = std::make_unique<RenamedTarget>(Win.get(), "eve");
  // Closed before any look-up, so "eve" has to be missing below.
  gone.reset();
  first->Rename("Robert topic words");  // the name is the caption's first word
  struct Row {
    std::string Name;
    TTargetWindow* Found;
  } rows[] = {
      {"bob", nullptr}, {"ROBERT", first.get()}, {"robert topic", nullptr}, {"Ann", &later}, {"eve", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(Win->FindTargetWindow(r.Name).Window, r.Found);
  }
  // Two windows by one name: the one that registered first is found, however
  // they came by the name.
  later.Rename("robert");
  EXPECT_EQ(Win->FindTargetWindow("robert").Window, first.get());
  first->Rename("bob");
  EXPECT_EQ(Win->FindTargetWindow("robert").Window, &later);
  first->Rename("ROBERT");
  EXPECT_EQ(Win->FindTargetWindow("robert").Window, first.get());
  first.reset();
  EXPECT_EQ(Win->FindTargetWindow("robert").Window, &later);
  EXPECT_TRUE(IsTargetWindow(&later));
}

TEST_F(Events, TheIgnoreList) {
  Win->SetRuntimeOption(&OptionsRecord::IgnoreList, std::make_shared<TStringList>());
  // The list is set on the window above, before it is filled, because IgnoreList may also be null.
  Win->RuntimeOptions().IgnoreList->Add("*!*@bad.host");
  Win->RuntimeOptions().IgnoreList->Add("troll!*@*");
  struct Row {
    bool Enabled;
    std::string Address;
    bool Ignored;
  } rows[] = {
      {false, "x!y@bad.host", false}, {true, "x!y@bad.host", true},      {true, "troll!a@b", true},
      {true, "x!y@good.host", false}, {true, "x!y@sub.bad.host", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Address);
    Win->SetRuntimeOption(&OptionsRecord::igEnabled, r.Enabled);
    EXPECT_EQ(Win->IsIgnoredAddress(r.Address, false), r.Ignored);
  }
  // igEnabled is still true from the last row, so this result comes from the missing list alone,
  // which ignores nobody.
  Win->SetRuntimeOption(&OptionsRecord::IgnoreList, nullptr);
  EXPECT_FALSE(Win->IsIgnoredAddress("x!y@bad.host", false));
}

// The three commands differ in reach: /achan goes to channels, /awin to queries as well, and
// /aserv to the server windows themselves. All of them cross connections, so a window of the other
// server gets its copy too.
TEST_F(Events, BroadcastToChannelsWindowsAndServers) {
  RecordingView otherView;
  TServerWindow other("", &otherView);
  FakeTarget chan(Win.get(), "#a", TWindowKind::Channel);
  FakeTarget otherChan(&other, "#b", TWindowKind::Channel);
  FakeTarget query(Win.get(), "bob", TWindowKind::Query);
  Run(Win.get(), "/achan hello all");
  EXPECT_EQ(chan.Inputs, std::vector<std::string>{"hello all"});
  EXPECT_EQ(otherChan.Inputs, std::vector<std::string>{"hello all"});
  EXPECT_TRUE(query.Inputs.empty());
  Run(Win.get(), "/awin /x");
  EXPECT_EQ(query.Inputs, std::vector<std::string>{"/x"});
  // One line from /achan and one from /awin.
  EXPECT_EQ(chan.Inputs.size(), 2u);
  Run(Win.get(), "/aserv /quote PING x");
  EXPECT_EQ(Link().Sent, "PING x\r\n");
  EXPECT_TRUE(otherView.Has("\x0fNot connected"));  // the other window has no connection
  EXPECT_FALSE(View.Has("\x0fNot connected"));
}

TEST_F(Events, ABroadcastSkipsAWindowClosedByAnEarlierOne) {
  struct Closer final : TTargetWindow {
    TServerWindow* S;
    // Points at the owner rather than at the window, because the victim is created after this
    // object.
    std::unique_ptr<FakeTarget>* Victim;
    Closer(TServerWindow* s, std::unique_ptr<FakeTarget>* v) : S(s), Victim(v) { RegisterTargetWindow(this); }
    ~Closer() override { UnregisterTargetWindow(this); }
    TServerWindow* ServerWindow() const override { return S; }
    std::string Target() const override { return "#first"; }
    TWindowKind Kind() const override { return TWindowKind::Channel; }
    // Destroys the second window in the middle of the broadcast. The broadcast must therefore
    // check that a window still exists before it calls it.
    void HandleInput(const std::string&, bool) override { Victim->reset(); }
  };
  std::unique_ptr<FakeTarget> victim;
  Closer first(Win.get(), &victim);
  // Created after "first", so it registers later and its turn comes after it has been closed.
  victim = std::make_unique<FakeTarget>(Win.get(), "#second", TWindowKind::Channel);
  Run(Win.get(), "/achan hi");  // under the sanitizer a stale call would show
  EXPECT_FALSE(victim);
}

class UserTimers : public CommandTest {
 protected:
  // A null Owner makes the command run for the server window; otherwise it goes to the owner as
  // input.
  TTimer* AddTimer(const std::string& Command, TTargetWindow* Owner = nullptr) {
    return AddUserTimer(*Win, Command, Owner);
  }
};

// A tick leaves its timer on the list, so both are still there at the end. The timer is looked up
// by its address, and one that isn't on the list is passed over.
TEST_F(UserTimers, ATickRunsTheCommandForTheServerOrItsOwner) {
  FakeTarget chan(Win.get(), "#a", TWindowKind::Channel);
  TTimer* a = AddTimer("/quote PING a");
  TTimer* b = AddTimer("/me waves", &chan);
  Win->UserTimerExec(a);
  Win->UserTimerExec(b);
  EXPECT_EQ(Link().Sent, "PING a\r\n");
  EXPECT_EQ(chan.Inputs, std::vector<std::string>{"/me waves"});
  TTimer unknown;
  Win->UserTimerExec(&unknown);  // not ours: nothing
  EXPECT_EQ(Win->UserTimers.size(), 2u);
}

// The exception must not leave UserTimerExec. It ends as an error line that quotes the command,
// and the timer is removed, so "t" can't be used after the call.
TEST_F(UserTimers, AFailingCommandStopsTheTimer) {
  Auto.RunLines = true;
  struct Thrower final : TAutomation {
    bool FindAlias(TServerWindow&, const std::string& W, std::vector<std::string>&) override {
      // The word arrives without its slash and in capitals: "/boom now" asks for "BOOM".
      if (W == "BOOM") throw std::runtime_error("boom");
      return false;
    }
  } thrower;
  SetAutomation(&thrower);
  TTimer* t = AddTimer("/boom now");
  Win->UserTimerExec(t);
  EXPECT_TRUE(Win->UserTimers.empty());
  EXPECT_EQ(View.Lines, std::vector<std::string>{"\x0fUnable to process timer command: /boom now"});
  // The thrower is a local object, so the automation must be put back before it goes out of scope.
  SetAutomation(&Auto);
}

// The number in the message counts from 1: "/y" was added second and reports as 2. Only that timer
// goes; "/x" stays.
TEST_F(UserTimers, ARunOutTimerSaysSoAndLeaves) {
  AddTimer("/x");
  TTimer* t = AddTimer("/y");
  Win->UserTimerFinished(t);
  EXPECT_EQ(View.Lines, (std::vector<std::string>{"\x10Timer 2 has expired.", "-"}));
  ASSERT_EQ(Win->UserTimers.size(), 1u);
  EXPECT_EQ(Win->UserTimers[0].Command, "/x");
}

// A popup command is split like an event's: " /a | ;note| /b" gives "/a " and "/b". There is no
// event behind it, so it has no variables, and the target is the server's host name.
TEST_F(Events, UserPopupItemsRunTheirLinesForTheServerWithoutVariables) {
  Auto.PopupItems = {{"Who is here", "/who #x"}, {"Two things", " /a | ;note| /b"}};
  Win->BuildUserPopup();
  std::vector<std::string> captions;
  for (const TPopupItem& item : Win->FPopupMenu.Items) captions.push_back(item.Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Who is here", "Two things"}));
  Win->FServerHost = "irc.test.local";
  // The tag counts from 0, so 1 picks "Two things"; with two items, 2 and -1 both fall outside.
  Win->UserPopupClick(1);
  ASSERT_EQ(Auto.Runs.size(), 1u);
  EXPECT_EQ(Auto.Runs[0].Body, (std::vector<std::string>{"/a ", "/b"}));
  EXPECT_EQ(Auto.Runs[0].Target, "irc.test.local");
  EXPECT_TRUE(Auto.Runs[0].Vars.empty());
  EXPECT_EQ(Auto.Runs[0].Sender, Win.get());
  Win->UserPopupClick(2);
  Win->UserPopupClick(-1);
  EXPECT_EQ(Auto.Runs.size(), 1u) << "a tag without an item runs nothing";
  Auto.PopupItems.clear();
  // Building again replaces the old commands, so an empty item list leaves none behind.
  Win->BuildUserPopup();
  EXPECT_TRUE(Win->FPopupCommands.empty());
}

// "#torn" registered first but is asked after "#framed", so the place of a window counts before
// its age. A refusal ends the round with false, and the windows closed before it stay closed.
TEST_F(Events, CloseChannelWindowsClosesTheFrameFirstSparesChatsAndStopsAtARefusal) {
  FakeTarget tornOff(Win.get(), "#torn", TWindowKind::Channel, true);
  FakeTarget chat(Win.get(), "DCC-bob", TWindowKind::DccChat);
  FakeTarget framed(Win.get(), "#framed", TWindowKind::Channel);
  tornOff.RefuseClose = true;
  EXPECT_FALSE(Win->CloseChannelWindows());
  EXPECT_EQ(framed.Closes, 1) << "the frame's windows come before the torn-off ones";
  EXPECT_EQ(tornOff.Closes, 0);
  // With the refusal lifted, a second call gets through the rest and returns true.
  tornOff.RefuseClose = false;
  EXPECT_TRUE(Win->CloseChannelWindows());
  EXPECT_EQ(tornOff.Closes, 1);
  EXPECT_EQ(chat.Closes, 0) << "a DCC chat stays";
}

}  // namespace
}  // namespace vemba::test
