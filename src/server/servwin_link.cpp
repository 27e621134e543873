// The server window's connection over the socket component.

#include "server/servwin.h"

#include "foundation/tolvsock.h"

namespace vemba {

namespace {

// Adapts the socket component to TServerLink. Notifications go from the component through the
// lambdas to FEvents, while calls go the other way. Until there is a socket, the queries and
// transfers that need one return a neutral value and do not touch it.
class TClientSocketLink final : public TServerLink {
 public:
  explicit TClientSocketLink(TServerLinkEvents Events) : FEvents(std::move(Events)) {
    FComponent = MakeOwned<TClientSocket>();
    // Each handler captures this and reads FEvents when it fires, so emptying FEvents silences
    // them all. An event the owner left unset is skipped.
    FComponent->OnConnect = [this](TSockCtrl*, TTolvSocket*) { Fire(FEvents.OnConnect); };
    FComponent->OnDisconnect = [this](TSockCtrl*, TTolvSocket*) { Fire(FEvents.OnDisconnect); };
    FComponent->OnRead = [this](TSockCtrl*, TTolvSocket*) { Fire(FEvents.OnRead); };
    FComponent->OnWrite = [this](TSockCtrl*, TTolvSocket*) { Fire(FEvents.OnWrite); };
    FComponent->OnTimeOut = [this](TSockCtrl*, TTolvSocket*) { Fire(FEvents.OnTimeOut); };
    FComponent->OnInfo = [this](TSockCtrl*, TSockInfo Code, TTolvSocket*) {
      if (FEvents.OnInfo) FEvents.OnInfo(int(Code));
    };
  }
  ~TClientSocketLink() override {
    // The component may still deliver a notification before it is freed:
    // nothing reaches the window from a released link.
    FEvents = {};
    FComponent->OnConnect = nullptr;
    FComponent->OnDisconnect = FComponent->OnRead = FComponent->OnWrite = FComponent->OnTimeOut = nullptr;
    FComponent->OnInfo = nullptr;
  }

  // Target, port and timeout are set before the component is opened. Port is narrowed to 16 bits,
  // so it has to lie between 0 and 65535.
  void Open(const std::string& HostOrAddress, bool IsAddress, int Port, int TimeOutSeconds) override {
    if (IsAddress)
      FComponent->SetAddress(HostOrAddress);
    else
      FComponent->SetHost(HostOrAddress);
    FComponent->SetPort(static_cast<std::uint16_t>(Port));
    FComponent->SetTimeOut(TimeOutSeconds);
    FComponent->Open();
  }
  bool HasSocket() const override { return FComponent->Socket() != nullptr; }
  bool Connected() const override { return FComponent->Connected(); }
  // Zero also stands for having no socket, so it does not prove that a connection exists.
  int LastError() const override { return HasSocket() ? FComponent->Socket()->FLastError : 0; }
  bool Cancelled() const override { return FComponent->Cancelled(); }
  void SetCancelled(bool On) override { FComponent->SetCancelled(On); }
  // Without a socket this returns 0, as Receive does; HasSocket tells that case apart from a
  // transfer of nothing.
  int Send(const char* Data, int Count) override {
    return HasSocket() ? FComponent->Socket()->Send(Data, Count) : 0;
  }
  int Receive(char* Buffer, int Count) override {
    return HasSocket() ? FComponent->Socket()->Receive(Buffer, Count) : 0;
  }
  int BytesWaiting() override { return HasSocket() ? FComponent->Socket()->BytesWaiting() : 0; }
  void Close() override { FComponent->Close(); }
  std::string LocalHostName() override { return TSockCtrl::GetLocalHostName(); }
  std::string LocalAddress() override { return HasSocket() ? FComponent->Socket()->GetLocalAddress() : ""; }
  uint32_t LocalAddr() override { return HasSocket() ? FComponent->Socket()->GetLocalAddr() : 0; }
  int LocalPort() override { return HasSocket() ? FComponent->Socket()->GetLocalPort() : 0; }
  // The placeholder is "?" here, whereas the other text queries return an empty string.
  std::string PeerAddress() override { return HasSocket() ? FComponent->Socket()->GetPeerAddress() : "?"; }
  int PeerPort() override { return HasSocket() ? FComponent->Socket()->GetPeerPort() : 0; }
  std::string PeerHostName() override { return HasSocket() ? FComponent->Socket()->GetPeerHostName() : ""; }
  std::string WinSockDescription() override { return TSockCtrl::GetWinSockDescription(); }

 private:
  void Fire(const std::function<void()>& Event) {
    if (Event) Event();
  }
  // Declared before FComponent and therefore destroyed after it, so FEvents still exists while the
  // component is being freed.
  TServerLinkEvents FEvents;
  TOwned<TClientSocket> FComponent;
};

}  // namespace

// The caller owns the link, and whatever the callbacks in Events refer to must live until the link
// is released.
std::unique_ptr<TServerLink> MakeClientSocketLink(TServerLinkEvents Events) {
  return std::make_unique<TClientSocketLink>(std::move(Events));
}

}  // namespace vemba
