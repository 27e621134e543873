#pragma once
// The entries through which the rest of the program compiles and runs
// scripts, and the per-connection cache of compiled scripts.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/executor.h"

namespace vemba {

// Compiled scripts by name (case ignored). Entries are shared: removing one
// while a run of it waits in breathe frees it when that run returns.
class TScriptCache {
 public:
  std::shared_ptr<TScriptParser> Find(const std::string& Name) const;
  // Whether Name has an entry, also one without a compiled script.
  bool Contains(const std::string& Name) const;
  void Add(const std::string& Name, std::shared_ptr<TScriptParser> Script);
  bool Remove(const std::string& Name);
  void Clear();
  size_t Count() const { return FEntries.size(); }

 private:
  std::map<std::string, std::shared_ptr<TScriptParser>> FEntries;
};

// Shows "Compiling script: NAME", compiles Source; a failed compile is
// dropped (false). Otherwise caches it under Name and, with RunNow, runs it
// once; ScriptResult is its result (0 when not run).
bool CompileScriptAlias(TScriptHost& Host, TScriptCache& Cache, const std::vector<std::string>& Source,
                        const TScriptParams& Params, const std::string& Name, int32_t& ScriptResult,
                        bool RunNow);

// Runs a compiled script in a frame of its own. Variables and the result
// carry over from the previous run.
bool RunScript(TScriptHost& Host, const std::shared_ptr<TScriptParser>& Script, const TScriptParams& Params,
               int32_t& ScriptResult);

}  // namespace vemba
