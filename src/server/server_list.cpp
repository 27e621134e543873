/*
 * Reads and rewrites the numbered network and server lists kept in the program's folder. Reading
 * loads a section into a string list, drops blank entries and splits each server into host and
 * ports. Writing hands RewriteIniWithBackup a callback that edits the whole document, so one
 * change to several sections is one save. Nothing is cached here: each call resolves the file and
 * works from it again.
 */
#include "server/server_list.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"

namespace vemba {
namespace {

// The count of a numbered list as a document holds it (0 when it is no
// number or out of range).
int ListCount(const TIniDocument& Doc, const std::string& Section) {
  int32_t n = 0;
  // A count that is no number, negative or above MaxIniListCount makes the list empty, so
  // AppendMissing then starts at key 1.
  if (!StrToIntStrict(Doc.ReadString(Section, "count", "0"), n) || n < 0 || n > MaxIniListCount) return 0;
  return n;
}

void WriteList(TIniDocument& Doc, const std::string& Section, const std::vector<std::string>& Values) {
  Doc.WriteString(Section, "count", std::to_string(Values.size()));
  for (size_t i = 0; i < Values.size(); ++i) Doc.WriteString(Section, std::to_string(i + 1), Values[i]);
}

// Appends Value as key count + 1 unless Same finds it among the entries.
template <typename Same>
void AppendMissing(TIniDocument& Doc, const std::string& Section, const std::string& Value, Same IsSame) {
  const int count = ListCount(Doc, Section);
  // With count 2, keys 1 and 2 are compared; without a match count becomes 3 and Value goes to key
  // 3. A match returns before anything is written.
  for (int i = 1; i <= count; ++i)
    if (IsSame(Doc.ReadString(Section, std::to_string(i), ""))) return;
  Doc.WriteString(Section, "count", std::to_string(count + 1));
  Doc.WriteString(Section, std::to_string(count + 1), Value);
}

}  // namespace

std::string ServerListFile() { return ResolveFileCase(ProgramFolder() + "servers.ini"); }

TServerListEntry SplitServerListEntry(const std::string& Entry) {
  TServerListEntry e;
  const size_t end = Entry.find_first_of(" :");
  // Without a separator end is npos and the whole entry is the host. "irc.example.net: 6667,7000"
  // gives the ports "6667,7000", and "irc.example.net:" leaves them empty.
  e.Host = Entry.substr(0, end);
  if (end == std::string::npos) return e;
  const size_t rest = Entry.find_first_not_of(" :", end);
  if (rest != std::string::npos) e.Ports = Entry.substr(rest);
  return e;
}

std::string ServerListEntryText(const TServerListEntry& Entry) { return Entry.Host + ":" + Entry.Ports; }

std::vector<std::string> ReadServerListNetworks() {
  TStringList list;
  ReadIniList(ServerListFile(), NetworksSection, list);
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i)
    if (!list[i].empty()) names.push_back(list[i]);
  return names;
}

std::vector<TServerListEntry> ReadServerListEntries(const std::string& Network) {
  TStringList list;
  ReadIniList(ServerListFile(), Network, list);
  std::vector<TServerListEntry> entries;
  for (int i = 0; i < list.Count(); ++i) {
    if (list[i].empty()) continue;
    TServerListEntry e = SplitServerListEntry(list[i]);
    if (e.Ports.empty()) e.Ports = DefaultServerPorts;
    entries.push_back(std::move(e));
  }
  return entries;
}

TBackupSave WriteServerList(const TServerListChange& Change) {
  return RewriteIniWithBackup(ServerListFile(), [&](TIniDocument& Doc) {
    // Erasing comes first, so a network that is both in Erase and in Servers is built anew without
    // its old keys.
    for (const std::string& section : Change.Erase) Doc.EraseSection(section);
    if (Change.WriteNetworks) {
      // Emptied in place, so the names stay at the head of the file.
      if (Change.RewriteNetworks)
        for (const std::string& key : Doc.KeyNames(NetworksSection)) Doc.DeleteKey(NetworksSection, key);
      WriteList(Doc, NetworksSection, Change.Networks);
    }
    for (const auto& [network, servers] : Change.Servers) {
      std::vector<std::string> values;
      for (const TServerListEntry& e : servers) values.push_back(ServerListEntryText(e));
      WriteList(Doc, network, values);
    }
  });
}

bool IsServerListName(const std::string& Name) {
  if (Name.empty() || Name.find(']') != std::string::npos) return false;
  // Unsigned, because where char is signed the bytes from 0x80 up would be negative and names with
  // accented letters would be refused.
  for (unsigned char c : Name)
    if (c < 0x20) return false;
  return true;
}

TBackupSave AddServerToNetwork(const std::string& Network, const std::string& Entry) {
  const TServerListEntry entry = SplitServerListEntry(Entry);
  if (!IsServerListName(Network) || !IsServerListName(entry.Host)) {
    TBackupSave refused;
    refused.Error = "No network or server to add";
    return refused;
  }
  // Both additions share one rewrite, so a new network's name and its section are saved together.
  return RewriteIniWithBackup(ServerListFile(), [&](TIniDocument& Doc) {
    AppendMissing(Doc, NetworksSection, Network,
                  [&](const std::string& Name) { return SameText(Name, Network); });
    // Only hosts are compared: with "irc.example.net:6667" stored, adding "IRC.example.net:7000"
    // changes nothing and the old ports stay.
    AppendMissing(Doc, Network, ServerListEntryText(entry), [&](const std::string& Old) {
      return SameText(SplitServerListEntry(Old).Host, entry.Host);
    });
  });
}

}  // namespace vemba
