#pragma once
// "servers.ini": the user's networks and the servers of each. [NETWORKS]
// holds the network names as a numbered list (count, 1 .. count); a section
// per network holds its server entries, host + ":" + a comma-separated port
// list. The network explorer edits the file and the links window adds to it;
// every rewrite keeps the previous good copy in "servers.bak" and a failed
// one leaves the file as it was.

#include "foundation/backup_file.h"

#include <string>
#include <vector>

namespace vemba {

inline constexpr const char* NetworksSection = "NETWORKS";
inline constexpr const char* DefaultServerPorts = "6667";

// The file in the program's folder, in whichever letter case it exists
// ("servers.ini" for a new one).
std::string ServerListFile();

struct TServerListEntry {
  std::string Host;
  std::string Ports;  // may be empty
  bool operator==(const TServerListEntry&) const = default;
};

// An entry is split at the first blank or ":" after the host; the blanks and
// colons that follow are dropped, the rest is the port list.
TServerListEntry SplitServerListEntry(const std::string& Entry);
// Host + ":" + port list, as the file keeps it.
std::string ServerListEntryText(const TServerListEntry& Entry);

// The non-empty network names of [NETWORKS], in order.
std::vector<std::string> ReadServerListNetworks();
// The non-empty entries of a network, each with "6667" when it names no port.
std::vector<TServerListEntry> ReadServerListEntries(const std::string& Network);

// One rewrite of the file: the sections in Erase go first; then [NETWORKS]
// gets count and names (erased before when RewriteNetworks, else keys past
// the new count stay); then each network of Servers gets count and entries
// (keys past the new count stay: the count alone decides what is read).
struct TServerListChange {
  std::vector<std::string> Erase;
  bool WriteNetworks = false;
  bool RewriteNetworks = false;
  std::vector<std::string> Networks;
  std::vector<std::pair<std::string, std::vector<TServerListEntry>>> Servers;
};
TBackupSave WriteServerList(const TServerListChange& Change);

// A name a section of the file can hold: not empty, no "]" and no
// control characters.
bool IsServerListName(const std::string& Name);

// Adds Network to [NETWORKS] and Entry to its section, each only when it is
// missing (names and hosts compared without regard to case); refused for
// a name IsServerListName does not take.
TBackupSave AddServerToNetwork(const std::string& Network, const std::string& Entry);

}  // namespace vemba
