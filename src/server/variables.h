#pragma once
// What the user's command lines run with (an alias call, an event, a popup
// item, the continuation of a look-up): named text values, the cutting of a
// one-line command list into its lines, and the command list a server
// window keeps until a reply supplies the values it needs.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vemba {

// Named text values. Names compare without regard to case and the first
// match wins. Setting a name that is there drops the old entry and appends
// the new one: a redefined variable moves to the end and takes the spelling
// of the latest call.
class TVariableList {
 public:
  using TEntry = std::pair<std::string, std::string>;
  using value_type = TEntry;
  using const_iterator = std::vector<TEntry>::const_iterator;
  using iterator = const_iterator;

  TVariableList() = default;
  TVariableList(std::initializer_list<TEntry> Entries);  // each set in turn

  void SetString(const std::string& Name, const std::string& Value);
  // Drops the entry of Name; false when there was none.
  bool Remove(const std::string& Name);
  int IndexOf(const std::string& Name) const;               // -1 when there is none
  const std::string* Value(const std::string& Name) const;  // null when there is none

  const_iterator begin() const { return FEntries.begin(); }
  const_iterator end() const { return FEntries.end(); }
  size_t size() const { return FEntries.size(); }
  bool empty() const { return FEntries.empty(); }
  const TEntry& operator[](size_t Index) const { return FEntries[Index]; }
  friend bool operator==(const TVariableList& A, const TVariableList& B) = default;

 private:
  std::vector<TEntry> FEntries;
};

// A one-line command list cut at every "|" (there is no escape) into its
// lines: each part loses its NUL characters and its leading blanks (trailing
// blanks stay); parts that are then empty, and comments (parts that begin
// with ";"), are dropped. An empty text gives no line.
std::vector<std::string> SplitCommandList(const std::string& Text);

// A deferred command list, the continuation of a look-up: the lines of
// Commands, to run for TargetName once the replies it waits for are in,
// with the variables collected so far. "#" is TargetName from the start.
struct TDeferredCommands {
  TDeferredCommands(const std::string& Commands, const std::string& Target);
  std::string TargetName;
  std::vector<std::string> AliasList;
  TVariableList VariableList;
};

}  // namespace vemba
