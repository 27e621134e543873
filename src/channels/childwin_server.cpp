// The seam between the conversation windows and their server window: the
// registry of live windows, the server's channel mode syntax, the user's
// event matcher and the web-address catcher. Everything the channels code
// asks of the connection beyond its public state goes through here.

#include "channels/childwin.h"

#include "platform/strings.h"
#include "server/servwin.h"

#include <map>

namespace vemba {

namespace {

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

TSoundRequestMaker& SoundRequestMaker() {
  static TSoundRequestMaker maker;
  return maker;
}

}  // namespace

TMessageWindow* FindMessageWindow(const TServerWindow& Server, const std::string& Name, bool DccOnly) {
  TMessageWindow* w = dynamic_cast<TMessageWindow*>(Server.FindTargetWindow(Name, DccOnly).Window);
  return w && !w->FClosing ? w : nullptr;
}

TChannelModeSyntax& ModeSyntaxOf(const TServerWindow& Server) {
  TChannelModeSyntax& syntax = Syntaxes()[&Server];
  // What the server announced in its 005 replies holds.
  const TISupport& info = Server.FISupport;
  if (info.HasPrefix) {
    syntax.PrefixModes = info.PrefixModes;
    syntax.PrefixChars = info.PrefixChars;
  }
  if (info.HasChanModes) {
    syntax.ListModes = info.ListModes;
    syntax.AlwaysParam = info.AlwaysParam;
    syntax.SetParam = info.SetParam;
  }
  return syntax;
}

bool TChannelRouter::NewWindow(TServerWindow& Server, const std::string& Name, TWindowKind Kind,
                               TWindowMode Mode) {
  // DCC chat windows come only from a chat session.
  if (!Factory || Kind == TWindowKind::DccChat) return false;
  return Factory(Server, Name, Kind, Mode) != nullptr;
}

bool TChannelRouter::SetChannelModes(TServerWindow& Server, const std::string& Name,
                                     const std::string& Modes) {
  TMessageWindow* w = FindMessageWindow(Server, Name, false);
  if (!w || !w->IsChannel()) return false;
  w->SetChannelModes(Modes);
  return true;
}

int TChannelRouter::FillNamesList(TServerWindow& Server, const std::string& Name,
                                  const std::vector<std::string>& Names) {
  TMessageWindow* w = FindMessageWindow(Server, Name, false);
  if (!w || !w->IsChannel()) return -1;
  const bool before = w->FFillingNames;
  w->FillNamesList(Names);
  return before ? 1 : 0;
}

std::map<const TServerWindow*, std::string>& OwnAddresses() {
  static std::map<const TServerWindow*, std::string> addresses;
  return addresses;
}

std::string& OwnAddressOf(const TServerWindow& Server) { return OwnAddresses()[&Server]; }

void ForgetServerWindow(const TServerWindow& Server) {
  Syntaxes().erase(&Server);
  OwnAddresses().erase(&Server);
}

void TChannelRouter::ServerWindowGone(TServerWindow& Server) { ForgetServerWindow(Server); }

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

void SetSoundRequestMaker(TSoundRequestMaker Maker) { SoundRequestMaker() = std::move(Maker); }

std::string SoundRequestFor(TMessageWindow& Window) {
  return SoundRequestMaker() ? SoundRequestMaker()(Window) : std::string();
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
