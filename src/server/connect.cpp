#include "server/connect.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"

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

bool HoldsLineBreakOrNul(const std::string& S) {
  return S.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string ServersFile() { return ResolveFileCase(ProgramFolder() + "SERVERS.INI"); }

// The keys of [User] in the order they are written.
template <typename Fn>
void ForEachUserKey(const TUserSection& User, Fn Put) {
  Put("ServerPref", User.ServerPref);
  Put("NetworkPref", User.NetworkPref);
  Put("Name", User.Name);
  Put("Pw", ScrambleString(User.Password));
  Put("EMail", User.EMail);
  Put("Nick1", User.Nick1);
  Put("Nick2", User.Nick2);
  Put("autoconn", ProfileBoolText(User.AutoConnect));
  Put("mi", ProfileBoolText(User.ModeInvisible));
  Put("ms", ProfileBoolText(User.ModeServerMsg));
  Put("mw", ProfileBoolText(User.ModeWallops));
}

// The text of Source with [User] written into it replaces Target in one
// step (a temporary file synced and renamed): on any failure Target stays
// as it was. Target is a secret file: it holds the server password.
void WriteProfileWithUser(const std::string& Source, const std::string& Target, const TUserSection& User) {
  const std::string source = SettingsPath(Source), target = SettingsPath(Target);
  FlushPrivateProfile(source);
  std::string bytes;
  if (FileSizeOf(source) >= 0 && !ReadWholeFile(source, bytes))
    throw EFOpenError("Cannot open file " + source);
  TIniDocument doc(bytes);
  // Through the profile routines' 80-character buffers, as every other
  // write of these keys.
  ForEachUserKey(User, [&](const char* Key, const std::string& Value) {
    doc.WriteString(UserSection, Key, Value.substr(0, ProfileValueLimit + 1));
  });
  const std::string text = doc.Serialize();
  MarkProfileSecret(target);
  switch (ReplaceFileFrom(
      target, [&](int Fd) { return WriteAllBytes(Fd, text.data(), text.size()); }, true)) {
    case TReplaceResult::Done:
      return;
    case TReplaceResult::CreateFailed:
      throw EFCreateError("Cannot create file " + target);
    case TReplaceResult::WriteFailed:
      throw EWriteError("Cannot write file " + target);
  }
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
  WriteProfileWithUser(file, file, User);
}

std::string CheckUserSection(const TUserSection& User) {
  const TStoredValue values[] = {
      {"The network name", &User.NetworkPref, false},
      {"The server", &User.ServerPref, false},
      {"The name", &User.Name, false},
      {"The e-mail address", &User.EMail, false},
      {"The nickname", &User.Nick1, false},
      {"The alternate nickname", &User.Nick2, false},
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
  // The whole of the current profile comes along (its other sections); a
  // profile that was never written (a fresh installation) gives [User] alone.
  WriteProfileWithUser(SameProfileFile(current, NewFile) ? NewFile : current, NewFile, User);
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
