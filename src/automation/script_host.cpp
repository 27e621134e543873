#include "automation/script_host.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/strings.h"

#include <algorithm>
#include <map>

namespace vemba {

TConnectionScriptHost::TConnectionScriptHost(TServerWindow& Server, void*)
    : FGuard(Server.LifeGuard()), FServer(&Server) {}

TServerWindow* TConnectionScriptHost::Server() const { return FGuard.expired() ? nullptr : FServer; }

void TConnectionScriptHost::ScriptOutput(const std::string& Line) { StatusMessage(Line); }

void TConnectionScriptHost::StatusMessage(const std::string& Line) {
  if (TServerWindow* server = Server()) server->DisplayMessage(Line);
}

void TConnectionScriptHost::StatusSeparator() { StatusMessage("-"); }

void TConnectionScriptHost::Command(const std::string& Line) {
  if (TServerWindow* server = Server()) server->ProcessCommand(server, Line);
}

void TConnectionScriptHost::Breathe() {
  TServerWindow* server = Server();
  if (!server) throw EScriptException("the server window went");
  {
    TCommandDepth depth(*server);
    ProcessMessages();
  }
  if (TServerWindow::ClosedMeanwhile(FGuard)) throw EScriptException("the server window went");
}

namespace {

std::map<const TServerWindow*, TScriptCache>& Caches() {
  static std::map<const TServerWindow*, TScriptCache> caches;
  return caches;
}

}  // namespace

TScriptCache& ScriptCache(TServerWindow& Server) { return Caches()[&Server]; }

bool InstallScriptFile(const std::string& FileName, TAliasList* Aliases) {
  if (!Aliases) return false;
  const std::string path = SettingsPath(FileName);
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    Prompts().ShowMessage("Script not found:" + FileName);
    return false;
  }
  std::string base = FileName.substr(FileName.find_last_of('/') + 1);
  base.resize(std::min(base.find_first_of(" ."), base.size()));
  const std::string name = AsciiUpperCase("[" + base + "]");
  auto existing =
      std::find_if(Aliases->begin(), Aliases->end(), [&](const TAlias& a) { return SameText(a.Name, name); });
  if (existing != Aliases->end()) {
    if (Prompts().MessageBox("Replace current " + name + " definition?", "Confirm",
                             MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
    existing = std::find_if(Aliases->begin(), Aliases->end(),
                            [&](const TAlias& a) { return SameText(a.Name, name); });
    if (existing != Aliases->end()) Aliases->erase(existing);
  }
  TAlias alias{name, {}};
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    alias.Body.push_back(std::move(line));
    start = end + 1;
  }
  Aliases->push_back(std::move(alias));
  return true;
}

}  // namespace vemba
