/*
 * Lets scripts compile and run in a test by keeping what they send as plain data and answering
 * their questions from maps. A test fills the maps first and reads Output, Status and Commands
 * afterwards; OnBreathe lets it act in the middle of a run. Compile and RunText work on the
 * caller's host, so output from several calls piles up in the same lists.
 */
#pragma once
// A host for script tests: records what a run shows and sends, and holds
// the user variables, identifiers and names lists the test gives it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/executor.h"
#include "script/host.h"
#include "script/run.h"
#include "script/script.h"

namespace vemba::test {

class TRecordingHost : public TScriptHost {
 public:
  void ScriptOutput(const std::string& Line) override { Output.push_back(Line); }
  void StatusMessage(const std::string& Line) override { Status.push_back(Line); }
  void StatusSeparator() override { Status.push_back("-"); }
  void Command(const std::string& Line) override { Commands.push_back(Line); }
  void Breathe() override {
    ++Breaths;
    // The hook may start another script on this host. If that one breathes too, the hook is
    // entered again, so it has to limit itself.
    if (OnBreathe) OnBreathe();
  }
  bool IdentifierValue(const std::string& Name, std::string& Value) override {
    auto it = Identifiers.find(Name);
    // An unknown name leaves Value untouched. The lookup is exact, so case matters here.
    if (it == Identifiers.end()) return false;
    Value = it->second;
    return true;
  }
  bool UserVariable(const std::string& Name, std::string& Value) override {
    auto it = UserVariables.find(Name);
    if (it == UserVariables.end()) return false;
    Value = it->second;
    return true;
  }
  int32_t MembersCount() override { return Members; }
  bool FindNamesList(const std::string& Channel, int32_t& Count, int32_t& Selected) override {
    auto it = Names.find(Channel);
    if (it == Names.end()) return false;
    Count = static_cast<int32_t>(it->second.size());
    // A channel without a selection gets an empty entry here and so counts 0.
    Selected = static_cast<int32_t>(SelectedNames[Channel].size());
    return true;
  }
  std::string NamesEntry(const std::string& Channel, int32_t Index) override {
    // Scripts count entries from 1. An index of 0 or one past the end makes at() throw instead of
    // reading outside the list.
    return Names[Channel].at(static_cast<size_t>(Index - 1));
  }
  std::string SelectedNick(const std::string& Channel, int32_t Index) override {
    return SelectedNames[Channel].at(static_cast<size_t>(Index - 1));
  }

  // Output lines without the compile-time line.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const std::string& l : Output)
      if (l.rfind("\x01"
                  "Compile time: ",
                  0) != 0)
        out.push_back(l);
    return out;
  }

  std::vector<std::string> Output, Status, Commands;
  std::map<std::string, std::string> Identifiers, UserVariables;
  std::map<std::string, std::vector<std::string>> Names, SelectedNames;
  int32_t Members = 0;
  int Breaths = 0;
  std::function<void()> OnBreathe;
};

inline std::shared_ptr<TScriptParser> Compile(TScriptHost& Host, const std::string& Source) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (;;) {
    size_t at = Source.find('\n', from);
    // What follows the last line feed is a line too, even when empty: "" gives one empty line, and
    // "a\n" gives "a" and "".
    lines.push_back(Source.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return TScriptParser::CompileScript(Host, lines);
}

// Compiles and runs Source once; the output lines without the compile time.
inline std::vector<std::string> RunText(TRecordingHost& Host, const std::string& Source,
                                        const std::string& Params = "") {
  auto script = Compile(Host, Source);
  // After a failed compile nothing runs, and the returned lines hold the error.
  if (!script->HasErrors()) {
    int32_t result = 0;
    RunScript(Host, script, TScriptParams::FromText(Params), result);
  }
  return Host.Lines();
}

}  // namespace vemba::test
