/*
 * Lets a running script act on its connection and keeps what each server window holds for scripts.
 * Calls that need the server window or the conversation window first fetch it through Server(),
 * Target() or Channel(), which give null once it has gone, so a late call yields an empty result
 * or does nothing. Breathe() is where messages run, and it ends the run by exception when the
 * window went meanwhile. Compiled scripts sit in one map keyed by window address, so
 * DropScriptState() has to run when a window is destroyed. InstallScriptFile() is separate and
 * works on an alias list alone.
 */
#include "automation/script_host.h"

#include "automation/alias_commands.h"
#include "automation/alias_expand.h"
#include "automation/bots.h"
#include "automation/engine.h"
#include "channels/childwin.h"
#include "platform/dde.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/strings.h"

#include <map>

namespace vemba {

// --- The host of one run -------------------------------------------------------

TConnectionScriptHost::TConnectionScriptHost(TServerWindow& Server, TCommandSender Sender)
    : FGuard(Server.LifeGuard()), FServer(&Server), FSender(Sender), FTarget(TargetWindowOf(Sender)) {}

// FServer is a plain pointer and may dangle; the weak guard decides whether it may still be handed
// out.
TServerWindow* TConnectionScriptHost::Server() const { return FGuard.expired() ? nullptr : FServer; }

// The address is looked up among the registered windows before anything is read through it, since
// nothing clears FTarget when that window is destroyed.
TTargetWindow* TConnectionScriptHost::Target() const {
  return FTarget && IsTargetWindow(FTarget) && Server() ? FTarget : nullptr;
}

// The cast gives null both for a name not found and for a window of another kind, so callers have
// a single test to make.
TMessageWindow* TConnectionScriptHost::Channel(const std::string& Name) const {
  TServerWindow* server = Server();
  if (!server) return nullptr;
  return dynamic_cast<TMessageWindow*>(server->FindTargetWindow(Name).Window);
}

// The window named by /SET DEBUGWIN while it is there, else the status view.
void TConnectionScriptHost::ScriptOutput(const std::string& Line) {
  TServerWindow* server = Server();
  if (!server) return;
  const std::string& name = AliasSettings().DebugWindowName;
  if (!name.empty()) {
    const TFoundWindow found = server->FindTargetWindow(name);
    if (auto* window = dynamic_cast<TMessageWindow*>(found.Window)) return window->AddLineStr(Line);
    // The name can resolve to a server without a conversation window; the line then goes to that
    // server's display, which need not be this connection's.
    if (found.Server) return found.Server->DisplayMessage(Line);
  }
  server->DisplayMessage(Line);
}

void TConnectionScriptHost::StatusMessage(const std::string& Line) {
  if (TServerWindow* server = Server()) server->DisplayMessage(Line);
}

void TConnectionScriptHost::StatusSeparator() { StatusMessage("-"); }

// As if typed in the conversation window the script runs for; otherwise a
// command of the server window.
void TConnectionScriptHost::Command(const std::string& Line) {
  TServerWindow* server = Server();
  if (!server) return;
  if (auto* window = dynamic_cast<TMessageWindow*>(Target())) return window->HandleInput(Line, false);
  // With no conversation window the server window itself stands as the sender.
  server->ProcessCommand(server, Line);
}

void TConnectionScriptHost::Breathe() {
  TServerWindow* server = Server();
  if (!server) throw EScriptException("the server window went");
  {
    // Held: a form closed meanwhile outlives the pump.
    TCommandDepth depth(*server);
    ProcessMessages();
  }
  // Asked through the guard and not through the local pointer, which may be stale by now. The hold
  // above has already been released, so a window that was waiting for it may be gone.
  if (TServerWindow::ClosedMeanwhile(FGuard)) throw EScriptException("the server window went");
}

bool TConnectionScriptHost::IdentifierValue(const std::string& Name, std::string& Value) {
  TServerWindow* server = Server();
  if (!server) return false;
  bool abort = false;
  // Once the conversation window has gone, FSender would refer to a dead window, so the server
  // window takes its place.
  return vemba::IdentifierValue(*server, Target() ? FSender : TCommandSender(server), Name, Value, abort,
                                true);
}

// Value is left untouched when the variable does not exist, and the false result tells that apart
// from an empty variable.
bool TConnectionScriptHost::UserVariable(const std::string& Name, std::string& Value) {
  TServerWindow* server = Server();
  const std::string* value = server ? UserVariables(*server).Value(Name) : nullptr;
  if (!value) return false;
  Value = *value;
  return true;
}

int32_t TConnectionScriptHost::MembersCount() {
  auto* window = dynamic_cast<TMessageWindow*>(Target());
  return window ? window->Names().Count() : 0;
}

bool TConnectionScriptHost::FindNamesList(const std::string& Channel, int32_t& Count,
                                          int32_t& SelectedCount) {
  TMessageWindow* window = this->Channel(Channel);
  if (!window) return false;
  Count = window->Names().Count();
  SelectedCount = static_cast<int32_t>(window->GetSelectedEntries().size());
  return true;
}

std::string TConnectionScriptHost::NamesEntry(const std::string& Channel, int32_t Index) {
  TMessageWindow* window = this->Channel(Channel);
  // Scripts count from 1 and the list from 0: with 3 names, index 1 reads item 0 and index 3 item
  // 2, while 0 and 4 give an empty text.
  if (!window || Index < 1 || Index > window->Names().Count()) return {};
  return window->Names().Item(Index - 1).Text;
}

std::string TConnectionScriptHost::SelectedNick(const std::string& Channel, int32_t Index) {
  TMessageWindow* window = this->Channel(Channel);
  std::string nick;
  if (!window || !window->GetSelectedNick(Index, nick)) return {};
  return nick;
}

std::string TConnectionScriptHost::UserLevel(const std::string& Address, const std::string& Channel) {
  TServerWindow* server = Server();
  return server ? GetUserLevel(Address, Channel, GetEventSet(*server)) : std::string();
}

std::string TConnectionScriptHost::DdeRequest(const std::string& Service, const std::string& Topic,
                                              const std::string& Item) {
  // A failed request and an empty answer look the same to the script.
  return DdeRequestValue(Service, Topic, Item).value_or(std::string());
}

void TConnectionScriptHost::DdePoke(const std::string& Service, const std::string& Topic,
                                    const std::string& Item, const std::string& Data) {
  // An empty item is sent as a text of two quote characters.
  vemba::DdePoke(Service, Topic, Item.empty() ? "\"\"" : Item, Data);  // failures are silent
}

TScriptValue TConnectionScriptHost::WindowBuiltin(TScriptRun& Run, uint8_t Token,
                                                  const std::vector<TScriptValue>& Args) {
  TServerWindow* server = Server();
  if (!server) return TScriptHost::WindowBuiltin(Run, Token, Args);
  return ScriptWindowSystem().WindowBuiltin(*server, Run, Token, Args);
}

// --- The script windows' seam -----------------------------------------------------

TScriptValue TScriptWindowSystem::WindowBuiltin(TServerWindow&, TScriptRun& Run, uint8_t Token,
                                                const std::vector<TScriptValue>& Args) {
  TScriptHost none;
  return none.WindowBuiltin(Run, Token, Args);
}

namespace {

TScriptWindowSystem DefaultWindowSystem;
// Points to the default until another system is set and is not null, so ScriptWindowSystem() can
// dereference it unchecked.
TScriptWindowSystem* CurrentWindowSystem = &DefaultWindowSystem;

}  // namespace

void SetScriptWindowSystem(TScriptWindowSystem* System) {
  CurrentWindowSystem = System ? System : &DefaultWindowSystem;
}

TScriptWindowSystem& ScriptWindowSystem() { return *CurrentWindowSystem; }

// --- The caches ---------------------------------------------------------------------

namespace {

std::map<const TServerWindow*, TScriptCache>& Caches() {
  static std::map<const TServerWindow*, TScriptCache> caches;
  return caches;
}

}  // namespace

// The first request for a window creates its empty cache. The reference survives insertions for
// other windows, as map entries do not move, but ends with DropScriptState().
TScriptCache& ScriptCache(TServerWindow& Server) { return Caches()[&Server]; }

void DropScriptState(TServerWindow& Server) {
  // Looked up with find, because ScriptCache() would create an entry for the window that is going.
  auto it = Caches().find(&Server);
  if (it != Caches().end()) {
    // Out of the map first: nothing freed here may find it half gone.
    TScriptCache cache = std::move(it->second);
    Caches().erase(it);
  }
  ScriptWindowSystem().ServerWindowGone(Server);
}

// --- Script files as aliases -----------------------------------------------------------

bool InstallScriptFile(const std::string& FileName, TAliasList* Aliases) {
  if (!Aliases) return false;
  const std::string path = SettingsPath(FileName);
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    Prompts().ShowMessage("Script not found:" + FileName);
    return false;
  }
  // Without a "/" the search gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  // "scripts/greet me.qel" becomes "greet me.qel", then "greet", and is installed as "[GREET]".
  std::string base = FileName.substr(FileName.find_last_of('/') + 1);
  base.resize(std::min(base.find_first_of(" ."), base.size()));
  const std::string name = AsciiUpperCase("[" + base + "]");
  try {
    auto existing = std::find_if(Aliases->begin(), Aliases->end(),
                                 [&](const TAlias& a) { return SameText(a.Name, name); });
    if (existing != Aliases->end()) {
      if (Prompts().MessageBox("Replace current " + name + " definition?", "Confirm",
                               MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
      // The question let messages run: the entry is looked up again.
      existing = std::find_if(Aliases->begin(), Aliases->end(),
                              [&](const TAlias& a) { return SameText(a.Name, name); });
      if (existing != Aliases->end()) Aliases->erase(existing);
    }
    // Appended at the end even when it replaces an entry; the alias editor relies on this and
    // takes the last element as the installed one.
    Aliases->push_back(TAlias{name, SplitTextLines(bytes)});
  } catch (const std::exception&) {
    Prompts().ShowMessage("Unable to install script");
    return false;
  }
  return true;
}

}  // namespace vemba
