#pragma once
// The channel list's filter settings ([ChanListing] of the utility settings
// file), the rebuild of a listing after the filter dialog, and the channel
// list files (a network's list saved as "<network>.lst" in the program's
// folder).

#include "server/chanlist.h"

#include <string>
#include <vector>

namespace vemba {

inline constexpr const char* ChanListingSection = "ChanListing";
// The longest key the filter dialog takes.
constexpr int MaxChannelListKeyLength = 20;

// What the advanced part of the filter dialog edits. Key is the key in
// force, in the clear and lower case; the file keeps it scrambled, and is
// (re)written with mode 0600 because of it.
struct TChannelListSettings {
  std::string FilteredOut;  // the filter words, blank-separated, lower case
  bool SaveChanList = false;
  bool HideNonAlpha = false;
  std::string Key;
};
TChannelListSettings ReadChannelListSettings();
// False when the file could not be written.
bool WriteChannelListSettings(const TChannelListSettings& Settings);

// The filter dialog's rebuild of the listing: every entry is taken apart,
// the hidden ones dropped, the others rebuilt and marked exactly when the
// selection is active and takes them; the result is sorted. A member count
// that is no whole number raises EConvertError and leaves Entries as they
// were.
void RebuildChannelListEntries(std::vector<std::string>& Entries, const TChannelListHiding& Hiding,
                               const TChannelListSelection& Selection);

// The file of a network's channel list: its name + ".lst" in the program's
// folder. False, with Path untouched, for a name that is not a bare file
// name (a folder part, "." or "..", control characters) or is empty.
bool ChannelListFilePath(const std::string& Network, std::string& Path);
// Empty on success, else the message to show: "Unable to save channel
// list. Server has no network ID" (and the same for load), or "Unable to
// save " / "Unable to load " + the file name. A loaded file replaces Lines
// (cut at the channel list's cap of entries).
std::string SaveChannelListFile(const std::string& Network, const std::vector<std::string>& Lines);
std::string LoadChannelListFile(const std::string& Network, std::vector<std::string>& Lines);

}  // namespace vemba
