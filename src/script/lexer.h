#pragma once
// The Qel scanner: source bytes to tokens, with the line and position of
// each, and the keyword table that also serves the alias editor's colouring.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vemba {

// Token codes. The node kinds of the syntax tree share this numbering: a
// built-in's node kind is its token code (script/tree.h).
enum TScriptToken : uint8_t {
  tkIntVar = 0,
  tkStrConst = 1,
  tkStrVar = 2,
  tkIntConst = 3,
  tkSysVar = 4,
  tkSequence = 5,
  tkFor = 6,
  tkAssign = 7,
  tkWriteln = 8,
  tkIf = 9,
  tkWhile = 10,
  tkThen = 11,
  tkTo = 12,
  tkDo = 13,
  tkElse = 14,
  tkHalt = 15,
  tkBreathe = 16,
  tkTrue = 17,
  tkFalse = 18,
  tkScriptResult = 19,
  tkBegin = 20,
  tkEnd = 21,
  tkComma = 22,
  tkSemicolon = 23,
  tkLParen = 24,
  tkRParen = 25,
  tkRandom = 26,
  tkUnixTime = 27,
  tkNegate = 28,
  tkChar = 29,
  tkOrd = 30,
  tkBitXor = 31,
  tkBitAnd = 32,
  tkBitOr = 33,
  tkBitNot = 34,
  tkXor = 35,
  tkShl = 36,
  tkShr = 37,
  tkNickCount = 38,
  tkSNickCount = 39,
  tkLess = 40,
  tkLessEqual = 41,
  tkEqual = 42,
  tkNotEqual = 43,
  tkGreaterEqual = 44,
  tkGreater = 45,
  tkColon = 46,
  tkAnd = 47,
  tkOr = 48,
  tkNot = 49,
  tkStrCopy = 50,
  tkStrDel = 51,
  tkStrIns = 52,
  tkStrLen = 53,
  tkIntToStr = 54,
  tkStrToInt = 55,
  tkStrUpper = 56,
  tkStrLower = 57,
  tkStrToken = 58,
  tkStrMatch = 59,
  tkStrPos = 60,
  tkFileExists = 62,
  tkFileSize = 63,
  tkFileRead = 64,
  tkFileWrite = 65,
  tkPause = 68,
  tkPlus = 69,
  tkMinus = 70,
  tkTimes = 71,
  tkDivide = 72,
  tkMod = 73,
  tkPower = 74,
  tkIntOperator = 75,
  tkStrConcat = 76,
  tkStrCompare = 77,
  tkCommand = 80,
  tkIniRead = 93,
  tkIniWrite = 94,
  tkSNickList = 95,
  tkNickList = 96,
  tkIsOp = 97,
  tkHasVoice = 98,
  tkRgb = 101,
  tkSetEvent = 102,
  tkListAppend = 103,
  tkListClear = 104,
  tkListDelete = 105,
  tkListInsert = 106,
  tkListGet = 107,
  tkListCount = 108,
  tkListSelection = 109,
  tkListSearch = 110,
  tkEndOfText = 111,
  tkCreateWindow = 112,
  tkDestroyWindow = 113,
  tkCreateGadget = 114,
  tkGetWindowText = 115,
  tkGetWindowAttr = 116,
  tkSetWindowText = 117,
  tkSetWindowAttr = 118,
  tkShowWindow = 119,
  tkLongIpToIp = 120,
  tkIpToLongIp = 121,
  tkUserLevel = 122,
  tkAddressMask = 123,
  tkUnixTimeToStr = 124,
  tkStrToUnixTime = 125,
  tkWhereIs = 126,
  tkDdeRequest = 127,
  tkDdePoke = 128,
  tkProcedure = 129,
  tkLoadFromFile = 130,
  tkSaveToFile = 131,
  tkSetBrush = 132,
  tkSetPen = 133,
  tkMoveTo = 134,
  tkLineTo = 135,
  tkRectangle = 136,
  tkTextOut = 137,
};

// The end marker: what the scanner reads at the end, at a NUL and for the
// byte 255 itself.
constexpr unsigned char ScriptEndMarker = 255;
// Longest script text and longest token text, in bytes.
constexpr size_t MaxScriptLength = 65535;
constexpr size_t MaxTokenLength = 255;

struct TScriptKeyword {
  const char* Name;  // lower case
  uint8_t Token;
};
constexpr size_t ScriptKeywordCount = 115;
// Sorted by the byte values of the names: the look-up bisects it.
extern const std::array<TScriptKeyword, ScriptKeywordCount> ScriptKeywordTable;

// The code of Word (any case) in the table; otherwise tkStrVar for a word
// that starts with '$' and tkIntVar for any other.
uint8_t KeywordToken(std::string_view Word);

// Compile errors of the scanner and the parser, reported by their owner.
enum TCompilerError : int {
  ceTypeMismatch = 0,
  ceInvalidStringOperation = 1,
  ceVariableParameter = 2,
  ceStringVariableParameter = 3,
  ceCompilerException = 4,
  ceSyntaxError = 5,
  ceSemicolonExpected = 6,
};
const char* CompilerErrorText(int Code);

class TScriptLexerSink {
 public:
  virtual void ReportScriptError(const std::string& Text) = 0;
  virtual void ReportCompilerError(int Code) = 0;
  // Is Name (without '$') a user variable of the script's connection now?
  virtual bool IsUserVariable(const std::string& Name) = 0;

 protected:
  ~TScriptLexerSink() = default;
};

class TScriptLexer {
 public:
  // Text must not be longer than MaxScriptLength; the owner refuses longer.
  TScriptLexer(std::string_view Text, TScriptLexerSink& Sink);

  unsigned char NextChar(bool Lower);
  void BackChar();
  void SkipBlanks();
  // Reads the next token, sets TokenText or TokenValue and TokenStart.
  uint8_t ScanToken();
  uint8_t LookupKeyword(const std::string& Word);

  int32_t Line = 1;
  uint32_t Position = 0;
  uint16_t TokenStart = 0;
  std::string TokenText;
  int32_t TokenValue = 0;

 private:
  uint8_t ScanIdentifier();
  uint8_t ScanNumber();
  uint8_t ScanCharConstant();
  uint8_t ScanString();
  std::string ReadDigits();

  std::string_view FText;
  TScriptLexerSink& FSink;
  unsigned char FChar = 0;  // the current character (left by SkipBlanks)
};

}  // namespace vemba
