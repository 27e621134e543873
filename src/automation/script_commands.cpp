// The script words of the interpreter: /CALLBACK hooks a script onto a
// server message word, /COMPILE and /RUNSCRIPT compile and run the
// connection's scripts, /CLEARCACHE drops them, /ADDQEL installs a script
// file as an alias.

#include "automation/engine.h"
#include "automation/script_host.h"
#include "platform/strings.h"
#include "server/servwin_commands.h"
#include "textview/line_codes.h"

namespace vemba {
namespace {

std::string NextUpper(TCommandCall& Call) { return AsciiUpperCase(Call.NextWord()); }

void ScriptNotFound(TCommandCall& Call, const std::string& Name) {
  Call.ShowErrorBreak("Script not found: " + Name);
}

void Callback(TCommandCall& Call) {
  std::string word = NextUpper(Call);
  const bool remove = word == "-D";
  if (remove) word = NextUpper(Call);
  const std::string script = NextUpper(Call);
  Call.ClearRest();
  if (remove) {
    Call.Server.RemoveCallback(word);
  } else if (script.empty()) {
    Call.ShowErrorBreak("No call back script provided");
  } else {
    Call.Server.SetCallback(word, script);
  }
}

void Compile(TCommandCall& Call) {
  const std::string name = NextUpper(Call);
  ScriptCache(Call.Server).Remove(name);
  std::vector<std::string> body;
  if (!vemba::FindAlias(GetAliasSet(Call.Server), name, body)) {
    Call.ClearRest();
    return ScriptNotFound(Call, name);
  }
  CompileCommandScript(Call, body, false, name);
}

// The cached script, else its alias compiled and run (TAliasEngine::RunScript).
void RunScriptCommand(TCommandCall& Call) { RunCommandScript(Call, NextUpper(Call)); }

void ClearCache(TCommandCall& Call) {
  std::string name = NextUpper(Call);
  const bool quiet = name == "-Q";
  if (quiet) name = NextUpper(Call);
  Call.ClearRest();
  TScriptCache& cache = ScriptCache(Call.Server);
  if (!name.empty()) {
    if (!cache.Remove(name)) return ScriptNotFound(Call, name);
    if (!quiet)
      Call.Server.DisplayMessageBreak(TypeTag(mtNotice) + "Removed " + name + " from the script cache");
    return;
  }
  cache.Clear();
  if (!quiet) Call.Server.DisplayMessageBreak(TypeTag(mtNotice) + "Internal script cache has been cleared");
}

void AddQel(TCommandCall& Call) {
  const std::string file = Call.NextWord();
  Call.ClearRest();
  InstallScriptFile(file, GetAliasSet(Call.Server));
}

}  // namespace

void InstallScriptCommands() {
  RegisterCommandHandler("CALLBACK", Callback);
  RegisterCommandHandler("COMPILE", Compile);
  RegisterCommandHandler("RUNSCRIPT", RunScriptCommand);
  RegisterCommandHandler("CLEARCACHE", ClearCache);
  RegisterCommandHandler("ADDQEL", AddQel);
}

}  // namespace vemba
