#pragma once
// Connection profiles: section [User] of a profile file (who the user is and
// which network and server to use), read and written without any window, and
// the checks the connection dialog applies before it stores them.

#include <string>

namespace vemba {

class TStringList;

// What the profile functions read back of a value: anything longer would be
// cut silently on the next read, so such a value is refused when entered.
constexpr size_t ProfileValueLimit = 79;
// The two nickname edits take at most this many characters.
constexpr int NickEditLimit = 30;

// The longest profile path a connection keeps. A longer one is refused
// where it is chosen and never cut: a cut path names another file, from
// which the connection would read, and to which it would write, its settings.
constexpr size_t MaxProfilePathLength = 79;
// Empty when Path fits; else the message that refuses it.
std::string CheckProfilePath(const std::string& Path);

// The network a profile names when it names none.
inline const char* const DefaultNetwork = "UNDERNET";

// Section [User] of a profile. Password holds the clear text; the file holds
// it scrambled.
struct TUserSection {
  std::string NetworkPref = DefaultNetwork;  // NetworkPref
  std::string ServerPref;                    // ServerPref: host ":" port list
  std::string Name;                          // Name: the full name
  std::string EMail;                         // EMail
  std::string Nick1;                         // Nick1
  std::string Nick2;                         // Nick2
  std::string Password;                      // Pw
  bool AutoConnect = false;                  // autoconn
  bool ModeInvisible = false;                // mi
  bool ModeServerMsg = false;                // ms
  bool ModeWallops = false;                  // mw

  bool operator==(const TUserSection&) const = default;
};

// The program's own INI file, the profile used when none is named.
std::string DefaultProfileFile();
// ProfileFile, or the default profile when it is empty.
std::string ProfileFileOrDefault(const std::string& ProfileFile);

// Only exactly "true" is set; "True", "1" and anything else are clear.
bool ProfileBool(const std::string& Value);
const char* ProfileBoolText(bool Value);

// Missing files, sections and keys read as the defaults of TUserSection.
TUserSection ReadUserSection(const std::string& ProfileFile);
// Writes the keys in the order ServerPref, NetworkPref, Name, Pw, EMail,
// Nick1, Nick2, autoconn, mi, ms, mw, in one rewrite of the file. The file
// holds the server password, so it is (re)written with mode 0600. Raises
// EFCreateError or EWriteError when the file could not be written; the file
// is then as it was.
void WriteUserSection(const std::string& ProfileFile, const TUserSection& User);

// Empty when every value can be stored and read back as it stands; else the
// message that names the first one that cannot (too long, or holding a
// character the file cannot keep).
std::string CheckUserSection(const TUserSection& User);

// An address with "@" at its second position or later.
bool IsValidEmail(const std::string& EMail);

// True when both names lead to the same profile file (the same path once
// made absolute, or the same file on disk).
bool SameProfileFile(const std::string& A, const std::string& B);
// "Save profile as": NewFile becomes the whole of Current (other sections
// come along) with [User] written into it, or only gets [User] when both are
// the same file. One replacing write with mode 0600: a failure (a full disk)
// raises its error and leaves an existing NewFile whole.
void SaveProfileAs(const std::string& Current, const std::string& NewFile, const TUserSection& User);

// The network names of "servers.ini", and the server entries of one network.
void ReadNetworkNames(TStringList& Networks);
void ReadServerEntries(const std::string& Network, TStringList& Entries);

}  // namespace vemba
