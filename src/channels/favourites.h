#pragma once
// The favourite channel folders of "channels.ini" in the program's folder:
// [Groups] holds the folder names (Count, 1 .. Count), and a section per
// folder its channels, each the channel name, a blank and a description.
// Rewrites keep the previous good copy in "channels.bak"; a failed one
// leaves the file as it was.

#include "foundation/backup_file.h"

#include <string>
#include <utility>
#include <vector>

namespace vemba {

inline constexpr const char* FavouritesFileName = "channels.ini";
inline constexpr const char* GroupsSection = "Groups";

// The file in the program's folder, in whichever letter case it exists.
std::string FavouritesFile();

struct TFavouriteChannel {
  std::string Name;
  std::string Description;
  bool operator==(const TFavouriteChannel&) const = default;
};

// The name ends at the first blank or ":"; the rest, without the blanks and
// colons that follow the name, is the description.
TFavouriteChannel SplitFavouriteLine(const std::string& Line);
// Name + " " + description (the name and a blank when there is none).
std::string FavouriteLineText(const TFavouriteChannel& Channel);

// A folder name the file can keep as a section of its own: not empty, no
// "]" or control characters, and not the folder list's own section.
bool IsFavouriteFolderName(const std::string& Name);
// A channel name a line can keep: not empty, no blank, ":" or control
// characters.
bool IsFavouriteChannelName(const std::string& Name);

// The non-empty folder names of File, in order; the non-empty lines of one
// folder.
std::vector<std::string> ReadFavouriteFolders(const std::string& File);
std::vector<TFavouriteChannel> ReadFavouriteChannels(const std::string& File, const std::string& Folder);

// One rewrite of the file: the sections in Erase go; [Groups] is emptied
// and gets Count and the names; each folder of Channels gets Count and its
// lines (lines past the new count stay: the count alone decides what is
// read); each of Append is added to its folder as line Count + 1.
struct TFavouritesChange {
  std::vector<std::string> Erase;
  bool WriteGroups = false;
  std::vector<std::string> Groups;
  std::vector<std::pair<std::string, std::vector<TFavouriteChannel>>> Channels;
  std::vector<std::pair<std::string, TFavouriteChannel>> Append;
};
TBackupSave WriteFavourites(const std::string& File, const TFavouritesChange& Change);

}  // namespace vemba
