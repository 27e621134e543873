// DCC chat windows: a conversation window of kind 3 with its session.

#include "services/dccchat.h"

#include "channels/childwin.h"
#include "server/servwin.h"
#include "services/dcc_handover.h"
#include "services/dccchat_session.h"

namespace vemba {
namespace {

TDccChatWindowMaker& Maker() {
  static TDccChatWindowMaker maker;
  return maker;
}

TMessageWindow* MakeWindow(TServerWindow& Server, const std::string& Nick) {
  // Maximised when the active child is.
  const int mode = MessageRouter().ActiveChildMaximized() ? 2 : 0;
  if (Maker()) return Maker()(Server, Nick, mode);
  auto* router = dynamic_cast<TChannelRouter*>(&MessageRouter());
  if (!router || !router->Factory) return nullptr;
  return router->Factory(Server, Nick, TWindowKind::DccChat, mode);
}

TDccChatSession* SessionOf(TMessageWindow& Window) {
  return static_cast<TDccChatSession*>(Window.DccSession.get());
}

}  // namespace

void SetDccChatWindowMaker(TDccChatWindowMaker M) { Maker() = std::move(M); }

TMessageWindow* CreateDccChatWindow(TServerWindow& Server, const std::string& FullAddress, bool Offerer,
                                    const std::string& Args) {
  const size_t bang = FullAddress.find('!');
  const std::string nick = FullAddress.substr(0, bang).substr(0, 45);
  if (nick.empty()) return nullptr;
  TMessageWindow* w = MakeWindow(Server, nick);
  if (!w) return nullptr;
  w->SetPartnerAddress(bang == std::string::npos ? "" : FullAddress.substr(bang + 1));
  auto session = std::make_shared<TDccChatSession>(*w, Offerer);
  w->DccSession = session;
  TDccChatSession* s = session.get();
  w->DccSend = [s](const std::string& Line) { s->Send(Line); };
  w->DccClose = [s] { s->Close(); };
  if (!s->Start(Args)) {
    w->DccSend = nullptr;
    w->DccClose = nullptr;
    w->CloseWindow();
    return nullptr;
  }
  return w;
}

TMessageWindow* StartDccChat(TServerWindow& Server, const std::string& Nick) {
  std::string mask = Nick;
  if (mask.find('!') == std::string::npos) mask += "!*@*";
  return CreateDccChatWindow(Server, mask.substr(0, 80), true, "");
}

void InstallDccChatHandOver() {
  TDccHandOver& h = DccHandOver();
  h.OpenChat = [](TServerWindow& Server, const std::string& FullAddress, const std::string& Args) {
    CreateDccChatWindow(Server, FullAddress, false, Args);
  };
  h.OfferChat = [](TServerWindow& Server, const std::string& Mask) {
    CreateDccChatWindow(Server, Mask, true, "");
  };
}

void CloseDccChat(TMessageWindow& Window) {
  if (TDccChatSession* s = SessionOf(Window)) s->Close();
}

}  // namespace vemba
