#pragma once
// Folder-tree searches that several subsystems share: the first folder that
// holds a file of a name (scripts, sound look-ups) and a reported search
// (/WHEREIS, the file server). Both walk depth first, a folder's own
// entries before its subfolders, let pending window messages run between
// entries, and share one flag: a search started while another runs fails.

#include <functional>
#include <string>

namespace vemba {

// Windows' wildcard rules on a file name: '*' and '?', case ignored, and
// "*.*" matches every name (with or without a dot).
bool MatchesFileMask(const std::string& Mask, const std::string& Name);

// True when a search of either kind is running.
bool FileSearchRunning();

// Sets FoundFolder to the first folder (Folder or one below it) that holds
// an entry matching Name that is not a folder, and FoundName (when given)
// to that entry's name as the disk spells it.
bool FindFileInTree(const std::string& Name, const std::string& Folder, std::string& FoundFolder,
                    std::string* FoundName = nullptr);

struct TWhereIsReport {
  // One line of the search: "Searching: <folder>", "-" after a folder's
  // files, "Found: <path>". False stops the search.
  std::function<bool(const std::string& Line)> Line;
  // Asked after pending messages ran; false stops the search (the reader
  // has gone meanwhile).
  std::function<bool()> Alive;
};

// Searches Folder ("" = the current folder) for Name. Quiet drops the
// "Searching" and "-" lines; FirstOnly stops at the first match;
// NoSubfolders stays in Folder. Returns the number of matches reported, or
// -1 when another search was running.
int WhereIsSearch(const TWhereIsReport& Report, const std::string& Name, const std::string& Folder,
                  bool FirstOnly, bool NoSubfolders, bool Quiet);

}  // namespace vemba
