// The alias editor's decisions without its widgets: the names a file can
// hold, the colouring's spans, the error line's number, the watch lines and
// the find dialog's whole-word search.

#include "automation/alias_editing.h"

#include "script/tree.h"

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// Each test hands literal text to one free function of the alias editor and compares what comes
// back, so no window or widget is needed. Where many inputs matter, a test walks a table and
// streams the failing input into the message. The highlighting tests turn spans back into text
// through Painted, so a span with the right kind but a wrong position fails too.
TEST(AliasNameProblem, NamesTheFileCannotHoldAreRefused) {
  struct Case {
    const char* Name;
    bool Refused;
  };
  // Square brackets are accepted only as one pair around the whole name, with something between
  // them: [GAMES] passes, while [], [X and A[B] do not. A semicolon is refused only in first
  // place, so A;B passes and ;NOTE does not.
  const Case cases[] = {
      {"GREET", false}, {"greet2", false}, {"[GAMES]", false}, {"F1", false},   {"A;B", false},
      {"", true},       {"A B", true},     {"A:B", true},      {";NOTE", true}, {"[X", true},
      {"X]", true},     {"A[B]", true},    {"[A]B]", true},    {"[]", true},    {"A|B", true},
  };
  // An empty problem text means the name is accepted, so a non-empty one counts as refused.
  for (const Case& c : cases) EXPECT_EQ(!AliasNameProblem(c.Name).empty(), c.Refused) << '"' << c.Name << '"';
}

// End lies one past the last character: the word "if" at the start has Start 0 and End 2, which
// gives a length of 2.
std::string Painted(const std::string& Text, const THighlightSpan& Span) {
  return Text.substr(Span.Start, Span.End - Span.Start);
}

TEST(HighlightScanToken, StructureWordsOperatorsConstantsAndComments) {
  const std::string text = "if x > 1 then writeln('hi') { note }";
  const auto spans = HighlightScanToken(text);
  // The count is asserted first because the lines below index up to spans[4]. The names, the
  // numbers and the parentheses get no span.
  ASSERT_EQ(spans.size(), 5u);
  EXPECT_EQ(Painted(text, spans[0]), "if");
  EXPECT_EQ(Painted(text, spans[1]), ">");
  EXPECT_EQ(Painted(text, spans[2]), "then");
  EXPECT_EQ(Painted(text, spans[3]), "'hi'");
  EXPECT_EQ(Painted(text, spans[4]), "{ note }");
  EXPECT_EQ(spans[0].Kind, THighlightSpan::Keyword);
  EXPECT_EQ(spans[1].Kind, THighlightSpan::Keyword);
  EXPECT_EQ(spans[3].Kind, THighlightSpan::Constant);
  EXPECT_EQ(spans[4].Kind, THighlightSpan::Comment);
}

TEST(HighlightScanToken, TableOfTokens) {
  struct Case {
    const char* Text;
    std::vector<std::string> Painted;
  };
  // The lists are complete and in text order, so they also pin what stays plain, such as names and
  // numbers.
  const Case cases[] = {
      {"x := 5 mod 2", {":=", "mod"}},
      {"begin a := not b and c end", {"begin", ":=", "not", "and", "end"}},
      {"a := \\65 + \\999", {":=", "\\65", "+"}},  // a character constant that does not convert stays plain
      {"{ open comment", {"{ open comment"}},
      {"writeln('never closed) if", {}},  // nothing after an unclosed quote
      {"x := 1 # y", {":="}},             // a character that starts no token is passed
      {"for i := 1 to 3 do writeln(i)", {"for", ":=", "do"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    const std::string text = c.Text;
    for (const THighlightSpan& s : HighlightScanToken(text)) got.push_back(Painted(text, s));
    EXPECT_EQ(got, c.Painted) << c.Text;
  }
}

TEST(ErrorLineNumber, TheNumberInTheParentheses) {
  // The digits must follow the word "line" inside the parentheses, so "(4 lines)" gives nothing
  // although it holds a number.
  EXPECT_EQ(ErrorLineNumber("*** Script Error (line 3) : error in statement"), 3);
  EXPECT_EQ(ErrorLineNumber("Script Compiler Error (line 12) : syntax error"), 12);
  EXPECT_EQ(ErrorLineNumber("Compile time: 0:0:0.1  (4 lines)"), std::nullopt);  // "lines" is no number
  EXPECT_EQ(ErrorLineNumber("***No Errors"), std::nullopt);
  EXPECT_EQ(ErrorLineNumber("(line x)"), std::nullopt);
}

TEST(FormatWatchLine, FormatsAndMissingNames) {
  TSymTab symbols;
  symbols.Install("n")->IntValue = 255;
  // The digit after h is a minimum width and never cuts a value: -1 needs eight hex digits in 32
  // bits, so h2 still shows 0xFFFFFFFF, while 255 with h4 is padded to 0x00FF.
  symbols.Install("neg")->IntValue = -1;
  symbols.Install("$s")->StrValue = "text";
  struct Case {
    const char* Line;
    const char* Shown;
  };
  const Case cases[] = {
      {"n", "n: 255"},
      {"n,h4", "n,h4: 0x00FF"},
      {"n,H4: 12", "n,H4: 0x00FF"},  // a shown value is replaced
      {"n,h", "n,h: 0x000000FF"},
      {"neg,h2", "neg,h2: 0xFFFFFFFF"},
      {"$s", "$s: 'text'"},
      {"missing", "missing: inaccessable symbol"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatWatchLine(c.Line, symbols), c.Shown) << c.Line;
}

TEST(FindWord, WholeWordsAndCase) {
  const QString text = QStringLiteral("band and AND");
  // The text has "and" at 1 inside "band", at 5, and as "AND" at 9. The whole-word search skips 1
  // and returns 5.
  EXPECT_EQ(FindWord(text, QStringLiteral("and"), 0, false, true), 5);
  EXPECT_EQ(FindWord(text, QStringLiteral("and"), 6, false, true), 9);
  // With the case respected, "AND" at 9 no longer counts and nothing else follows position 6.
  EXPECT_EQ(FindWord(text, QStringLiteral("and"), 6, true, true), -1);
  EXPECT_EQ(FindWord(text, QStringLiteral("and"), 0, true, false), 1);
  // An empty search text finds nothing, rather than matching at the start position.
  EXPECT_EQ(FindWord(text, QStringLiteral(""), 0, false, false), -1);
}

}  // namespace
}  // namespace vemba::test
