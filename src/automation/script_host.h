#pragma once
// Scripts bound to a connection: the host a run of a script works through
// (the server window, the window the script runs for, their names lists,
// commands, identifiers, DDE and INI files), the compiled scripts each
// connection keeps, the script files installed as "[NAME]" aliases, and
// the seam through which the script windows, built above this floor, are
// reached.

#include "automation/alias_files.h"
#include "script/host.h"
#include "script/run.h"
#include "server/servwin.h"

#include <memory>
#include <string>
#include <vector>

namespace vemba {

class TMessageWindow;

// One run's view of its connection. Sender is the window the script runs
// for (a conversation window, a server window, or anything else, which
// counts as the server window). The window may go while the script lets
// messages run: every call checks it first, and breathing once it has gone
// (or its form was closed) ends the run with the script exception.
class TConnectionScriptHost : public TScriptHost {
 public:
  TConnectionScriptHost(TServerWindow& Server, TCommandSender Sender);

  // Null once the server window went.
  TServerWindow* Server() const;
  // The conversation window the script runs for, while it is there.
  TTargetWindow* Target() const;

  void ScriptOutput(const std::string& Line) override;
  void StatusMessage(const std::string& Line) override;
  void StatusSeparator() override;
  void Command(const std::string& Line) override;
  void Breathe() override;
  bool IdentifierValue(const std::string& Name, std::string& Value) override;
  bool UserVariable(const std::string& Name, std::string& Value) override;
  int32_t MembersCount() override;
  bool FindNamesList(const std::string& Channel, int32_t& Count, int32_t& SelectedCount) override;
  std::string NamesEntry(const std::string& Channel, int32_t Index) override;
  std::string SelectedNick(const std::string& Channel, int32_t Index) override;
  std::string UserLevel(const std::string& Address, const std::string& Channel) override;
  std::string DdeRequest(const std::string& Service, const std::string& Topic,
                         const std::string& Item) override;
  void DdePoke(const std::string& Service, const std::string& Topic, const std::string& Item,
               const std::string& Data) override;
  TScriptValue WindowBuiltin(TScriptRun& Run, uint8_t Token, const std::vector<TScriptValue>& Args) override;

 private:
  TMessageWindow* Channel(const std::string& Name) const;

  std::weak_ptr<const TServerWindow> FGuard;
  TServerWindow* FServer;
  TCommandSender FSender;
  TTargetWindow* FTarget;  // checked against the registry before each use
};

// The compiled scripts of a connection (names compared without regard to
// case). Emptied when the connection closes, dropped with the window.
TScriptCache& ScriptCache(TServerWindow& Server);

// A script file as the alias "[NAME]" of Aliases: NAME is the file's name
// without its folder, cut at its first blank or ".", in upper case. An
// existing alias of that name is replaced once the user agrees. Failures
// are message boxes; false when nothing was installed.
bool InstallScriptFile(const std::string& FileName, TAliasList* Aliases);

// The script windows of the connections, built above this floor. Every
// default fails as a script without windows does.
class TScriptWindowSystem {
 public:
  virtual ~TScriptWindowSystem() = default;
  virtual TScriptValue WindowBuiltin(TServerWindow& Server, TScriptRun& Run, uint8_t Token,
                                     const std::vector<TScriptValue>& Args);
  // Server is being destroyed: its script windows go.
  virtual void ServerWindowGone(TServerWindow& Server) { (void)Server; }
};
void SetScriptWindowSystem(TScriptWindowSystem* System);  // null: the default
TScriptWindowSystem& ScriptWindowSystem();

// Server is being destroyed: its compiled scripts and script windows go.
void DropScriptState(TServerWindow& Server);

// Registers /CALLBACK, /COMPILE, /RUNSCRIPT, /CLEARCACHE and /ADDQEL (the
// scripts run through the alias engine's TAutomation).
void InstallScriptCommands();

}  // namespace vemba
