// The default delivery of the server message handlers: no conversation
// window exists, so every look-up finds nothing, no window can be made and
// no event or ignore entry matches. What only a conversation window would
// have shown goes to the status view, so nothing a server sends is lost.

#include "server/servwin.h"

#include "foundation/utils.h"

namespace vemba {

int32_t NetworkChannelCount = 0;

namespace {

TMessageRouter DefaultRouter;
TMessageRouter* CurrentRouter = &DefaultRouter;

}  // namespace

void SetMessageRouter(TMessageRouter* Router) { CurrentRouter = Router ? Router : &DefaultRouter; }
TMessageRouter& MessageRouter() { return *CurrentRouter; }

TRouteTarget TMessageRouter::Find(TServerWindow&, const std::string&) { return {}; }
void TMessageRouter::ProcessEvent(TServerWindow&, const std::string&, int, const std::string&,
                                  const std::string&, const std::string&) {}
void TMessageRouter::ProcessText(TServerWindow&, const std::string&, int, const std::string&,
                                 const std::string&, const std::string&) {}
void TMessageRouter::ProcessEventAll(TServerWindow&, int, const std::string&, const std::string&,
                                     const std::string&) {}
void TMessageRouter::FreeWindow(TServerWindow&, const std::string&) {}
void TMessageRouter::FreeAllWindows(TServerWindow&) {}
bool TMessageRouter::NewWindow(TServerWindow&, const std::string&, int, int) { return false; }
bool TMessageRouter::ActiveChildMaximized() { return false; }
bool TMessageRouter::SetChannelModes(TServerWindow&, const std::string&, const std::string&) { return false; }
int TMessageRouter::FillNamesList(TServerWindow&, const std::string&, const std::vector<std::string>&) {
  return -1;
}
bool TMessageRouter::FireServerEvent(TServerWindow&, const std::string&, const std::string&,
                                     const std::string&, const std::string&, const std::string&,
                                     const std::string&) {
  return true;
}
bool TMessageRouter::IsIgnoredAddress(TServerWindow&, const std::string&) { return false; }
bool TMessageRouter::HandleCtcp(TServerWindow&, int&, const std::string&, bool, std::string&,
                                const std::string&, const std::string&) {
  return false;
}
void TMessageRouter::RunDeferred(TServerWindow&, const TDeferredCommands&) {}
void* TMessageRouter::CurrentWindow() { return nullptr; }
TRouteTarget TMessageRouter::WindowKind(void*) { return {}; }
void TMessageRouter::ProcessTextIn(void*, int, const std::string&, const std::string&, const std::string&) {}
void TMessageRouter::KeepFocus(TServerWindow&, const std::string&, void*, bool) {}

void TMessageRouter::Undelivered(TServerWindow& Server, const std::string& Name, int Code, bool IsText,
                                 const std::string& Nick, const std::string&, const std::string& Text) {
  if (IsText) {
    // A private text: an action as "* nick text", anything else as "<nick> text".
    if (Code == 0)
      Server.DisplayMessage("\x0e* " + Nick + " " + Text);
    else
      Server.DisplayMessage("\x13<" + Nick + "> " + Text);
    return;
  }
  if (Code == 11) {
    const char* cursor = Text.c_str();
    std::string victim = NextToken(cursor, WordDelims);
    if (*cursor == ':') ++cursor;
    Server.DisplayMessage("\x06" + Nick + " has kicked " + victim + " from " + Name + " (" + cursor + ")");
  }
}

}  // namespace vemba
