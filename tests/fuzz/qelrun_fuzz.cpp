// Compiles and runs short scripts with a step limit: every run ends, with
// no crash and no undefined behaviour whatever the arithmetic. Scripts that
// name file, INI or folder built-ins are skipped so the fuzzer never writes
// or searches the machine's files.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/executor.h"
#include "script/host.h"
#include "script/script.h"

namespace {

using namespace vemba;

class TQuietHost : public TScriptHost {
 public:
  void ScriptOutput(const std::string&) override {}
  void Breathe() override { ++Breaths; }
  int Breaths = 0;
};

bool TouchesFiles(std::string Text) {
  for (char& c : Text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* word : {"file", "ini", "where"})
    if (Text.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  if (TouchesFiles(text)) return 0;
  TQuietHost host;
  auto script = TScriptParser::CompileScript(host, {text});
  if (script->HasErrors()) return 0;
  // Twice: the second run starts from the variables the first one left.
  for (int round = 0; round < 2; ++round) {
    TScriptRun run(script, host, TScriptParams::FromText("alpha beta gamma"));
    run.StepsLeft = 20000;
    run.Run();
  }
  return 0;
}
