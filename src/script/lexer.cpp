/*
 * Cuts script text into tokens, one for each ScanToken call, which skips blanks and comments and
 * then picks a scanner by the first character. Position, Line and FChar carry the reading state
 * from call to call, while TokenText and TokenValue hold what the latest token of their kind left
 * there. Scanners read one character too far and hand it back with BackChar. Errors go to the sink
 * and a token is still returned, so scanning can go on after bad input.
 */
#include "script/lexer.h"

#include <cstring>

#include "foundation/utils.h"

namespace vemba {

// Names must be lower case and in ascending byte order, with "$" before the letters, because
// BisectKeyword drops half the range on each comparison. An entry out of place can make itself or
// its neighbours unfindable. The "$" names share token 4, so only the token's text tells them
// apart.
const std::array<TScriptKeyword, ScriptKeywordCount> ScriptKeywordTable = {{
    {"$activeurl", 4},
    {"$activeurlpage", 4},
    {"$activeurltitle", 4},
    {"$activewin", 4},
    {"$audience", 4},
    {"$date", 4},
    {"$day", 4},
    {"$host", 4},
    {"$input", 4},
    {"$ip", 4},
    {"$logpath", 4},
    {"$me", 4},
    {"$members", 4},
    {"$mode", 4},
    {"$netid", 4},
    {"$read", 4},
    {"$server", 4},
    {"$soundpath", 4},
    {"$time", 4},
    {"$topic", 4},
    {"$url", 4},
    {"$vembapath", 4},
    {"$version", 4},
    {"$write", 4},
    {"addressmask", 123},
    {"and", 47},
    {"begin", 20},
    {"bitand", 32},
    {"bitnot", 34},
    {"bitor", 33},
    {"bitxor", 31},
    {"breathe", 16},
    {"char", 29},
    {"command", 80},
    {"creategadget", 114},
    {"createwindow", 112},
    {"ddepoke", 128},
    {"dderequest", 127},
    {"destroywindow", 113},
    {"do", 13},
    {"else", 14},
    {"end", 21},
    {"false", 18},
    {"fileexists", 62},
    {"fileread", 64},
    {"filesize", 63},
    {"filewrite", 65},
    {"for", 6},
    {"getwindowattr", 116},
    {"getwindowtext", 115},
    {"halt", 15},
    {"hasvoice", 98},
    {"if", 9},
    {"iniread", 93},
    {"iniwrite", 94},
    {"inttostr", 54},
    {"iptolongip", 121},
    {"isop", 97},
    {"lineto", 135},
    {"listappend", 103},
    {"listclear", 104},
    {"listcount", 108},
    {"listdelete", 105},
    {"listget", 107},
    {"listinsert", 106},
    {"listsearch", 110},
    {"listselection", 109},
    {"loadfromfile", 130},
    {"longiptoip", 120},
    {"mod", 73},
    {"moveto", 134},
    {"nickcount", 38},
    {"nicklist", 96},
    {"not", 49},
    {"or", 48},
    {"ord", 30},
    {"pause", 68},
    {"procedure", 129},
    {"random", 26},
    {"rectangle", 136},
    {"rgb", 101},
    {"savetofile", 131},
    {"scriptresult", 19},
    {"setbrush", 132},
    {"setevent", 102},
    {"setpen", 133},
    {"setwindowattr", 118},
    {"setwindowtext", 117},
    {"shl", 36},
    {"showwindow", 119},
    {"shr", 37},
    {"snickcount", 39},
    {"snicklist", 95},
    {"strcopy", 50},
    {"strdel", 51},
    {"strins", 52},
    {"strlen", 53},
    {"strlower", 57},
    {"strmatch", 59},
    {"strpos", 60},
    {"strtoint", 55},
    {"strtoken", 58},
    {"strtounixtime", 125},
    {"strupper", 56},
    {"textout", 137},
    {"then", 11},
    {"to", 12},
    {"true", 17},
    {"unixtime", 27},
    {"unixtimetostr", 124},
    {"userlevel", 122},
    {"whereis", 126},
    {"while", 10},
    {"writeln", 8},
    {"xor", 35},
}};

namespace {

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Bisection as the table is built for: both moves on the step that meets
// the word leave High < Low - 1. Word is lower case.
uint8_t BisectKeyword(std::string_view Word, bool& Found) {
  // Bounds count from 1, hence the middle - 1 index. They are signed, and high can drop to 0 for a
  // word before the first entry.
  int low = 1;
  int high = static_cast<int>(ScriptKeywordCount);
  int middle = 0;
  do {
    middle = (low + high) / 2;
    const int cmp = Word.compare(ScriptKeywordTable[middle - 1].Name);
    if (cmp <= 0) high = middle - 1;
    if (cmp >= 0) low = middle + 1;
  } while (high >= low);
  // A hit at middle 5 leaves high 4 and low 6, and 4 < 5 holds. A miss ends with the bounds just
  // crossed, such as high 5 and low 6, and 5 < 5 fails.
  Found = high < low - 1;
  return Found ? ScriptKeywordTable[middle - 1].Token : 0;
}

}  // namespace

const char* CompilerErrorText(int Code) {
  static const char* const Texts[] = {"type mismatch",
                                      "invalid string operation",
                                      "variable parameter expected",
                                      "string variable parameter expected",
                                      "compiler exception",
                                      "syntax error",
                                      "semicolon expected"};
  // The texts stand in the order of the codes, and ceSemicolonExpected must stay the last one; a
  // code added after it needs its text and a new bound here.
  if (Code < 0 || Code > ceSemicolonExpected) return "unknown";
  return Texts[Code];
}

// Works without a sink, so it can't tell user variables or numbered ones: "$5" gives tkStrVar here
// but tkSysVar from LookupKeyword. An empty word gives tkIntVar.
uint8_t KeywordToken(std::string_view Word) {
  std::string lower(Word);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  bool found = false;
  const uint8_t token = BisectKeyword(lower, found);
  if (found) return token;
  return !lower.empty() && lower[0] == '$' ? tkStrVar : tkIntVar;
}

TScriptLexer::TScriptLexer(std::string_view Text, TScriptLexerSink& Sink) : FText(Text), FSink(Sink) {}

// Position advances even at the end of the text, so one BackChar undoes exactly one read
// everywhere. A zero character counts as the end; whoever reads the end marker must step back, or
// the next read would go past it.
unsigned char TScriptLexer::NextChar(bool Lower) {
  unsigned char c = ScriptEndMarker;
  if (Position < FText.size() && FText[Position] != '\0') c = static_cast<unsigned char>(FText[Position]);
  ++Position;
  if (Lower && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  return c;
}

void TScriptLexer::BackChar() {
  if (Position > 0) --Position;
}

void TScriptLexer::SkipBlanks() {
  for (;;) {
    FChar = NextChar(true);
    // Only a carriage return counts, so a CR LF pair adds one line.
    if (FChar == 13) ++Line;
    if (!((FChar >= 9 && FChar <= 13) || FChar == 32)) return;
  }
}

// Word must already be lower case. Keywords win over user variables, so a user variable named like
// a built-in "$" name is never asked for.
uint8_t TScriptLexer::LookupKeyword(const std::string& Word) {
  bool found = false;
  const uint8_t token = BisectKeyword(Word, found);
  if (found) return token;
  if (Word.empty() || Word[0] != '$') return tkIntVar;
  const std::string bare = Word.substr(1);
  if (FSink.IsUserVariable(bare)) return tkSysVar;
  int32_t number = 0;
  if (!bare.empty() && IsDigit(static_cast<unsigned char>(bare[0])) && StrToIntStrict(bare, number))
    return tkSysVar;
  return tkStrVar;
}

std::string TScriptLexer::ReadDigits() {
  std::string digits;
  for (;;) {
    const unsigned char c = NextChar(false);
    if (!IsDigit(c)) break;
    // Digits over the limit are still read, just not kept, so the next token starts after the
    // whole run.
    if (digits.size() < MaxTokenLength) digits += static_cast<char>(c);
  }
  BackChar();
  return digits;
}

uint8_t TScriptLexer::ScanIdentifier() {
  // SkipBlanks has already consumed the first character and lowered it into FChar; the rest is
  // lowered while reading, which makes names case-insensitive.
  std::string word(1, static_cast<char>(FChar));
  for (;;) {
    const unsigned char c = NextChar(true);
    if (!(c == '$' || IsDigit(c) || IsLetter(c))) break;
    if (word.size() < MaxTokenLength) word += static_cast<char>(c);
  }
  BackChar();
  TokenText = word;
  return LookupKeyword(word);
}

uint8_t TScriptLexer::ScanNumber() {
  // The first digit was consumed into FChar, so it is put back for ReadDigits to collect. A sign
  // is a token of its own, so 2147483648 overflows even after a minus.
  BackChar();
  const std::string digits = ReadDigits();
  // Digits only, so the strict conversion fails exactly on overflow.
  int32_t value = 0;
  if (!StrToIntStrict(digits, value)) {
    FSink.ReportScriptError("error in numeric constant");
    value = 0;
  }
  TokenValue = value;
  return tkIntConst;
}

uint8_t TScriptLexer::ScanCharConstant() {
  const std::string digits = ReadDigits();
  int32_t code = 0;
  TokenText.clear();
  // \65 gives "A", while \256 is reported and yields an empty string constant, so the parser still
  // gets an operand.
  if (!StrToIntStrict(digits, code) || code < 0 || code > 255) {
    FSink.ReportScriptError("error in character constant");
    return tkStrConst;
  }
  TokenText.assign(1, static_cast<char>(code));
  return tkStrConst;
}

uint8_t TScriptLexer::ScanString() {
  TokenText.clear();
  for (;;) {
    const unsigned char c = NextChar(false);
    // There is no escape for a quote: 'a''b' comes out as two string constants, a and b.
    if (c == '\'') return tkStrConst;
    if (c == ScriptEndMarker) {
      BackChar();
      FSink.ReportScriptError("unexpected end of script");
      return tkEndOfText;
    }
    if (TokenText.size() < MaxTokenLength) TokenText += static_cast<char>(c);
  }
}

uint8_t TScriptLexer::ScanToken() {
  SkipBlanks();
  // A loop, since another comment may follow the blanks after the first. Comments don't nest; the
  // first closing brace ends one.
  while (FChar == '{') {
    unsigned char c = 0;
    do {
      c = NextChar(false);
      if (c == 13) ++Line;
    } while (c != '}' && c != ScriptEndMarker);
    if (c == ScriptEndMarker) BackChar();  // the next read gives the end again
    SkipBlanks();
  }
  // Position is already one past the token's first character, so this counts from 1. The limit is
  // applied before the value is narrowed to 16 bits.
  TokenStart = static_cast<uint16_t>(Position > MaxScriptLength ? MaxScriptLength : Position);
  const unsigned char c = FChar;
  if (c == '$' || IsLetter(c)) return ScanIdentifier();
  if (IsDigit(c)) return ScanNumber();
  switch (c) {
    case ScriptEndMarker:
      BackChar();  // stay at the end, however often the parser asks
      return tkEndOfText;
    case '(':
      return tkLParen;
    case ')':
      return tkRParen;
    case ',':
      return tkComma;
    case ';':
      return tkSemicolon;
    case '\\':
      return ScanCharConstant();
    case '\'':
      return ScanString();
    case ':':
      if (NextChar(false) == '=') return tkAssign;
      BackChar();
      return tkColon;
    case '%':
      return tkMod;
    case '+':
      return tkPlus;
    case '-':
      return tkMinus;
    case '/':
      return tkDivide;
    case '^':
      return tkPower;
    case '*': {
      const unsigned char d = NextChar(false);
      // Put back in both cases: a digit is read again by ReadDigits, and anything else belongs to
      // the next token. With no blank between, "*3" is one tkSysVar with the text "*3"; "* 3" is
      // tkTimes and a number.
      BackChar();
      if (!IsDigit(d)) return tkTimes;
      TokenText = "*" + ReadDigits();
      return tkSysVar;
    }
    case '=':
      return tkEqual;
    case '<': {
      const unsigned char d = NextChar(false);
      if (d == '=') return tkLessEqual;
      if (d == '>') return tkNotEqual;
      BackChar();
      return tkLess;
    }
    case '>':
      if (NextChar(false) == '=') return tkGreaterEqual;
      BackChar();
      return tkGreater;
    default:
      // The unknown character stays consumed, so the scan moves on, and the parser sees a
      // semicolon in its place.
      FSink.ReportCompilerError(ceSyntaxError);
      return tkSemicolon;
  }
}

}  // namespace vemba
