#pragma once
// User levels and event files. A level has a name, an on/off switch, the
// address masks of its users and its event lines. The levels of an event set
// form an ordered list: a user belongs to the last level whose masks match
// him and gets the event lines of that level and of every level before it.
//
// Event files are INI files:
//   [Levels] Enabled=1|0  Count=N  Level1..LevelN=name  <name>Enabled=1|0
//   [<name>] UserCount, User1.. (entries "mask" or "mask:#a;#b")
//            EventCount, Event1.. (event lines, see events.h)

#include "foundation/backup_file.h"
#include "platform/strings.h"

#include <string>
#include <vector>

namespace vemba {

class TServerWindow;

constexpr size_t MaxLevelNameLength = 25;
constexpr size_t MaxUserMaskLength = 65;

// One user level.
class TBotList : public TObject {
 public:
  // Name is cut to MaxLevelNameLength.
  explicit TBotList(const std::string& Name);

  bool Checked = true;    // the level is enabled
  std::string LevelName;  // at most MaxLevelNameLength characters
  TStringList UserList;   // sorted, duplicates ignored, without regard to case
  TStringList EventList;  // in file order
};

// One event file loaded once and shared by the server windows naming it.
// The sets themselves (acquire, release, find, switch) are kept by the alias
// engine beside the alias sets; this unit loads, saves and searches one.
struct TEventSystemRec {
  int RefCount = 0;
  std::string FileName;
  TStringList Levels;    // level name -> TBotList, in file order; owns its objects
  bool Enabled = false;  // the master switch
  TEventSystemRec() { Levels.OwnsObjects = true; }
  // A copy would share the levels it does not own: moves only.
  TEventSystemRec(const TEventSystemRec&) = delete;
  TEventSystemRec& operator=(const TEventSystemRec&) = delete;
  TEventSystemRec(TEventSystemRec&&) = default;
  TEventSystemRec& operator=(TEventSystemRec&&) = default;
};

// The level of Levels at Index (null when the line carries none).
TBotList* LevelAt(const TStringList& Levels, int Index);

// Loads Rec.FileName into Rec (a missing file gives an empty, disabled set).
// A level whose name is refused (LevelNameProblem) is skipped; the result
// holds one message per skipped level, for the caller to show.
std::vector<std::string> LoadEventFile(TEventSystemRec& Rec);

// Writes the levels and the master switch to FileName through a temporary
// file and a rename. With Backup, the previous content is kept as the ".bak"
// file when the content changes. A failure leaves the file and its backup as
// they were; the result says what happened, for the caller to report.
TBackupSave SaveEventFile(const std::string& FileName, const TStringList& Levels, bool Enabled, bool Backup);
// The bytes SaveEventFile would write (tests, the events editor).
std::string EventFileText(const std::string& OldText, const TStringList& Levels, bool Enabled);

// Frees every level of Levels and empties it.
void FreeLevelList(TStringList& Levels);

// Refuses names that would corrupt the file or merge two levels: empty,
// holding "]" or "=", beginning with ";", or already in Levels. The message
// to show, or empty when Name may be used.
std::string LevelNameProblem(const TStringList& Levels, const std::string& Name);

// The level of the user NickAddress (lower-cased in place) in Channel (lower
// case, or empty): the last level whose users admit him. False when none
// does (or its name is empty).
bool FindUserLevel(std::string& NickAddress, const std::string& Channel, std::string& LevelName,
                   const TEventSystemRec* EventSet);
// The name FindUserLevel finds, or empty.
std::string GetUserLevel(const std::string& NickAddress, const std::string& Channel,
                         const TEventSystemRec* EventSet);

// The level names of the set in their order (none without a set).
std::vector<std::string> LevelNames(const TEventSystemRec* EventSet);

// The event set a server window holds, as the alias engine keeps them.
using TEventSetLookup = TEventSystemRec* (*)(TServerWindow& Server);

// Registers ADDUSER, REMUSER, CHLEVEL, ENABLE and DISABLE with the
// interpreter; EventSetOf gives each command its window's event set.
void InstallUserLevelCommands(TEventSetLookup EventSetOf);

}  // namespace vemba
