// User levels and event files.

#include "automation/bots.h"

namespace vemba {

TBotList::TBotList(const std::string& Name) : LevelName(Name.substr(0, MaxLevelNameLength)) {
  UserList.SetSorted(true);
  UserList.Duplicates = dupIgnore;
}

TBotList* LevelAt(const TStringList& Levels, int Index) {
  return dynamic_cast<TBotList*>(Levels.Objects(Index));
}

std::vector<std::string> LoadEventFile(TEventSystemRec& Rec) {
  FreeLevelList(Rec.Levels);
  Rec.Enabled = false;
  return {};
}

TEventFileSave SaveEventFile(const std::string&, const TStringList&, bool, bool) { return {}; }

std::string EventFileText(const std::string& OldText, const TStringList&, bool) { return OldText; }

void FreeLevelList(TStringList& Levels) { Levels.Clear(); }

std::string LevelNameProblem(const TStringList&, const std::string&) { return {}; }

bool FindUserLevel(std::string&, const std::string&, std::string&, const TEventSystemRec*) { return false; }

std::string GetUserLevel(const std::string&, const std::string&, const TEventSystemRec*) { return {}; }

std::vector<std::string> LevelNames(const TEventSystemRec*) { return {}; }

void InstallUserLevelCommands(TEventSetLookup) {}

}  // namespace vemba
