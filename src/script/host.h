#pragma once
// What a running script reaches outside the language: the connection's
// windows and names lists, commands, alias identifiers, DDE, INI files and
// the script windows. The automation subsystem implements it for a server
// window and a target window; the defaults do nothing, so the engine runs
// on its own (tests, fuzzing, benchmarks).

#include <cstdint>
#include <string>
#include <vector>

namespace vemba {

class TScriptRun;

struct TScriptValue {
  int32_t Int = 0;
  std::string Str;
};

class TScriptHost {
 public:
  virtual ~TScriptHost() = default;

  // One line for the output window (writeln, error lines, the compile time).
  virtual void ScriptOutput(const std::string& Line);
  // The server window's status view, and its separator line.
  virtual void StatusMessage(const std::string& Line);
  virtual void StatusSeparator();
  // The command statement: a line typed in the target window.
  virtual void Command(const std::string& Line);
  // Lets pending window messages run once; scripts may re-enter.
  virtual void Breathe();

  // An alias identifier ("me", "date", ...); false when it is none.
  virtual bool IdentifierValue(const std::string& Name, std::string& Value);
  // A /DEFINE variable of the connection; false when there is none.
  virtual bool UserVariable(const std::string& Name, std::string& Value);
  // "$members" in an integer context: the target window's names count.
  virtual int32_t MembersCount();

  // Names lists of the connection's channel windows. False when there is no
  // such window. Entries are as listed: "@nick", "nick+", "nick".
  virtual bool FindNamesList(const std::string& Channel, int32_t& Count, int32_t& SelectedCount);
  virtual std::string NamesEntry(const std::string& Channel, int32_t Index);    // from 1
  virtual std::string SelectedNick(const std::string& Channel, int32_t Index);  // from 1
  virtual std::string UserLevel(const std::string& Address, const std::string& Channel);

  virtual std::string DdeRequest(const std::string& Service, const std::string& Topic,
                                 const std::string& Item);
  virtual void DdePoke(const std::string& Service, const std::string& Topic, const std::string& Item,
                       const std::string& Data);
  // Through the platform's profile functions by default.
  virtual std::string IniRead(const std::string& File, const std::string& Section, const std::string& Key,
                              const std::string& Default);
  virtual void IniWrite(const std::string& File, const std::string& Section, const std::string& Key,
                        const std::string& Value);

  // The script-window built-ins (createwindow, creategadget, the list, text,
  // attribute and drawing calls), Token being the built-in's token and Args
  // its evaluated arguments in order (Str for "s", Int for "v"). Without a
  // window system createwindow fails (-1), creategadget finds no parent (0)
  // and every other handle is stale, which raises the script exception.
  virtual TScriptValue WindowBuiltin(TScriptRun& Run, uint8_t Token, const std::vector<TScriptValue>& Args);

  // The debugger: asked once per run; when true, DebugHook runs before each
  // statement and after each loop iteration.
  virtual bool Debugging();
  virtual void DebugHook(TScriptRun& Run, int32_t Line);
};

}  // namespace vemba
