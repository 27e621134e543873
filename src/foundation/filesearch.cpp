/*
 * Walks a folder tree either to find the first file that fits a mask or to report every fit line
 * by line. Both searches fill the callbacks of a TWalk and let its Run do the recursion. Run pumps
 * window messages between entries, so other code can call in here in the middle of a walk; the
 * Searching flag, held through TSearchFlag, turns such a nested search away.
 */
#include "foundation/filesearch.h"

#include "platform/messages.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <utility>
#include <vector>

namespace vemba {
namespace {

bool Searching = false;

class TSearchFlag {
 public:
  // FTaken reads the flag before the body sets it. Only the object that found it clear resets it,
  // so a refused nested search cannot end the outer one's claim.
  TSearchFlag() : FTaken(!Searching) { Searching = true; }
  ~TSearchFlag() {
    if (FTaken) Searching = false;
  }
  bool Taken() const { return FTaken; }

 private:
  bool FTaken;
};

// One depth-first walk; Visit sees each entry of a folder (not "." or "..")
// and returns false to end the walk; Enter and Leave frame each folder.
// Each folder is entered once by device and inode, so a symlink loop ends.
struct TWalk {
  // An unset callback is skipped and counts as consent to go on.
  std::function<bool(const std::string& Folder)> Enter;
  std::function<bool(const std::string& Folder, const std::string& Name, bool IsFolder)> Visit;
  std::function<bool(const std::string& Folder)> Leave;
  std::function<bool()> Alive;
  bool NoSubfolders = false;
  // Never cleared, so a TWalk serves one search: a second Run on the same folder would return at
  // once.
  std::set<std::pair<dev_t, ino_t>> Seen;

  // False once the walk is to end.
  bool Run(const std::string& Folder) {
    struct stat st {};
    // A folder that has vanished or cannot be examined is passed over with true, since false would
    // end the whole walk.
    if (::stat(Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
    if (!Seen.insert({st.st_dev, st.st_ino}).second) return true;
    if (Enter && !Enter(Folder)) return false;
    std::vector<std::string> subfolders;
    std::error_code ec;
    // An iteration error only ends this folder's listing; Leave and the subfolders gathered so far
    // still follow.
    for (std::filesystem::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code ec2;
      const std::string name = it->path().filename().string();
      // A plain folder, not a symlink to one: the walk stays in the tree.
      const bool folder = it->is_directory(ec2) && !it->is_symlink(ec2);
      if (folder) subfolders.push_back(it->path().string());
      if (Visit && !Visit(Folder, name, folder)) return false;
      ProcessMessages();
      // Asked right after the messages ran, because they may have closed whatever the next
      // callback would report to.
      if (Alive && !Alive()) return false;
    }
    if (Leave && !Leave(Folder)) return false;
    if (NoSubfolders) return true;
    // Descending only now keeps a folder's report lines together and closes its listing before the
    // next one opens.
    for (const std::string& sub : subfolders)
      if (!Run(sub)) return false;
    return true;
  }
};

std::string FolderOrCurrent(const std::string& Folder) {
  if (!Folder.empty()) return Folder;
  std::error_code ec;
  // On failure this is empty, and the walk then finds nothing.
  return std::filesystem::current_path(ec).string();
}

std::string Joined(const std::string& Folder, const std::string& Name) {
  return !Folder.empty() && Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

}  // namespace

bool MatchesFileMask(const std::string& Mask, const std::string& Name) {
  // Answered here because fnmatch would demand a dot in the name for "*.*".
  if (Mask == "*.*" || Mask == "*") return true;
  // "name.*" also matches "name" without an extension, as on Windows.
  if (Mask.size() > 2 && Mask.compare(Mask.size() - 2, 2, ".*") == 0 &&
      MatchesFileMask(Mask.substr(0, Mask.size() - 2), Name))
    return true;
  return ::fnmatch(Mask.c_str(), Name.c_str(), FNM_CASEFOLD) == 0;
}

bool FileSearchRunning() { return Searching; }

// False means no match or another search running; the outputs are then untouched. Which match
// comes first depends on the order in which the disk lists entries.
bool FindFileInTree(const std::string& Name, const std::string& Folder, std::string& FoundFolder,
                    std::string* FoundName) {
  TSearchFlag flag;
  if (!flag.Taken()) return false;
  bool found = false;
  TWalk walk;
  walk.Visit = [&](const std::string& In, const std::string& Entry, bool IsFolder) {
    if (IsFolder || !MatchesFileMask(Name, Entry)) return true;
    FoundFolder = In;
    if (FoundName) *FoundName = Entry;
    found = true;
    return false;
  };
  walk.Run(FolderOrCurrent(Folder));
  return found;
}

// With /a holding x.wav and an empty folder b, the lines are "Searching: /a", "Found: /a/x.wav",
// "-", "Searching: /a/b", "-". With FirstOnly the walk ends at the "Found" line, without the
// closing "-".
int WhereIsSearch(const TWhereIsReport& Report, const std::string& Name, const std::string& Folder,
                  bool FirstOnly, bool NoSubfolders, bool Quiet) {
  TSearchFlag flag;
  if (!flag.Taken()) return -1;
  int found = 0;
  auto line = [&](const std::string& Text) { return !Report.Line || Report.Line(Text); };
  TWalk walk;
  walk.NoSubfolders = NoSubfolders;
  walk.Alive = Report.Alive;
  if (!Quiet) {
    walk.Enter = [&](const std::string& In) { return line("Searching: " + In); };
    walk.Leave = [&](const std::string&) { return line("-"); };
  }
  walk.Visit = [&](const std::string& In, const std::string& Entry, bool IsFolder) {
    if (IsFolder || !MatchesFileMask(Name, Entry)) return true;
    // Counted before the line goes out, so a match whose report stops the search is included.
    ++found;
    if (!line("Found: " + Joined(In, Entry))) return false;
    return !FirstOnly;
  };
  walk.Run(FolderOrCurrent(Folder));
  return found;
}

}  // namespace vemba
