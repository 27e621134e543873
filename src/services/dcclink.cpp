// The DCC data connection over the socket components.

#include "services/dcclink.h"

#include "foundation/tolvsock.h"
#include "platform/winsock.h"

namespace vemba {
namespace {

// A local static is built on first use, so the factory can be set during static initialisation. It
// starts empty, which MakeDccLink takes as a request for sockets.
TDccLinkFactory& Factory() {
  static TDccLinkFactory f;
  return f;
}

// Connect fills FClient and Listen fills FServer. Both end with the data socket in FPeer, which
// this class does not own; until then Send and Receive return 0.
class TSocketDccLink final : public TDccLink {
 public:
  explicit TSocketDccLink(TDccLinkEvents Events) : FEvents(std::move(Events)) {}
  ~TSocketDccLink() override { Detach(); }

  void Connect(const std::string& Address, int Port, int TimeOutSeconds) override {
    FClient = MakeOwned<TClientSocket>();
    FClient->OnInfo = [this](TSockCtrl*, TSockInfo Code, TTolvSocket*) { State(Code); };
    FClient->OnConnect = [this](TSockCtrl*, TTolvSocket* S) {
      // This event reports failures too, told apart by FLastError. The peer is set before the
      // session hears of it, because its handler asks for PeerAddress and PeerPort at once.
      if (S->FLastError == 0) {
        SetPeer(S);
        Fire(FEvents.OnConnect);
      } else if (FEvents.OnFailed) {
        FEvents.OnFailed(SocketErrorText(S->FLastError));
      }
    };
    // The handlers are in place before Open, so an event raised while it starts is not lost.
    HookData(*FClient);
    FClient->SetAddress(Address);
    FClient->SetPort(static_cast<std::uint16_t>(Port));
    FClient->SetTimeOut(TimeOutSeconds);
    FClient->Open();
  }

  int Listen() override {
    FServer = MakeOwned<TServerSocket>();
    FServer->MaxConnections = 1;
    FServer->OnInfo = [this](TSockCtrl*, TSockInfo Code, TTolvSocket*) { State(Code); };
    FServer->OnAccept = [this](TSockCtrl*, TTolvSocket* S) {
      // The first peer keeps the link until Close; a later one does not replace it.
      if (FPeer) return;
      SetPeer(S);
      Fire(FEvents.OnConnect);
    };
    HookData(*FServer);
    FServer->Listen(5);
    return FServer->Socket() ? FServer->Socket()->GetLocalPort() : 0;
  }

  int Send(const char* Data, int Count) override { return FPeer ? FPeer->Send(Data, Count) : 0; }

  int Receive(char* Buffer, int Count) override {
    if (!FPeer) return 0;
    const int n = FPeer->Receive(Buffer, Count);
    if (n > 0) return n;
    // Would-block becomes 0, so a reading loop stops and waits for the next notification. Other
    // results without data become -1.
    return FPeer->FLastError == WSAEWOULDBLOCK ? 0 : -1;
  }

  bool WaitForData(int Microseconds) override {
    return FPeer && FPeer->FConnected && WsWaitReadable(FPeer->FHandle, Microseconds);
  }

  void Close() override {
    // Cancelled components raise no events while they close.
    TOwned<TClientSocket> client = std::move(FClient);
    TOwned<TServerSocket> server = std::move(FServer);
    // FPeer is cleared before the components close, so a session that calls Send or Receive
    // meanwhile gets 0 and does not reach a closing socket.
    FPeer = nullptr;
    if (client) {
      client->SetCancelled(true);
      Unhook(*client);
      client->OnConnect = nullptr;
      if (client->Socket()) client->Close();
    }
    if (server) {
      server->SetCancelled(true);
      Unhook(*server);
      server->OnAccept = nullptr;
      server->CloseAll();
    }
  }

  bool Connected() const override { return FPeer && FPeer->FConnected; }
  std::string PeerAddress() override { return FPeer ? FPeer->GetPeerAddress() : "n/a"; }
  int PeerPort() override { return FPeer ? FPeer->GetPeerPort() : 0; }

 private:
  void SetPeer(TTolvSocket* S) {
    FPeer = S;
    // A session drains the socket on each read, blocks and acknowledgements
    // alike: what waits is handed to it without a pass through the queue.
    WsSetDirectRead(S->FHandle, true);
  }
  void Fire(const std::function<void()>& Event) {
    if (Event) Event();
  }
  void State(TSockInfo Code) {
    // Every send and receive reports these two: not worth a text each.
    if (Code == siReading || Code == siSending) return;
    // The range check keeps Code a valid index into SocketStateText.
    if (FEvents.OnState && Code >= siInactive && Code <= siError) FEvents.OnState(SocketStateText[Code]);
  }
  void HookData(TSockCtrl& C) {
    C.OnRead = [this](TSockCtrl*, TTolvSocket* S) {
      if (S == FPeer) Fire(FEvents.OnRead);
    };
    C.OnWrite = [this](TSockCtrl*, TTolvSocket* S) {
      if (S == FPeer) Fire(FEvents.OnWrite);
    };
    C.OnDisconnect = [this](TSockCtrl*, TTolvSocket* S) {
      if (S == FPeer) Fire(FEvents.OnClose);
    };
    // Not compared with FPeer like the others: a connect that times out has no peer yet.
    C.OnTimeOut = [this](TSockCtrl*, TTolvSocket*) { Fire(FEvents.OnTimeOut); };
  }
  static void Unhook(TSockCtrl& C) {
    // OnInfo takes a state code as well, so it has a different type and stands outside the chained
    // assignment. OnConnect and OnAccept belong to the derived components and are cleared in
    // Close.
    C.OnRead = C.OnWrite = C.OnDisconnect = C.OnTimeOut = nullptr, C.OnInfo = nullptr;
  }
  void Detach() {
    // The session's callbacks go first, so closing from the destructor cannot call into a session
    // that is itself being destroyed.
    FEvents = {};
    Close();
  }

  TDccLinkEvents FEvents;
  TOwned<TClientSocket> FClient;
  TOwned<TServerSocket> FServer;
  TTolvSocket* FPeer = nullptr;
};

}  // namespace

std::unique_ptr<TDccLink> MakeSocketDccLink(TDccLinkEvents Events) {
  return std::make_unique<TSocketDccLink>(std::move(Events));
}

void SetDccLinkFactory(TDccLinkFactory F) { Factory() = std::move(F); }

std::unique_ptr<TDccLink> MakeDccLink(TDccLinkEvents Events) {
  return Factory() ? Factory()(std::move(Events)) : MakeSocketDccLink(std::move(Events));
}

}  // namespace vemba
