// The default delivery of the server message handlers: conversation
// windows are found in the connection's registry (FindTargetWindow), events
// and the ignore list are the connection's own, look-ups run through the
// alias engine. Making windows, the current window and the focus belong to
// the main window, which installs a router of its own for them; without it
// no window can be made, and what only a conversation window would have
// shown goes to the status view, so nothing a server sends is lost.

#include "server/servwin.h"

#include "foundation/utils.h"
#include "textview/line_codes.h"

namespace vemba {

int32_t NetworkChannelCount = 0;

namespace {

TMessageRouter DefaultRouter;
TMessageRouter* CurrentRouter = &DefaultRouter;

}  // namespace

void SetMessageRouter(TMessageRouter* Router) { CurrentRouter = Router ? Router : &DefaultRouter; }
TMessageRouter& MessageRouter() { return *CurrentRouter; }

TRouteTarget TMessageRouter::Find(TServerWindow& Server, const std::string& Name) {
  const TFoundWindow found = Server.FindTargetWindow(Name);
  TRouteTarget target;
  target.Conversation = found.Window != nullptr;
  target.Server = found.Window ? nullptr : found.Server;
  return target;
}

void TMessageRouter::ProcessEvent(TServerWindow& Server, const std::string& Name, int Code,
                                  const std::string& Nick, const std::string& Address,
                                  const std::string& Text) {
  if (TTargetWindow* w = Server.FindTargetWindow(Name).Window) w->ProcessEvent(Code, Nick, Address, Text);
}

void TMessageRouter::ProcessText(TServerWindow& Server, const std::string& Name, int Code,
                                 const std::string& Nick, const std::string& Address,
                                 const std::string& Text) {
  if (TTargetWindow* w = Server.FindTargetWindow(Name).Window) w->ProcessText(Code, Nick, Address, Text);
}

namespace {

// The conversation windows of Server at this moment (torn-off ones first).
std::vector<TTargetWindow*> WindowsOf(const TServerWindow& Server) {
  std::vector<TTargetWindow*> windows;
  for (TTargetWindow* w : TargetWindows())
    if (w->ServerWindow() == &Server) windows.push_back(w);
  return windows;
}

}  // namespace

void TMessageRouter::ProcessEventAll(TServerWindow& Server, int Code, const std::string& Nick,
                                     const std::string& Address, const std::string& Text) {
  // A window may close while another handles the event: each is checked
  // against the registry just before its turn.
  auto guard = Server.LifeGuard();
  for (TTargetWindow* w : WindowsOf(Server)) {
    if (guard.expired()) return;
    if (IsTargetWindow(w)) w->ProcessEvent(Code, Nick, Address, Text);
  }
}

void TMessageRouter::FreeWindow(TServerWindow& Server, const std::string& Name) {
  if (TTargetWindow* w = Server.FindTargetWindow(Name).Window) {
    w->ClearJoined();
    w->CloseWindow();
  }
}

void TMessageRouter::FreeAllWindows(TServerWindow& Server) {
  // A DCC chat has a connection of its own and outlives the server's.
  for (TTargetWindow* w : WindowsOf(Server)) {
    if (!IsTargetWindow(w) || w->Kind() == TWindowKind::DccChat) continue;
    w->ClearJoined();
    w->CloseWindow();
  }
}

bool TMessageRouter::NewWindow(TServerWindow&, const std::string&, TWindowKind, TWindowMode) { return false; }
bool TMessageRouter::ActiveChildMaximized() { return false; }
bool TMessageRouter::SetChannelModes(TServerWindow&, const std::string&, const std::string&) { return false; }
int TMessageRouter::FillNamesList(TServerWindow&, const std::string&, const std::vector<std::string>&) {
  return -1;
}
bool TMessageRouter::FireServerEvent(TServerWindow& Server, const std::string& EventName,
                                     const std::string& Nick, const std::string& Address,
                                     const std::string& Channel, const TCommandVariables& ExtraVars,
                                     const std::string& Text) {
  bool doDefault = true;
  Server.FireServerEvent(EventName, Nick, Address, Channel, ExtraVars, Text.c_str(), doDefault);
  return doDefault;
}

bool TMessageRouter::IsIgnoredAddress(TServerWindow& Server, const std::string& Mask) {
  return Server.IsIgnoredAddress(Mask, false);
}

bool TMessageRouter::HandleCtcp(TServerWindow& Server, int& Code, const std::string& UserHost, bool Ignored,
                                std::string& Text, const std::string& Target, const std::string& Nick) {
  return Server.HandleCTCP(Code, UserHost, Nick, Target, Text, Ignored);
}
void TMessageRouter::RunDeferred(TServerWindow& Server, const TDeferredCommands& Commands) {
  TCommandVariables vars = Commands.VariableList;
  Server.RunAliasLines(&Server, Commands.AliasList, Commands.TargetName, vars);
}
QObject* TMessageRouter::CurrentWindow() { return nullptr; }
TRouteTarget TMessageRouter::WindowKind(QObject*) { return {}; }
void TMessageRouter::ProcessTextIn(QObject*, int, const std::string&, const std::string&,
                                   const std::string&) {}
void TMessageRouter::KeepFocus(TServerWindow&, const std::string&, QObject*, bool) {}

void TMessageRouter::Undelivered(TServerWindow& Server, const std::string& Name, int Code, bool IsText,
                                 const std::string& Nick, const std::string&, const std::string& Text) {
  if (IsText) {
    // A private text: an action as "* nick text", anything else as "<nick> text".
    if (Code == ecAction)
      Server.DisplayMessage(TypeTag(mtAction) + "* " + Nick + " " + Text);
    else
      Server.DisplayMessage(TypeTag(mtNormal) + "<" + Nick + "> " + Text);
    return;
  }
  if (Code == ecKick) {
    const char* cursor = Text.c_str();
    std::string victim = NextToken(cursor, WordDelims);
    if (*cursor == ':') ++cursor;
    Server.DisplayMessage(TypeTag(mtKick) + Nick + " has kicked " + victim + " from " + Name + " (" + cursor +
                          ")");
  }
}

}  // namespace vemba
