// The interpreter's user-level commands: ADDUSER, REMUSER, CHLEVEL, ENABLE
// and DISABLE. Each works on its server window's event set and rewrites the
// event file (keeping a backup) when it changed something.

#include "automation/bots.h"
#include "foundation/addrmask.h"
#include "foundation/usermode.h"
#include "foundation/utils.h"
#include "server/servwin_commands.h"
#include "textview/line_codes.h"

namespace vemba {
namespace {

TEventSetLookup EventSetOf = nullptr;

constexpr size_t MaxNickLength = 45;

TEventSystemRec* EventSetOfCall(TCommandCall& Call) { return EventSetOf ? EventSetOf(Call.Server) : nullptr; }

// The lines a command reports, shown once its changes are made and saved:
// showing a line may run other commands, which must find the set settled.
struct TReport {
  std::vector<std::string> Lines;
  void Note(const std::string& Text) { Lines.push_back(TypeTag(mtNote) + Text); }
  void Error(const std::string& Text) { Lines.push_back(TypeTag(mtError) + Text); }
  void Separator() { Lines.push_back("-"); }
};

void Finish(TCommandCall& Call, const TEventSystemRec& Set, bool Changed, const TReport& Report) {
  TBackupSave saved;
  if (Changed) saved = SaveEventFile(Set.FileName, Set.Levels, Set.Enabled, true);
  // The window outlives the command (its depth guard holds it).
  for (const std::string& line : Report.Lines) Call.Server.DisplayMessage(line);
  if (!saved.Error.empty()) Call.ShowErrorBreak(saved.Error);
}

// A level pattern as the commands read it: "*" appended when it has none.
std::string LevelPattern(std::string Pattern) {
  if (Pattern.find('*') == std::string::npos) Pattern += '*';
  return Pattern;
}

bool LevelMatches(const std::string& Pattern, const TBotList& Level) {
  return MatchWildcard(AsciiLowerCase(Pattern), AsciiLowerCase(Level.LevelName));
}

// ADDUSER and REMUSER: [-q] levels address mode.
void ChangeUsers(TCommandCall& Call, bool Add) {
  TEventSystemRec* set = EventSetOfCall(Call);
  if (!set) return;
  std::string levels = Call.NextWord();
  const bool quiet = SameText(levels, "-q");
  if (quiet) levels = Call.NextWord();
  const std::string address = Call.NextWord();
  const std::string modeWord = Call.NextWord();
  if (levels.empty() || address.empty() || modeWord.empty()) return;
  int32_t mode = 0;
  if (!StrToIntStrict(modeWord, mode)) {
    Call.ShowErrorBreak("Invalid mask mode [0..5]: " + modeWord);
    return;
  }
  if (mode < 0 || mode > 5) {
    Call.ShowErrorBreak("Mask mode out of range [0..5]: " + modeWord);
    return;
  }
  if (address.find('!') == std::string::npos) {
    // A bare nick: the command runs again with the address once the WHOIS
    // reply is in.
    Call.Server.LookupHostCommand(address, "/" + Call.Word + " " + (quiet ? "-q " : "") + levels +
                                               " $nick $+ ! $+ $ident $+ @ $+ $address " + modeWord);
    return;
  }
  const std::string nick = address.substr(0, std::min(address.find('!'), MaxNickLength));
  const std::string entry = MakeAddressMask(TBanMethod(mode), address);

  TReport report;
  bool matched = false, changed = false;
  size_t start = 0;
  while (start <= levels.size()) {
    size_t end = levels.find(',', start);
    if (end == std::string::npos) end = levels.size();
    const std::string pattern = LevelPattern(levels.substr(start, end - start));
    start = end + 1;
    for (int i = 0; i < set->Levels.Count(); ++i) {
      TBotList* level = LevelAt(set->Levels, i);
      if (!level || !LevelMatches(pattern, *level)) continue;
      matched = true;
      const int found = level->UserList.IndexOf(entry);
      if (Add && found < 0) {
        level->UserList.Add(entry);
        changed = true;
        if (!quiet) report.Note(nick + " (" + entry + ") has been added to " + level->LevelName);
      } else if (Add) {
        if (!quiet)
          report.Note(nick + " (" + level->UserList[found] + ") found in level " + level->LevelName);
      } else if (found >= 0) {
        level->UserList.Delete(found);
        changed = true;
        if (!quiet) report.Note(nick + " (" + entry + ") has been removed from " + level->LevelName);
      }
    }
  }
  if (matched && !quiet) report.Separator();
  Finish(Call, *set, changed, report);
}

void AddUser(TCommandCall& Call) { ChangeUsers(Call, true); }
void RemUser(TCommandCall& Call) { ChangeUsers(Call, false); }

// Accepted for the scripts that use it; levels are changed in the events
// editor.
void ChLevel(TCommandCall& Call) { Call.ClearRest(); }

// ENABLE and DISABLE: [-Q] [level].
void SwitchEvents(TCommandCall& Call, bool On) {
  TEventSystemRec* set = EventSetOfCall(Call);
  if (!set) return;
  std::string word = Call.NextWord();
  const bool quiet = SameText(word, "-q");
  if (quiet) word = Call.NextWord();
  const std::string state = On ? "Enabled" : "Disabled";
  TReport report;
  bool changed = false;
  if (word.empty()) {
    changed = set->Enabled != On;
    set->Enabled = On;
    if (!quiet) {
      report.Note("Events have been " + state);
      report.Separator();
    }
  } else {
    const std::string pattern = LevelPattern(AsciiUpperCase(word));
    bool matched = false;
    for (int i = 0; i < set->Levels.Count(); ++i) {
      TBotList* level = LevelAt(set->Levels, i);
      if (!level || !LevelMatches(pattern, *level)) continue;
      matched = true;
      changed |= level->Checked != On;
      level->Checked = On;
      if (!quiet) report.Note("Event level " + level->LevelName + " has been " + state);
    }
    if (!quiet && matched) report.Separator();
    if (!quiet && !matched) {
      report.Error("Event level " + pattern + " was not found.");
      report.Separator();
    }
  }
  Finish(Call, *set, changed, report);
}

void Enable(TCommandCall& Call) { SwitchEvents(Call, true); }
void Disable(TCommandCall& Call) { SwitchEvents(Call, false); }

}  // namespace

void InstallUserLevelCommands(TEventSetLookup Lookup) {
  EventSetOf = Lookup;
  RegisterCommandHandler("ADDUSER", AddUser);
  RegisterCommandHandler("REMUSER", RemUser);
  RegisterCommandHandler("CHLEVEL", ChLevel);
  RegisterCommandHandler("ENABLE", Enable);
  RegisterCommandHandler("DISABLE", Disable);
}

}  // namespace vemba
