// Compiles arbitrary text as a script. An input "#PREFIX\nBODY" compiles
// PREFIX repeated to about 60,000 characters followed by BODY, so deep
// nesting ("(", "begin ", "if 1 then ", "x := 1 + ") is reached cheaply.
// A failed compile leaves no tree; a good one describes without recursion.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/host.h"
#include "script/script.h"

namespace {

using namespace vemba;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = Text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(Text.substr(from, at - from));
  lines.push_back(Text.substr(from));
  return lines;
}

class TCountingHost : public TScriptHost {
 public:
  void ScriptOutput(const std::string& Line) override {
    Check(!Line.empty());
    ++Lines;
  }
  int Lines = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string text(reinterpret_cast<const char*>(Data), Size);
  if (!text.empty() && text[0] == '#') {
    const size_t cut = text.find('\n');
    const std::string prefix = text.substr(1, cut == std::string::npos ? std::string::npos : cut - 1);
    const std::string body = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    if (prefix.empty()) return 0;
    std::string expanded;
    while (expanded.size() + prefix.size() <= 60000) expanded += prefix;
    text = expanded + body;
  }
  TCountingHost host;
  auto script = TScriptParser::CompileScript(host, SplitLines(text));
  if (script->HasErrors()) {
    Check(script->Root == nullptr);
    Check(host.Lines == 2);  // the first error and the compile time
  } else {
    Check(host.Lines == 1);
    Check(!DescribeNode(script->Root).empty());
  }
  return 0;
}
