/*
 * Reads and writes the channel list's settings, filters a finished listing anew, and saves and
 * loads listings as one file per network. Both file functions get their path from
 * ChannelListFilePath, which refuses names that would lead out of the program's folder, and report
 * trouble as a message, with an empty string for success. The rebuild and the load collect their
 * result in a local vector and hand it over last, so a failure leaves the caller's entries as they
 * were.
 */
#include "server/chanlist_filter.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "server/ircline.h"
#include "server/option32.h"
#include "server/utility_ini.h"

#include <utility>

namespace vemba {

TChannelListSettings ReadChannelListSettings() {
  TChannelListSettings s;
  GetPrivateProfileString(ChanListingSection, "FilteredOut", "", s.FilteredOut, 4096, UtilityIniName);
  s.FilteredOut = AsciiLowerCase(s.FilteredOut);
  s.SaveChanList = GetPrivateProfileInt(ChanListingSection, "SaveChanList", 0, UtilityIniName) != 0;
  s.HideNonAlpha = GetPrivateProfileInt(ChanListingSection, "HideNonAlpha", 0, UtilityIniName) != 0;
  std::string scrambled;
  GetPrivateProfileString(ChanListingSection, "ChanListKey", "", scrambled, 256, UtilityIniName);
  // Lower case comes after unscrambling; changing the case of the scrambled text would alter the
  // characters to be decoded.
  s.Key = AsciiLowerCase(UnscrambleString(scrambled));
  return s;
}

bool WriteChannelListSettings(const TChannelListSettings& Settings) {
  // Comes before the write, so that the file is already marked when the key goes into it.
  MarkProfileSecret(UtilityIniName);
  return WritePrivateProfileKeys(ChanListingSection,
                                 {{"ChanListKey", ScrambleString(AsciiLowerCase(Settings.Key))},
                                  {"FilteredOut", AsciiLowerCase(Settings.FilteredOut)},
                                  {"SaveChanList", Settings.SaveChanList ? "1" : "0"},
                                  {"HideNonAlpha", Settings.HideNonAlpha ? "1" : "0"}},
                                 UtilityIniName);
}

void RebuildChannelListEntries(std::vector<std::string>& Entries, const TChannelListHiding& Hiding,
                               const TChannelListSelection& Selection) {
  const bool active = Selection.Active();
  std::vector<std::string> rebuilt;
  rebuilt.reserve(Entries.size());
  // Walks from the back, and the sort is stable, so entries that compare equal come out in the
  // reverse of their former order.
  for (auto entry = Entries.rbegin(); entry != Entries.rend(); ++entry) {
    TChannelListEntryParts parts = SplitChannelListEntry(*entry);
    parts.Count = parts.Count.substr(0, 20);
    int32_t count = 0;
    // Checked before the hiding test, so a bad count raises even for a channel that would be
    // dropped. FilterChannelListEntries takes such a count as 0 instead.
    if (!StrToIntStrict(parts.Count, count))
      throw EConvertError("'" + parts.Count + "' is not a valid integer value");
    if (IsHiddenChannel(Hiding, parts.Name, parts.Topic)) continue;
    // The old mark in parts.Marked is not consulted, so an inactive selection clears all marks.
    const bool mark = active && Selection.Selects(parts.Name, count, parts.Topic);
    rebuilt.push_back((mark ? " " : "") + parts.Name + " (" + parts.Count + ") " + parts.Topic);
  }
  SortChannelListEntries(rebuilt);
  Entries = std::move(rebuilt);
}

bool ChannelListFilePath(const std::string& Network, std::string& Path) {
  if (Network.empty() || Network == "." || Network == ".." ||
      Network.find_first_of("/\\") != std::string::npos)
    return false;
  for (unsigned char c : Network)
    if (c < 0x20 || c == 0x7f) return false;
  Path = ProgramFolder() + Network + ".lst";
  return true;
}

std::string SaveChannelListFile(const std::string& Network, const std::vector<std::string>& Lines) {
  // ChannelListFilePath refuses an empty name too; testing here first gives that case its own
  // message.
  if (Network.empty()) return "Unable to save channel list. Server has no network ID";
  std::string path;
  if (!ChannelListFilePath(Network, path)) return "Unable to save " + Network + ".lst";
  std::string bytes;
  for (const std::string& line : Lines) {
    // One entry a line: a line break inside an entry would make two.
    std::string one = line.substr(0, line.find_first_of("\r\n"));
    bytes += one + "\r\n";
  }
  if (!WriteFileReplacing(path, bytes, false)) return "Unable to save " + path;
  return {};
}

std::string LoadChannelListFile(const std::string& Network, std::vector<std::string>& Lines) {
  if (Network.empty()) return "Unable to load channel list. Server has no network ID";
  std::string path, bytes;
  if (!ChannelListFilePath(Network, path)) return "Unable to load " + Network + ".lst";
  if (!ReadWholeFile(path, bytes)) return "Unable to load " + path;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size() && lines.size() < MaxChannelListEntries) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    // Empty lines are skipped and do not count towards the cap.
    if (end > start) lines.push_back(bytes.substr(start, end - start));
    start = end;
    // CR LF, a lone CR and a lone LF each end a line. With "a\r\nb" the break is found at 1 and
    // the next line starts at 3.
    if (start < bytes.size() && bytes[start] == '\r') ++start;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
  }
  Lines = std::move(lines);
  return {};
}

}  // namespace vemba
