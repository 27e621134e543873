// The seam between the conversation windows and their server window: the
// registry of live windows, the server's channel mode syntax, the user's
// event matcher and the web-address catcher. Everything the channels code
// asks of the connection beyond its public state goes through here.

#include "channels/childwin.h"

#include "platform/strings.h"
#include "server/servwin.h"

#include <algorithm>
#include <map>

namespace vemba {

using namespace chw;

namespace {

std::vector<TMessageWindow*>& Registry() {
  static std::vector<TMessageWindow*> windows;
  return windows;
}

std::map<const TServerWindow*, TChannelModeSyntax>& Syntaxes() {
  static std::map<const TServerWindow*, TChannelModeSyntax> syntaxes;
  return syntaxes;
}

TEventHook& EventHook() {
  static TEventHook hook;
  return hook;
}

std::function<void(const std::string&)>& Catcher() {
  static std::function<void(const std::string&)> catcher;
  return catcher;
}

}  // namespace

void RegisterMessageWindow(TMessageWindow* Window) { Registry().push_back(Window); }

void UnregisterMessageWindow(TMessageWindow* Window) {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), Window), r.end());
}

std::vector<TMessageWindow*> MessageWindowsOf(const TServerWindow& Server) {
  std::vector<TMessageWindow*> result;
  for (TMessageWindow* w : Registry())
    if (w->FServerWindow == &Server) result.push_back(w);
  return result;
}

TMessageWindow* AsMessageWindow(void* Sender) {
  for (TMessageWindow* w : Registry())
    if (static_cast<void*>(w) == Sender) return w;
  return nullptr;
}

TMessageWindow* FindMessageWindow(const TServerWindow& Server, const std::string& Name, bool DccOnly) {
  for (TMessageWindow* w : Registry()) {
    if (w->FServerWindow != &Server || w->FClosing) continue;
    if (DccOnly != (w->FKind == TWindowKind::DccChat)) continue;
    if (SameText(w->FTarget, Name)) return w;
  }
  return nullptr;
}

TChannelModeSyntax& ModeSyntaxOf(const TServerWindow& Server) { return Syntaxes()[&Server]; }

std::map<const TServerWindow*, std::string>& OwnAddresses() {
  static std::map<const TServerWindow*, std::string> addresses;
  return addresses;
}

std::string& OwnAddressOf(const TServerWindow& Server) { return OwnAddresses()[&Server]; }

void ForgetServerWindow(const TServerWindow& Server) {
  Syntaxes().erase(&Server);
  OwnAddresses().erase(&Server);
}

void SetEventHook(TEventHook Hook) { EventHook() = std::move(Hook); }

TEventResult TMessageWindow::FireEvent(const std::string& Name, const std::string& Nick,
                                       const std::string& Address, const std::string& Victim,
                                       const std::vector<std::string>& Extra, const std::string& Text) {
  if (!EventHook()) return {};
  return EventHook()(*this, Name, Nick, Address, Victim, Extra, Text);
}

void SetUrlCatcher(std::function<void(const std::string& Text)> C) { Catcher() = std::move(C); }

void CatchUrlsOf(const std::string& Text) {
  if (Catcher()) Catcher()(Text);
}

void TMessageWindow::SendStatusLine(const std::string& Line, bool Separator) {
  // The status view shows the line before this returns, as the synchronous
  // WM_SERVERTEXT did.
  if (Separator)
    FServerWindow->DisplayMessageBreak(Line);
  else
    FServerWindow->DisplayMessage(Line);
}

}  // namespace vemba
