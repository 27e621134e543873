/*
 * Works out from plain text what an alias editor shows: name refusals, colour spans, error line
 * numbers, watch values and word matches. No call leaves state behind for the next one.
 * HighlightScanToken drives the script lexer and hands each gap between two tokens to AddComments,
 * which paints the comments there. FormatWatchLine builds on WatchEntry and puts the entry before
 * the first colon, so a finished line can be fed in again to refresh its value.
 */
#include "automation/alias_editing.h"

#include "foundation/utils.h"
#include "platform/strings.h"
#include "script/lexer.h"

#include <algorithm>
#include <cstdio>

namespace vemba {

// Checks run in order and the first problem found is returned. Refusing an empty name first is
// what makes Name[0] and Name.front() legal further down.
std::string AliasNameProblem(const std::string& Name) {
  if (Name.empty()) return "An alias needs a name";
  for (char c : Name) {
    if (c == ' ' || c == '\t') return "An alias name cannot hold a blank: " + Name;
    if (c == ':') return "An alias name cannot hold \":\": " + Name;
    if (c == '|') return "An alias name cannot hold \"|\": " + Name;
    if (c == '\0' || c == '\r' || c == '\n') return "An alias name cannot hold a control character";
  }
  if (Name[0] == ';') return "An alias name cannot start with \";\": " + Name;
  // "[NAME]" is how a script is kept; a bracket anywhere else cannot be told
  // from that.
  const bool script = Name.size() > 2 && Name.front() == '[' && Name.back() == ']';
  // "[GAMES]" is checked as "GAMES" and passes. "[]" is too short to count as a script and "[A]B"
  // does not end in a bracket, so both are searched whole and refused.
  const std::string inner = script ? Name.substr(1, Name.size() - 2) : Name;
  if (inner.find_first_of("[]") != std::string::npos)
    return "An alias name cannot hold \"[\" or \"]\" other than around a script name: " + Name;
  return {};
}

namespace {

// The lexer's reports, noted only so that a constant that did not convert
// stays uncoloured.
class TQuietSink final : public TScriptLexerSink {
 public:
  // Sticky once set, so the scan loop clears it before each token.
  bool Failed = false;
  void ReportScriptError(const std::string&) override { Failed = true; }
  void ReportCompilerError(int) override { Failed = true; }
  bool IsUserVariable(const std::string&) override { return false; }
};

bool IsBoldToken(uint8_t T) {
  switch (T) {
    case tkFor:
    case tkIf:
    case tkWhile:
    case tkThen:
    case tkDo:
    case tkElse:
    case tkBegin:
    case tkEnd:
    case tkAssign:
      return true;
    default:
      // These codes are compared as bare numbers, so renumbering the lexer's tokens means changing
      // them here too.
      return T == 28 || (T >= 31 && T <= 35) || (T >= 40 && T <= 45) || (T >= 47 && T <= 49) ||
             (T >= 69 && T <= 74);
  }
}

// The comments in the stretch between two tokens, which holds only blanks
// and comments.
void AddComments(std::string_view Text, std::size_t From, std::size_t To,
                 std::vector<THighlightSpan>& Spans) {
  while (From < To) {
    const std::size_t open = Text.find('{', From);
    // A brace at or past To belongs to the next token, such as one inside a string constant, and
    // is no comment.
    if (open == std::string_view::npos || open >= To) return;
    const std::size_t close = Text.find('}', open);
    // A comment without a closing brace before To is painted up to To. The gap "{a} {b}" gives
    // [0,3) and [4,7).
    const std::size_t end = close == std::string_view::npos || close >= To ? To : close + 1;
    Spans.push_back({open, end, THighlightSpan::Comment});
    From = end;
  }
}

}  // namespace

std::vector<THighlightSpan> HighlightScanToken(std::string_view Text) {
  std::vector<THighlightSpan> spans;
  if (Text.size() > MaxScriptLength) Text = Text.substr(0, MaxScriptLength);
  TQuietSink sink;
  TScriptLexer lexer(Text, sink);
  std::size_t previousEnd = 0;
  for (;;) {
    sink.Failed = false;
    const uint8_t token = lexer.ScanToken();
    // TokenStart counts one past the byte offset, so 5 becomes 4; zero stays zero instead of
    // wrapping round.
    const std::size_t start = lexer.TokenStart > 0 ? lexer.TokenStart - 1u : 0u;
    // Done before the end test, so that a comment after the last token is painted too.
    AddComments(Text, previousEnd, std::min(start, Text.size()), spans);
    if (token == tkEndOfText) return spans;
    const std::size_t end = std::min<std::size_t>(lexer.Position, Text.size());
    if (IsBoldToken(token))
      spans.push_back({start, end, THighlightSpan::Keyword});
    else if (token == tkStrConst && !sink.Failed)
      spans.push_back({start, end, THighlightSpan::Constant});
    previousEnd = end;
  }
}

std::optional<int> ErrorLineNumber(const std::string& Line) {
  const std::size_t open = Line.find('(');
  if (open == std::string::npos) return std::nullopt;
  std::string rest = Line.substr(open + 1);
  const std::size_t blank = rest.find(' ');
  rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
  const std::size_t close = rest.find(')');
  if (close != std::string::npos) rest.resize(close);
  int32_t n = 0;
  if (rest.empty() || !StrToIntStrict(rest, n)) return std::nullopt;
  return n;
}

std::string WatchEntry(const std::string& Line) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
  const std::size_t end = Line.find_first_of(std::string(" :\0", 3));
  return Line.substr(0, end);
}

std::string FormatWatchLine(const std::string& Line, const TSymTab& Symbols) {
  const std::string entry = WatchEntry(Line);
  const std::size_t comma = entry.find(',');
  const std::string name = entry.substr(0, comma);
  const std::string format = comma == std::string::npos ? std::string() : entry.substr(comma + 1);
  const TSymbol* symbol = Symbols.Lookup(AsciiLowerCase(name));
  if (!symbol) return entry + ": inaccessable symbol";
  if (!name.empty() && (name[0] == '$' || name[0] == '*')) return entry + ": '" + symbol->StrValue + "'";
  if (!format.empty() && (format[0] == 'h' || format[0] == 'H')) {
    int32_t digits = 8;
    // A failed conversion may have changed digits, hence the reset to 8. N is a least width: 255
    // with "h4" gives 0x00FF, 4096 with "h2" still gives 0x1000.
    if (format.size() > 1 && (!StrToIntStrict(format.substr(1), digits) || digits < 1 || digits > 8))
      digits = 8;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%0*X", static_cast<int>(digits), static_cast<unsigned>(symbol->IntValue));
    return entry + ": 0x" + hex;
  }
  return entry + ": " + std::to_string(symbol->IntValue);
}

qsizetype FindWord(const QString& Text, const QString& Word, qsizetype From, bool MatchCase, bool WholeWord) {
  if (Word.isEmpty()) return -1;
  const Qt::CaseSensitivity cs = MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
  // Stepping by one character keeps overlapping candidates. A whole-word search for "cat" in
  // "concat cat" rejects 3, after the "n", and returns 7.
  for (qsizetype at = Text.indexOf(Word, std::max<qsizetype>(From, 0), cs); at >= 0;
       at = Text.indexOf(Word, at + 1, cs)) {
    if (!WholeWord) return at;
    const qsizetype end = at + Word.size();
    if ((at == 0 || !isWordChar(Text[at - 1])) && (end >= Text.size() || !isWordChar(Text[end]))) return at;
  }
  return -1;
}

}  // namespace vemba
