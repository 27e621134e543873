// The script words of the interpreter over a connection with the alias
// engine: /CALLBACK, /COMPILE, /RUNSCRIPT, /CLEARCACHE and /ADDQEL, the
// callback hook of the receive path, the cache's end with the connection,
// and a cache dropped while a run of it waits in breathe.

#include "automation/script_host.h"

#include "engine_fixture.h"
#include "platform/messages.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace vemba::test {
namespace {

using Lines = std::vector<std::string>;

const char* const ScriptWords[] = {"CALLBACK", "COMPILE", "RUNSCRIPT", "CLEARCACHE", "ADDQEL"};

class ScriptCommandsTest : public AliasEngineTest {
 protected:
  void SetUp() override {
    AliasEngineTest::SetUp();
    LogOn();
    View.Lines.clear();
    InstallScriptCommands();
  }
  void TearDown() override {
    for (const char* word : ScriptWords) RegisterCommandHandler(word, nullptr);
    AliasEngineTest::TearDown();
  }
  // The status lines shown since the last call, without the compile-time
  // lines (their figures vary).
  Lines Shown() {
    Lines lines;
    for (const std::string& l : View.Lines)
      if (l.rfind("\x01"
                  "Compile time: ",
                  0) != 0)
        lines.push_back(l);
    View.Lines.clear();
    return lines;
  }
  bool Cached(const std::string& Name) { return ScriptCache(*Win).Contains(Name); }
};

TEST_F(ScriptCommandsTest, CallbackHooksReplacesAndRemovesAWordsScript) {
  using Callbacks = std::vector<std::pair<std::string, std::string>>;
  Command("/callback privmsg");
  EXPECT_EQ(Shown(), (Lines{"\x0fNo call back script provided", "-"}));
  EXPECT_TRUE(Win->FCallbacks.empty());
  Command("/callback privmsg [echo]");
  Command("/callback notice other");
  Command("/CALLBACK PrivMsg second");
  EXPECT_EQ(Win->FCallbacks, (Callbacks{{"PRIVMSG", "SECOND"}, {"NOTICE", "OTHER"}}));
  Command("/callback -d privmsg");
  Command("/callback -d join");  // none: nothing happens
  EXPECT_EQ(Win->FCallbacks, (Callbacks{{"NOTICE", "OTHER"}}));
  EXPECT_EQ(Shown(), Lines{});
  EXPECT_TRUE(Sent().empty());
}

// A cached script keeps its variables from run to run; /CLEARCACHE drops
// it, and the next /RUNSCRIPT compiles the alias afresh.
TEST_F(ScriptCommandsTest, CompileRunAndClearTheCache) {
  Aliases("[COUNT]:n := n + 1|writeln('run ', n, ' ', $1, ' ', $2, ' [', $0, ']')\r\n");
  Command("/compile [count]");
  EXPECT_EQ(Shown(), Lines{"\x01"
                           "Compiling script: [COUNT]"});
  EXPECT_TRUE(Cached("[COUNT]"));
  Command("/runscript [count] a b");
  Command("/RUNSCRIPT [Count] c d e");
  EXPECT_EQ(Shown(), (Lines{"run 1 a b [a b]", "run 2 c d [c d e]"}));

  Command("/clearcache -q [count]");
  EXPECT_EQ(Shown(), Lines{});
  EXPECT_FALSE(Cached("[COUNT]"));
  Command("/clearcache -q nosuch");
  EXPECT_EQ(Shown(), (Lines{"\x0fScript not found: NOSUCH", "-"}));
  Command("/runscript [count] x");
  EXPECT_EQ(Shown(), (Lines{"\x01"
                            "Compiling script: [COUNT]",
                            "run 1 x  [x]"}));
  Command("/clearcache [count]");
  EXPECT_EQ(Shown(), (Lines{"\x01Removed [COUNT] from the script cache", "-"}));
  Command("/runscript [count]");
  Command("/clearcache");
  EXPECT_FALSE(Cached("[COUNT]"));
  EXPECT_EQ(Shown().back(), "-");
  Command("/clearcache -q");
  EXPECT_EQ(Shown(), Lines{});
}

TEST_F(ScriptCommandsTest, NamesThatAreNeitherCachedNorAliasesAndAnInvalidEntry) {
  Aliases("GREET:/quote hi\r\n");
  struct Case {
    const char* Line;
    Lines Shown;
  } cases[] = {
      {"/compile nosuch", {"\x0fScript not found: NOSUCH", "-"}},
      {"/runscript nosuch 1 2", {"\x0fScript not found: NOSUCH", "-"}},
      {"/runscript", {"\x0fScript not found: ", "-"}},
      {"/clearcache gone", {"\x0fScript not found: GONE", "-"}},
  };
  for (const Case& c : cases) {
    Command(c.Line);
    EXPECT_EQ(Shown(), c.Shown) << c.Line;
  }
  ScriptCache(*Win).Add("[BAD]", nullptr);
  Command("/runscript [bad]");
  EXPECT_EQ(Shown(), (Lines{"\x0f"
                            "Compiled script is invalid",
                            "-"}));
  EXPECT_TRUE(Sent().empty());
}

// A failed compile shows its first error and caches nothing; /COMPILE of a
// cached name drops the old script even when the new text fails.
TEST_F(ScriptCommandsTest, AFailedCompileIsNotCached) {
  Aliases("[OK]:writeln('ok')\r\n");
  Command("/compile [ok]");
  ASSERT_TRUE(Cached("[OK]"));
  Aliases("[OK]:x := 1 + 'a'\r\n");
  Command("/compile [ok]");
  EXPECT_FALSE(Cached("[OK]"));
  const Lines shown = Shown();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "\x0fScript Compiler Error (line 1) : type mismatch"),
            shown.end());
}

TEST_F(ScriptCommandsTest, TheCacheEndsWithTheConnection) {
  Aliases("[A]:writeln('a')\r\n");
  Command("/compile [a]");
  ASSERT_TRUE(Cached("[A]"));
  Command("/callback privmsg [a]");
  Win->CloseConnection();
  EXPECT_FALSE(Cached("[A]"));
  EXPECT_TRUE(Win->FCallbacks.empty());
}

// The receive path offers each line of a hooked word to its script: the
// first line compiles the alias, later ones find it cached; a result of 0
// hides the line, and a missing script shows why and lets the line through.
TEST_F(ScriptCommandsTest, CallbackRunsTheScriptForEveryLineOfItsWord) {
  SetServerHost(nullptr);  // the program's own hook, not the recording one
  std::vector<std::string> handled;
  Win->OnDispatch = [&](const TIrcMessage& m) { handled.push_back(m.Command); };
  Aliases(
      "[ECHO]:calls := calls + 1|writeln('seen ', calls, ': ', $0)|"
      "if strpos('secret', $0) > 0 then scriptresult := 0 else scriptresult := 1\r\n");
  Command("/callback privmsg [echo]");
  Receive(":bob!b@h PRIVMSG me :hello\r\n:bob!b@h PRIVMSG me :a secret\r\n:irc.test.local NOTICE me :n\r\n");
  const Lines shown = Shown();
  EXPECT_EQ(std::count(shown.begin(), shown.end(),
                       "\x01"
                       "Compiling script: [ECHO]"),
            1);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "seen 1: bob!b@h PRIVMSG me :hello"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "seen 2: bob!b@h PRIVMSG me :a secret"), shown.end());
  EXPECT_EQ(handled, (Lines{"PRIVMSG", "NOTICE"})) << "the secret line is hidden";

  handled.clear();
  Command("/callback notice [missing]");
  Receive(":irc.test.local NOTICE me :x\r\n");
  EXPECT_EQ(handled, Lines{"NOTICE"});
  const Lines missing = Shown();
  EXPECT_NE(std::find(missing.begin(), missing.end(), "\x0fScript not found: [MISSING]"), missing.end());
}

// /CLEARCACHE while a run of the script waits in breathe: the run goes on
// with its tree, which is freed when the run returns; a second run started
// meanwhile compiles a fresh copy.
TEST_F(ScriptCommandsTest, ClearCacheWhileARunBreathes) {
  Aliases("[LOOP]:for i := 1 to 3 do begin breathe; writeln($1, ' ', i) end\r\n");
  Command("/compile [loop]");
  std::weak_ptr<TScriptParser> first = ScriptCache(*Win).Find("[LOOP]");
  int posted = 0;
  QTimer::singleShot(0, [&] {
    ++posted;
    Command("/clearcache [loop]");
    EXPECT_TRUE(first.lock()) << "the waiting run holds it";
    Command("/runscript [loop] inner");
  });
  Command("/runscript [loop] outer");
  EXPECT_EQ(posted, 1);
  EXPECT_TRUE(first.expired());
  const Lines shown = Shown();
  for (const char* line : {"outer 1", "outer 2", "outer 3", "inner 1", "inner 2", "inner 3"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end()) << line;
  EXPECT_TRUE(Cached("[LOOP]")) << "the inner run compiled it again";
}

// /ADDQEL: the file's name without folder, cut at a blank or ".", in
// brackets; an existing alias is replaced only when the user says yes.
TEST_F(ScriptCommandsTest, AddQelInstallsScriptFilesAsBracketedAliases) {
  Aliases("GREET:/quote hi\r\n");
  Folder.Write("games.qel", "writeln('games one')\r\nwriteln('games two')\r\n");
  Folder.Write("my game.qel", "writeln('mine')\n");
  Command("/addqel games.qel");
  // The command takes one word; a name with a blank comes from the editor.
  EXPECT_TRUE(InstallScriptFile(Folder.Path("my game.qel"), GetAliasSet(*Win)));
  Lines body;
  ASSERT_TRUE(AliasEngine().FindAlias(*Win, "[GAMES]", body));
  EXPECT_EQ(body, (Lines{"writeln('games one')", "writeln('games two')"}));
  // A bare name is a file of the settings folder; a path is read as given.
  ASSERT_TRUE(AliasEngine().FindAlias(*Win, "[MY]", body));
  EXPECT_EQ(body, Lines{"writeln('mine')"});
  EXPECT_TRUE(Prompts.Boxes.empty());

  Folder.Write("games.qel", "writeln('games new')\n");
  Prompts.BoxAnswers = {IDNO};
  Command("/addqel games.qel");
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Replace current [GAMES] definition?");
  ASSERT_TRUE(AliasEngine().FindAlias(*Win, "[GAMES]", body));
  EXPECT_EQ(body.size(), 2u) << "No keeps the old text";
  Prompts.BoxAnswers = {IDYES};
  Command("/addqel games.qel");
  ASSERT_TRUE(AliasEngine().FindAlias(*Win, "[GAMES]", body));
  EXPECT_EQ(body, Lines{"writeln('games new')"});
  const TAliasList& list = *GetAliasSet(*Win);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const TAlias& a) { return a.Name == "[GAMES]"; }), 1);

  Prompts.Boxes.clear();
  Command("/addqel nosuch.qel");
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Script not found:nosuch.qel");

  // The installed script runs by its bracketed name.
  View.Lines.clear();
  Command("/runscript [games]");
  EXPECT_EQ(Shown().back(), "games new");
}

}  // namespace
}  // namespace vemba::test
