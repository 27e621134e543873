/*
 * Checks the script scanner by turning whole texts into one flat string of token codes, so a case
 * is just a source text, the expected string and the first error. Scan drives a TScriptLexer up to
 * the end token, while TSink gathers both kinds of error as text and tells the lexer which names
 * are user variables. The keyword table has its own test, which checks its order and looks its
 * entries up through KeywordToken.
 */
#include "script/lexer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vemba {
namespace {

class TSink : public TScriptLexerSink {
 public:
  void ReportScriptError(const std::string& Text) override { Errors.push_back(Text); }
  void ReportCompilerError(int Code) override { Errors.push_back(CompilerErrorText(Code)); }
  bool IsUserVariable(const std::string& Name) override { return UserVariables.count(Name) != 0; }
  std::vector<std::string> Errors;
  std::set<std::string> UserVariables;
};

// "code:text" or "code=value" per token, up to the end of the text.
std::string Scan(const std::string& Text, TSink& Sink) {
  TScriptLexer lexer(Text, Sink);
  std::string out;
  // The bound stops a scanner that never reaches the end token from hanging the test. A text with
  // more than 100 tokens would be cut here, without the closing 111.
  for (int i = 0; i < 100; ++i) {
    const uint8_t t = lexer.ScanToken();
    if (!out.empty()) out += ' ';
    out += std::to_string(t);
    if (t == tkIntConst) out += "=" + std::to_string(lexer.TokenValue);
    if (t == tkStrConst || t == tkIntVar || t == tkStrVar || t == tkSysVar) out += ":" + lexer.TokenText;
    if (t == tkEndOfText) break;
  }
  return out;
}

struct TLexCase {
  std::string Text;
  const char* Tokens;
  const char* Error;  // the first error, "" for none
};

TEST(ScriptLexer, TokensOfTheTable) {
  // The doubled backslash is C++ escaping: the script text \65\13 gives two string tokens, "A" and
  // a carriage return. A number one past the int32 range still yields an integer token, but with
  // value 0 and an error. An unclosed comment ends the text silently, an unclosed string does not.
  const TLexCase cases[] = {
      {"BeGiN begin END", "20 20 21 111", ""},
      {"Count count", "0:count 0:count 111", ""},
      {"'Keep Case'", "1:Keep Case 111", ""},
      {"{ never closed x := 1", "111", ""},
      {"{a} {b}x", "0:x 111", ""},
      {"'open", "111", "unexpected end of script"},
      {"\\256", "1: 111", "error in character constant"},
      {"\\x", "1: 0:x 111", "error in character constant"},
      {"\\65\\13", "1:A 1:\r 111", ""},
      {"2147483647", "3=2147483647 111", ""},
      {"2147483648", "3=0 111", "error in numeric constant"},
      {"*12 * 12", "4:*12 71 3=12 111", ""},
      {"a_b", "0:a 23 0:b 111", "syntax error"},
      {"$me $nobody $12 a$b", "4:$me 2:$nobody 4:$12 0:a$b 111", ""},
      {":= : , ; ( )", "7 46 22 23 24 25 111", ""},
      {"< <= = <> >= > + - * / % mod ^", "40 41 42 43 44 45 69 70 71 72 73 73 74 111", ""},
      {"x:=1", "0:x 7 3=1 111", ""},
      {"a\xff b", "0:a 111", ""},
  };
  for (const TLexCase& c : cases) {
    TSink sink;
    EXPECT_EQ(Scan(c.Text, sink), c.Tokens) << c.Text;
    // Only the first error is compared, so later ones in the same text go unnoticed.
    EXPECT_EQ(sink.Errors.empty() ? "" : sink.Errors[0], std::string(c.Error)) << c.Text;
  }
}

TEST(ScriptLexer, NulAndCharacterZero) {
  TSink sink;
  // The zero character is added as a char, because a C string literal would end at it.
  EXPECT_EQ(Scan("\\0", sink), std::string("1:") + '\0' + " 111");
  EXPECT_TRUE(sink.Errors.empty());
  TSink nul;
  // The explicit length keeps the zero and the "b" in the text; the scan then ends at the zero.
  EXPECT_EQ(Scan(std::string("a\0b", 3), nul), "0:a 111");
}

TEST(ScriptLexer, UserVariableAtCompileTime) {
  TSink sink;
  sink.UserVariables = {"away"};
  // The set holds the name without its dollar sign, while the token text keeps it.
  EXPECT_EQ(Scan("$away $other", sink), "4:$away 2:$other 111");
}

TEST(ScriptLexer, LinesAndTokenStart) {
  TSink sink;
  TScriptLexer lexer("a\r\n{x\r\ny}\r\n  b", sink);
  EXPECT_EQ(lexer.ScanToken(), tkIntVar);
  EXPECT_EQ(lexer.Line, 1);
  EXPECT_EQ(lexer.TokenStart, 1);
  EXPECT_EQ(lexer.ScanToken(), tkIntVar);
  EXPECT_EQ(lexer.Line, 4);
  // Positions count from 1 and include the line ends and the comment: "}" is character 9, its line
  // end 10 and 11, two blanks follow, so "b" is 14.
  EXPECT_EQ(lexer.TokenStart, 14);
  EXPECT_EQ(lexer.ScanToken(), tkEndOfText);
  EXPECT_EQ(lexer.ScanToken(), tkEndOfText);
}

TEST(ScriptLexer, LongTextReadWholeAndTokensCut) {
  // Puts "zz" in the last two places of the longest text allowed.
  std::string text(MaxScriptLength - 2, ' ');
  text += "zz";
  TSink sink;
  EXPECT_EQ(Scan(text, sink), "0:zz 111");
  TSink cut;
  const std::string word(300, 'q');
  EXPECT_EQ(Scan(word, cut), "0:" + std::string(255, 'q') + " 111");
}

TEST(ScriptKeywordTable, SortedCompleteAndFoundByBisection) {
  // A keyword added or removed must change this count too.
  ASSERT_EQ(ScriptKeywordTable.size(), 115u);
  // Strictly ascending order is what the bisection relies on, and it rules out duplicates as well.
  for (size_t i = 1; i < ScriptKeywordTable.size(); ++i)
    EXPECT_LT(std::string(ScriptKeywordTable[i - 1].Name), std::string(ScriptKeywordTable[i].Name));
  for (const TScriptKeyword& k : ScriptKeywordTable) {
    EXPECT_EQ(KeywordToken(k.Name), k.Token) << k.Name;
    std::string upper = k.Name;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(KeywordToken(upper), k.Token) << upper;
    // Neighbours that are no entries are not found.
    EXPECT_EQ(KeywordToken(std::string(k.Name) + "q"), k.Name[0] == '$' ? tkStrVar : tkIntVar);
  }
  EXPECT_EQ(KeywordToken("$ME"), tkSysVar);
  EXPECT_EQ(KeywordToken("mod"), tkMod);
  EXPECT_EQ(KeywordToken("aaa"), tkIntVar);
  EXPECT_EQ(KeywordToken("zzz"), tkIntVar);
  EXPECT_EQ(KeywordToken("$zzz"), tkStrVar);
  EXPECT_EQ(KeywordToken(""), tkIntVar);
}

}  // namespace
}  // namespace vemba
