// DCC chat windows: a conversation window of kind 3 with its session.

#include "services/dccchat.h"

#include "channels/childwin.h"
#include "channels/dccchat_seam.h"
#include "server/servwin.h"
#include "services/dcc_handover.h"
#include "services/dccchat_session.h"

#include <memory>
#include <unordered_map>

namespace vemba {
namespace {

// Empty until a maker is set; MakeWindow then turns to the router's factory.
TDccChatWindowMaker& Maker() {
  static TDccChatWindowMaker maker;
  return maker;
}

TMessageWindow* MakeWindow(TServerWindow& Server, const std::string& Nick) {
  // Maximised when the active child is.
  const TWindowMode mode =
      MessageRouter().ActiveChildMaximized() ? TWindowMode::Maximised : TWindowMode::Normal;
  if (Maker()) return Maker()(Server, Nick, mode);
  auto* router = dynamic_cast<TChannelRouter*>(&MessageRouter());
  if (!router || !router->Factory) return nullptr;
  return router->Factory(Server, Nick, TWindowKind::DccChat, mode);
}

// Each chat window's session, for as long as the window lives.
std::unordered_map<const TMessageWindow*, std::shared_ptr<TDccChatSession>>& Sessions() {
  // Never destroyed: a window may still go during the program's exit.
  static auto* sessions = new std::unordered_map<const TMessageWindow*, std::shared_ptr<TDccChatSession>>;
  return *sessions;
}

// The pointer does not own the session: it is good only while the map entry stands or someone else
// holds the session.
TDccChatSession* SessionOf(const TMessageWindow& Window) {
  auto it = Sessions().find(&Window);
  return it == Sessions().end() ? nullptr : it->second.get();
}

// What the chat windows ask of their sessions.
class TDccChatSessions final : public TDccChatSeam {
 public:
  // A line for a window without a session is dropped silently.
  void Send(TMessageWindow& Window, const std::string& Line) override {
    if (TDccChatSession* s = SessionOf(Window)) s->Send(Line);
  }
  void Close(TMessageWindow& Window) override { CloseDccChat(Window); }
  // The entry must go with its window, since the key is a bare address that a later window could
  // be given again.
  void WindowGone(TMessageWindow& Window) override { Sessions().erase(&Window); }
};

}  // namespace

void SetDccChatWindowMaker(TDccChatWindowMaker M) { Maker() = std::move(M); }

TMessageWindow* CreateDccChatWindow(TServerWindow& Server, const std::string& FullAddress, bool Offerer,
                                    const std::string& Args) {
  const size_t bang = FullAddress.find('!');
  // Without a "!" bang is npos and the whole string is the nick; either way it is cut to 45
  // characters.
  const std::string nick = FullAddress.substr(0, bang).substr(0, 45);
  if (nick.empty()) return nullptr;
  TMessageWindow* w = MakeWindow(Server, nick);
  if (!w) return nullptr;
  w->SetPartnerAddress(bang == std::string::npos ? "" : FullAddress.substr(bang + 1));
  auto session = std::make_shared<TDccChatSession>(*w, Offerer);
  // Registered before Start, which already runs a server command, so that lookups by window find
  // the session meanwhile.
  Sessions()[w] = session;
  if (!session->Start(Args)) {
    // The entry goes first, so whatever the closing window asks of the seam finds no session. The
    // local pointer still keeps the session alive until the return.
    Sessions().erase(w);
    w->CloseWindow();
    return nullptr;
  }
  return w;
}

TMessageWindow* StartDccChat(TServerWindow& Server, const std::string& Nick) {
  // "bob" becomes "bob!*@*", while a full mask is taken as given.
  std::string mask = Nick;
  if (mask.find('!') == std::string::npos) mask += "!*@*";
  return CreateDccChatWindow(Server, mask.substr(0, 80), true, "");
}

void InstallDccChatSessions() {
  static auto* sessions = new TDccChatSessions;  // outlives every window, as the map does
  SetDccChatSeam(sessions);
}

TDccChatSession* DccChatSessionOf(const TMessageWindow& Window) { return SessionOf(Window); }

void InstallDccChatHandOver() {
  InstallDccChatSessions();
  // Sets just the two chat entries; the other hand-over entries keep what they hold.
  TDccHandOver& h = DccHandOver();
  h.OpenChat = [](TServerWindow& Server, const std::string& FullAddress, const std::string& Args) {
    CreateDccChatWindow(Server, FullAddress, false, Args);
  };
  h.OfferChat = [](TServerWindow& Server, const std::string& Mask) {
    CreateDccChatWindow(Server, Mask, true, "");
  };
}

void CloseDccChat(TMessageWindow& Window) {
  // The session stays in the map after this, until the window itself goes. Closing twice is
  // therefore possible, and the session must bear it.
  if (TDccChatSession* s = SessionOf(Window)) s->Close();
}

}  // namespace vemba
