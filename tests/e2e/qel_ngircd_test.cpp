// Scripts of a connection against a real ngircd with a raw peer: a .qel
// installed with /ADDQEL and hooked with /CALLBACK answers the peer's lines
// through command(...), /RUNSCRIPT passes its parameters, a breathing loop
// survives /CLEARCACHE during a flood, and run-time errors leave the run
// going.

#include "app/install.h"
#include "automation/engine.h"
#include "automation/script_host.h"
#include "e2e_windows.h"
#include "logged_on_window.h"
#include "server/automation_seam.h"
#include "server/servwin_commands.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "support/fake_link.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace vemba::test {
namespace {

// Answers every private message with its text behind "echo "; a line that
// holds "quiet" is answered and hidden from the status view.
const char* const EchoQel =
    "$l := $0\r\n"
    "$who := strtoken($l)\r\n"
    "$word := strtoken($l)\r\n"
    "$to := strtoken($l)\r\n"
    "$sender := strcopy($who, 1, strpos('!', $who) - 1)\r\n"
    "command('/msg ', $sender, ' echo ', strcopy($l, 2, 400))\r\n"
    "if strpos('quiet', $l) > 0 then scriptresult := 0 else scriptresult := 1\r\n";

void Type(TServerWindowForm& Form, const std::string& Line) {
  Form.CmdLineEdit->setPlainText(QString::fromStdString(Line));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(Form.CmdLineEdit, &enter);
}

// The user's way: the program's wiring, a status window's command line.
TEST(QelE2E, AddQelAndCallbackAnswerEveryPeerLineAndRunScriptTakesParameters) {
  TSettingsFolder folder;
  folder.Write("echo.qel", EchoQel);
  folder.Write("args.qel", "command('/msg bob args ', $1, '+', $2, ' all [', $0, ']')\r\n");
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient bob;
  ASSERT_TRUE(bob.Connect(server.Port()) && bob.Register("bob")) << server.Output();

  ScriptedPrompts prompts;
  auto main = ShownMainForm();
  InstallProgram(*main);
  QPointer<TServerWindowForm> form = LoggedOnServerForm(*main, "scripter", server.Port());
  ASSERT_TRUE(form) << server.Output();

  std::vector<std::string> handled;
  form->Server().OnDispatch = [&](const TIrcMessage& M) {
    if (M.Command == "PRIVMSG") handled.push_back(M.Rest);
  };
  Type(*form, "/addqel echo.qel");
  Type(*form, "/callback privmsg [echo]");
  for (const char* text : {"one", "two words", "three quiet"})
    bob.Send(std::string("PRIVMSG scripter :") + text);
  for (const char* answer :
       {"PRIVMSG bob :echo one", "PRIVMSG bob :echo two words", "PRIVMSG bob :echo three quiet"})
    ASSERT_TRUE(bob.WaitFor(LineContains(answer), 10000)) << answer << "\n" << StatusText(*form);
  EXPECT_TRUE(StatusShows(*form, "Compiling script: [ECHO]"));
  EXPECT_EQ(handled, (std::vector<std::string>{"scripter :one", "scripter :two words"}))
      << "a result of 0 hides the line";
  form->Server().OnDispatch = nullptr;

  Type(*form, "/addqel args.qel");
  Type(*form, "/runscript [args] a b");
  ASSERT_TRUE(bob.WaitFor(LineContains("PRIVMSG bob :args a+b all [a b]"), 10000)) << StatusText(*form);
  EXPECT_TRUE(prompts.Boxes.empty());

  main->CloseWindow(form);
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  main.reset();
  ProcessMessages();
  SetAutomation(nullptr);
}

// A logged-on window with the alias engine and the script words.
class QelWindowE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Output();
    ASSERT_TRUE(Bob.Connect(Server.Port()) && Bob.Register("bob")) << Server.Output();
    InstallAliasEngine();
    InstallScriptCommands();
    Win = LoggedOnServerWindow(View, Server.Port(), [&](TServerWindow& W) {
      W.FAliasFile = Folder.Path("aliases.irc");
      W.FEventFile = Folder.Path("events.ini");
    });
    ASSERT_TRUE(Win) << Server.Output();
  }
  void TearDown() override {
    Win.reset();
    ProcessMessages();
    for (const char* word : {"CALLBACK", "COMPILE", "RUNSCRIPT", "CLEARCACHE", "ADDQEL"})
      RegisterCommandHandler(word, nullptr);
    SetAutomation(nullptr);
    Server.Stop();
  }
  void Command(std::string Line) { Win->ExecuteCommand(Win.get(), Line); }
  bool Shows(const std::string& Line) const {
    return std::find(View.Lines.begin(), View.Lines.end(), Line) != View.Lines.end();
  }

  TSettingsFolder Folder;
  ScriptedPrompts Prompts;
  TNgircdFixture Server;
  TRawIrcClient Bob;
  RecordingView View;
  std::unique_ptr<TServerWindow> Win;
};

// The loop breathes while the peer floods; /CLEARCACHE drops the script
// under it. The run goes on to its end with its own tree, every flood line
// is handled meanwhile, and the tree goes when the run returns.
TEST_F(QelWindowE2E, ABreathingLoopDuringAFloodSurvivesClearCache) {
  Folder.Write("loop.qel",
               "t := unixtime\r\n"
               "while unixtime - t < 2 do begin breathe; n := n + 1 end\r\n"
               "command('/msg bob loop done after ', n, ' breaths')\r\n");
  Command("/addqel loop.qel");
  Command("/compile [loop]");
  std::weak_ptr<TScriptParser> tree = ScriptCache(*Win).Find("[LOOP]");
  ASSERT_FALSE(tree.expired());
  int flood = 0;
  Win->OnDispatch = [&](const TIrcMessage& M) {
    if (M.Command == "PRIVMSG") ++flood;
  };
  constexpr int FloodLines = 300;
  QTimer::singleShot(100, [&] {
    for (int i = 0; i < FloodLines; ++i) Bob.Send("PRIVMSG vemba :flood line " + std::to_string(i));
  });
  bool cleared = false;
  QTimer::singleShot(600, [&] {
    Command("/clearcache [loop]");
    cleared = !ScriptCache(*Win).Contains("[LOOP]") && !tree.expired();
  });
  Command("/runscript [loop]");
  EXPECT_TRUE(cleared) << "dropped from the cache while the run held it";
  EXPECT_TRUE(tree.expired());
  EXPECT_TRUE(Shows("\x01Removed [LOOP] from the script cache"));
  ASSERT_TRUE(Bob.WaitFor(LineContains("loop done after "), 10000));
  EXPECT_TRUE(WaitUntil([&] { return flood == FloodLines; }, 10000)) << flood;
}

// A script error names the line; a run-time error does not stop the run.
TEST_F(QelWindowE2E, RunTimeErrorsShowTheirLineAndTheRunGoesOn) {
  Folder.Write("errs.qel",
               "writeln('start')\r\n"
               "x := ord('')\r\n"
               "y := fileread('" +
                   Folder.Path("nosuch.txt") +
                   "', 1, $s)\r\n"
                   "command('/msg bob after errors ', x, ' ', y)\r\n");
  Command("/addqel errs.qel");
  View.Lines.clear();
  Command("/runscript [errs]");
  ASSERT_TRUE(Bob.WaitFor(LineContains("PRIVMSG bob :after errors 0 0"), 10000));
  EXPECT_TRUE(Shows("start"));
  EXPECT_TRUE(Shows("\x0f*** Script Error (line 4) : ord expects at least 1 character"));
  EXPECT_TRUE(Shows("\x0fScript Run-time Error: fileread error"));
  EXPECT_FALSE(
      Shows("\x0f"
            "Exception generated by script. Process halted."));
}

}  // namespace
}  // namespace vemba::test
