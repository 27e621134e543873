#pragma once
// The seam through which the user's automation (aliases, events, scripts)
// reaches a connection; the subsystems above install their engine here.

#include "server/command_sender.h"
#include "server/user_popup.h"
#include "server/variables.h"

#include <string>
#include <utility>
#include <vector>

namespace vemba {

class TServerWindow;
using TCommandVariables = TVariableList;

// The event matcher's question: the sender mask, the victim, the channel
// text, the event name ("ON " and a word) and the event text.
struct TEventQuery {
  std::string SenderMask, Victim, Channel, EventName, Text;
  bool IsChannel = false, IsOperator = false;
};

// The entry points of the user's automation (aliases, events, scripts).
// Every default finds nothing and runs nothing, so a connection works
// without them; the alias engine and the script engine install their own.
class TAutomation {
 public:
  virtual ~TAutomation() = default;
  // The alias named Word (upper case) of the connection's alias set.
  virtual bool FindAlias(TServerWindow& Server, const std::string& Word, std::vector<std::string>& Body) {
    return (void)Server, (void)Word, (void)Body, false;
  }
  // The first pass over an alias body; true when the second should run.
  virtual bool ExpandAlias(TServerWindow& Server, TCommandSender Sender, const std::vector<std::string>& Body,
                           const std::string& TargetName, TCommandVariables& Vars) {
    return (void)Server, (void)Sender, (void)Body, (void)TargetName, (void)Vars, false;
  }
  virtual void ExpandWords(TServerWindow& Server, TCommandSender Sender, const std::vector<std::string>& Body,
                           const std::string& TargetName, TCommandVariables& Vars) {
    (void)Server, (void)Sender, (void)Body, (void)TargetName, (void)Vars;
  }
  // The user's items of one of the four popup menus, from its popup file.
  virtual TUserPopup UserPopup(TPopupKind Kind) { return (void)Kind, TUserPopup{}; }
  // The command text of the first event line that matches, if any.
  virtual bool MatchEvent(TServerWindow& Server, const TEventQuery& Query, std::string& Command) {
    return (void)Server, (void)Query, (void)Command, false;
  }
  // Compiles an alias body as a script (and runs it when RunNow), or runs
  // the script of that name: the cached one, else its alias compiled and
  // run at once. Result receives the script's result in decimal; false when
  // nothing ran (no such script, a failed compile).
  virtual bool CompileScriptAlias(TServerWindow& Server, TCommandSender Sender,
                                  const std::vector<std::string>& Body, bool RunNow, std::string& Result,
                                  const std::string& TargetName, const std::string& ScriptName,
                                  TCommandVariables& Vars) {
    return (void)Server, (void)Sender, (void)Body, (void)RunNow, (void)Result, (void)TargetName,
           (void)ScriptName, (void)Vars, false;
  }
  virtual bool RunScript(TServerWindow& Server, TCommandSender Sender, const std::string& ScriptName,
                         std::string& Result, const std::string& TargetName, TCommandVariables& Vars) {
    return (void)Server, (void)Sender, (void)ScriptName, (void)Result, (void)TargetName, (void)Vars, false;
  }
  // The user levels of the connection's event set, each "level" or
  // "level description", in their order; none without an event set.
  virtual std::vector<std::string> UserLevels(TServerWindow& Server) {
    return (void)Server, std::vector<std::string>{};
  }
  // The connection closed: what lived only for it (the compiled scripts)
  // goes.
  virtual void ConnectionClosed(TServerWindow& Server) { (void)Server; }
  // Server is being destroyed: the sets it held are released.
  virtual void ServerWindowGone(TServerWindow& Server) { (void)Server; }
};
void SetAutomation(TAutomation* Automation);  // null: the default
TAutomation& Automation();

}  // namespace vemba
