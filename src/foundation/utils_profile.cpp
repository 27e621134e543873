// File-name qualification, the numbered INI list and the profile-string
// wrappers with their fixed buffer sizes.

#include "foundation/utils.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include <unordered_map>

namespace vemba {
namespace {

// The wrappers copy every text into a buffer of this many characters; a
// value read into one holds one character less (the terminator's place).
constexpr size_t ProfileBufferSize = 80;

// A numbered list longer than this is taken as a damaged "Count" (a list
// of millions of empty lines would only exhaust memory).
constexpr int MaxIniListCount = 100000;

std::string cut(const std::string& s, size_t limit) { return s.size() > limit ? s.substr(0, limit) : s; }


}  // namespace

void QualifyFileName(const std::string& Folder, std::string& FileName) {
  if (FileName.find('/') != std::string::npos) return;
  std::string folder = Folder.empty() ? ProgramFolder() : Folder;
  if (folder.back() != '/') folder += '/';
  FileName = folder + FileName;
}

std::string MakeIniPath() {
  std::string name = ProgramFileName();
  if (name.size() < 3) return "INI";
  return name.substr(0, name.size() - 3) + "INI";
}

void CopyStrings(const TStringList& Source, TStringList& Dest) {
  std::vector<std::string> lines = Source.ToVector();  // Source may be Dest
  Dest.BeginUpdate();
  Dest.Clear();
  try {
    for (const std::string& s : lines) Dest.Add(s);
  } catch (...) {
    Dest.EndUpdate();
    throw;
  }
  Dest.EndUpdate();
}

void ReadIniList(const std::string& FileName, const std::string& Section, TStringList& List) {
  List.Clear();
  TIniFile ini(FileName);
  int count = ini.ReadInteger(Section, "Count", 0);
  if (count <= 0) return;
  if (count > MaxIniListCount) count = MaxIniListCount;
  // One pass over the section instead of one look-up per entry; the first
  // of two equal keys wins, as a look-up would have it.
  TStringList values;
  ini.ReadSectionValues(Section, values);
  std::unordered_map<std::string, std::string> byKey;
  for (int i = 0; i < values.Count(); ++i) byKey.emplace(AsciiLowerCase(values.Names(i)), values.ValueFromIndex(i));
  List.BeginUpdate();
  try {
    for (int i = 1; i <= count; ++i) {
      auto it = byKey.find(std::to_string(i));
      List.Add(it == byKey.end() ? std::string() : it->second);
    }
  } catch (...) {
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
}

void LoadNetworkList(TStringList& List) {
  ReadIniList(ResolveFileCase(ProgramFolder() + "SERVERS.INI"), "NETWORKS", List);
}

std::string ReadProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                              const std::string& Default) {
  std::string value;
  GetPrivateProfileString(cut(Section, ProfileBufferSize), cut(Key, ProfileBufferSize),
                          cut(Default, ProfileBufferSize), value, static_cast<int>(ProfileBufferSize), FileName);
  return value;
}

void WriteProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                        const std::string& Value) {
  WritePrivateProfileString(cut(Section, ProfileBufferSize), cut(Key, ProfileBufferSize),
                            cut(Value, ProfileBufferSize), FileName);
}

void EraseProfileSection(const std::string& FileName, const std::string& Section) {
  ErasePrivateProfileSection(cut(Section, ProfileBufferSize), FileName);
}

}  // namespace vemba
