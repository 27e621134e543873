// The alias engine's commands as the user types them: /SET, /DEFINE,
// /UNDEFINE, /TIMER, the file and INI commands, /RUN and /EXECUTE.

#include "automation/alias_commands.h"

#include "automation/alias_expand.h"
#include "automation/engine.h"

#include "platform/profile.h"
#include "platform/dde.h"
#include "platform/programs.h"
#include "platform/ui/dde_bus.h"
#include "server/commands_fixture.h"
#include "support/dbus_session.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <type_traits>
#include <utility>

namespace vemba::test {
namespace {

// Reads the file in binary, so that tests can compare exact line breaks. A missing file gives an
// empty string, the same as an empty one.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs command lines through the server window of CommandTest, with a recording host in place of
// the real main window. Results are read from the lines shown, the host's records, the window's
// state or the files written.
class AliasCommands : public CommandTest {
 protected:
  // The host is installed only after the base has set up and is taken out before the base tears
  // down, so the commands do not hold a pointer to it beyond the test.
  void SetUp() override {
    CommandTest::SetUp();
    InstallAliasCommands(&Host);
  }
  void TearDown() override {
    InstallAliasCommands(nullptr);
    CommandTest::TearDown();
  }
  // The lines a command shows.
  std::vector<std::string> Shows(const std::string& Line, TCommandSender Sender = nullptr) {
    // Clearing first makes the result this command's lines alone. A sender left out counts as
    // "other" and is replaced by the test's server window.
    View.Lines.clear();
    Run(Sender.IsOther() ? TCommandSender(Win.get()) : Sender, Line);
    return View.Lines;
  }
  // Keeps what the commands ask of the main window, in call order. Lines works the other way: it
  // is the text handed out as the view's contents, and a test may replace it.
  struct RecordingHost final : TAliasCommandHost {
    std::vector<std::pair<TSetPanel, bool>> Panels;
    std::string Caption, Clipboard;
    std::vector<std::string> Lines{"first line", "second line"};
    void SetPanelVisible(TServerWindow&, TSetPanel Panel, bool Shown) override {
      Panels.push_back({Panel, Shown});
    }
    void SetMainCaption(const std::string& C) override { Caption = C; }
    void SetClipboardText(const std::string& T) override { Clipboard = T; }
    bool ViewLines(TServerWindow&, TTargetWindow*, std::vector<std::string>& L) override {
      L = Lines;
      return true;
    }
  } Host;
  // Commands given a bare file name work in this folder: "/WRITE notes.txt" changes
  // Folder.Path("notes.txt").
  TSettingsFolder Folder;
};

using Lines = std::vector<std::string>;

TEST_F(AliasCommands, SetChangesAnOptionAndShowsItBack) {
  // Starting from false makes sure that the true found below comes from the command.
  Win->SetRuntimeOption(&OptionsRecord::FloodControl, false);
  // The literal is split after "\x01" because a hex escape takes in all the hex digits that
  // follow, and the F of FLOOD is one. The first byte marks the kind of line: \x01 for an accepted
  // setting, \x0f for a refusal.
  EXPECT_EQ(Shows("/SET flood on"), (Lines{"\x01"
                                           "FLOOD is set ON",
                                           "-"}));
  EXPECT_TRUE(Win->RuntimeOptions().FloodControl);
  EXPECT_EQ(Shows("/SET flood maybe"), (Lines{"\x0f"
                                              "Allowed values for FLOOD are \x02ON\x02 or \x02OFF\x02",
                                              "-"}));
  EXPECT_TRUE(Win->RuntimeOptions().FloodControl);
  // With -q the change is still made but nothing is shown.
  EXPECT_EQ(Shows("/SET flood off -q"), Lines{});
  EXPECT_FALSE(Win->RuntimeOptions().FloodControl);
  EXPECT_EQ(Shows("/SET nonsense"), (Lines{"\x0f"
                                           "Unknown option: NONSENSE",
                                           "-"}));
}

// EVENTS turns the master switch of the connection's event set.
TEST_F(AliasCommands, SetEventsSwitchesTheEventSetOfTheConnection) {
  TSettingsFolder folder;
  // The file says Enabled=0, so the event set can only be on afterwards because the command
  // switched it.
  folder.Write("events.ini", "[Levels]\nEnabled=0\nCount=1\nLevel1=All\n[All]\nUserCount=0\n");
  Win->FEventFile = folder.Path("events.ini");
  EXPECT_EQ(Shows("/SET events on"), (Lines{"\x01"
                                            "EVENTS is set ON",
                                            "-"}));
  ASSERT_NE(GetEventSet(*Win), nullptr);
  EXPECT_TRUE(GetEventSet(*Win)->Enabled);
  Shows("/SET events off -q");
  EXPECT_FALSE(GetEventSet(*Win)->Enabled);
}

// The connection's live record is read-only to the commands: /SET changes
// it through the window's one setter.
static_assert(
    std::is_const_v<std::remove_reference_t<decltype(std::declval<TServerWindow&>().RuntimeOptions())>>);

TEST_F(AliasCommands, SetOptionTable) {
  // The rows run in order on one window, so settings pile up: "flood off" has something to undo
  // because "flood on" ran just before it. Option words and values are taken in either case. The
  // ddetag row gives 30 characters and expects the first 25, up to "y".
  struct Case {
    const char* Line;
    std::function<bool(TServerWindow&)> Holds;
  } cases[] = {
      {"/set ignore ON", [](TServerWindow& s) { return s.RuntimeOptions().igEnabled; }},
      {"/set autoop on", [](TServerWindow& s) { return s.RuntimeOptions().opEnabled; }},
      {"/set protect on", [](TServerWindow& s) { return s.RuntimeOptions().prEnabled; }},
      {"/set notify on", [](TServerWindow& s) { return s.RuntimeOptions().noEnabled; }},
      {"/set sound on", [](TServerWindow& s) { return s.RuntimeOptions().SoundEnabled; }},
      {"/set automin on", [](TServerWindow& s) { return s.RuntimeOptions().AutoMinNewMsgs; }},
      {"/set nopopup on", [](TServerWindow& s) { return s.RuntimeOptions().NoMsgInterrupts; }},
      {"/set hiliteownmsg on", [](TServerWindow& s) { return s.RuntimeOptions().hlEnabled; }},
      {"/set debug on", [](TServerWindow& s) { return s.DebugReplies(); }},
      {"/set ctcp off", [](TServerWindow& s) { return s.DisableCTCPChecked; }},
      {"/set verbose ON", [](TServerWindow& s) { return s.FVerbose; }},
      {"/set logpath /tmp/logs", [](TServerWindow& s) { return s.RuntimeOptions().LogDir == "/tmp/logs"; }},
      {"/set getpath /tmp/get", [](TServerWindow& s) { return s.RuntimeOptions().DCCGetPath == "/tmp/get"; }},
      {"/set sendpath /tmp/send",
       [](TServerWindow& s) { return s.RuntimeOptions().DCCSendPath == "/tmp/send"; }},
      {"/set soundpath /tmp/snd",
       [](TServerWindow& s) { return s.RuntimeOptions().SoundPath == "/tmp/snd"; }},
      {"/set flood on", [](TServerWindow& s) { return s.RuntimeOptions().FloodControl; }},
      {"/set flood off", [](TServerWindow& s) { return !s.RuntimeOptions().FloodControl; }},
      {"/set ddetag abcdefghijklmnopqrstuvwxyz0123",
       [](TServerWindow& s) { return s.FTag == "abcdefghijklmnopqrstuvwxy"; }},
  };
  for (const Case& c : cases) {
    Run(Win.get(), c.Line);
    EXPECT_TRUE(c.Holds(*Win)) << c.Line;
  }
}

TEST_F(AliasCommands, SetWindowOptionsGoToTheHost) {
  // The title and the clipboard text take the rest of the line with its blanks, not just the next
  // word.
  Run(Win.get(), "/SET title My client");
  Run(Win.get(), "/SET cliptext a b c");
  Run(Win.get(), "/SET toolbar off");
  Run(Win.get(), "/SET tabs on");
  EXPECT_EQ(Host.Caption, "My client");
  EXPECT_EQ(Host.Clipboard, "a b c");
  EXPECT_EQ(Host.Panels,
            (std::vector<std::pair<TSetPanel, bool>>{{TSetPanel::ToolBar, false}, {TSetPanel::Tabs, true}}));
}

TEST_F(AliasCommands, SetDccEndOfLineTakesOnlyCarriageReturnsAndLineFeeds) {
  // Reported even when quiet.
  EXPECT_EQ(Shows("/SET DCCEOLM \n -q"), (Lines{"\x01"
                                                "DCCEOLM is set \n",
                                                "-"}));
  // The trailing -q was read as a switch and did not become part of the stored line end.
  EXPECT_EQ(AliasSettings().DccEndOfLine, "\n");
  Run(Win.get(), "/SET DCCEOLM \r\n");
  EXPECT_EQ(AliasSettings().DccEndOfLine, "\r\n");
  EXPECT_EQ(Shows("/SET dcceolm xx"), (Lines{"\x0f"
                                             "Invalid setting for DCCEOLM",
                                             "-"}));
  // The refused "xx" leaves the previous line end in force.
  EXPECT_EQ(AliasSettings().DccEndOfLine, "\r\n");
  EXPECT_EQ(Shows("/SET editor /no/such/editor"), (Lines{"\x0f"
                                                         "File not found: /no/such/editor"}));
  // An editor is accepted only if its file exists, so the test names a program that is present on
  // the platform.
  EXPECT_EQ(Shows("/SET editor /bin/sh -q"), Lines{});
  EXPECT_EQ(EditorProgram(), "/bin/sh");
  // The editor is not held by the window and would outlast this test, so it is set again here.
  SetEditorProgram("notepad.exe");
}

TEST_F(AliasCommands, DefineKeepsBlanksAndUndefineRemoves) {
  EXPECT_EQ(Shows("/DEFINE"), (Lines{"\x10No user variables defined.", "-"}));
  // The name ends at the first "=". With a second one the blank at the end of the line stays in
  // the value, and that "=" is not part of it. Names are stored in lower case.
  Run(Win.get(), "/DEFINE Greeting==hello there ");
  ASSERT_NE(UserVariables(*Win).Value("greeting"), nullptr);
  EXPECT_EQ(*UserVariables(*Win).Value("greeting"), "hello there ");
  // An empty name and an empty value are both refused; the message gives the name as far as it was
  // read, here nothing and then "x".
  EXPECT_EQ(Shows("/DEFINE =x"), (Lines{"\x0fInvalid variable definition: ", "-"}));
  EXPECT_EQ(Shows("/DEFINE X="), (Lines{"\x0fInvalid variable definition: x", "-"}));
  Run(Win.get(), "/DEFINE two=2");
  EXPECT_EQ(Shows("/DEFINE"), (Lines{"\x10$greeting=hello there ", "\x10$two=2", "-"}));
  // Several names can be given, and each gets its own answer: one that is not found does not stop
  // the others.
  EXPECT_EQ(Shows("/UNDEFINE GREETING nope"),
            (Lines{"\x10greeting has been undefined", "-", "\x0fnope not found", "-"}));
  EXPECT_EQ(UserVariables(*Win).size(), 1u);
}

TEST_F(AliasCommands, TimerCreateStatusModifyAndDie) {
  // The id is normalised before use: "a-b" becomes upper case with the dash turned to 0, giving
  // A0B, and the record is named "TimerA0B". Either spelling then finds the same timer.
  EXPECT_EQ(Shows("/TIMER a-b 3 10 /say hi"), (Lines{"\x10Timer A0B is created and active", "-"}));
  ASSERT_NE(Win->FindUserTimer("TimerA0B"), nullptr);
  // An id alone only reports. The 10 seconds are held as 10000 milliseconds, and all 3 runs remain
  // because no tick has come yet.
  EXPECT_EQ(Shows("/TIMER a-b"),
            (Lines{"\x10Timer A0B is on : Interval= 10000 : Iterations=3 : Remaining=3"}));
  EXPECT_EQ(Shows("/TIMER A0B off"), (Lines{"\x10Timer A0B is OFF", "-"}));
  EXPECT_FALSE(Win->FindUserTimer("TimerA0B")->Timer->Enabled());
  // A reused id takes the new command and says so.
  EXPECT_EQ(Shows("/TIMER A0B -1 0.5 /say other"), (Lines{"\x10Timer A0B is modified", "-"}));
  EXPECT_EQ(Win->FindUserTimer("TimerA0B")->Command, "/say other");
  EXPECT_EQ(Shows("/TIMER"),
            (Lines{"\x10Status of timers:",
                   "\x10Timer A0B is off : Interval= 500 : Iterations=-1 : Remaining=indefinite", "-"}));
  // A count of 0 is refused and the existing timer stays as it was. For an id not in use the same
  // error ends in "is not defined".
  EXPECT_EQ(Shows("/TIMER A0B 0 5 /x"),
            (Lines{"\x0fInvalid timer parameters", "\x10Timer A0B is not modified", "-"}));
  EXPECT_EQ(Shows("/TIMER A0B die"), (Lines{"\x10Timer A0B has expired.", "-"}));
  EXPECT_TRUE(Win->UserTimers.empty());
  EXPECT_EQ(Shows("/TIMER A0B die"), (Lines{"\x10Timer A0B is not found", "-"}));
  EXPECT_EQ(Shows("/TIMER 1 0 5 /x"),
            (Lines{"\x0fInvalid timer parameters", "\x10Timer 1 is not defined", "-"}));
  // 0.0001 seconds is a tenth of a millisecond, too short for an interval counted in whole
  // milliseconds.
  EXPECT_EQ(Shows("/TIMER 1 2 0.0001 /x"),
            (Lines{"\x0fInvalid timer parameters", "\x10Timer 1 is not defined", "-"}));
}

// A locale whose decimal mark is a comma: an installed one, else one made
// with localedef into Dir (found through LOCPATH).
bool UseCommaLocale(const QTemporaryDir& Dir) {
  // On success the locale is already in force when the function returns, so the caller has to
  // restore it.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
  const QString localedef = QStandardPaths::findExecutable("localedef");
  if (localedef.isEmpty() || !Dir.isValid()) return false;
  QProcess make;
  make.start(localedef, {"-i", "de_DE", "-f", "UTF-8", Dir.path() + "/de_DE.UTF-8"});
  // This only tells that the tool ended, not that it succeeded; the setlocale call at the end
  // decides that.
  if (!make.waitForFinished(60000)) return false;
  // The variable has to be set before setlocale, which searches that folder when it loads the
  // locale.
  setenv("LOCPATH", Dir.path().toLocal8Bit().constData(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST_F(AliasCommands, TimerSecondsReadTheSameUnderACommaLocale) {
  // Saved is a copy because later setlocale calls may overwrite the returned text. The destructor
  // also runs when the test is skipped or an assertion returns early, so the comma locale does not
  // leak into other tests.
  struct TRestore {
    std::string Saved = std::setlocale(LC_NUMERIC, nullptr);
    ~TRestore() {
      std::setlocale(LC_NUMERIC, Saved.c_str());
      unsetenv("LOCPATH");
    }
  } restore;
  QTemporaryDir dir;
  if (!UseCommaLocale(dir)) GTEST_SKIP() << "no comma locale";
  // Without a comma really in force the check below would pass and prove nothing.
  ASSERT_EQ(*std::localeconv()->decimal_point, ',');
  // A number reader that follows the locale would stop at the dot and read 0.5 as 0.
  Run(Win.get(), "/TIMER 1 -1 0.5 /x");
  ASSERT_NE(Win->FindUserTimer("Timer1"), nullptr);
  EXPECT_EQ(Win->FindUserTimer("Timer1")->Timer->Interval(), 500);
}

TEST_F(AliasCommands, ATimerGoesWithTheWindowItWasMadeIn) {
  {
    // Both windows end with this block, in reverse order of their making: the chat first, then the
    // query. That is why timer 2 is reported killed before timer 1.
    FakeTarget query(Win.get(), "peer", TWindowKind::Query);
    FakeTarget chat(Win.get(), "DCC-peer", TWindowKind::DccChat);
    Run(&query, "/TIMER 1 5 1 /x");
    Run(&chat, "/TIMER 2 5 1 /y");
    Run(Win.get(), "/TIMER 3 5 1 /z");
    ASSERT_EQ(Win->UserTimers.size(), 3u);
    EXPECT_EQ(Win->FindUserTimer("Timer1")->Owner, &query);
    // Drops the lines from creating the timers, so that only those from the closing windows are
    // compared.
    View.Lines.clear();
  }
  EXPECT_EQ(View.Lines, (Lines{"\x01Timer 2 has been killed", "\x01Timer 1 has been killed"}));
  // Timer 3 was made in the server window, which is still there, so it survives.
  ASSERT_EQ(Win->UserTimers.size(), 1u);
  EXPECT_EQ(Win->UserTimers[0].Name, "Timer3");
}

TEST_F(AliasCommands, TimerTicksRunTheCommandItsBudgetTimes) {
  Run(Win.get(), "/TIMER 1 2 60 /quote PING x");
  // Ticks are given by hand instead of waiting 60 seconds each. The second one uses up the budget
  // and removes the timer's record, so t must not be used after it.
  TTimerIterate* t = Win->FindUserTimer("Timer1")->Timer.get();
  View.Lines.clear();
  t->Tick();
  t->Tick();
  EXPECT_EQ(Link().Sent, "PING x\r\nPING x\r\n");
  EXPECT_EQ(View.Lines, (Lines{"\x10Timer 1 has expired.", "-"}));
  EXPECT_TRUE(Win->UserTimers.empty());
}

TEST_F(AliasCommands, WriteEditsLinesAndRefusesMissingOnes) {
  const std::string path = Folder.Path("notes.txt");
  // Without -c a file that does not exist is not created.
  EXPECT_EQ(Shows("/WRITE notes.txt hello"), (Lines{"\x0fUnable to complete /write", "-"}));
  struct Case {
    const char* Line;
    const char* File;
    Lines Shown;
  } cases[] = {
      {"/WRITE -c notes.txt hello", "hello\n", {}},
      {"/WRITE notes.txt world", "hello\nworld\n", {}},
      {"/WRITE -i2 notes.txt x", "hello\nx\nworld\n", {}},
      {"/WRITE -R1 notes.txt H", "H\nx\nworld\n", {}},
      {"/WRITE -d notes.txt", "H\nx\n", {}},
      {"/WRITE -d1 notes.txt", "x\n", {}},
      {"/WRITE -i5 notes.txt y", "x\n", {"\x0fInvalid /write insert line number:5", "-"}},
      {"/WRITE -r2 notes.txt y", "x\n", {"\x0fInvalid /write line number:2", "-"}},
      {"/WRITE -d7 notes.txt", "x\n", {"\x0fInvalid /write delete line number:7", "-"}},
      {"/WRITE -dq notes.txt", "x\n", {"\x0fInvalid /write delete line number:q", "-"}},
      {"/WRITE -iz notes.txt", "x\n", {"\x0fInvalid /write line number:z", "-"}},
      {"/WRITE -r notes.txt appended", "x\nappended\n", {}},
      {"/WRITE notes.txt one\r\ntwo", "x\nappended\none\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shows(c.Line), c.Shown) << c.Line;
    EXPECT_EQ(ReadFile(path), c.File) << c.Line;
  }
}

// Fails the way rename does on a full disk: -1 with errno set.
int FailingRename(const char*, const char*) {
  errno = ENOSPC;
  return -1;
}

TEST_F(AliasCommands, AFailedWriteLeavesTheOldFile) {
  Folder.Write("notes.txt", "old one\r\nold two\r\n");
  Folder.Write("my.ini", "[s]\nk=old\n");
  // Only the last step, the rename, fails here. The old files can survive that only if new
  // contents are first written elsewhere and then moved into place.
  SetRenameFunctionForTests(FailingRename);
  const Lines write = Shows("/WRITE notes.txt three");
  const Lines ini = Shows("/WRITEINI my.ini s k new");
  const Lines rem = Shows("/REMINI my.ini s");
  // The replacement is shared by all file writing, so it is removed as soon as the three commands
  // have run.
  SetRenameFunctionForTests(nullptr);
  EXPECT_EQ(write, (Lines{"\x0fUnable to complete /write", "-"}));
  EXPECT_EQ(ini, (Lines{"\x0fUnable to write to ini file.", "-"}));
  EXPECT_EQ(rem, (Lines{"\x0fUnable to remove from ini file.", "-"}));
  EXPECT_EQ(ReadFile(Folder.Path("notes.txt")), "old one\r\nold two\r\n");
  EXPECT_EQ(ReadFile(Folder.Path("my.ini")), "[s]\nk=old\n");
  // And with the rename back, the file keeps its own line breaks.
  Run(Win.get(), "/WRITE notes.txt three");
  // The command gave no line break; the added line takes the \r\n already used in the file.
  EXPECT_EQ(ReadFile(Folder.Path("notes.txt")), "old one\r\nold two\r\nthree\r\n");
}

TEST_F(AliasCommands, IniCommandsWriteAndRemove) {
  Run(Win.get(), "/WRITEINI my.ini Sect Key some value");
  Run(Win.get(), "/WRITEINI my.ini Sect Other 2");
  std::string value;
  // Section and key are asked for in lower case although written as "Sect" and "Key", so the
  // lookup ignores case while the file keeps the spelling it was given.
  GetPrivateProfileString("sect", "key", "", value, 256, "my.ini");
  EXPECT_EQ(value, "some value");
  Run(Win.get(), "/REMINI my.ini Sect Key");
  EXPECT_EQ(ReadFile(Folder.Path("my.ini")), "[Sect]\nOther=2\n");
  // Without a key the whole section goes, its heading included.
  Run(Win.get(), "/REMINI my.ini Sect");
  EXPECT_EQ(ReadFile(Folder.Path("my.ini")), "");
  // Too few arguments give the same error line as a failed write.
  EXPECT_EQ(Shows("/REMINI my.ini"), (Lines{"\x0fUnable to remove from ini file.", "-"}));
  EXPECT_EQ(Shows("/WRITEINI my.ini Sect"), (Lines{"\x0fUnable to write to ini file.", "-"}));
  EXPECT_EQ(Shows("/FLUSHINI my.ini"), Lines{});
}

TEST_F(AliasCommands, ExecReadRunsTheChosenLineAsAnAlias) {
  Folder.Write("cmds.txt", "/quote ZERO\n  /quote ONE $1|  /quote TWO\n\n");
  Auto.RunLines = true;
  View.Lines.clear();
  // Lines count from 0 here, unlike in /WRITE, so -L1 picks the second line.
  Run(Win.get(), "/EXECREAD -L1 cmds.txt p1 p2");
  ASSERT_EQ(Auto.Runs.size(), 1u);
  // The line is cut at "|" and the blanks in front of each part are removed. $1 is still
  // unexpanded: the arguments travel beside the body as variables, "1" for the first and "0" for
  // all of them.
  EXPECT_EQ(Auto.Runs[0].Body, (Lines{"/quote ONE $1", "/quote TWO"}));
  EXPECT_EQ(*Auto.Runs[0].Vars.Value("1"), "p1");
  EXPECT_EQ(*Auto.Runs[0].Vars.Value("0"), "p1 p2");
  Run(Win.get(), "/EXECREAD -l2 cmds.txt");  // an empty line: nothing
  EXPECT_EQ(Auto.Runs.size(), 1u);
  EXPECT_EQ(Shows("/EXECREAD -L9 cmds.txt"), (Lines{"\x0f/execread error: Unable to load text", "-"}));
  EXPECT_EQ(Shows("/EXECREAD missing.txt"), (Lines{"\x0f/execread error: Unable to load text", "-"}));
}

TEST_F(AliasCommands, RunAndExecuteStartWithAnArgumentListNeverAShell) {
  std::vector<TProgramStart> starts;
  int answer = peStarted;
  // The starter records each request and returns answer without launching a program. It reads
  // answer by reference, so changing the variable below makes the later starts fail.
  SetProgramStarterForTests([&](const TProgramStart& What) {
    starts.push_back(What);
    return answer;
  });
  // The quotes only group: "a b" and the ;rm joined to it arrive as the single argument a b;rm,
  // with no second command made of it.
  Run(Win.get(), "/RUN \"/opt/my tool\" -x \"a b\";rm");
  Run(Win.get(), "/EXECUTE /tmp/doc.pdf");
  // Printing is not handed to the document's own program: it becomes a start of lp with the file
  // as its argument.
  Run(Win.get(), "/EXECUTE -oP /tmp/doc.pdf");
  answer = peFileNotFound;
  const Lines run = Shows("/RUN nothing-here");
  const Lines exec = Shows("/EXECUTE -e /tmp/none");
  // Other windows' starts report on the first server window.
  View.Lines.clear();
  // No window is passed here, so the error has to find a server window to appear in.
  RunFileProgram("elsewhere --flag");
  const Lines other = View.Lines;
  // The starter refers to locals of this test, so it must be removed before they go out of scope.
  SetProgramStarterForTests(nullptr);
  ASSERT_EQ(starts.size(), 6u);
  EXPECT_EQ(starts[0], (TProgramStart{"/opt/my tool", {"-x", "a b;rm"}, ""}));
  EXPECT_EQ(starts[1], (TProgramStart{"", {}, "/tmp/doc.pdf"}));
  EXPECT_EQ(starts[2], (TProgramStart{"lp", {"/tmp/doc.pdf"}, ""}));
  EXPECT_EQ(starts[4], (TProgramStart{"", {}, "/tmp/none"}));
  EXPECT_EQ(run, (Lines{"\x0fUnable to run . Error 2", "-"}));
  EXPECT_EQ(other, (Lines{"\x0fUnable to run . Error 2", "-"}));
  EXPECT_EQ(starts.back(), (TProgramStart{"elsewhere", {"--flag"}, ""}));
  EXPECT_EQ(exec, (Lines{"\x0fUnable to execute . Error 2", "-"}));
}

TEST_F(AliasCommands, SaveBufferWritesTheViewAndAsksBeforeOverwriting) {
  ScriptedPrompts prompts;
  Run(Win.get(), "/SAVEBUFFER buf.txt");
  EXPECT_EQ(ReadFile(Folder.Path("buf.txt")), "first line\nsecond line\n");
  Host.Lines = {"new"};
  // The answers are used in order: No keeps the old file, then Yes replaces it. The first save
  // found no file and asked nothing, hence two boxes in all.
  prompts.BoxAnswers = {IDNO, IDYES};
  Run(Win.get(), "/SAVEBUFFER buf.txt");
  EXPECT_EQ(ReadFile(Folder.Path("buf.txt")), "first line\nsecond line\n");
  Run(Win.get(), "/SAVEBUFFER buf.txt");
  EXPECT_EQ(ReadFile(Folder.Path("buf.txt")), "new\n");
  ASSERT_EQ(prompts.Boxes.size(), 2u);
  EXPECT_EQ(prompts.Boxes[0].Text, Folder.Path("buf.txt") + " already exists. Overwrite?");
  // Without a name the save dialog asks; Cancel ends the command.
  Run(Win.get(), "/SAVEBUFFER");
  // The call above had no answer waiting, which counts as Cancel. With a path supplied the same
  // command now writes there.
  prompts.SaveAnswers = {Folder.Path("asked.txt")};
  Run(Win.get(), "/SAVEBUFFER");
  EXPECT_EQ(ReadFile(Folder.Path("asked.txt")), "new\n");
}

TEST_F(AliasCommands, AFullDiskLeavesTheOldFiles) {
  Folder.Write("notes.txt", "old\n");
  Folder.Write("buf.txt", "kept\n");
  ScriptedPrompts prompts;
  // Yes takes /SAVEBUFFER past its question, so that it is the write itself that meets the full
  // disk.
  prompts.BoxAnswers = {IDYES};
  Lines shown;
  {
    // The disk is full only within this block; the files are read back after it has ended.
    FullDisk full;
    shown = Shows("/WRITE -c notes.txt new");
    Run(Win.get(), "/SAVEBUFFER buf.txt");
  }
  EXPECT_EQ(shown, (Lines{"\x0fUnable to complete /write", "-"}));
  EXPECT_EQ(ReadFile(Folder.Path("notes.txt")), "old\n");
  EXPECT_EQ(ReadFile(Folder.Path("buf.txt")), "kept\n");
}

TEST_F(AliasCommands, DdePokeSendsTheDataToTheServiceAndFailsSilently) {
  if (!StartPrivateSessionBus()) GTEST_SKIP() << "no dbus-daemon";
  const std::string log = Folder.Path("dde.log");
  TDdeTestService service("POKESVC", log);
  ASSERT_TRUE(service.Running());
  InstallSessionBusDde();
  EXPECT_EQ(Shows("/DDEPOKE POKESVC topic item the data here"), Lines{});
  // A poke without an item or data is still sent: the log shows the item as "" and the data empty.
  EXPECT_EQ(Shows("/DDEPOKE POKESVC topic"), Lines{});
  // An unknown service produces neither a line in the window nor an entry in the log.
  EXPECT_EQ(Shows("/DDEPOKE NOSUCHSVC topic item x"), Lines{});
  // The expander's requests reach the same service.
  EXPECT_EQ(DdeRequestValue("POKESVC", "IRC_VARIABLE", "nick"),
            std::optional<std::string>("IRC_VARIABLE/nick"));
  EXPECT_EQ(DdeRequestValue("NOSUCHSVC", "IRC_VARIABLE", "nick"), std::nullopt);
  // The transport is shared by the whole process, so it is taken out again before the test ends.
  SetDdeTransport(nullptr);
  EXPECT_EQ(ReadFile(log), "poke topic|item|the data here\npoke topic|\"\"|\n");
}

TEST(TimerIterate, ABudgetGivesThatManyEventsThenStopsReadyToRunAgain) {
  TTimerIterate t;
  int ticks = 0, last = 0;
  t.SetOnTimer([&] { ++ticks; });
  t.SetOnLastTick([&](TTimerIterate&, int Current) { last += Current; });
  // With a budget of 1 the first tick is also the last, so both handlers run. The timer stays
  // enabled until the next tick, which raises no event, stops it and puts Remaining back to 1.
  t.SetNumTicks(1);
  t.Tick();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(last, 1);
  EXPECT_TRUE(t.Enabled());
  t.Tick();  // the next tick only stops it
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(t.Remaining(), 1);
  // A budget of -1 has no end: five ticks take the count from 1 to 6, and the last-tick handler is
  // not called again.
  t.SetNumTicks(-1);
  for (int i = 0; i < 5; ++i) t.Tick();
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(last, 1);
  // A budget of 0 gives no event at all; the first tick just switches the timer off.
  t.SetNumTicks(0);
  t.SetEnabled(true);
  t.Tick();
  EXPECT_EQ(ticks, 6);
  EXPECT_FALSE(t.Enabled());
}

TEST(TimerIterate, AHandlerMayFreeItsTimer) {
  auto t = std::make_unique<TTimerIterate>();
  t->SetNumTicks(1);
  bool lastFired = false;
  t->SetOnLastTick([&](TTimerIterate&, int) { lastFired = true; });
  // The handler destroys the timer while its Tick is still running, so Tick must touch no member
  // after the event. That is also why the last-tick handler stays silent, although a budget of 1
  // makes this the last tick.
  t->SetOnTimer([&] { t.reset(); });
  t->Tick();  // under the sanitizer a use after the free would show
  EXPECT_FALSE(t);
  EXPECT_FALSE(lastFired);
}

}  // namespace
}  // namespace vemba::test
