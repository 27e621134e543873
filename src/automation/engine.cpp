/*
 * Connects the command interpreter and the windows to aliases, event files and popups through one
 * engine object. A run has two halves: ExpandAlias prepares the lines and keeps them in FPrepared,
 * and ExpandWords takes them out and runs them. Alias and event sets are shared by file name and
 * counted; Held records which ones a window has taken, and GetAliasSet and GetEventSet take them
 * on first use or after the window's file name changed. FireWindowEvent turns a matched event into
 * lines to run. InstallAliasEngine registers it all, and ServerWindowGone must be called for a
 * closing window to give its sets back.
 */
#include "automation/engine.h"

#include "automation/events.h"
#include "automation/script_host.h"
#include "automation/popups.h"
#include "channels/childwin.h"
#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/strings.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace vemba {

// --- The engine -----------------------------------------------------------------

TAliasEngine& AliasEngine() {
  static TAliasEngine engine;
  return engine;
}

bool TAliasEngine::FindAlias(TServerWindow& Server, const std::string& Word, std::vector<std::string>& Body) {
  // The qualifier is needed: inside the class the plain name finds this member and not the free
  // function that searches a list.
  return vemba::FindAlias(GetAliasSet(Server), Word, Body);
}

bool TAliasEngine::ExpandAlias(TServerWindow& Server, TCommandSender Sender,
                               const std::vector<std::string>& Body, const std::string& TargetName,
                               TCommandVariables& Vars) {
  // Cleared first, so that a run that fails below leaves no older result for ExpandWords to pick
  // up.
  FPrepared = {};
  // Called for its effect: the window holds the set of its present alias file before step 1 looks
  // for called aliases.
  GetAliasSet(Server);
  // Step 1 changes its list in place, so it works on a copy and the caller's Body stays untouched.
  std::vector<std::string> lines = Body;
  if (!PrepareAliasLines(Server, lines)) return false;
  TAliasRun run{Server, Sender, TargetName, Vars, {}};
  std::vector<TExpandedLine> expanded;
  if (!ExpandAliasLines(run, lines, expanded)) return false;
  // Body and Vars are remembered by address, as a mark of which call this result belongs to; their
  // contents are not compared later.
  FPrepared = {&Body, &Vars, run.LastInput, std::move(expanded)};
  return true;
}

void TAliasEngine::ExpandWords(TServerWindow& Server, TCommandSender Sender,
                               const std::vector<std::string>& Body, const std::string& TargetName,
                               TCommandVariables& Vars) {
  // The prepared lines are used when both addresses match, so a caller must pass the same two
  // objects to both calls. Otherwise the first two steps are done here, dialogs included.
  if (FPrepared.Body != &Body || FPrepared.Vars != &Vars) {
    if (!ExpandAlias(Server, Sender, Body, TargetName, Vars)) return;
  }
  // Taken out before anything runs, because a line that runs may start another alias, whose
  // ExpandAlias overwrites FPrepared. The reset also clears the two addresses, so the same result
  // cannot run twice.
  TPrepared prepared = std::move(FPrepared);
  FPrepared = {};
  TAliasRun run{Server, Sender, TargetName, Vars, prepared.LastInput};
  ExpandWordsAndRun(run, prepared.Lines);
}

bool TAliasEngine::MatchEvent(TServerWindow& Server, const TEventQuery& Query, std::string& Command) {
  return vemba::MatchEvent(Query, Command, GetEventSet(Server));
}

std::vector<std::string> TAliasEngine::UserLevels(TServerWindow& Server) {
  return LevelNames(GetEventSet(Server));
}

TUserPopup TAliasEngine::UserPopup(TPopupKind Kind) { return BuildPopupMenu(PopupDefinition(Kind)); }

// --- Shared event sets ------------------------------------------------------------

namespace {

std::vector<std::pair<std::string, std::unique_ptr<TEventSystemRec>>>& EventSets() {
  static std::vector<std::pair<std::string, std::unique_ptr<TEventSystemRec>>> sets;
  return sets;
}

auto FindEventEntry(const std::string& FileName) {
  const std::string key = AsciiLowerCase(FileName);
  auto& sets = EventSets();
  return std::find_if(sets.begin(), sets.end(), [&](const auto& e) { return e.first == key; });
}

void LoadEvents(TEventSystemRec& Rec) {
  for (const std::string& message : LoadEventFile(Rec)) Prompts().ShowMessage(message);
}

}  // namespace

bool AcquireEventSet(const std::string& FileName, bool Reload) {
  auto it = FindEventEntry(FileName);
  if (it == EventSets().end()) {
    auto rec = std::make_unique<TEventSystemRec>();
    rec->FileName = FileName;
    // A new set with Reload is read further down instead, so the file is loaded once and its
    // messages appear once.
    if (!Reload) LoadEvents(*rec);
    EventSets().emplace_back(AsciiLowerCase(FileName), std::move(rec));
    it = EventSets().end() - 1;
  }
  TEventSystemRec& rec = *it->second;
  ++rec.RefCount;
  if (Reload) {
    // The record stays in place and only its levels are replaced: pointers to the set remain good
    // after a reload, but TBotList pointers taken from it do not.
    FreeLevelList(rec.Levels);
    LoadEvents(rec);
  }
  return true;
}

bool ReleaseEventSet(const std::string& FileName) {
  auto it = FindEventEntry(FileName);
  if (it == EventSets().end()) return false;
  // The last holder's release destroys the record, so a pointer from FindEventSet must not be kept
  // beyond it.
  if (--it->second->RefCount <= 0) {
    FreeLevelList(it->second->Levels);
    EventSets().erase(it);
  }
  return true;
}

TEventSystemRec* FindEventSet(const std::string& FileName) {
  auto it = FindEventEntry(FileName);
  return it == EventSets().end() ? nullptr : it->second.get();
}

void FreeEventSets() {
  for (auto& [name, rec] : EventSets()) FreeLevelList(rec->Levels);
  EventSets().clear();
}

// --- The sets a window holds -------------------------------------------------------

namespace {

struct THeldSets {
  bool HasAlias = false, HasEvent = false;
  // These are the names the sets were acquired under. The window's own file name may have changed
  // since, and a release under the new name would count down the wrong set.
  std::string AliasFile, EventFile;
};

std::map<const TServerWindow*, THeldSets>& Held() {
  // Keyed by the window's address, so an entry has to go with its window; a later window at the
  // same address would otherwise inherit it. References into a std::map stay valid while other
  // windows are added.
  static std::map<const TServerWindow*, THeldSets> held;
  return held;
}

// The program's folder is seeded with an empty default alias file, so a
// first start reads an empty set instead of reporting a missing file.
void SeedDefaultAliasFile(const std::string& FileName) {
  std::string seeded = "aliases.irc";
  QualifyFileName("", seeded);
  std::string bytes;
  // A failed read alone could also mean a file that exists but cannot be opened; the access check
  // keeps such a file from being replaced by an empty one.
  if (FileName == seeded && !ReadWholeFile(FileName, bytes) && ::access(FileName.c_str(), F_OK) != 0)
    WriteFileReplacing(FileName, "", false);
}

void HoldAliasSet(TServerWindow& Server, bool Reload) {
  // This has to come before the set is acquired, since loading a missing file brings up a message
  // box.
  SeedDefaultAliasFile(Server.FAliasFile);
  THeldSets& h = Held()[&Server];
  // The old set is released before the new one is taken. When this window is the sole holder and
  // the name is unchanged, the count falls to 0, the set is destroyed and the next line reads the
  // file again, even without Reload; earlier list pointers are then dead.
  if (h.HasAlias) ReleaseAliasSet(h.AliasFile);
  AcquireAliasSet(Server.FAliasFile, Reload);
  h.AliasFile = Server.FAliasFile;
  h.HasAlias = true;
}

void HoldEventSet(TServerWindow& Server, bool Reload) {
  THeldSets& h = Held()[&Server];
  if (h.HasEvent) ReleaseEventSet(h.EventFile);
  AcquireEventSet(Server.FEventFile, Reload);
  h.EventFile = Server.FEventFile;
  h.HasEvent = true;
}

}  // namespace

TAliasList* GetAliasSet(TServerWindow& Server) {
  const THeldSets& h = Held()[&Server];
  // The names are compared exactly, so a changed file name is noticed at the next call without any
  // notice from the window; even a change of case makes it take the set anew.
  if (!h.HasAlias || h.AliasFile != Server.FAliasFile) HoldAliasSet(Server, false);
  return FindAliasSet(Server.FAliasFile);
}

TEventSystemRec* GetEventSet(TServerWindow& Server) {
  const THeldSets& h = Held()[&Server];
  if (!h.HasEvent || h.EventFile != Server.FEventFile) HoldEventSet(Server, false);
  return FindEventSet(Server.FEventFile);
}

void TAliasEngine::ServerWindowGone(TServerWindow& Server) {
  DropScriptState(Server);
  DropUserVariables(Server);
  auto it = Held().find(&Server);
  if (it == Held().end()) return;
  if (it->second.HasAlias) ReleaseAliasSet(it->second.AliasFile);
  if (it->second.HasEvent) ReleaseEventSet(it->second.EventFile);
  Held().erase(it);
  // The result is dropped whichever window it was prepared for. ExpandWords then finds no matching
  // address and prepares the lines afresh.
  if (FPrepared.Vars) FPrepared = {};
}

namespace {

// The one walk of both switches: File is the window's file name field and
// SetFile its setter, Hold takes the set of the name it now holds.
void SwitchFile(const std::string& ProfileFile, const std::string& OldFile, const std::string& NewFile,
                const std::string TServerWindow::*File, void (TServerWindow::*SetFile)(const std::string&),
                void (*Hold)(TServerWindow&, bool)) {
  // With two different names, the windows of the profile move to NewFile. With the same name
  // nothing moves, and the windows that use the file take it again, which re-reads it.
  const bool changed = !SameText(OldFile, NewFile);
  int acquired = 0;
  for (TServerWindow* s : TServerWindow::ServerWindows()) {
    if (changed && s->FProfileFile == ProfileFile) {
      (s->*SetFile)(NewFile);
      s->LoadServerScripts(true);
    } else if (SameText(s->*File, NewFile)) {
      (s->*SetFile)(NewFile);
    } else {
      continue;
    }
    // The first window served passes Reload as true and the others false: with three windows the
    // file is read for the first, and the other two join the set just loaded.
    Hold(*s, acquired++ == 0);
  }
}

}  // namespace

void SwitchAliasFile(const std::string& ProfileFile, const std::string& OldFile, const std::string& NewFile) {
  SwitchFile(ProfileFile, OldFile, NewFile, &TServerWindow::FAliasFile, &TServerWindow::SetAliasFile,
             HoldAliasSet);
}

void SwitchEventFile(const std::string& ProfileFile, const std::string& OldFile, const std::string& NewFile) {
  SwitchFile(ProfileFile, OldFile, NewFile, &TServerWindow::FEventFile, &TServerWindow::SetEventFile,
             HoldEventSet);
}

// --- Running lines and window events --------------------------------------------------

void RunAliasLines(TServerWindow& Server, TCommandSender Sender, const std::vector<std::string>& Lines,
                   const std::string& TargetName, TCommandVariables& Vars) {
  Server.RunAliasLines(Sender, Lines, TargetName, Vars, TargetWindowOf(Sender));
}

void AddExtraVariables(const std::vector<std::string>& Pairs, TCommandVariables& Vars) {
  for (const std::string& pair : Pairs) {
    const size_t eq = pair.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    // The whole run of "=" is skipped: "mode==+o" gives the name "mode" and the value "+o". A pair
    // that ends in "=" gives an empty value.
    const size_t value = std::min(pair.find_first_not_of('=', eq), pair.size());
    // Names are cut to 80 characters; values keep their full length.
    Vars.SetString(pair.substr(0, std::min<size_t>(eq, 80)), pair.substr(value));
  }
}

TEventResult FireWindowEvent(TMessageWindow& Window, const std::string& Name, const std::string& Nick,
                             const std::string& Address, const std::string& Victim,
                             const std::vector<std::string>& Extra, const std::string& Text) {
  TServerWindow& server = Window.Server();
  TEventQuery query;
  query.SenderMask = Nick + "!" + Address;
  query.Victim = Victim;
  query.Channel = Window.FTarget;
  query.EventName = Name;
  query.Text = Text;
  query.IsChannel = Window.IsChannel();
  query.IsOperator = Window.FOwnOp;
  std::string command;
  TEventResult result;
  if (!Automation().MatchEvent(server, query, command)) return result;
  result.Matched = true;
  // The ending tells whether the event is shown and is no part of the command: "/beep:+" sets Show
  // to 1 and runs "/beep". It must come off before the list is split, or the last line would carry
  // it. A command of just these two characters is left alone.
  if (command.size() > 2 && command.compare(command.size() - 2, 2, ":+") == 0) {
    result.Show = 1;
    command.resize(command.size() - 2);
  } else if (command.size() > 2 && command.compare(command.size() - 2, 2, ":-") == 0) {
    result.Show = -1;
    command.resize(command.size() - 2);
  }
  const std::vector<std::string> lines = SplitCommandList(command);
  // A match without lines to run still returns Matched and Show, so an event line can steer the
  // display alone.
  if (lines.empty()) return result;
  TCommandVariables vars;
  AddExtraVariables(Extra, vars);
  // Set after the extra pairs, so where a pair has one of these names the event's own value is the
  // last one stored.
  vars.SetString("#", Window.FTarget);
  vars.SetString("nick", Nick);
  vars.SetString("address", Address);
  if (!Text.empty()) vars.SetString("0", Text);
  // The lines run before the result is returned, and nothing reads Window after them.
  server.RunAliasLines(&Window, lines, Window.FTarget, vars, &Window);
  return result;
}

void InstallEngineCommands();

void InstallAliasEngine(TProgramFacts Facts) {
  SetProgramFacts(std::move(Facts));
  SetAutomation(&AliasEngine());
  SetEventHook(FireWindowEvent);
  InstallEngineCommands();
  // The commands get the look-up function and not a set, so they reach the set of the window's
  // present event file at the time they run.
  InstallUserLevelCommands(GetEventSet);
}

}  // namespace vemba
