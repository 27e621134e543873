/*
 * Finds the first file below a folder whose name fits a pattern, trying a folder's own files
 * before its subfolders. Search recurses and pumps window messages at every entry, so TTreeSearch
 * holds a flag that makes a search started meanwhile fail.
 */
#include "foundation/filetree.h"

#include "platform/messages.h"

#include <fnmatch.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace vemba {

namespace {

bool SearchRunning = false;

// Deeper than any folder tree a user keeps sounds or shares in.
constexpr int MaxDepth = 64;

namespace fs = std::filesystem;

bool Search(const std::string& Name, const fs::path& Folder, int Depth, std::string& FoundFolder,
            std::string* FoundName) {
  std::error_code ec;
  std::vector<fs::path> subfolders;
  for (fs::directory_iterator it(Folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    ProcessMessages();
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    std::error_code statError;
    // This test follows symlinks, so a link to a folder lands here and is neither entered nor
    // matched as a file. Dot folders are skipped too, though dot files can match.
    if (entry.is_directory(statError)) {
      if (!entry.is_symlink(statError) && !name.empty() && name[0] != '.') subfolders.push_back(entry.path());
      continue;
    }
    if (FileNameMatches(Name, name)) {
      FoundFolder = Folder.string();
      if (FoundName) *FoundName = name;
      return true;
    }
  }
  // The start folder is depth 0; files at depth 64 are still checked, but nothing below.
  if (Depth >= MaxDepth) return false;
  for (const fs::path& sub : subfolders)
    if (Search(Name, sub, Depth + 1, FoundFolder, FoundName)) return true;
  return false;
}

}  // namespace

bool TreeSearchRunning() { return SearchRunning; }

TTreeSearch::TTreeSearch() : FStarted(!SearchRunning) { SearchRunning = true; }
TTreeSearch::~TTreeSearch() {
  if (FStarted) SearchRunning = false;
}

bool FileNameMatches(const std::string& Pattern, const std::string& Name) {
  // c_str() would end at an embedded NUL and match by a shortened pattern.
  if (Pattern.empty() || Pattern.find('\0') != std::string::npos) return false;
  return fnmatch(Pattern.c_str(), Name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

bool FindFileInTree(const std::string& Name, const std::string& Folder, std::string& FoundFolder,
                    std::string* FoundName) {
  TTreeSearch search;
  if (!search.Started() || Name.empty() || Folder.empty()) return false;
  return Search(Name, fs::path(Folder), 0, FoundFolder, FoundName);
}

}  // namespace vemba
