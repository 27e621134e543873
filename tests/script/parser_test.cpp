/*
 * Compiles script texts and compares the tree, written out by DescribeNode, or the first error
 * line with what is expected. Parsed is the path for the table cases: Compile hands the text to
 * the parser with a recording host, and HasErrors decides whether the tree or the host's first
 * line is returned. Other tests look at the symbol table, the output lines and the limits on
 * nesting and length. The scripts are compiled here but not run.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/script.h"
#include "script/tree.h"
#include "script_test_host.h"

namespace vemba {
namespace {

using test::Compile;
using test::TRecordingHost;

struct TParseCase {
  const char* Source;
  const char* Tree;  // DescribeNode of the root, or the first error line
};

std::string Parsed(const std::string& Source) {
  // A new host for each call keeps the lines of one case out of the next.
  TRecordingHost host;
  auto script = Compile(host, Source);
  if (script->HasErrors()) {
    std::vector<std::string> lines = host.Lines();
    // An error flagged without any output gets a text of its own, so it shows up as a mismatch.
    // The substr drops the control character that starts an error line.
    return lines.empty() ? "no error line" : lines[0].substr(1);
  }
  return DescribeNode(script->Root);
}

TEST(ScriptParser, TreesAndErrorsOfTheTable) {
  const TParseCase cases[] = {
      {"x := 1 + 2 * 3", "let(var(x),op69(int(1),op71(int(2),int(3))))"},
      {"x := (1 + 2) * 3", "let(var(x),op71(paren(op69(int(1),int(2))),int(3)))"},
      {"x := 1 < 2 and 3 > 4", "let(var(x),op47(op40(int(1),int(2)),op45(int(3),int(4))))"},
      {"x := -y ^ 2", "let(var(x),op74(op28(var(y)),int(2)))"},
      {"x := not 1 bitnot 2", "let(var(x),op34(op49(int(1)),int(2)))"},
      {"x := 7 mod 2 % 3 shl 1 shr 2",
       "let(var(x),op37(op36(op73(op73(int(7),int(2)),int(3)),int(1)),int(2)))"},
      {"x := true - false", "let(var(x),op70(int(1),int(0)))"},
      {"$s := 'a' + $t + $me", "let(svar($s),concat(concat(str('a'),svar($t)),sys($me)))"},
      {"x := 'a' < 'b'", "let(var(x),cmp40(str('a'),str('b')))"},
      {"x := 'abc'", "let(var(x),str('abc'))"},
      {"scriptresult := unixtime", "let(result,unixtime)"},
      {"begin end", "-"},
      {"begin x := 1; end", "let(var(x),int(1))"},
      {"begin x := 1; y := 2 end", "seq(let(var(x),int(1)),let(var(y),int(2)))"},
      {"x := 1\ny := 2", "seq(let(var(x),int(1)),let(var(y),int(2)))"},
      {"x := 1;;; y := 2;", "seq(let(var(x),int(1)),let(var(y),int(2)))"},
      {"if x then y := 1 else y := 2", "if(var(x),let(var(y),int(1)),let(var(y),int(2)))"},
      {"if a then if b then x := 1 else x := 2",
       "if(var(a),if(var(b),let(var(x),int(1)),let(var(x),int(2))),-)"},
      {"while x < 3 do x := x + 1", "while(op40(var(x),int(3)),let(var(x),op69(var(x),int(1))))"},
      {"for i := 1 to 3 do writeln(i)", "for(var(i),int(1),int(3),writeln(var(i)))"},
      {"writeln", "writeln()"},
      {"writeln('a', 1, $s)", "writeln(str('a'),int(1),svar($s))"},
      {"command('/join ' + $1)", "command(concat(str('/join '),sys($1)))"},
      {"halt breathe", "seq(halt,breathe)"},
      {"strdel($s, 1, 2)", "call51(svar($s),int(1),int(2))"},
      {"$s := strcopy('abc', 2, 1)", "let(svar($s),call50(str('abc'),int(2),int(1)))"},
      {"x := *2", "let(var(x),sys(*2))"},
      {"x :=", "let(var(x),-)"},
      // Errors: only the first is shown, with the scanner's line.
      {"end", "Script Compiler Error (line 1) : syntax error"},
      {"begin x := 1\ny := 2 end", "Script Compiler Error (line 2) : semicolon expected"},
      {"x := 1 + 'a'", "Script Compiler Error (line 1) : type mismatch"},
      {"$s := 'a' - 'b'", "*** Script Error (line 1) : invalid string operation"},
      {"$s := 'a' * 'b'", "*** Script Error (line 1) : invalid string operation"},
      {"x + 1 := 2", "*** Script Error (line 1) : Variable expected on left side of assignment"},
      {"for scriptresult := 1 to 2 do halt", "*** Script Error (line 1) : Variable expected after FOR"},
      {"x := 1 < 2 < 3", "*** Script Error (line 1) : error in statement"},
      {"$s := strcopy('abc', 1)", "Script Compiler Error (line 1) : syntax error"},
      {"strdel('abc', 1, 1)", "Script Compiler Error (line 1) : string variable parameter expected"},
      {"strdel(x, 1, 1)", "Script Compiler Error (line 1) : type mismatch"},
      {"x := -'a'", "Script Compiler Error (line 1) : type mismatch"},
      {"", "*** Script Error (line 1) : error in statement"},
      {"{ only a comment\n}", "*** Script Error (line 2) : error in statement"},
      {"pause", "*** Script Error (line 1) : error in statement"},
      {"x := 1\nx := 2 +\n\n 'a'\nend", "Script Compiler Error (line 5) : type mismatch"},
      {"x := 1 y := 2 \\300", "*** Script Error (line 1) : error in character constant"},
  };
  for (const TParseCase& c : cases) EXPECT_EQ(Parsed(c.Source), c.Tree) << c.Source;
}

TEST(ScriptParser, EveryVariableExistsAfterTheCompile) {
  TRecordingHost host;
  // The branch is never taken, yet its variables must exist, since compiling alone creates them.
  auto script = Compile(host, "if 0 then begin a := b; $c := $d end");
  ASSERT_FALSE(script->HasErrors());
  for (const char* name : {"a", "b", "$c", "$d"}) {
    TSymbol* s = script->SymTab.Lookup(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->IntValue, 0);
    EXPECT_EQ(s->StrValue, "");
  }
  // Lookup is case-sensitive and finds names in the lower case the scanner gives them.
  EXPECT_EQ(script->SymTab.Lookup("A"), nullptr);
}

TEST(ScriptParser, OneErrorLineAndTheCompileTime) {
  TRecordingHost host;
  auto script = Compile(host, "x := 'a' + 1\ny := )");
  EXPECT_TRUE(script->HasErrors());
  EXPECT_EQ(script->Root, nullptr);
  ASSERT_EQ(host.Output.size(), 2u);
  EXPECT_EQ(host.Output[0], "\x0fScript Compiler Error (line 2) : type mismatch");
  // The literal is split because the "C" of "Compile" is a hex digit and would be read as part of
  // the escape. A result of 0 from rfind with start 0 means the line begins with this text.
  EXPECT_EQ(host.Output[1].rfind("\x01"
                                 "Compile time: 0:0:0.",
                                 0),
            0u)
      << host.Output[1];
  EXPECT_NE(host.Output[1].find("  (2 lines)"), std::string::npos);
}

// Nesting past the limit is a compile error, never a deep recursion.
TEST(ScriptParser, DeepNestingIsACompilerException) {
  // Each source stays under the 65535 character limit, so it is the nesting that fails: 60000
  // parentheses make 60006 characters, 6000 times "if 1 then " plus "halt" make 60004.
  const std::string cases[] = {
      "x := " + std::string(60000, '(') + "1",
      [] {
        std::string s = "x := ";
        for (int i = 0; i < 10000; ++i) s += "not (";
        return s + "1";
      }(),
      "x := 1" +
          [] {
            std::string s;
            // A flat sum nests as well, because each operator takes the whole sum before it as its
            // left operand. 5000 additions pass the limit, the 500 further down do not.
            for (int i = 0; i < 5000; ++i) s += " + 1";
            return s;
          }(),
      [] {
        std::string s;
        for (int i = 0; i < 10000; ++i) s += "begin ";
        return s;
      }(),
      [] {
        std::string s;
        for (int i = 0; i < 6000; ++i) s += "if 1 then ";
        return s + "halt";
      }(),
  };
  for (const std::string& source : cases) {
    EXPECT_EQ(Parsed(source), "Script Compiler Error (line 1) : compiler exception") << source.substr(0, 30);
  }
  // Within the limit it compiles.
  std::string shallow = "x := 1";
  for (int i = 0; i < 500; ++i) shallow += " + 1";
  // Twelve characters are enough to tell a tree with an operator under the assignment from an
  // error line.
  EXPECT_EQ(Parsed(shallow).substr(0, 12), "let(var(x),o");
}

TEST(ScriptParser, TextOverTheLimitIsRefused) {
  TRecordingHost host;
  // "halt" takes four characters, so the first text is exactly as long as allowed and the second
  // is one blank over.
  std::string body(MaxScriptLength - 4, ' ');
  auto fits = Compile(host, "halt" + body);
  EXPECT_FALSE(fits->HasErrors());
  TRecordingHost host2;
  auto over = Compile(host2, "halt" + body + " ");
  EXPECT_TRUE(over->HasErrors());
  EXPECT_EQ(over->Root, nullptr);
  EXPECT_EQ(host2.Lines().at(0), "\x0f*** Script Error (line 1) : script longer than 65535 characters");
}

TEST(ScriptParser, UserVariableBecomesSystemVariableAtCompileTime) {
  TRecordingHost host;
  host.UserVariables["away"] = "gone";
  // The script returned by Compile lives until the end of the full expression, so Root is still
  // valid while DescribeNode walks it.
  EXPECT_EQ(DescribeNode(Compile(host, "$s := $away")->Root), "let(svar($s),sys($away))");
  TRecordingHost other;
  EXPECT_EQ(DescribeNode(Compile(other, "$s := $away")->Root), "let(svar($s),svar($away))");
}

}  // namespace
}  // namespace vemba
