#include "server/autoexec.h"

#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include <cstdint>
#include <map>

namespace vemba {
namespace {

// The number a key names: KeyPrefix (any letter case) followed by a decimal
// number without leading zeros; 0 for any other key.
int64_t KeyNumber(const std::string& Key, const std::string& KeyPrefix) {
  if (Key.size() <= KeyPrefix.size() || !SameText(Key.substr(0, KeyPrefix.size()), KeyPrefix)) return 0;
  const std::string digits = Key.substr(KeyPrefix.size());
  if (digits[0] == '0' || digits.size() > 10) return 0;
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

void ReadProfileLines(TStringList& Lines, const std::string& Section, const std::string& KeyPrefix,
                      const std::string& FileName) {
  const int32_t count = LeadingNumber(ReadProfileString(FileName, Section, KeyPrefix + "Count", "0"));
  Lines.Clear();
  if (count <= 0) return;
  // Only keys that exist can give a line, so the keys of the section are
  // gathered first: a damaged count of millions costs nothing.
  TStringList keys;
  TIniFile(FileName).ReadSection(Section, keys);
  std::map<int64_t, std::string> numbered;
  for (int i = 0; i < keys.Count(); ++i) {
    int64_t n = KeyNumber(keys[i], KeyPrefix);
    if (n >= 1 && n <= count) numbered.emplace(n, keys[i]);
  }
  for (const auto& [n, key] : numbered) {
    std::string value = ReadProfileString(FileName, Section, KeyPrefix + std::to_string(n), "");
    if (!value.empty()) Lines.Add(value);
  }
}

void WriteProfileLines(const TStringList& Lines, const std::string& Section, const std::string& KeyPrefix,
                       const std::string& FileName) {
  EraseProfileSection(FileName, Section);
  int n = 0;
  for (int i = 0; i < Lines.Count(); ++i) {
    if (Lines[i].empty()) continue;
    ++n;
    WriteProfileString(FileName, Section, KeyPrefix + std::to_string(n), Lines[i]);
  }
  WriteProfileString(FileName, Section, KeyPrefix + "Count", std::to_string(n));
}

std::string CheckProfileLines(const TStringList& Lines) {
  // The profile functions read a value back with at most 79 characters; a
  // longer line would be cut without a word on the next read.
  constexpr size_t Limit = 79;
  for (int i = 0; i < Lines.Count(); ++i)
    if (Lines[i].size() > Limit)
      return "Line " + std::to_string(i + 1) + " is longer than " + std::to_string(Limit) + " characters";
  return {};
}

void LoadAutoExec(const std::string& ProfileFile, TStringList& Lines) {
  ReadProfileLines(Lines, AutoExecSection, AutoExecPrefix, ProfileFile);
}

void SaveAutoExec(const std::string& ProfileFile, const TStringList& Lines) {
  MarkProfileSecret(ProfileFile);
  WriteProfileLines(Lines, AutoExecSection, AutoExecPrefix, ProfileFile);
}

}  // namespace vemba
