#pragma once
// Scripts bound to a connection: the host a run of a script works through,
// the compiled scripts each connection keeps, and the script files
// installed as "[NAME]" aliases.

#include "automation/alias_files.h"
#include "script/host.h"
#include "script/run.h"
#include "server/servwin.h"

#include <memory>
#include <string>

namespace vemba {

// One run's view of its connection. The window may go while the script
// lets messages run: every call checks it first, and breathing once it has
// gone ends the run with the script exception.
class TConnectionScriptHost : public TScriptHost {
 public:
  TConnectionScriptHost(TServerWindow& Server, void* Sender);

  // Null once the server window went.
  TServerWindow* Server() const;

  void ScriptOutput(const std::string& Line) override;
  void StatusMessage(const std::string& Line) override;
  void StatusSeparator() override;
  void Command(const std::string& Line) override;
  void Breathe() override;

 private:
  std::weak_ptr<const TServerWindow> FGuard;
  TServerWindow* FServer;
};

// The compiled scripts of a connection (names compared without regard to
// case), dropped with the window.
TScriptCache& ScriptCache(TServerWindow& Server);

// A script file as the alias "[NAME]" of Aliases: NAME is the file's name
// without its folder, cut at its first blank or ".", in upper case. An
// existing alias of that name is replaced once the user agrees. Failures
// are message boxes; false when nothing was installed.
bool InstallScriptFile(const std::string& FileName, TAliasList* Aliases);

}  // namespace vemba
