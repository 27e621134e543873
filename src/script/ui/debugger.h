#pragma once
// The script debugger of the alias editor: the syntax check, runs under the
// debugger with breakpoints and single steps, the pause in a nested event
// loop, the watch lines and the reset. A run is compiled afresh from the
// editor's text each time and never enters a connection's script cache.
//
// The pause ends when the user steps or runs on, resets, or closes the
// editor, and when the connection goes: the run then unwinds and nothing of
// it is left once the command that started it returns.

#include "automation/ui/alias_debugger.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;

namespace vemba {

class TAliasWindow;
class TScriptParser;
class TScriptRun;
class TServerWindow;

class TScriptDebugger final : public TAliasDebugger, public std::enable_shared_from_this<TScriptDebugger> {
 public:
  // CurrentConnection: the server window of the main window's current tab,
  // or null.
  TScriptDebugger(TAliasWindow& Editor, std::function<TServerWindow*()> CurrentConnection);
  ~TScriptDebugger() override;

  void SyntaxCheck() override;
  void Trace(bool Step) override;
  void RefreshWatches() override;
  void ResetDebugScript() override;
  void FreeDebugScript() override;
  bool Debugging() const override { return FDebugging; }
  void EditorGone() override;

  bool Paused() const { return FPaused; }
  // Pauses since the debugger was made.
  int PauseCount() const { return FPauseCount; }
  bool SingleStep() const { return FSingleStep; }

 private:
  class THost;
  friend class THost;

  // Before each statement and after each loop round of the run.
  void StepPause(TScriptRun& Run, int32_t Line);
  bool IsBreakpoint(int32_t Line) const;
  void ResetScript();
  // Puts the caret of the editor where the compile found its first error.
  void ShowCompileError(const TScriptParser& Script, const std::vector<std::string>& Lines);
  void AddListLine(const std::string& Line);

  QPointer<TAliasWindow> FEditor;
  std::function<TServerWindow*()> FCurrentConnection;
  std::shared_ptr<TScriptParser> FDebugScript;
  THost* FHost = nullptr;  // while a run is under way
  std::weak_ptr<const TServerWindow> FServerGuard;
  TScriptRun* FRun = nullptr;
  QEventLoop* FPauseLoop = nullptr;
  bool FDebugging = false;
  bool FSingleStep = false;
  bool FPaused = false;
  bool FAborting = false;
  int FPauseCount = 0;
};

// Gives every alias editor a debugger; CurrentConnection as above.
void InstallScriptDebugger(std::function<TServerWindow*()> CurrentConnection);

}  // namespace vemba
