// User levels and event files.

#include "automation/bots.h"

#include "foundation/addrmask.h"
#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include <algorithm>
#include <memory>

namespace vemba {

TBotList::TBotList(const std::string& Name) : LevelName(Name.substr(0, MaxLevelNameLength)) {
  UserList.SetSorted(true);
  UserList.Duplicates = dupIgnore;
}

TBotList* LevelAt(const TStringList& Levels, int Index) {
  return dynamic_cast<TBotList*>(Levels.Objects(Index));
}

// --- Event files --------------------------------------------------------------------

namespace {

constexpr char LevelsSection[] = "Levels";

void WriteNumberedList(TIniDocument& Ini, const std::string& Section, const std::string& Prefix,
                       const TStringList& List) {
  // Empty entries take no number, so the keys stay consecutive: "a", "", "b" with the prefix
  // "User" becomes User1=a, User2=b and UserCount=2.
  int n = 0;
  for (int i = 0; i < List.Count(); ++i)
    if (!List[i].empty()) Ini.WriteString(Section, Prefix + std::to_string(++n), List[i]);
  Ini.WriteString(Section, Prefix + "Count", std::to_string(n));
}

}  // namespace

std::string LevelNameProblem(const TStringList& Levels, const std::string& Name) {
  if (Name.empty()) return "A user level needs a name";
  // The name is written both as a section header and as the start of the key name + "Enabled",
  // where a "]" or "=" would end it early.
  if (Name.find_first_of("]=") != std::string::npos || Name[0] == ';')
    return "Invalid user level name: " + Name + " (no \"]\", \"=\" or leading \";\")";
  if (Levels.IndexOf(Name) >= 0) return "Duplicate user level name: " + Name;
  return {};
}

std::vector<std::string> LoadEventFile(TEventSystemRec& Rec) {
  std::vector<std::string> problems;
  FreeLevelList(Rec.Levels);
  const std::string file = SettingsPath(Rec.FileName);
  const TIniFile ini(file);
  Rec.Enabled = ini.ReadBool(LevelsSection, "Enabled", false);
  const int count = ini.ReadBoundedInteger(LevelsSection, "Count", 0, 0, MaxIniListCount);
  for (int i = 1; i <= count; ++i) {
    // The name is cut before it is checked, so two names that differ only after the 25th character
    // count as duplicates and the second is refused.
    const std::string name =
        ini.ReadString(LevelsSection, "Level" + std::to_string(i), "").substr(0, MaxLevelNameLength);
    if (std::string problem = LevelNameProblem(Rec.Levels, name); !problem.empty()) {
      // An unnamed entry is a gap in the numbering, not worth a message.
      if (!name.empty()) problems.push_back(problem + " in " + Rec.FileName);
      continue;
    }
    auto level = std::make_unique<TBotList>(name);
    level->Checked = ini.ReadBool(LevelsSection, name + "Enabled", true);
    ReadNumberedIniList(file, name, "User", level->UserList, TListGaps::Skip);
    ReadNumberedIniList(file, name, "Event", level->EventList, TListGaps::Skip);
    // Ownership passes from the unique_ptr to Levels, which deletes its objects; until this call
    // the level is freed by the pointer.
    Rec.Levels.AddObject(name, level.release());
  }
  return problems;
}

std::string EventFileText(const std::string& OldText, const TStringList& Levels, bool Enabled) {
  // The new text is built on the old one, so sections and keys that have nothing to do with the
  // levels are carried over.
  TIniDocument ini(OldText);
  // What the file held for levels that are gone (deleted or renamed) goes
  // with them, so that no stale section or numbered key outlives its level.
  int32_t oldCount = 0;
  // A count that cannot be read becomes 0, which skips the clean-up loop, and the clamp keeps a
  // huge number in the file from making that loop run on.
  if (!StrToIntStrict(ini.ReadString(LevelsSection, "Count", "0"), oldCount)) oldCount = 0;
  oldCount = std::clamp<int32_t>(oldCount, 0, MaxIniListCount);
  int newCount = 0;
  for (int j = 0; j < Levels.Count(); ++j) newCount += LevelAt(Levels, j) != nullptr;
  // Example: the file lists ops, friends, bans and Levels now holds ops, bans. The section
  // "friends" and the key "friendsEnabled" go, and Level3 is deleted because 3 > 2; the loop
  // further down then writes Level1=ops and Level2=bans.
  for (int i = 1; i <= oldCount; ++i) {
    const std::string key = "Level" + std::to_string(i);
    const std::string old = ini.ReadString(LevelsSection, key, "");
    bool kept = false;
    // SameText ignores case, so a level whose name changed only in case is not taken for a deleted
    // one.
    for (int j = 0; j < Levels.Count() && !kept; ++j)
      if (const TBotList* level = LevelAt(Levels, j)) kept = SameText(level->LevelName, old);
    if (!old.empty() && !kept) {
      ini.EraseSection(old);
      ini.DeleteKey(LevelsSection, old + "Enabled");
    }
    if (i > newCount) ini.DeleteKey(LevelsSection, key);
  }
  ini.WriteString(LevelsSection, "Enabled", Enabled ? "1" : "0");
  ini.WriteString(LevelsSection, "Count", std::to_string(Levels.Count()));
  int n = 0;
  for (int i = 0; i < Levels.Count(); ++i) {
    const TBotList* level = LevelAt(Levels, i);
    if (!level) continue;
    const std::string& name = level->LevelName;
    // The section is emptied before it is written again; otherwise a user list that shrank from
    // five entries to three would leave User4 and User5 behind.
    ini.EraseSection(name);
    ini.WriteString(LevelsSection, "Level" + std::to_string(++n), name);
    ini.WriteString(LevelsSection, name + "Enabled", level->Checked ? "1" : "0");
    WriteNumberedList(ini, name, "User", level->UserList);
    WriteNumberedList(ini, name, "Event", level->EventList);
  }
  return ini.Serialize();
}

TBackupSave SaveEventFile(const std::string& FileName, const TStringList& Levels, bool Enabled, bool Backup) {
  const std::string file = SettingsPath(FileName);
  // Writes the profile cache still holds reach the disk first, so the text
  // below starts from what the file really is.
  FlushPrivateProfile(file);
  std::string old;
  ReadWholeFile(file, old);
  return WriteFileWithBackup(file, EventFileText(old, Levels, Enabled), Backup);
}

void FreeLevelList(TStringList& Levels) { Levels.Clear(); }

// --- User levels ------------------------------------------------------------------

namespace {

// Where the channel part of a user entry "mask:#a;#b" begins: the first ":"
// before a channel name (or "#"), so that the colons of an IPv6 host stay in
// the mask.
size_t ChannelPartStart(const std::string& Entry) {
  // In "*!*@fe80::1:#a" the first colon is followed by ":", the second by "1" and the third by
  // "#", so the third is returned. A colon at the very end has nothing after it and does not
  // count.
  for (size_t p = Entry.find(':'); p != std::string::npos; p = Entry.find(':', p + 1))
    if (p + 1 < Entry.size() && std::string_view("#&+!").find(Entry[p + 1]) != std::string_view::npos)
      return p;
  return std::string::npos;
}

bool ChannelPartAdmits(const std::string& Channels, const std::string& Channel) {
  // Without a channel to compare, the channel part is no obstacle and the mask alone decides.
  if (Channel.empty()) return true;
  size_t start = 0;
  while (start <= Channels.size()) {
    size_t end = Channels.find(';', start);
    if (end == std::string::npos) end = Channels.size();
    const std::string item = Channels.substr(start, std::min(end - start, MaxUserMaskLength));
    // An item "#" alone stands for every channel. The comparison is exact, which works because
    // EntryAdmits lower-cases the entry and the caller passes Channel in lower case.
    if (item == "#" || item == Channel) return true;
    start = end + 1;
  }
  return false;
}

bool EntryAdmits(const std::string& Entry, const std::string& NickAddress, const std::string& Channel,
                 bool Strict) {
  const std::string entry = AsciiLowerCase(Entry);
  const size_t colon = ChannelPartStart(entry);
  // Without a channel part colon is npos, so min leaves just the length limit and the mask is the
  // entry's first 65 characters at most.
  const std::string mask = entry.substr(0, std::min(colon, MaxUserMaskLength));
  // An entry without a mask, such as ":#a", admits nobody.
  if (mask.empty() || !MatchAddress(mask, NickAddress, Strict)) return false;
  return colon == std::string::npos || ChannelPartAdmits(entry.substr(colon + 1), Channel);
}

}  // namespace

bool FindUserLevel(std::string& NickAddress, const std::string& Channel, std::string& LevelName,
                   const TEventSystemRec* EventSet) {
  NickAddress = AsciiLowerCase(NickAddress);
  if (!EventSet) return false;
  const size_t bang = NickAddress.find('!');
  // Strict is set when the part after "!" is exactly "*@*", as in "bob!*@*", where the nick is
  // known but the address is not.
  const bool strict =
      bang != std::string::npos && NickAddress.compare(bang + 1, std::string::npos, "*@*") == 0;
  // Walking from the end makes the first hit the last matching level. Neither the level's Checked
  // nor the set's Enabled is looked at here, so a switched-off level can still be the result.
  for (int i = EventSet->Levels.Count() - 1; i >= 0; --i) {
    const TBotList* level = LevelAt(EventSet->Levels, i);
    if (!level) continue;
    for (int u = 0; u < level->UserList.Count(); ++u) {
      if (!EntryAdmits(level->UserList[u], NickAddress, Channel, strict)) continue;
      LevelName = level->LevelName;
      // The search stops at the first level that admits the user: if its name is empty the result
      // is false, and earlier levels are not tried.
      return !LevelName.empty();
    }
  }
  return false;
}

std::string GetUserLevel(const std::string& NickAddress, const std::string& Channel,
                         const TEventSystemRec* EventSet) {
  // FindUserLevel lower-cases its argument in place, so it gets a copy and the caller's string
  // stays as it was.
  std::string address = NickAddress, level;
  return FindUserLevel(address, Channel, level, EventSet) ? level : std::string();
}

std::vector<std::string> LevelNames(const TEventSystemRec* EventSet) {
  std::vector<std::string> names;
  if (!EventSet) return names;
  for (int i = 0; i < EventSet->Levels.Count(); ++i) names.push_back(EventSet->Levels[i]);
  return names;
}

}  // namespace vemba
