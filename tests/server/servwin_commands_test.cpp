// The command interpreter: entry checks, look-up, dispatch, the fallback
// with and without the connection's aliases, and the target and line cuts.

#include "server/automation_seam.h"
#include "server/commands_fixture.h"
#include "server/servwin_commands.h"

namespace vemba::test {
namespace {

// Names the sender of a table row; SenderOf turns it into the status window, the fake channel
// window or a sender that is neither.
enum class From { Server, Channel, Other };

// One typed line with everything it may cause. Check compares all the results, so an empty field
// is a claim that nothing was sent, shown or run.
struct Case {
  const char* Name;
  From Sender;
  std::string Line;
  // Check gives each of these names a body of one /echo line, so a row only has to say which words
  // have an alias.
  std::vector<std::string> Aliases;  // defined for this case
  std::string Sent;                  // every byte on the wire
  std::vector<std::string> Shown;    // every status line
  std::string AliasRun;              // the alias that ran, "" for none
  std::string AliasTarget;
  // Variable "0" is the whole argument text with its inner blanks kept, and "1", "2" and so on are
  // its words: "bar  baz" gives "bar  baz", "bar" and "baz".
  TCommandVariables AliasVars;
};

// Check runs a table row from a clean state and compares the wire, the status view and the
// recorded alias runs. Tests that need another set-up call Run directly.
class Interpreter : public CommandTest {
 protected:
  TCommandSender SenderOf(From F) {
    switch (F) {
      case From::Server:
        return Win.get();
      case From::Channel:
        return &Channel;
      case From::Other:
        return {};
    }
    // Reached only with a value outside the enum; it gives every path a return.
    return nullptr;
  }
  void Check(const Case& C) {
    SCOPED_TRACE(C.Name);
    // All records and aliases of the row before are dropped first, since the rows of a test share
    // one window and one fake automation.
    Link().Sent.clear();
    View.Lines.clear();
    Auto.Runs.clear();
    Auto.Aliases.clear();
    for (const std::string& a : C.Aliases) Auto.Aliases[a] = {"/echo " + a};
    Run(SenderOf(C.Sender), C.Line);
    EXPECT_EQ(Link().Sent, C.Sent);
    EXPECT_EQ(View.Lines, C.Shown);
    if (C.AliasRun.empty()) {
      EXPECT_TRUE(Auto.Runs.empty());
    } else {
      // Stops this row before Runs[0] is read when no alias ran; the rows after it are still
      // checked.
      ASSERT_EQ(Auto.Runs.size(), 1u);
      EXPECT_EQ(Auto.Runs[0].Word, C.AliasRun);
      EXPECT_EQ(Auto.Runs[0].Target, C.AliasTarget);
      EXPECT_EQ(Auto.Runs[0].Vars, C.AliasVars);
      // An alias must run for the window the line was typed in, not for the status window.
      EXPECT_EQ(Auto.Runs[0].Sender, SenderOf(C.Sender));
    }
  }
  // Has no server window of its own, as the rows use it only as a sender and for the name #chan.
  FakeTarget Channel{nullptr, "#chan", TWindowKind::Channel};
};

TEST_F(Interpreter, EntryLookUpFallbackAndCuts) {
  // Both strings are longer than their limits, 80 characters for a target and 510 for a whole
  // line, so the cuts show.
  const std::string longTarget(100, 't');
  const std::string longRest(600, 'b');
  // An alias's target follows the sender: the server's name from the status window, #chan from the
  // channel window and the own nick from any other. "/part" without a channel takes the sender's
  // name and adds no colon; with a channel the colon goes out even without a reason. In the row
  // for the line cut, "FOO " takes 4 characters and leaves 506 of the 600.
  const Case cases[] = {
      {"no slash",
       From::Server,
       "hello",
       {},
       "",
       {"\x0f ***INTERNAL*** hello *** Not a Command"},
       "",
       "",
       {}},
      {"empty line", From::Server, "", {}, "", {"\x0f ***INTERNAL***  *** Not a Command"}, "", "", {}},
      {"slash alone", From::Server, "/", {}, "", {}, "", "", {}},
      {"slash and a blank", From::Server, "/ join #a", {"JOIN"}, "", {}, "", "", {}},
      {"unknown word, no alias", From::Server, "/foo bar  baz", {}, "FOO bar  baz\r\n", {}, "", "", {}},
      {"unknown word, alias",
       From::Server,
       "/foo bar  baz",
       {"FOO"},
       "",
       {},
       "FOO",
       "irc.test.local",
       {{"0", "bar  baz"}, {"1", "bar"}, {"2", "baz"}}},
      {"fallback word, no alias", From::Server, "/join #a", {}, "JOIN #a\r\n", {}, "", "", {}},
      {"fallback word, alias",
       From::Server,
       "/join #a",
       {"JOIN"},
       "",
       {},
       "JOIN",
       "irc.test.local",
       {{"0", "#a"}, {"1", "#a"}}},
      {"alias from a channel window",
       From::Channel,
       "/join #b key",
       {"JOIN"},
       "",
       {},
       "JOIN",
       "#chan",
       {{"0", "#b key"}, {"1", "#b"}, {"2", "key"}}},
      {"alias from another sender", From::Other, "/foo", {"FOO"}, "", {}, "FOO", "me", {{"0", ""}}},
      {"part from a channel window", From::Channel, "/part", {}, "PART #chan\r\n", {}, "", "", {}},
      {"leave with a reason", From::Server, "/leave #a bye now", {}, "PART #a :bye now\r\n", {}, "", "", {}},
      {"part a channel without a reason", From::Server, "/part #a", {}, "PART #a :\r\n", {}, "", "", {}},
      {"part from the status window", From::Server, "/part", {"PART"}, "", {}, "", "", {}},
      {"built-in word never asks the aliases",
       From::Server,
       "/quote JOIN #b",
       {"JOIN", "QUOTE"},
       "JOIN #b\r\n",
       {},
       "",
       "",
       {}},
      {"an alias named after MSG does not run",
       From::Server,
       "/msg bob hi",
       {"MSG"},
       "PRIVMSG bob :hi\r\n",
       {"\x01 *bob* hi"},
       "",
       "",
       {}},
      {"word is upper-cased", From::Server, "/Mode me +i", {}, "MODE me +i\r\n", {}, "", "", {}},
      {"target cut to 80",
       From::Server,
       "/msg " + longTarget + " hi",
       {},
       "PRIVMSG " + longTarget.substr(0, 80) + " :hi\r\n",
       {"\x01 *" + longTarget.substr(0, 80) + "* hi"},
       "",
       "",
       {}},
      {"rest cut to the line",
       From::Server,
       "/foo " + longRest,
       {},
       "FOO " + longRest.substr(0, 506) + "\r\n",
       {},
       "",
       "",
       {}},
      {"word built above the server, no handler, alias",
       From::Server,
       "/dcc send bob f.txt",
       {"DCC"},
       "",
       {},
       "DCC",
       "irc.test.local",
       {{"0", "send bob f.txt"}, {"1", "send"}, {"2", "bob"}, {"3", "f.txt"}}},
      {"alias-engine word, no handler, no alias",
       From::Server,
       "/set flood on",
       {},
       "SET flood on\r\n",
       {},
       "",
       "",
       {}},
      {"quit without text", From::Server, "/quit", {}, "QUIT :\r\n", {}, "", "", {}},
      {"quote keeps the text",
       From::Server,
       "/quote PRIVMSG #a :x y",
       {},
       "PRIVMSG #a :x y\r\n",
       {},
       "",
       "",
       {}},
      {"unaway", From::Server, "/unaway ignored", {}, "AWAY :\r\n", {}, "", "", {}},
  };
  // The rows after /quit still expect their lines on the wire, as the test link stays up once QUIT
  // is written.
  for (const Case& c : cases) Check(c);
}

TEST_F(Interpreter, EachFallbackWordTriesTheAliasFirst) {
  for (const char* word : {"JOIN", "MODE", "NICK", "INVITE", "TEMPBAN", "MASSKICKBAN", "FOREACH", "PONG"}) {
    // Typed in lower case, so each word also proves that it is upper-cased before the alias
    // look-up.
    std::string lower = word;
    // The cast is needed because tolower is undefined for a negative char value.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Without an alias the word goes to the server with its arguments unchanged; the second check
    // gives the same line to the alias, and nothing is sent.
    Check({word, From::Server, "/" + lower + " x y", {}, std::string(word) + " x y\r\n", {}, "", "", {}});
    Check({word,
           From::Server,
           "/" + lower + " x y",
           {word},
           "",
           {},
           word,
           "irc.test.local",
           {{"0", "x y"}, {"1", "x"}, {"2", "y"}}});
  }
}

TEST_F(Interpreter, TheCallersWordIsUpperCaseAfterTheCall) {
  // The interpreter works on the caller's own string, and Run returns it as the call left it. Only
  // the word changes; the arguments keep their case.
  EXPECT_EQ(Run(Win.get(), "/Msg bob hi there"), "/MSG bob hi there");
  EXPECT_EQ(Run(Win.get(), "/privMSG bob x"), "/PRIVMSG bob x");
  EXPECT_EQ(Link().Sent, "PRIVMSG bob :hi there\r\nPRIVMSG bob :x\r\n");
}

TEST_F(Interpreter, AnAliasRunEmptiesTheRestOfTheCallersLine) {
  Auto.Aliases["FOO"] = {"/bar"};
  // The word and the blank after it stay and the arguments are cut off, so the caller has no text
  // left to send again.
  EXPECT_EQ(Run(Win.get(), "/foo a b"), "/FOO ");
  EXPECT_EQ(Link().Sent, "");
}

TEST_F(Interpreter, MessagesEchoInTheSendingWindow) {
  FakeTarget chan(Win.get(), "#chan", TWindowKind::Channel);
  Run(&chan, "/msg #chan hello");
  Run(&chan, "/msg bob psst");
  Run(&chan, "/notice #chan n1");
  Run(&chan, "/notice bob n2");
  Run(Win.get(), "/notice bob \x01VERSION x\x01");
  Run(Win.get(), "/notice bob plain");
  using T = FakeTarget::Text;
  // Only the message to the window's own target carries 1; the message to bob and both notices
  // carry 2.
  EXPECT_EQ(chan.Texts, (std::vector<T>{{1, "me", "", "hello"},
                                        {2, "me", "", " *bob* psst"},
                                        {2, "me", "", "n1"},
                                        {2, "me", "", "*bob* n2"}}));
  // The framed notice leaves no status line, and the four commands from the channel window echo
  // only there.
  EXPECT_EQ(View.Lines, std::vector<std::string>{"\x01[bob] plain"});
  EXPECT_EQ(Link().Sent,
            "PRIVMSG #chan :hello\r\nPRIVMSG bob :psst\r\nNOTICE #chan :n1\r\nNOTICE bob :n2\r\n"
            "NOTICE bob :\x01VERSION x\x01\r\nNOTICE bob :plain\r\n");
}

TEST_F(Interpreter, QuitUsesTheLogOffMessage) {
  // A /quit without text takes this option as its reason; where the option is not set, the colon
  // is followed by nothing.
  Win->SetRuntimeOption(&OptionsRecord::LogOffMsg, "bye all");
  Run(Win.get(), "/ison a b");
  Run(Win.get(), "/quit");
  // The flag records that the user asked for the end of the connection.
  EXPECT_TRUE(Win->FUserQuit);
  EXPECT_EQ(Link().Sent, "ISON a b\r\nQUIT :bye all\r\n");
}

TEST_F(Interpreter, WithoutAConnectionServerLinesReportNotConnected) {
  // Both commands reach the fallback, one as an unknown word and one as a table word without a
  // handler, and each reports for itself.
  Link().Connected = false;
  Run(Win.get(), "/foo bar");
  Run(Win.get(), "/dcc chat x");
  EXPECT_EQ(View.Lines, (std::vector<std::string>{"\x0fNot connected", "\x0fNot connected"}));
}

TEST_F(Interpreter, AnAliasThatRunsCommandsNestsCalls) {
  // Makes the fake automation execute the lines of an alias, so that commands run inside commands.
  Auto.RunLines = true;
  Auto.Aliases["J"] = {"/join #x", "/msg #x hi"};
  Auto.Aliases["JOIN"] = {"/quote JOIN $1"};
  Run(Win.get(), "/j");
  // /j runs "/join #x", whose own alias runs "/quote JOIN $1". /quote asks no alias, so the
  // nesting ends there. The fake fills in no variables, which is why $1 reaches the wire as it is.
  EXPECT_EQ(Link().Sent, "JOIN $1\r\nPRIVMSG #x :hi\r\n");
  // Each nested call has to take back its own step, or the depth would not return to zero.
  EXPECT_EQ(Win->CommandDepth(), 0);
}

}  // namespace
}  // namespace vemba::test

namespace vemba::test {
namespace {

// A conversation window whose interface is not its first base, as a form
// class deriving from a widget first would be.
struct WidgetFirst {
  virtual ~WidgetFirst() = default;
  // Gives the first base a size, so the TTargetWindow part that follows it lies at a different
  // address.
  int Padding[4] = {};
};
struct FormLikeTarget final : WidgetFirst, TTargetWindow {
  TServerWindow* S;
  std::vector<std::string> Texts;
  // The interpreter accepts a conversation window only while it is registered, so the object
  // registers for exactly its own lifetime.
  explicit FormLikeTarget(TServerWindow* s) : S(s) { RegisterTargetWindow(this); }
  ~FormLikeTarget() override { UnregisterTargetWindow(this); }
  TServerWindow* ServerWindow() const override { return S; }
  std::string Target() const override { return "#form"; }
  TWindowKind Kind() const override { return TWindowKind::Channel; }
  // Keeps the text alone, enough to show that the echo arrived at this object.
  void ProcessText(int, const std::string&, const std::string&, const std::string& T) override {
    Texts.push_back(T);
  }
};

using SenderKinds = CommandTest;

TEST_F(SenderKinds, AConversationWindowIsKnownFromAPointerToItsOwnClass) {
  FormLikeTarget form(Win.get());
  // The conversion from the form's own class shifts the pointer to its TTargetWindow part. Passing
  // it through void* would keep the form's address, which is not the registered one.
  const TCommandSender sender = &form;
  // Checks that the two addresses really differ; if they were equal, the rest of the test would
  // prove nothing.
  ASSERT_NE(static_cast<void*>(&form), static_cast<void*>(sender.Window()));
  EXPECT_EQ(sender.Window(), static_cast<TTargetWindow*>(&form));
  EXPECT_EQ(Win->SenderKind(sender), TSenderKind::Conversation);
  EXPECT_EQ(Win->SenderKind(Win.get()), TSenderKind::Server);
  EXPECT_EQ(Win->SenderKind(TCommandSender()), TSenderKind::Other);
  EXPECT_EQ(Win->SenderKind(nullptr), TSenderKind::Other);
  // Runs a whole command as well, since the echo has to go through the shifted pointer to reach
  // the form.
  Run(&form, "/msg #form hi");
  EXPECT_EQ(form.Texts, std::vector<std::string>{"hi"});
}

TEST_F(SenderKinds, AConversationWindowThatIsNotRegisteredIsNoWindow) {
  TCommandSender sender;
  {
    // The inner scope ends this window while sender still holds its address.
    FakeTarget gone(Win.get(), "#gone", TWindowKind::Channel);
    sender = &gone;
    EXPECT_EQ(Win->SenderKind(sender), TSenderKind::Conversation);
    EXPECT_EQ(Win->CommandTargetName(sender), "#gone");
  }
  // Only the address is compared: a window that went is never touched.
  EXPECT_EQ(Win->SenderKind(sender), TSenderKind::Other);
  // With no window to name, the target falls back to the own nick, as for any other sender.
  EXPECT_EQ(Win->CommandTargetName(sender), Win->FNick);
}

}  // namespace
}  // namespace vemba::test

namespace vemba::test {
namespace {

// One request made to the automation. Kind tells the two entry points apart, and a run leaves
// RunNow false and Body empty because it has neither.
struct ScriptCall {
  std::string Kind, Name, Target;
  TCommandVariables Vars;
  bool RunNow = false;
  std::vector<std::string> Body;
};

// Stands in for the script engine: both methods record their arguments and report success without
// running anything. Vars arrives by reference and is copied at the time of the call.
class RecordingScripts final : public TAutomation {
 public:
  std::vector<ScriptCall> Calls;
  bool CompileScriptAlias(TServerWindow&, TCommandSender, const std::vector<std::string>& Body, bool RunNow,
                          std::string&, const std::string& Target, const std::string& Name,
                          TCommandVariables& Vars) override {
    Calls.push_back({"compile", Name, Target, Vars, RunNow, Body});
    return true;
  }
  bool RunScript(TServerWindow&, TCommandSender, const std::string& Name, std::string&,
                 const std::string& Target, TCommandVariables& Vars) override {
    Calls.push_back({"run", Name, Target, Vars, false, {}});
    return true;
  }
};

using CommandScripts = CommandTest;

TEST_F(CommandScripts, ScriptsRunWithTheAliasTargetAndParametersAndEmptyTheRest) {
  RecordingScripts scripts;
  // Replaces the fixture's automation for this test. The object is local, so Auto has to be put
  // back before it goes.
  SetAutomation(&scripts);
  FakeTarget chan(Win.get(), "#chan", TWindowKind::Channel);
  std::string line = "/RUNSCRIPT demo a b";
  // The call is built by hand as the interpreter would hand it to a handler. 11 is the position of
  // the first argument character, just past "/RUNSCRIPT" and its blank; in the second call
  // "/COMPILE" makes it 9.
  TCommandCall call{*Win, &chan, TSenderKind::Conversation, &chan, line, 11, "RUNSCRIPT", 21, "x", {}};
  // Moves the position past the script's name, so only "a b" is left to become the parameters.
  EXPECT_EQ(call.NextWord(), "demo");
  RunCommandScript(call, "demo");
  // The name already read stays in the line and the parameters after it are removed.
  EXPECT_EQ(line, "/RUNSCRIPT demo ");
  // The "x" put there beforehand is gone, so the call has nothing left to send.
  EXPECT_TRUE(call.Outgoing.empty());

  std::string line2 = "/COMPILE demo 1";
  TCommandCall call2{*Win, Win.get(), TSenderKind::Server, nullptr, line2, 9, "COMPILE", 92, {}, {}};
  // Steps over the name here too; its value is not needed, because the name is passed on its own
  // below.
  call2.NextWord();
  CompileCommandScript(call2, {"body"}, true, "demo");
  ASSERT_EQ(scripts.Calls.size(), 2u);
  EXPECT_EQ(scripts.Calls[0].Kind, "run");
  EXPECT_EQ(scripts.Calls[0].Target, "#chan");
  EXPECT_EQ(scripts.Calls[0].Vars, (TCommandVariables{{"0", "a b"}, {"1", "a"}, {"2", "b"}}));
  EXPECT_EQ(scripts.Calls[1].Kind, "compile");
  // The call has no conversation window, so the target is the server's name, as for an alias from
  // the status window.
  EXPECT_EQ(scripts.Calls[1].Target, "irc.test.local");
  EXPECT_TRUE(scripts.Calls[1].RunNow);
  EXPECT_EQ(scripts.Calls[1].Body, std::vector<std::string>{"body"});
  SetAutomation(&Auto);
}

}  // namespace
}  // namespace vemba::test
