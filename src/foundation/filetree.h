#pragma once
// Searching a folder tree for a file by name: the sound requests and the
// file server's WHEREIS walk a tree the user chose, depth first.

#include <string>

namespace vemba {

// Depth first below Folder: in each folder its own entries first, then each
// subfolder in the order the file system gives them. Name matches without
// regard to case and may hold the wildcards "*" and "?". The first file
// that matches sets FoundFolder to its folder (and FoundName, when given,
// to its name as the disk spells it). Hidden folders and links to folders
// are not entered, so a tree with a loop ends. Pending window messages run
// between entries; a search started while another runs returns false at
// once (TreeSearchRunning tells it).
bool FindFileInTree(const std::string& Name, const std::string& Folder, std::string& FoundFolder,
                    std::string* FoundName = nullptr);

// A tree search is under way; each search holds a TTreeSearch while it
// walks, so two never run at once.
bool TreeSearchRunning();
class TTreeSearch {
 public:
  TTreeSearch();
  ~TTreeSearch();
  TTreeSearch(const TTreeSearch&) = delete;
  TTreeSearch& operator=(const TTreeSearch&) = delete;
  // False when another search was running already (this one must not run).
  bool Started() const { return FStarted; }

 private:
  bool FStarted;
};

// Name matches Pattern ("*" any run, "?" one character), case ignored.
bool FileNameMatches(const std::string& Pattern, const std::string& Name);

}  // namespace vemba
