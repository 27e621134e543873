/*
 * Reads and rewrites the favourites file. Reading fetches a section's numbered lines and splits
 * each into name and description; writing joins them again inside one RewriteIniWithBackup
 * callback, so all parts of a change go into the same rewrite. The writer does not check names, so
 * callers have to pass them through the two name tests first.
 */
#include "channels/favourites.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"

namespace vemba {
namespace {

// The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and accented
// letters would count as control characters.
bool HoldsControl(const std::string& S) {
  for (unsigned char c : S)
    if (c < 0x20) return true;
  return false;
}

// A Count that is not a number, is negative or exceeds MaxIniListCount is taken as 0.
int ListCount(const TIniDocument& Doc, const std::string& Section) {
  int32_t n = 0;
  if (!StrToIntStrict(Doc.ReadString(Section, "Count", "0"), n) || n < 0 || n > MaxIniListCount) return 0;
  return n;
}

void WriteList(TIniDocument& Doc, const std::string& Section, const std::vector<std::string>& Values) {
  Doc.WriteString(Section, "Count", std::to_string(Values.size()));
  for (size_t i = 0; i < Values.size(); ++i) Doc.WriteString(Section, std::to_string(i + 1), Values[i]);
}

}  // namespace

std::string FavouritesFile() { return ResolveFileCase(ProgramFolder() + FavouritesFileName); }

// "#a: some: text" gives the name "#a" and the description "some: text", as only the first run of
// separators is skipped. A line that starts with a separator gets an empty name, which
// ReadFavouriteChannels drops.
TFavouriteChannel SplitFavouriteLine(const std::string& Line) {
  TFavouriteChannel c;
  const size_t end = Line.find_first_of(" :");
  c.Name = Line.substr(0, end);
  if (end == std::string::npos) return c;
  const size_t rest = Line.find_first_not_of(" :", end);
  if (rest != std::string::npos) c.Description = Line.substr(rest);
  return c;
}

std::string FavouriteLineText(const TFavouriteChannel& Channel) {
  return Channel.Name + " " + Channel.Description;
}

// A "]" would end the section header early, and a folder named like GroupsSection would write its
// channels over the folder list.
bool IsFavouriteFolderName(const std::string& Name) {
  return !Name.empty() && Name.find(']') == std::string::npos && !HoldsControl(Name) &&
         !SameText(Name, GroupsSection);
}

bool IsFavouriteChannelName(const std::string& Name) {
  return !Name.empty() && Name.find_first_of(" :") == std::string::npos && !HoldsControl(Name);
}

std::vector<std::string> ReadFavouriteFolders(const std::string& File) {
  TStringList list;
  ReadNumberedIniList(File, GroupsSection, "", list, TListGaps::Skip);
  return list.ToVector();
}

std::vector<TFavouriteChannel> ReadFavouriteChannels(const std::string& File, const std::string& Folder) {
  TStringList list;
  ReadNumberedIniList(File, Folder, "", list, TListGaps::Skip);
  std::vector<TFavouriteChannel> channels;
  for (const std::string& line : list.ToVector()) {
    TFavouriteChannel c = SplitFavouriteLine(line);
    if (!c.Name.empty()) channels.push_back(std::move(c));
  }
  return channels;
}

TBackupSave WriteFavourites(const std::string& File, const TFavouritesChange& Change) {
  // The steps build on each other: erasing comes first, so a section listed in both Erase and
  // Channels is written afresh, and Append comes last, so it counts from the lists just written.
  return RewriteIniWithBackup(File, [&](TIniDocument& Doc) {
    for (const std::string& section : Change.Erase) Doc.EraseSection(section);
    if (Change.WriteGroups) {
      // Emptied in place, so the folder list stays at the head of the file.
      for (const std::string& key : Doc.KeyNames(GroupsSection)) Doc.DeleteKey(GroupsSection, key);
      WriteList(Doc, GroupsSection, Change.Groups);
    }
    for (const auto& [folder, channels] : Change.Channels) {
      std::vector<std::string> lines;
      for (const TFavouriteChannel& c : channels) lines.push_back(FavouriteLineText(c));
      WriteList(Doc, folder, lines);
    }
    for (const auto& [folder, channel] : Change.Append) {
      const int count = ListCount(Doc, folder) + 1;
      Doc.WriteString(folder, "Count", std::to_string(count));
      Doc.WriteString(folder, std::to_string(count), FavouriteLineText(channel));
    }
  });
}

}  // namespace vemba
