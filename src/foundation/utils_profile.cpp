// File-name qualification, the numbered INI list and the profile-string
// wrappers with their fixed buffer sizes.

#include "foundation/utils.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include <algorithm>
#include <map>

namespace vemba {
namespace {

// The wrappers copy every text into a buffer of this many characters; a
// value read into one holds one character less (the terminator's place).
constexpr size_t ProfileBufferSize = 80;

std::string cut(const std::string& s, size_t limit) { return s.size() > limit ? s.substr(0, limit) : s; }

// The number a list key names: Prefix (any letter case) and a decimal number
// without leading zeros inside the int range; 0 for any other key.
int KeyNumber(const std::string& Key, const std::string& Prefix) {
  if (Key.size() <= Prefix.size() || !SameText(Key.substr(0, Prefix.size()), Prefix)) return 0;
  const std::string digits = Key.substr(Prefix.size());
  int32_t n = 0;
  if (digits[0] == '0' || digits[0] == '+' || digits[0] == '-' || !StrToIntStrict(digits, n)) return 0;
  return n;
}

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

void ReadNumberedIniList(const std::string& FileName, const std::string& Section, const std::string& Prefix,
                         TStringList& List, TListGaps Gaps, size_t ValueLimit) {
  List.Clear();
  TIniFile ini(FileName);
  const int count = ini.ReadInteger(Section, Prefix + "Count", 0);
  if (count <= 0) return;
  // One pass over the keys the section holds (the first of two equal keys
  // wins, as a look-up would have it): a count of millions costs nothing.
  TStringList values;
  ini.ReadSectionValues(Section, values);
  std::map<int, std::string> numbered;
  for (int i = 0; i < values.Count(); ++i) {
    int n = KeyNumber(values.Names(i), Prefix);
    if (n >= 1 && n <= count) numbered.emplace(n, values.ValueFromIndex(i));
  }
  List.BeginUpdate();
  try {
    if (Gaps == TListGaps::Skip) {
      for (const auto& [n, value] : numbered)
        if (!value.empty()) List.Add(cut(value, ValueLimit));
    } else {
      const int lines = std::min(count, MaxIniListCount);
      for (int i = 1; i <= lines; ++i) {
        auto it = numbered.find(i);
        List.Add(it == numbered.end() ? std::string() : cut(it->second, ValueLimit));
      }
    }
  } catch (...) {
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
}

void WriteNumberedIniList(const std::string& FileName, const std::string& Section, const std::string& Prefix,
                          const TStringList& List, size_t ValueLimit) {
  ErasePrivateProfileSection(Section, FileName);
  int n = 0;
  for (int i = 0; i < List.Count(); ++i) {
    if (List[i].empty()) continue;
    WritePrivateProfileString(Section, Prefix + std::to_string(++n), cut(List[i], ValueLimit), FileName);
  }
  WritePrivateProfileString(Section, Prefix + "Count", std::to_string(n), FileName);
}

void ReadIniList(const std::string& FileName, const std::string& Section, TStringList& List) {
  ReadNumberedIniList(FileName, Section, "", List, TListGaps::Keep);
}

void LoadNetworkList(TStringList& List) {
  ReadIniList(ResolveFileCase(ProgramFolder() + "SERVERS.INI"), "NETWORKS", List);
}

std::string ReadProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                              const std::string& Default) {
  std::string value;
  GetPrivateProfileString(cut(Section, ProfileBufferSize), cut(Key, ProfileBufferSize),
                          cut(Default, ProfileBufferSize), value, static_cast<int>(ProfileBufferSize),
                          FileName);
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
