// The DCC chat connection over the socket components: TServerSocket for the
// offering side (one partner), TClientSocket for the accepting side.

#include "services/dccchat_link.h"

#include "foundation/tolvsock.h"

namespace vemba {
namespace {

TDccChatLinkFactory& Factory() {
  static TDccChatLinkFactory factory;
  return factory;
}

class TSocketChatLink final : public TDccChatLink {
 public:
  explicit TSocketChatLink(TDccChatLinkEvents Events) : FEvents(std::move(Events)) {}
  // Let go without closing: a close lets messages run, which a destructor
  // must not; the sockets close quietly as they are freed.
  ~TSocketChatLink() override {
    // The handlers capture this object, so they are taken off before the members holding the
    // sockets are freed.
    FEvents = {};
    FPeer = nullptr;
    for (TSockCtrl* c : {static_cast<TSockCtrl*>(FServer.get()), static_cast<TSockCtrl*>(FClient.get())})
      if (c) Unwire(*c);
    if (FServer) FServer->OnAccept = nullptr;
    if (FClient) FClient->OnConnect = nullptr;
  }

  // The handlers are in place before listening starts. Port 0 leaves the choice to the system, so
  // the real port is read back from the socket; the result is 0 when there is no socket.
  int Listen() override {
    FServer = MakeOwned<TServerSocket>();
    FServer->MaxConnections = 1;
    FServer->SetPort(0);
    FServer->OnAccept = [this](TSockCtrl*, TTolvSocket* Client) {
      // The first partner is kept; a further accept must not replace it or fire OnOpen again.
      if (FPeer) return;
      FPeer = Client;
      FPeerId = Client->Identity();
      Fire(FEvents.OnOpen);
    };
    Wire(*FServer);
    FServer->Listen(5);
    return FServer->Socket() ? FServer->Socket()->GetLocalPort() : 0;
  }

  void Connect(const std::string& Address, int Port, int TimeOutSeconds) override {
    FClient = MakeOwned<TClientSocket>();
    FClient->SetAddress(Address);
    FClient->SetPort(static_cast<std::uint16_t>(Port));
    FClient->SetTimeOut(TimeOutSeconds);
    FClient->OnConnect = [this](TSockCtrl*, TTolvSocket* Socket) {
      // A failed attempt arrives through the same callback, told apart by the error code. FPeer
      // then stays unset, so Send and Receive take nothing.
      if (Socket->FLastError != 0) {
        // Called through a copy, because the handler may close the link and so clear FEvents while
        // the function is still running.
        auto failed = FEvents.OnFailed;
        if (failed) failed(SocketErrorText(Socket->FLastError));
        return;
      }
      FPeer = Socket;
      FPeerId = Socket->Identity();
      Fire(FEvents.OnOpen);
    };
    Wire(*FClient);
    FClient->Open();
  }

  int Send(const char* Data, int Count) override { return Peer() ? Peer()->Send(Data, Count) : 0; }
  int Receive(char* Buffer, int Count) override { return Peer() ? Peer()->Receive(Buffer, Count) : 0; }
  std::string PeerAddress() override { return Peer() ? Peer()->GetPeerAddress() : "?"; }

  void Close() override {
    // The events go first, so nothing that runs while messages are pumped can reach the session.
    FEvents = {};
    FPeer = nullptr;
    // Closing pumps messages; the components are let go afterwards.
    if (FServer) {
      FServer->SetCancelled(true);
      Unwire(*FServer);
      FServer->OnAccept = nullptr;
      // An error while closing is swallowed so that the component is still released and the client
      // side below still gets its turn.
      try {
        FServer->CloseAll();
      } catch (const std::exception&) {
      }
      FServer.reset();
    }
    if (FClient) {
      FClient->SetCancelled(true);
      Unwire(*FClient);
      FClient->OnConnect = nullptr;
      try {
        if (FClient->Socket()) FClient->Close();
      } catch (const std::exception&) {
      }
      FClient.reset();
    }
  }

 private:
  // The partner's socket object while the component still holds it.
  TTolvSocket* Peer() const {
    // FPeer may point to a socket already freed. It is therefore first looked up among the sockets
    // the component holds, and its identity is read only after the pointer matches. The identity
    // then rules out a newer socket at the same address.
    if (!FPeer) return nullptr;
    if (FClient) return FClient->Socket() == FPeer ? FPeer : nullptr;
    if (FServer)
      for (int i = 0; i < FServer->ClientCount(); ++i)
        if (FServer->GetClient(i) == FPeer && FPeer->Identity() == FPeerId) return FPeer;
    return nullptr;
  }
  void Wire(TSockCtrl& C) {
    C.OnRead = [this](TSockCtrl*, TTolvSocket* S) {
      if (S == FPeer) Fire(FEvents.OnRead);
    };
    C.OnWrite = [this](TSockCtrl*, TTolvSocket* S) {
      if (S == FPeer) Fire(FEvents.OnWrite);
    };
    C.OnDisconnect = [this](TSockCtrl*, TTolvSocket* S) {
      if (S == FPeer) Fire(FEvents.OnClosed);
    };
    // Not compared with FPeer, since a connect can time out before any peer is known.
    C.OnTimeOut = [this](TSockCtrl*, TTolvSocket*) { Fire(FEvents.OnTimeOut); };
  }
  static void Unwire(TSockCtrl& C) { C.OnRead = C.OnWrite = C.OnDisconnect = C.OnTimeOut = nullptr; }
  // A copy: the handler may close the link, which drops the events.
  static void Fire(std::function<void()> Event) {
    if (Event) Event();
  }

  TDccChatLinkEvents FEvents;
  TOwned<TServerSocket> FServer;
  TOwned<TClientSocket> FClient;
  // Not owned: the component frees it. Operations go through Peer(), and the event handlers only
  // compare the address.
  TTolvSocket* FPeer = nullptr;
  std::uint64_t FPeerId = 0;
};

}  // namespace

void SetDccChatLinkFactory(TDccChatLinkFactory F) { Factory() = std::move(F); }

std::unique_ptr<TDccChatLink> MakeDccChatLink(TDccChatLinkEvents Events) {
  if (Factory()) return Factory()(std::move(Events));
  return std::make_unique<TSocketChatLink>(std::move(Events));
}

}  // namespace vemba
