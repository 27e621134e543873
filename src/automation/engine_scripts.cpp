// The alias engine's side of the scripts: compiling an alias body into the
// connection's cache, and running a script by name the way /RUNSCRIPT and
// the /CALLBACK hook do.

#include "automation/engine.h"
#include "automation/script_host.h"
#include "platform/strings.h"
#include "textview/line_codes.h"

namespace vemba {

namespace {

TScriptParams ParamsOf(const TCommandVariables& Vars) {
  TScriptParams params;
  for (const auto& [name, value] : Vars) params.Set(name, value);
  return params;
}

}  // namespace

bool TAliasEngine::CompileScriptAlias(TServerWindow& Server, TCommandSender Sender,
                                      const std::vector<std::string>& Body, bool RunNow, std::string& Result,
                                      const std::string&, const std::string& ScriptName,
                                      TCommandVariables& Vars) {
  TConnectionScriptHost host(Server, Sender);
  int32_t result = 0;
  // The cache is not touched after the run, which may drop the window.
  const bool compiled =
      vemba::CompileScriptAlias(host, ScriptCache(Server), Body, ParamsOf(Vars), ScriptName, result, RunNow);
  Result = std::to_string(result);
  return compiled;
}

bool TAliasEngine::RunScript(TServerWindow& Server, TCommandSender Sender, const std::string& ScriptName,
                             std::string& Result, const std::string& TargetName, TCommandVariables& Vars) {
  const std::string name = AsciiUpperCase(ScriptName);
  TScriptCache& cache = ScriptCache(Server);
  if (cache.Contains(name)) {
    // Held by this run: a /CLEARCACHE or /COMPILE meanwhile frees it after.
    std::shared_ptr<TScriptParser> script = cache.Find(name);
    if (!script) {
      Server.DisplayMessageBreak(TypeTag(mtError) + "Compiled script is invalid");
      return false;
    }
    TConnectionScriptHost host(Server, Sender);
    int32_t result = 0;
    vemba::RunScript(host, script, ParamsOf(Vars), result);
    Result = std::to_string(result);
    return true;
  }
  std::vector<std::string> body;
  if (!FindAlias(Server, name, body)) {
    Server.DisplayMessageBreak(TypeTag(mtError) + "Script not found: " + name);
    return false;
  }
  return CompileScriptAlias(Server, Sender, body, true, Result, TargetName, name, Vars);
}

void TAliasEngine::ConnectionClosed(TServerWindow& Server) { ScriptCache(Server).Clear(); }

}  // namespace vemba
