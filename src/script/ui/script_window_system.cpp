/*
 * Keeps one registry of script windows for each server window and forwards window built-ins to it.
 * A registry is made at the first built-in and destroyed by ServerWindowGone, which must be called
 * for each server window that goes, as the map is keyed by its address.
 */
#include "script/ui/script_window_system.h"

#include "server/servwin.h"
#include "server/ui/servwin_form.h"

#include <utility>

namespace vemba {

TServerScriptWindows::TServerScriptWindows(QWidget* Fallback) : FFallback(Fallback) {}

TServerScriptWindows::~TServerScriptWindows() {
  // Clears the installed system only if it is still this one, so that a successor stays in place.
  if (&ScriptWindowSystem() == this) SetScriptWindowSystem(nullptr);
}

TScriptWindows& TServerScriptWindows::WindowsOf(TServerWindow& Server) {
  // A reference to the map's slot, so filling it below stores the new registry.
  std::unique_ptr<TScriptWindows>& windows = FWindows[&Server];
  if (!windows) {
    TServerWindowForm* form = ServerWindowFormOf(Server);
    QWidget* owner = form ? static_cast<QWidget*>(form) : FFallback.data();
    // Event commands run through the window's interpreter while it lives;
    // a window deleted later than its server window runs nothing.
    auto execute = [guard = Server.LifeGuard(), server = &Server](const std::string& Line) {
      if (guard.expired()) return;
      std::string line = Line;
      server->ExecuteCommand(server, line);
    };
    windows = std::make_unique<TScriptWindows>(owner, execute, form ? form->TextScroller1 : nullptr);
  }
  return *windows;
}

TScriptWindows* TServerScriptWindows::Find(const TServerWindow& Server) const {
  auto it = FWindows.find(&Server);
  return it == FWindows.end() ? nullptr : it->second.get();
}

TScriptValue TServerScriptWindows::WindowBuiltin(TServerWindow& Server, TScriptRun& Run, uint8_t Token,
                                                 const std::vector<TScriptValue>& Args) {
  return WindowsOf(Server).WindowBuiltin(Run, Token, Args);
}

void TServerScriptWindows::ServerWindowGone(TServerWindow& Server) {
  auto it = FWindows.find(&Server);
  if (it == FWindows.end()) return;
  // Moved out first, so Find already answers null while the windows are being destroyed.
  std::unique_ptr<TScriptWindows> windows = std::move(it->second);
  FWindows.erase(it);
}

TServerScriptWindows& InstallScriptWindows(QWidget* Main) {
  static TServerScriptWindows* windows = nullptr;
  // The old system goes first, since its destructor may reset the installed pointer that is set
  // below.
  delete windows;
  windows = new TServerScriptWindows(Main);
  SetScriptWindowSystem(windows);
  return *windows;
}

}  // namespace vemba
