#include "script/host.h"

#include "foundation/utils.h"
#include "script/executor.h"
#include "script/lexer.h"

namespace vemba {

void TScriptHost::ScriptOutput(const std::string&) {}
void TScriptHost::StatusMessage(const std::string&) {}
void TScriptHost::StatusSeparator() {}
void TScriptHost::Command(const std::string&) {}
void TScriptHost::Breathe() {}
// Value is left as the caller passed it, so it means something only after a true result.
bool TScriptHost::IdentifierValue(const std::string&, std::string&) { return false; }
bool TScriptHost::UserVariable(const std::string&, std::string&) { return false; }
int32_t TScriptHost::MembersCount() { return 0; }
// Neither count is written here; a caller must test the result before using them.
bool TScriptHost::FindNamesList(const std::string&, int32_t&, int32_t&) { return false; }
std::string TScriptHost::NamesEntry(const std::string&, int32_t) { return {}; }
std::string TScriptHost::SelectedNick(const std::string&, int32_t) { return {}; }
std::string TScriptHost::UserLevel(const std::string&, const std::string&) { return {}; }
std::string TScriptHost::DdeRequest(const std::string&, const std::string&, const std::string&) { return {}; }
void TScriptHost::DdePoke(const std::string&, const std::string&, const std::string&, const std::string&) {}

std::string TScriptHost::IniRead(const std::string& File, const std::string& Section, const std::string& Key,
                                 const std::string& Default) {
  return ReadProfileString(File, Section, Key, Default);
}

void TScriptHost::IniWrite(const std::string& File, const std::string& Section, const std::string& Key,
                           const std::string& Value) {
  WriteProfileString(File, Section, Key, Value);
}

TScriptValue TScriptHost::WindowBuiltin(TScriptRun&, uint8_t Token, const std::vector<TScriptValue>&) {
  if (Token == tkCreateWindow) return {-1, {}};
  if (Token == tkCreateGadget) return {0, {}};
  // Args is never looked at, so even a handle of 0 just returned by creategadget ends in this
  // exception.
  throw EScriptException("no such window or gadget");
}

bool TScriptHost::Debugging() { return false; }
void TScriptHost::DebugHook(TScriptRun&, int32_t) {}

}  // namespace vemba
