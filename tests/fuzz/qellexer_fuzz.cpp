// Feeds arbitrary bytes to the script scanner and checks that it always
// reaches the end of the text, keeps its position inside it, and keeps token
// texts within their limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/lexer.h"

namespace {

using namespace vemba;

class TSink : public TScriptLexerSink {
 public:
  void ReportScriptError(const std::string&) override { ++Errors; }
  void ReportCompilerError(int Code) override {
    if (Code < 0 || Code > ceSemicolonExpected) std::abort();
    ++Errors;
  }
  bool IsUserVariable(const std::string& Name) override { return Name == "uservar"; }
  int Errors = 0;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > MaxScriptLength) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  TSink sink;
  TScriptLexer lexer(text, sink);
  int32_t lastLine = 1;
  // Every token but the end consumes at least one character.
  for (size_t i = 0; i <= Size + 1; ++i) {
    const uint8_t token = lexer.ScanToken();
    Check(lexer.Position <= Size + 1);
    Check(lexer.Line >= lastLine);
    lastLine = lexer.Line;
    Check(lexer.TokenText.size() <= MaxTokenLength + 1);
    if (token == tkEndOfText) {
      Check(lexer.ScanToken() == tkEndOfText);
      return 0;
    }
  }
  std::abort();  // the scanner never reached the end
}
