// TClientSocket and TServerSocket.

#include "foundation/tolvsock.h"

#include <algorithm>

namespace vemba {
namespace {

TTolvSocket* makeSocket(const TSocketClass& Class, TSockCtrl* Owner) {
  // An empty class, or one that returns null, falls back to a plain TTolvSocket, so callers need
  // no null test.
  TTolvSocket* s = Class ? Class(Owner) : nullptr;
  return s ? s : new TTolvSocket(Owner);
}

}  // namespace

// --- TClientSocket ----------------------------------------------------------

TClientSocket::TClientSocket() = default;

void TClientSocket::Open(const TSocketClass& SocketClass) {
  TBusyScope busy(this);
  if (Connected()) RaiseSockError(0, 20020);
  // Each Open gets a new object. The old one is freed without siClosed or OnDisconnect, even if
  // its connect was still pending.
  SetSocketObject(makeSocket(SocketClass, this));
  TTolvSocket* s = FSocket;
  // A handler run by Connect may replace or free the socket; this keeps s valid until Connect has
  // returned.
  TBusyScope keep(s);
  // FAddress is passed by reference: with a host set it receives the resolved dotted address,
  // otherwise it supplies the address.
  s->Connect(FHost, Options, FPort, FService, FAddress);
}

void TClientSocket::Close() {
  TBusyScope busy(this);
  // Drops the deferred notifications first, so none of them reaches a handler during or after the
  // close.
  DiscardQueue();
  if (!FSocket) RaiseSockError(0, 20018);
  StopTimeOut();
  TTolvSocket* s = FSocket;
  TBusyScope keep(s);
  s->Close();
}

bool TClientSocket::Connected() const { return FSocket && FSocket->FConnected; }

void TClientSocket::SocketEvent(WPARAM wParam, LPARAM lParam) {
  // Only the current object's own notifications: one queued for an object
  // that was closed or replaced names a handle that no longer exists.
  TTolvSocket* s = FSocket;
  if (!s || s->FHandle == INVALID_SOCKET || s->FHandle != static_cast<TSocket>(wParam)) return;
  TBusyScope keep(s);
  // Stored before the dispatch, because DoConnect and the handlers read the outcome from
  // FLastError.
  s->FLastError = static_cast<int>(WSAGETSELECTERROR(lParam));
  switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ:
      DoRead(s);
      break;
    case FD_WRITE:
      DoWrite(s);
      break;
    case FD_CONNECT:
      DoConnect(s);
      break;
    case FD_CLOSE:
      // This only informs OnDisconnect. The handle stays open and FConnected stays true until
      // Close is called.
      DoDisconnect(s);
      break;
    default:
      break;
  }
}

void TClientSocket::DoConnect(TTolvSocket* Socket) {
  StopTimeOut();
  if (Socket->FLastError == 0) {
    Socket->FConnected = true;
    DoInfo(Socket, siConnected);
  }
  // Runs for a failed connect too, so the handler must look at FLastError or FConnected.
  if (auto h = OnConnect) h(this, Socket);
}

void TClientSocket::DoDisconnect(TTolvSocket* Socket) {
  if (Socket->FConnected) StopTimeOut();
  TSockCtrl::DoDisconnect(Socket);
}

// --- TServerSocket ----------------------------------------------------------

TServerSocket::TServerSocket() { SetSocketObject(new TTolvSocket(this)); }

TServerSocket::~TServerSocket() {
  // The list is emptied before any client is freed, so FClients holds no pointer to a deleted
  // object. The base destructor frees the listening socket.
  std::vector<TTolvSocket*> clients;
  clients.swap(FClients);
  for (TTolvSocket* c : clients) c->Free();
}

void TServerSocket::Listen(int Backlog, const TSocketClass& ClientClass) {
  TBusyScope busy(this);
  // Kept for later, since DoAccept creates a client object for each connection it takes.
  FClientClass = ClientClass;
  FAcceptDeferred = false;
  TTolvSocket* s = FSocket;
  TBusyScope keep(s);
  s->Listen(FHost, Backlog, FPort, FService, FAddress);
}

void TServerSocket::Close() {
  TBusyScope busy(this);
  DiscardQueue();
  StopTimeOut();
  TTolvSocket* s = FSocket;
  TBusyScope keep(s);
  s->Close();
}

void TServerSocket::CloseAll() {
  TBusyScope busy(this);
  DiscardQueue();
  // Each close pumps messages, which may release clients: go by identity.
  std::vector<std::uint64_t> ids;
  for (TTolvSocket* c : FClients) ids.push_back(c->Identity());
  for (std::uint64_t id : ids) {
    auto it =
        std::find_if(FClients.begin(), FClients.end(), [id](TTolvSocket* c) { return c->Identity() == id; });
    // This client was released while an earlier one was closing.
    if (it == FClients.end()) continue;
    TTolvSocket* c = *it;
    TBusyScope keep(c);
    // Closing leaves the client in FClients; it goes when its WM_SOCKETCLOSED message reaches
    // ReleaseSocket.
    c->Close();
  }
  TTolvSocket* s = FSocket;
  TBusyScope keep(s);
  s->Close();
  StopTimeOut();
}

// Indexes are not stable: releasing client 0 moves client 1 into its place. Out of range gives
// null.
TTolvSocket* TServerSocket::GetClient(int Index) const {
  return Index >= 0 && Index < ClientCount() ? FClients[static_cast<std::size_t>(Index)] : nullptr;
}

TTolvSocket* TServerSocket::FindClient(TSocket Handle) const {
  // Closed clients awaiting release all hold INVALID_SOCKET, so searching for that value would
  // return one of them.
  if (Handle == INVALID_SOCKET) return nullptr;
  auto it = std::find_if(FClients.begin(), FClients.end(),
                         [Handle](TTolvSocket* c) { return c->FHandle == Handle; });
  return it == FClients.end() ? nullptr : *it;
}

void TServerSocket::SocketEvent(WPARAM wParam, LPARAM lParam) {
  TSocket handle = static_cast<TSocket>(wParam);
  unsigned event = WSAGETSELECTEVENT(lParam);
  if (event == FD_ACCEPT) {
    // An accept queued for an earlier listening handle no longer matches and is ignored.
    if (FSocket && FSocket->FHandle != INVALID_SOCKET && FSocket->FHandle == handle) DoAccept(FSocket);
    return;
  }
  TTolvSocket* c = FindClient(handle);
  if (!c) {
    // The notification belongs to no known client, so OnInfo handlers must expect a null socket
    // with siError.
    DoInfo(nullptr, siError);
    return;
  }
  TBusyScope keep(c);
  c->FLastError = static_cast<int>(WSAGETSELECTERROR(lParam));
  switch (event) {
    case FD_READ:
      DoRead(c);
      break;
    case FD_WRITE:
      DoWrite(c);
      break;
    case FD_CLOSE:
      DoDisconnect(c);
      break;
    default:
      break;
  }
}

void TServerSocket::DoAccept(TTolvSocket*) {
  if (ClientCount() >= MaxConnections) {
    // Left pending; WinSock posts no further accept until one is taken, so
    // the release of a client asks again (ReleaseSocket).
    FAcceptDeferred = true;
    return;
  }
  // Created before the accept, so if the client class throws, the connection has not yet been
  // taken.
  TTolvSocket* c = makeSocket(FClientClass, this);
  TSockAddrIn peer;
  TSocket h = WsAccept(FSocket->FHandle, &peer);
  if (h == INVALID_SOCKET) {
    // Nothing to take after all; the object does not count against
    // MaxConnections.
    c->Free();
    return;
  }
  FClients.push_back(c);
  TBusyScope keep(c);
  c->FHandle = h;
  c->FAddr = peer;
  // An accepted socket inherits the listener's event selection, so it needs its own request for
  // read, write and close events.
  WSAAsyncSelect(h, WindowHandle(), WM_SOCKETEVENT, static_cast<long>(ClientOptions) | FD_CLOSE);
  // Set before the handlers run, so they can already send and receive.
  c->FConnected = true;
  DoInfo(c, siAccepted);
  if (auto handler = OnAccept) handler(this, c);
}

void TServerSocket::DoDisconnect(TTolvSocket* Socket) {
  if (!Socket->FConnected) return;
  StopTimeOut();
  std::uint64_t id = Socket->Identity();
  TSockCtrl::DoDisconnect(Socket);
  // If the handler closed the client, Close has posted the same identity already; whichever
  // message comes second finds no match and does nothing. If it did not, the destructor closes the
  // handle on release.
  PostMessage(WindowHandle(), WM_SOCKETCLOSED, static_cast<WPARAM>(id), 0);
}

void TServerSocket::ReleaseSocket(std::uint64_t Identity) {
  // The listening object posts its identity on Close as well, but it is kept for the next Listen.
  if (FSocket && FSocket->Identity() == Identity) return;
  auto it = std::find_if(FClients.begin(), FClients.end(),
                         [Identity](TTolvSocket* c) { return c->Identity() == Identity; });
  if (it == FClients.end()) return;
  TTolvSocket* c = *it;
  // Removed before the count is tested, so with MaxConnections 16 and 16 clients the count is 15
  // and accepting can resume.
  FClients.erase(it);
  c->Free();
  if (FAcceptDeferred && FSocket && FSocket->FHandle != INVALID_SOCKET && ClientCount() < MaxConnections) {
    // A new request re-arms FD_ACCEPT, so a connection that waited while
    // the server was full is taken now.
    FAcceptDeferred = false;
    WSAAsyncSelect(FSocket->FHandle, WindowHandle(), WM_SOCKETEVENT, FD_ACCEPT | FD_CLOSE);
  }
}

}  // namespace vemba
