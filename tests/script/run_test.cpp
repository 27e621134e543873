#include "script/run.h"

#include <gtest/gtest.h>

#include <string>

#include "script_test_host.h"

namespace vemba {
namespace {

using test::TRecordingHost;

std::vector<std::string> Lines(const std::string& Source) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = Source.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(Source.substr(from, at - from));
  lines.push_back(Source.substr(from));
  return lines;
}

TEST(ScriptRun, CompileScriptAliasCachesAndRuns) {
  TRecordingHost host;
  TScriptCache cache;
  int32_t result = -1;
  EXPECT_TRUE(CompileScriptAlias(host, cache, Lines("writeln('run ', $1); scriptresult := 7"),
                                 TScriptParams::FromText("a b"), "Greet", result, true));
  EXPECT_EQ(result, 7);
  EXPECT_EQ(host.Status.at(0),
            "\x01"
            "Compiling script: Greet");
  EXPECT_EQ(host.Lines(), std::vector<std::string>{"run a"});
  ASSERT_NE(cache.Find("greet"), nullptr);

  // Not run: the result is 0 and the script is cached all the same.
  EXPECT_TRUE(CompileScriptAlias(host, cache, Lines("halt"), {}, "quiet", result, false));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cache.Count(), 2u);

  // A failed compile is neither cached nor run.
  TRecordingHost bad;
  EXPECT_FALSE(CompileScriptAlias(bad, cache, Lines("writeln('x')\nx := 1 + 'a'\ny := 'b' - 'c'"), {}, "bad",
                                  result, true));
  EXPECT_EQ(cache.Find("bad"), nullptr);
  // The line is the scanner's when the error was found: past the operand.
  std::vector<std::string> expected{"\x0fScript Compiler Error (line 3) : type mismatch"};
  EXPECT_EQ(bad.Lines(), expected);
  EXPECT_EQ(bad.Output.size(), 2u);  // and the compile time
}

TEST(ScriptRun, CachedScriptKeepsItsVariablesAndResult) {
  TRecordingHost host;
  TScriptCache cache;
  int32_t result = 0;
  ASSERT_TRUE(CompileScriptAlias(host, cache,
                                 Lines("calls := calls + 1\nwriteln(calls)\nif calls = 1 then "
                                       "scriptresult := 9"),
                                 {}, "count", result, false));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(RunScript(host, cache.Find("count"), {}, result));
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(result, 9);
}

// breathe lets the loop run other work: the same script runs again nested,
// and the cache is cleared under the waiting run. The tree stays alive until
// the outer run returns; each run has its own parameters and halt flag,
// while the variables are the script's (the inner run leaves i at 3, and
// the outer loop sets it afresh each round).
TEST(ScriptRun, ReentryAndClearCacheDuringBreathe) {
  TRecordingHost host;
  TScriptCache cache;
  int32_t result = 0;
  ASSERT_TRUE(CompileScriptAlias(host, cache,
                                 Lines("for i := 1 to 3 do begin breathe; writeln($1, ' ', i) end\n"
                                       "if $1 = 'inner' then halt\nwriteln($1, ' done')"),
                                 {}, "loop", result, false));
  std::weak_ptr<TScriptParser> watch = cache.Find("loop");
  int nested = 0;
  host.OnBreathe = [&] {
    if (nested++ == 0) {
      auto again = cache.Find("loop");
      cache.Clear();
      int32_t r = 0;
      RunScript(host, again, TScriptParams::FromText("inner"), r);
    }
  };
  {
    auto outer = cache.Find("loop");
    RunScript(host, outer, TScriptParams::FromText("outer"), result);
  }
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{"inner 1", "inner 2", "inner 3", "outer 3", "outer 2",
                                                    "outer 3", "outer done"}));
}

TEST(ScriptRun, ExceptionInANestedRunHaltsOnlyThatRun) {
  TRecordingHost host;
  TScriptCache cache;
  int32_t result = 0;
  ASSERT_TRUE(
      CompileScriptAlias(host, cache, Lines("writeln('inner'); x := 1 / 0"), {}, "inner", result, false));
  ASSERT_TRUE(CompileScriptAlias(host, cache, Lines("breathe; writeln('outer goes on')"), {}, "outer", result,
                                 false));
  host.OnBreathe = [&] {
    int32_t r = 0;
    RunScript(host, cache.Find("inner"), {}, r);
  };
  RunScript(host, cache.Find("outer"), {}, result);
  EXPECT_EQ(host.Lines(), (std::vector<std::string>{"inner", "outer goes on"}));
}

TEST(ScriptRun, RemoveAndFindIgnoreCase) {
  TScriptCache cache;
  TRecordingHost host;
  cache.Add("Name", TScriptParser::CompileScript(host, {"halt"}));
  EXPECT_NE(cache.Find("NAME"), nullptr);
  EXPECT_TRUE(cache.Remove("name"));
  EXPECT_FALSE(cache.Remove("name"));
}

}  // namespace
}  // namespace vemba
