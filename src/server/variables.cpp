/*
 * Keeps named texts in the order they were last set and cuts one-line command lists into lines.
 * Lookups, replacements and removals all go through IndexOf, a linear search, so names are
 * compared in one place.
 */
#include "server/variables.h"

#include "platform/strings.h"

#include <algorithm>

namespace vemba {

TVariableList::TVariableList(std::initializer_list<TEntry> Entries) {
  for (const TEntry& e : Entries) SetString(e.first, e.second);
}

void TVariableList::SetString(const std::string& Name, const std::string& Value) {
  if (const int i = IndexOf(Name); i >= 0) FEntries.erase(FEntries.begin() + i);
  FEntries.emplace_back(Name, Value);
}

bool TVariableList::Remove(const std::string& Name) {
  const int i = IndexOf(Name);
  if (i < 0) return false;
  FEntries.erase(FEntries.begin() + i);
  return true;
}

int TVariableList::IndexOf(const std::string& Name) const {
  for (size_t i = 0; i < FEntries.size(); ++i)
    if (SameText(FEntries[i].first, Name)) return int(i);
  return -1;
}

// The pointer leads into FEntries, so the next SetString or Remove can leave it dangling.
const std::string* TVariableList::Value(const std::string& Name) const {
  const int i = IndexOf(Name);
  return i < 0 ? nullptr : &FEntries[size_t(i)].second;
}

std::vector<std::string> SplitCommandList(const std::string& Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= Text.size()) {
    // Without a further bar this is the text's size, so start ends one past it and stops the loop.
    // "a| b|;c" gives "a" and "b".
    const size_t bar = std::min(Text.find('|', start), Text.size());
    std::string part = Text.substr(start, bar - start);
    std::erase(part, '\0');
    part.erase(0, std::min(part.find_first_not_of(' '), part.size()));
    if (!part.empty() && part[0] != ';') lines.push_back(std::move(part));
    start = bar + 1;
  }
  return lines;
}

TDeferredCommands::TDeferredCommands(const std::string& Commands, const std::string& Target)
    : TargetName(Target), AliasList(SplitCommandList(Commands)), VariableList{{"#", Target}} {}

}  // namespace vemba
