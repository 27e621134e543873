/*
 * Connects compiling, caching and running of scripts. CompileScriptAlias stores a script only
 * after an error-free compile and then, if asked, passes it to RunScript, which executes it in a
 * new TScriptRun. Cache lookups go through CacheKey, so names match whatever their case.
 */
#include "script/run.h"

#include "script/host.h"

namespace vemba {

namespace {

std::string CacheKey(const std::string& Name) {
  std::string key = Name;
  // Folds ASCII letters only, so "Foo" and "FOO" share the key "foo" and other bytes stay
  // distinct.
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

}  // namespace

std::shared_ptr<TScriptParser> TScriptCache::Find(const std::string& Name) const {
  auto it = FEntries.find(CacheKey(Name));
  // Null can also mean an entry that holds no script; Contains tells the two apart.
  return it == FEntries.end() ? nullptr : it->second;
}

bool TScriptCache::Contains(const std::string& Name) const { return FEntries.count(CacheKey(Name)) != 0; }

void TScriptCache::Add(const std::string& Name, std::shared_ptr<TScriptParser> Script) {
  FEntries[CacheKey(Name)] = std::move(Script);
}

bool TScriptCache::Remove(const std::string& Name) { return FEntries.erase(CacheKey(Name)) != 0; }

void TScriptCache::Clear() {
  // Moved out first: a script freed here must not find the map half changed.
  auto entries = std::move(FEntries);
  FEntries.clear();
}

bool CompileScriptAlias(TScriptHost& Host, TScriptCache& Cache, const std::vector<std::string>& Source,
                        const TScriptParams& Params, const std::string& Name, int32_t& ScriptResult,
                        bool RunNow) {
  Host.StatusMessage(
      "\x01"
      "Compiling script: " +
      Name);
  std::shared_ptr<TScriptParser> script = TScriptParser::CompileScript(Host, Source);
  ScriptResult = 0;
  // An older entry under the same name stays in the cache.
  if (script->HasErrors()) return false;
  Cache.Add(Name, script);
  if (RunNow) RunScript(Host, script, Params, ScriptResult);
  return true;
}

bool RunScript(TScriptHost& Host, const std::shared_ptr<TScriptParser>& Script, const TScriptParams& Params,
               int32_t& ScriptResult) {
  TScriptRun run(Script, Host, Params);
  ScriptResult = run.Run();
  return true;
}

}  // namespace vemba
