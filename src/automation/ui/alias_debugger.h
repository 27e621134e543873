#pragma once
// The alias editor's way to the script debugger, which stands above it: the
// editor asks the installed factory for a debugger of its own and hands it
// the menu commands that compile, run and step the script it shows. With no
// debugger installed those commands only beep.

#include <functional>
#include <memory>

namespace vemba {

class TAliasWindow;

class TAliasDebugger {
 public:
  virtual ~TAliasDebugger() = default;
  // Compiles the editor's text and lists the result.
  virtual void SyntaxCheck() = 0;
  // Run (Step false) or Step through: starts a run, or lets a paused run
  // go on to the next breakpoint or statement.
  virtual void Trace(bool Step) = 0;
  // Rewrites the watch lines from the running script's variables.
  virtual void RefreshWatches() = 0;
  // Stops a run under way (it unwinds once control is back).
  virtual void ResetDebugScript() = 0;
  // Lets go of the compiled script.
  virtual void FreeDebugScript() = 0;
  // A script runs under the debugger (and may be paused).
  virtual bool Debugging() const = 0;
  // The editor is going: a paused run ends and never touches it again.
  virtual void EditorGone() = 0;
};

// Shared: a run holds its debugger while it unwinds, even when the editor
// that owned it is gone by then.
using TAliasDebuggerFactory = std::function<std::shared_ptr<TAliasDebugger>(TAliasWindow& Editor)>;

// Installed once by the program; none by default.
void SetAliasDebuggerFactory(TAliasDebuggerFactory Factory);

}  // namespace vemba
