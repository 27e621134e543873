#include "server/connect.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace vemba {
namespace {

const char* const UserSection = "User";

// One stored value of [User] with the name the refusal messages give it.
struct TStoredValue {
  const char* Label;
  const std::string* Value;
  bool Scrambled;
};

bool HoldsLineBreakOrNul(const std::string& S) { return S.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

std::string ServersFile() { return ResolveFileCase(ProgramFolder() + "SERVERS.INI"); }

// Creates Name with mode 0600, or takes an existing regular file to 0600,
// so that a copy of a profile never lies readable by others even briefly.
void PrepareSecretFile(const std::string& Name) {
  int fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return;  // the copy reports the failure
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, 0600);
  ::close(fd);
}

}  // namespace

std::string DefaultProfileFile() { return MakeIniPath(); }

std::string ProfileFileOrDefault(const std::string& ProfileFile) {
  return ProfileFile.empty() ? DefaultProfileFile() : ProfileFile;
}

std::string CheckProfilePath(const std::string& Path) {
  if (Path.size() <= MaxProfilePathLength) return {};
  return "The profile path is longer than " + std::to_string(MaxProfilePathLength) + " characters: " + Path;
}

bool ProfileBool(const std::string& Value) { return Value == "true"; }

const char* ProfileBoolText(bool Value) { return Value ? "true" : "false"; }

TUserSection ReadUserSection(const std::string& ProfileFile) {
  const std::string file = ProfileFileOrDefault(ProfileFile);
  auto read = [&](const char* Key, const std::string& Default) {
    return ReadProfileString(file, UserSection, Key, Default);
  };
  TUserSection u;
  u.NetworkPref = read("NetworkPref", DefaultNetwork);
  u.ServerPref = read("ServerPref", "");
  u.Name = read("Name", "");
  u.EMail = read("EMail", "");
  u.Nick1 = read("Nick1", "");
  u.Nick2 = read("Nick2", "");
  u.Password = UnscrambleString(read("Pw", ""));
  u.AutoConnect = ProfileBool(read("autoconn", "false"));
  u.ModeInvisible = ProfileBool(read("mi", "false"));
  u.ModeServerMsg = ProfileBool(read("ms", "false"));
  u.ModeWallops = ProfileBool(read("mw", "false"));
  return u;
}

void WriteUserSection(const std::string& ProfileFile, const TUserSection& User) {
  const std::string file = ProfileFileOrDefault(ProfileFile);
  MarkProfileSecret(file);
  auto write = [&](const char* Key, const std::string& Value) { WriteProfileString(file, UserSection, Key, Value); };
  write("ServerPref", User.ServerPref);
  write("NetworkPref", User.NetworkPref);
  write("Name", User.Name);
  write("Pw", ScrambleString(User.Password));
  write("EMail", User.EMail);
  write("Nick1", User.Nick1);
  write("Nick2", User.Nick2);
  write("autoconn", ProfileBoolText(User.AutoConnect));
  write("mi", ProfileBoolText(User.ModeInvisible));
  write("ms", ProfileBoolText(User.ModeServerMsg));
  write("mw", ProfileBoolText(User.ModeWallops));
  // The profile writers keep quiet about a file they could not create; a
  // save that stored nothing must not pass for one that did.
  if (FileSizeOf(file) < 0) throw EFCreateError("Cannot create file " + file);
}

std::string CheckUserSection(const TUserSection& User) {
  const TStoredValue values[] = {
      {"The network name", &User.NetworkPref, false}, {"The server", &User.ServerPref, false},
      {"The name", &User.Name, false},                {"The e-mail address", &User.EMail, false},
      {"The nickname", &User.Nick1, false},           {"The alternate nickname", &User.Nick2, false},
      {"The password", &User.Password, true},
  };
  for (const TStoredValue& v : values) {
    if (v.Value->size() > ProfileValueLimit)
      return std::string(v.Label) + " is longer than " + std::to_string(ProfileValueLimit) + " characters";
    // The scramble moves every byte, so the password is checked in the form
    // that is stored (a control character may become a line break).
    if (HoldsLineBreakOrNul(v.Scrambled ? ScrambleString(*v.Value) : *v.Value))
      return std::string(v.Label) + " holds a character that cannot be stored";
  }
  return {};
}

bool IsValidEmail(const std::string& EMail) {
  size_t at = EMail.find('@');
  return at != std::string::npos && at >= 1;
}

bool SameProfileFile(const std::string& A, const std::string& B) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path a = fs::absolute(A, ec).lexically_normal();
  if (ec) a = A;
  fs::path b = fs::absolute(B, ec).lexically_normal();
  if (ec) b = B;
  if (a == b) return true;
  bool same = fs::equivalent(a, b, ec);
  return !ec && same;
}

void SaveProfileAs(const std::string& Current, const std::string& NewFile, const TUserSection& User) {
  const std::string current = ProfileFileOrDefault(Current);
  // A profile that was never written (a fresh installation) has nothing to
  // carry over; [User] alone is written then.
  if (!SameProfileFile(current, NewFile) && FileSizeOf(current) >= 0) {
    FlushPrivateProfile(current);
    const bool existed = FileSizeOf(NewFile) >= 0;
    PrepareSecretFile(NewFile);
    try {
      CopyFileTo(current, NewFile);
    } catch (...) {
      // The copy cleans up after itself once it began writing; the empty
      // file prepared for it is ours to remove.
      if (!existed) ::unlink(NewFile.c_str());
      throw;
    }
  }
  WriteUserSection(NewFile, User);
}

void ReadNetworkNames(TStringList& Networks) {
  TStringList all;
  LoadNetworkList(all);
  Networks.Clear();
  for (int i = 0; i < all.Count(); ++i)
    if (!all[i].empty()) Networks.Add(all[i]);
}

void ReadServerEntries(const std::string& Network, TStringList& Entries) {
  TStringList all;
  ReadIniList(ServersFile(), Network, all);
  Entries.Clear();
  // Entries whose value is empty are counted in the file but never shown.
  for (int i = 0; i < all.Count(); ++i)
    if (!all[i].empty()) Entries.Add(all[i]);
}

}  // namespace vemba
