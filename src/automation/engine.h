#pragma once
// The alias engine as the connections see it: the TAutomation that finds
// aliases, expands and runs command lines and asks the event sets, the
// shared event sets beside the alias sets, the switch of a profile's files
// after an editor saved them, and the event hook of the conversation
// windows. InstallAliasEngine puts it in place at the program's start.

#include "automation/alias_expand.h"
#include "automation/alias_files.h"
#include "automation/bots.h"
#include "channels/childwin.h"
#include "server/automation_seam.h"
#include "server/servwin.h"

#include <map>
#include <string>
#include <vector>

namespace vemba {

class TAliasEngine : public TAutomation {
 public:
  bool FindAlias(TServerWindow& Server, const std::string& Word, std::vector<std::string>& Body) override;
  bool ExpandAlias(TServerWindow& Server, TCommandSender Sender, const std::vector<std::string>& Body,
                   const std::string& TargetName, TCommandVariables& Vars) override;
  void ExpandWords(TServerWindow& Server, TCommandSender Sender, const std::vector<std::string>& Body,
                   const std::string& TargetName, TCommandVariables& Vars) override;
  bool MatchEvent(TServerWindow& Server, const TEventQuery& Query, std::string& Command) override;
  std::vector<std::string> UserLevels(TServerWindow& Server) override;
  // The connection's compiled scripts (engine_scripts.cpp).
  bool CompileScriptAlias(TServerWindow& Server, TCommandSender Sender, const std::vector<std::string>& Body,
                          bool RunNow, std::string& Result, const std::string& TargetName,
                          const std::string& ScriptName, TCommandVariables& Vars) override;
  bool RunScript(TServerWindow& Server, TCommandSender Sender, const std::string& ScriptName,
                 std::string& Result, const std::string& TargetName, TCommandVariables& Vars) override;
  void ConnectionClosed(TServerWindow& Server) override;
  TUserPopup UserPopup(TPopupKind Kind) override;
  void ServerWindowGone(TServerWindow& Server) override;

 private:
  // What ExpandAlias prepared, for the ExpandWords call that follows it at
  // once with the same lines and variables (nothing can run in between).
  struct TPrepared {
    const std::vector<std::string>* Body = nullptr;
    const TCommandVariables* Vars = nullptr;
    std::string LastInput;
    std::vector<TExpandedLine> Lines;
  };
  TPrepared FPrepared;
};

// The engine installed by InstallAliasEngine.
TAliasEngine& AliasEngine();

// The alias and event sets a server window holds: taken when first asked
// for (and again when the window names other files), released with the
// window.
TAliasList* GetAliasSet(TServerWindow& Server);
TEventSystemRec* GetEventSet(TServerWindow& Server);

// Shared event sets, as the alias sets (alias_files.h).
bool AcquireEventSet(const std::string& FileName, bool Reload);
bool ReleaseEventSet(const std::string& FileName);
TEventSystemRec* FindEventSet(const std::string& FileName);
void FreeEventSets();

// After an editor saved: every server window of ProfileFile takes NewFile
// when it differs from OldFile (and writes both names to its profile);
// every window already naming NewFile takes it again. The file is read
// once.
void SwitchAliasFile(const std::string& ProfileFile, const std::string& OldFile, const std::string& NewFile);
void SwitchEventFile(const std::string& ProfileFile, const std::string& OldFile, const std::string& NewFile);

// Command lines run as an alias for Sender with Vars.
void RunAliasLines(TServerWindow& Server, TCommandSender Sender, const std::vector<std::string>& Lines,
                   const std::string& TargetName, TCommandVariables& Vars);

// The user's events of a conversation window (the event hook): the match
// is asked of the connection's event set, the ":+"/":-" suffix settles the
// result, and the lines run before this returns.
TEventResult FireWindowEvent(TMessageWindow& Window, const std::string& Name, const std::string& Nick,
                             const std::string& Address, const std::string& Victim,
                             const std::vector<std::string>& Extra, const std::string& Text);

// Name=value pairs (split at the first "=", the "=" after it dropped, the
// name cut to 80) into Vars.
void AddExtraVariables(const std::vector<std::string>& Pairs, TCommandVariables& Vars);

// Installs the engine, the conversation windows' event hook, the engine's
// command words (TRIGGER), the user-level commands over the event sets the
// windows hold, and what the identifiers read of the program.
void InstallAliasEngine(TProgramFacts Facts = {});

}  // namespace vemba
