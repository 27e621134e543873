#pragma once
// Alias files and the alias sets the server windows share: one set per
// file, loaded once and counted by its holders, the line format of the
// files, their saves with a backup, and the look-up of an alias by name.

#include <string>
#include <vector>

namespace vemba {

// One alias: its name in upper case and its lines in order. Lines that
// begin with ";" are comments, kept in the set and in the file.
struct TAlias {
  std::string Name;
  std::vector<std::string> Body;
};
// The aliases of a file in file order; the first entry of a name is found.
using TAliasList = std::vector<TAlias>;

// One line of an alias file: the name runs to the first blank, colon or
// NUL (blanks and colons after it are skipped) and is upper-cased; the rest
// is cut at every "|" into lines, each without its leading blanks and NULs,
// and empty lines are dropped. False for a line without a name.
bool ParseAliasLine(const std::string& Line, TAlias& Alias);
// The name, ":", then the lines joined with "|".
std::string FormatAliasLine(const TAlias& Alias);

// Appends one entry per line of the file; a line without a name is
// skipped. False (with the message box "Unable to load alias file") when
// the file cannot be read at all.
bool ReadAliasFile(const std::string& FileName, TAliasList& Aliases);
// Rewrites FileName from the list in list order (WriteFileWithBackup). A
// failure is reported by a message box and leaves the file and its backup
// as they were; false then.
bool SaveAliasFile(const std::string& FileName, const TAliasList& Aliases, bool Backup);

// The lines of the alias Name (any case) without its comment lines; false
// when there is no such alias. An alias whose lines are all comments gives
// true and no lines.
bool FindAlias(const TAliasList* Aliases, const std::string& Name, std::vector<std::string>& Body);

// --- Shared alias sets ---------------------------------------------------------

struct TAliasSystemRec {
  int RefCount = 0;
  std::string FileName;  // as the first holder gave it
  TAliasList Aliases;
};

// Empties Rec's list and reads its file by extension: ".vaf" and ".irc"
// are read; ".ini" is refused with a message box; any other leaves the set
// empty. A missing file gives the message box "Alias file: " + name +
// " not found." and an empty set.
void LoadAliasFile(TAliasSystemRec& Rec);

// The set of FileName (compared without regard to case) gains a holder; a
// new set is read once, an existing one again only when Reload is set.
bool AcquireAliasSet(const std::string& FileName, bool Reload);
// The set loses a holder and goes with the last; false when there is none.
bool ReleaseAliasSet(const std::string& FileName);
// The set's list, or null.
TAliasList* FindAliasSet(const std::string& FileName);
const TAliasSystemRec* FindAliasSetRecord(const std::string& FileName);
// Drops every set (the program's end).
void FreeAliasSets();

}  // namespace vemba
