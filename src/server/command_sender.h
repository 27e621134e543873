#pragma once
// Who issued a command line, an alias or a script run: a server window, a
// conversation window, or anything else (a timer, the DDE server, a script
// window, nobody). It is made implicitly from the window pointer a caller
// holds, so `Server.ProcessCommand(this, Line)` reads the same from a server
// window and from a conversation window, and the interpreter knows the kind
// from the type instead of searching the window registries for the pointer.

#include <cstddef>

namespace vemba {

class TServerWindow;
class TTargetWindow;

enum class TSenderKind { Other, Conversation, Server };

class TCommandSender {
 public:
  constexpr TCommandSender() = default;
  constexpr TCommandSender(std::nullptr_t) {}
  constexpr TCommandSender(TServerWindow* Server)
      : FKind(Server ? TSenderKind::Server : TSenderKind::Other), FServer(Server) {}
  constexpr TCommandSender(TTargetWindow* Window)
      : FKind(Window ? TSenderKind::Conversation : TSenderKind::Other), FWindow(Window) {}

  constexpr TSenderKind Kind() const { return FKind; }
  // The sender when it is of that kind, else null.
  constexpr TServerWindow* Server() const { return FServer; }
  constexpr TTargetWindow* Window() const { return FWindow; }
  constexpr bool IsOther() const { return FKind == TSenderKind::Other; }

  friend constexpr bool operator==(const TCommandSender&, const TCommandSender&) = default;

 private:
  TSenderKind FKind = TSenderKind::Other;
  TServerWindow* FServer = nullptr;
  TTargetWindow* FWindow = nullptr;
};

}  // namespace vemba
