// Deferred deletion, the error texts and the socket object.

#include "foundation/tolvsock.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <unordered_map>

namespace vemba {

// --- Deferred deletion ------------------------------------------------------

void TDeferredFree::Free() {
  // A repeated request changes nothing, so an object freed by both a handler and its owner is
  // still deleted once.
  if (FFreePending) return;
  FFreePending = true;
  // With calls still running only the flag is left behind, and the TBusyScope that brings the
  // depth back to 0 does the delete.
  if (FBusyDepth == 0) delete this;
}

// The count nests. TClientSocket::Open marks its socket once and Connect marks it again, so inside
// Connect the depth is 2 and a Free from a handler takes effect only when Open's scope ends.
// Either pointer may be null, as for a socket without an owner.
TBusyScope::TBusyScope(TDeferredFree* A, TDeferredFree* B) : FA(A), FB(B) {
  if (FA) ++FA->FBusyDepth;
  if (FB) ++FB->FBusyDepth;
}

TBusyScope::~TBusyScope() {
  // Decide both before deleting either: deleting one may not touch the other.
  bool freeA = FA && --FA->FBusyDepth == 0 && FA->FFreePending;
  // The null test, the decrement and the pending test run in this order, so the depth drops even
  // when nobody asked for a delete.
  bool freeB = FB && --FB->FBusyDepth == 0 && FB->FFreePending;
  // The socket calls name the socket first and its owner second. An owner deleted as FB frees its
  // own socket, and because FA's depth is already lowered, that Free deletes at once unless an
  // outer scope still holds the socket.
  if (freeA) delete FA;
  if (freeB) delete FB;
}

// --- Errors -----------------------------------------------------------------

const char* const SocketStateText[11] = {"Inactive",  "Looking up host", "Connecting", "Connected",
                                         "Waiting",   "Reading",         "Sending",    "Closed",
                                         "Timed Out", "Accepted",        "Error"};

// Codes from 20001 on are this unit's own and name the step that failed. Those with %d and %s are
// templates which RaiseSockError fills in, so read directly they still show the placeholders.
std::string SocketErrorText(int Code) {
  static const std::unordered_map<int, const char*> texts = {
      {0, "No Error"},
      {10004, "Interrupted system call"},
      {10009, "Bad file number"},
      {10013, "Permission denied"},
      {10014, "Bad address"},
      {10022, "Invalid argument"},
      {10024, "Too many open files"},
      {10035, "Operation would block"},
      {10036, "Operation now in progress"},
      {10037, "Operation: result := already in progress"},
      {10038, "Socket operation on non-socket"},
      {10039, "Destination address required"},
      {10040, "Message too long"},
      {10041, "Protocol wrong type for socket"},
      {10042, "Bad protocol option"},
      {10043, "Protocol not supported"},
      {10044, "Socket type not supported"},
      {10045, "Operation not supported on socket"},
      {10046, "Protocol family not supported"},
      {10047, "Address family not supported by protocol family"},
      {10048, "Address already in use"},
      {10049, "Can't assign requested address"},
      {10050, "Network is down"},
      {10051, "Network is unreachable"},
      {10052, "Net dropped connection or reset"},
      {10053, "Software caused connection abort"},
      {10054, "Connection reset by peer"},
      {10055, "No buffer space available"},
      {10056, "Socket is already connected"},
      {10057, "Socket is not connected"},
      {10058, "Can't send after socket shutdown"},
      {10059, "Too many references: result := can't splice"},
      {10060, "Connection timed out"},
      {10061, "Connection refused"},
      {10062, "Too many levels of symbolic links"},
      {10063, "File name too long"},
      {10064, "Host is down"},
      {10065, "No Route to Host"},
      {10066, "Directory not empty"},
      {10067, "Too many processes"},
      {10068, "Too many users"},
      {10069, "Disc Quota Exceeded"},
      {10070, "Stale NFS file handle"},
      {10071, "Too many levels of remote in path"},
      {10091, "Network SubSystem is unavailable"},
      {10092, "WINSOCK DLL Version out of range"},
      {10093, "Successful WSASTARTUP not yet performed"},
      {11001, "Host not found"},
      {11002, "Non-Authoritative Host not found"},
      {11003, "Non-Recoverable errors: FORMERR: result := REFUSED: result := NOTIMP"},
      {11004, "Valid name: result := no data record of requested type"},
      {20001, "Error %d (%s) finding address for host"},
      {20002, "Error %d (%s) calling WSAAsyncGetHostByAddr"},
      {20003, "Error %d (%s) calling WSAAsyncGetHostByName"},
      {20004, "Error %d (%s) calling WSAAsyncGetServByName"},
      {20005, "Error %d (%s) calling WSAAsyncGetServByPort"},
      {20006, "Error %d (%s) finding host for address"},
      {20007, "Error %d (%s) Binding Socket"},
      {20008, "Error %d (%s) connecting"},
      {20009, "Error %d (%s) creating new socket"},
      {20010, "Error %d (%s) calling getpeername"},
      {20011, "Error %d (%s) calling getsockname"},
      {20012, "Error %d (%s) getting # of bytes in Receive Buffer"},
      {20013, "Error %d (%s) listining"},
      {20014, "Error %d (%s) recieving"},
      {20015, "Error %d (%s) sending"},
      {20016, "Error %d (%s) starting up WinSock"},
      {20017, "No address specified"},
      {20018, "Socket not open"},
      {20019, "Can't do reverse lookup on address 0.0.0.0"},
      {20020, "Socket Already opened"},
  };
  // An unlisted code still gives a text, so RaiseSockError has something to put in place of %s.
  auto it = texts.find(Code);
  return it == texts.end() ? "Unknown error" : it->second;
}

std::string GetSocketErrorText(int Code) { return Code == 0 ? std::string() : SocketErrorText(Code); }

namespace {

// Matches the placeholder in either case; c must be a lower-case letter, since 'd' - 'a' + 'A'
// gives 'D'. Comparing i + 1 with the size keeps an empty string, or one ending in '%', from being
// read past its end.
std::size_t findPlaceholder(const std::string& s, char c) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '%' && (s[i + 1] == c || s[i + 1] == char(c - 'a' + 'A'))) return i;
  return std::string::npos;
}

}  // namespace

void RaiseSockError(int WinSockError, int OwnCode) {
  std::string own = GetSocketErrorText(OwnCode);
  // OwnCode 0 names no step, so the plain WinSock text is thrown: (WSAEISCONN, 0) gives "Socket is
  // already connected".
  if (own.empty()) throw ESockError(GetSocketErrorText(WinSockError));
  // Texts without placeholders, such as 20018, pass through unchanged, and the WinSock code given
  // with them does not show.
  std::size_t d = findPlaceholder(own, 'd');
  if (d != std::string::npos) own.replace(d, 2, std::to_string(WinSockError));
  std::size_t s = findPlaceholder(own, 's');
  // SocketErrorText is used here rather than GetSocketErrorText, so that code 0 reads "No Error"
  // instead of leaving empty brackets.
  if (s != std::string::npos) own.replace(s, 2, SocketErrorText(WinSockError));
  throw ESockError(own);
}

namespace {
bool startedFlag = false;
WSAData startData;
}  // namespace

void StartWinSock() {
  if (startedFlag) return;
  // Asks for WinSock 1.1. The error is the return value itself, because WSAGetLastError cannot be
  // relied on before a successful start.
  int rc = WSAStartup(0x0101, startData);
  if (rc != 0) RaiseSockError(rc, 20016);
  // Set only after success, so a failed start is tried again by the next component constructed.
  startedFlag = true;
  // A start after an earlier clean-up registers the function once more; the flag makes the surplus
  // call at exit return at once.
  std::atexit(CleanupWinSock);
}

void CleanupWinSock() {
  if (!startedFlag) return;
  startedFlag = false;
  WSACleanup();
}

bool WinSockStarted() { return startedFlag; }

std::string TSockCtrl::GetWinSockDescription() { return startData.szDescription; }

// --- The socket object ------------------------------------------------------

namespace {
// Identities travel in the wParam of WM_SOCKETCLOSED and are compared by ReleaseSocket, so they
// must stay unique for the whole run.
std::uint64_t nextIdentity = 1;
constexpr std::size_t ShortStringMax = 255;
}  // namespace

TTolvSocket::TTolvSocket(TSockCtrl* Owner) : FOwner(Owner), FIdentity(nextIdentity++) {}

TTolvSocket::~TTolvSocket() {
  // Destruction closes without any notification.
  if (FHandle != INVALID_SOCKET) WsCloseSocket(FHandle);
}

void TTolvSocket::SetSocketOptions() {
  // Nagle's algorithm turns DCC's acknowledged blocks into a crawl.
  WsSetNoDelay(FHandle, true);
  // Address reuse has to be set before the bind, so Listen sets FListening and calls this ahead of
  // WsBind.
  if (FListening) WsSetReuseAddr(FHandle, true);
}

// Success clears FLastError and returns Result. A failure with the Tolerated code returns 0 but
// leaves the code in FLastError, and other failures throw. With Tolerated 0, as the calls below
// pass it, every nonzero code throws.
std::int64_t TTolvSocket::CheckResult(std::int64_t Result, int Tolerated, int OwnCode) {
  if (Result == SOCKET_ERROR) {
    FLastError = WSAGetLastError();
    if (FLastError != Tolerated) RaiseSockError(FLastError, OwnCode);
    return 0;
  }
  FLastError = 0;
  return Result;
}

// The OnInfo handler may close or free this socket, so callers hold a TBusyScope and test FHandle
// again before using it.
void TTolvSocket::Info(TSockInfo Code) {
  if (FOwner) FOwner->DoInfo(this, Code);
}

// Closes without events or a release message, unlike Close. Resetting the handle makes a second
// call, or the destructor, do nothing.
void TTolvSocket::DropHandle() {
  if (FHandle == INVALID_SOCKET) return;
  WsCloseSocket(FHandle);
  FHandle = INVALID_SOCKET;
}

void TTolvSocket::FillAddress(const std::string& Host, std::uint16_t Port, const std::string& Service,
                              std::string& Address) {
  if (Host.empty()) {
    // Without a Host the dotted Address is the only source, so an empty one is an error.
    if (Address.empty()) RaiseSockError(0, 20017);
    FAddr.Addr = Address == "0.0.0.0" ? 0 : WsInetAddr(Address);
  } else {
    FAddr.Addr = FOwner->HostToAddr(Host);
    Address = WsInetNtoa(FAddr.Addr);
  }
  // A service name takes precedence over the Port argument. Like the host look-up, this one lets
  // messages run, so the caller must check its state afterwards.
  if (!Service.empty()) Port = FOwner->ServiceToPort(Service);
  FAddr.Family = 2;
  // The port goes out in network byte order: on a little-endian machine 80 (0x0050) is stored as
  // 0x5000.
  FAddr.Port = WsHtons(Port);
}

// A normal return means only that the connect is under way. The outcome arrives later as
// FD_CONNECT, and TClientSocket::DoConnect then sets FConnected.
void TTolvSocket::Connect(const std::string& Host, TAsyncOptions Options, std::uint16_t Port,
                          const std::string& Service, std::string& Address) {
  TBusyScope busy(this, FOwner);
  if (!WinSockStarted()) RaiseSockError(WSANOTINITIALISED, 0);
  if (FConnected) RaiseSockError(WSAEISCONN, 0);
  DropHandle();  // a half-made earlier attempt
  FListening = false;
  // The handle exists before the look-up starts, so a Close by a handler meanwhile shows up as
  // INVALID_SOCKET.
  FHandle = CheckResult(WsSocket(), 0, 20009);
  Info(siLookingUp);
  try {
    FillAddress(Host, Port, Service, Address);
    // The look-up let messages run; the component may have let go of us,
    // or closed us, and then no connect (and no time-out) may follow.
    if (Freeing()) RaiseSockError(WSAECONNABORTED, 20008);
    if (FHandle == INVALID_SOCKET) RaiseSockError(0, 20018);
  } catch (...) {
    // The socket is of no use without an address; do not keep it open.
    DropHandle();
    throw;
  }
  SetSocketOptions();
  // StartTimeOut clears this flag only when a time-out is in use, so it is cleared here for owners
  // without one.
  FOwner->FCancelled = false;
  // This request also makes the socket non-blocking, so WsConnect returns at once. FD_CONNECT and
  // FD_CLOSE are added whatever Options holds.
  WSAAsyncSelect(FHandle, FOwner->WindowHandle(), WM_SOCKETEVENT,
                 static_cast<long>(Options) | FD_CONNECT | FD_CLOSE);
  // Each look-up has its own time-out, already stopped by now. With TimeOut 30 the host look-up
  // may take 30 seconds and the connect another 30.
  FOwner->StartTimeOut();
  Info(siConnecting);
  if (FHandle == INVALID_SOCKET) RaiseSockError(0, 20018);  // closed by a handler
  if (WsConnect(FHandle, FAddr) == SOCKET_ERROR) {
    // Kept in a local, because Close runs handlers and further socket calls that can change both
    // error values.
    int err = WSAGetLastError();
    FLastError = err;
    // WSAEWOULDBLOCK is the normal answer of a connect in progress; other codes end the attempt.
    if (err != WSAEWOULDBLOCK) {
      Close();
      FOwner->StopTimeOut();
      RaiseSockError(err, 20008);
    }
  }
}

void TTolvSocket::Listen(const std::string& Host, int Backlog, std::uint16_t Port, const std::string& Service,
                         std::string& Address) {
  TBusyScope busy(this, FOwner);
  if (!WinSockStarted()) RaiseSockError(WSANOTINITIALISED, 0);
  DropHandle();
  // Must precede SetSocketOptions, which reads it to decide on address reuse.
  FListening = true;
  FHandle = CheckResult(WsSocket(), 0, 20009);
  try {
    FillAddress(Host, Port, Service, Address);
    SetSocketOptions();
    CheckResult(WsBind(FHandle, FAddr), 0, 20007);
    WSAAsyncSelect(FHandle, FOwner->WindowHandle(), WM_SOCKETEVENT, FD_ACCEPT | FD_CLOSE);
    CheckResult(WsListen(FHandle, Backlog), 0, 20013);
  } catch (...) {
    // A socket that failed to bind or listen is closed, so that the next
    // attempt (another port, say) starts clean.
    DropHandle();
    throw;
  }
  Info(siWaiting);
}

// A failed query counts as nothing waiting, so the drain loop in Close ends instead of throwing.
// The count is not capped as in BytesWaiting.
long TTolvSocket::RawBytesWaiting() {
  unsigned long n = 0;
  if (FHandle == INVALID_SOCKET || WsBytesAvailable(FHandle, n) == SOCKET_ERROR) return 0;
  return static_cast<long>(n);
}

void TTolvSocket::Close() {
  // FClosing turns away a handler that calls Close again while the unread input is being handed
  // over.
  if (!WinSockStarted() || FHandle == INVALID_SOCKET || FClosing) return;
  TBusyScope busy(this, FOwner);
  FClosing = true;
  HWND wnd = FOwner ? FOwner->WindowHandle() : NullWindow;
  WSAAsyncSelect(FHandle, wnd, 0, 0);
  // Notifications already posted are handled now, while the socket is open.
  ProcessMessages();
  // Hand the unread input over; stop when a round takes nothing. A handler
  // that fails does not keep the socket open.
  std::exception_ptr failure;
  try {
    long before = -1;
    // With 500 bytes waiting and a handler that reads 200, the next count of 300 differs and the
    // loop goes on; if the handler then reads nothing, 300 meets 300 and it stops.
    for (long n = RawBytesWaiting(); n > 0 && n != before && FOwner; n = RawBytesWaiting()) {
      before = n;
      FOwner->DoRead(this);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Cleared only after the drain, because Receive returns 0 once FConnected is false.
  FConnected = false;
  DropHandle();
  FClosing = false;
  if (FOwner) FOwner->StopTimeOut();
  Info(siClosed);
  FSentCount = 0;
  // Posted rather than called, so the owner's ReleaseSocket runs from a later message and not in
  // the middle of this close.
  PostMessage(wnd, WM_SOCKETCLOSED, static_cast<WPARAM>(FIdentity), 0);
  // A handler's exception goes on only now, with the handle closed and the release message posted.
  if (failure) std::rethrow_exception(failure);
}

int TTolvSocket::Send(const void* Buffer, int Count) {
  TBusyScope busy(this, FOwner);
  Info(siSending);
  // Tested after Info, whose handler may have closed the socket.
  if (FHandle == INVALID_SOCKET || !FConnected) return 0;
  int n = WsSend(FHandle, Buffer, Count);
  if (n == SOCKET_ERROR) {
    int err = FLastError = WSAGetLastError();
    if (err == WSAEWOULDBLOCK) return 0;
    Close();
    RaiseSockError(err, 20015);
  }
  FLastError = 0;
  return n;
}

// A result of 0 can mean not connected, nothing to read yet, or an orderly close by the peer.
// After a read that would block, FLastError holds WSAEWOULDBLOCK; after an orderly close it is 0.
int TTolvSocket::Receive(void* Buffer, int Count) {
  TBusyScope busy(this, FOwner);
  Info(siReading);
  if (FHandle == INVALID_SOCKET || !FConnected) return 0;
  int n = WsRecv(FHandle, Buffer, Count);
  if (n == SOCKET_ERROR) {
    int err = FLastError = WSAGetLastError();
    if (err == WSAEWOULDBLOCK) return 0;
    Close();
    RaiseSockError(err, 20014);
  }
  FLastError = 0;
  return n;
}

int TTolvSocket::SendString(const std::string& S) {
  // Longer text is cut: of 300 characters at most the first 255 are offered, and the system may
  // take fewer. The caller has to send the rest.
  std::size_t len = std::min(S.size(), ShortStringMax);
  int n = Send(S.data(), static_cast<int>(len));
  FSentCount = n;
  return n;
}

std::string TTolvSocket::ReceiveString() {
  char buf[ShortStringMax];
  int n = Receive(buf, sizeof buf);
  // Built by length, so zero bytes in the data are kept.
  return std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

int TTolvSocket::BytesWaiting() {
  unsigned long n = 0;
  // Unlike RawBytesWaiting, a failed query raises here.
  CheckResult(WsBytesAvailable(FHandle, n), 0, 20012);
  // Saturates rather than keeping the low 16 bits, which would turn 65536
  // waiting bytes into none.
  return static_cast<int>(std::min<unsigned long>(n, 65535));
}

std::uint32_t TTolvSocket::GetLocalAddr() {
  if (FHandle == INVALID_SOCKET) return 0;
  TSockAddrIn a;
  CheckResult(WsGetSockName(FHandle, a), 0, 20011);
  return a.Addr;
}

std::string TTolvSocket::GetLocalAddress() {
  if (FHandle == INVALID_SOCKET) return "";
  return WsInetNtoa(GetLocalAddr());
}

// After a Listen with port 0 this tells which port the system chose.
std::uint16_t TTolvSocket::GetLocalPort() {
  if (FHandle == INVALID_SOCKET) return 0;
  TSockAddrIn a;
  CheckResult(WsGetSockName(FHandle, a), 0, 20011);
  return WsNtohs(a.Port);
}

std::string TTolvSocket::GetLocalHostAddress() {
  std::string name = WsGetHostName().substr(0, 128);
  std::uint32_t a = name.empty() ? INADDR_NONE_VALUE : WsResolveHostBlocking(name);
  return a == INADDR_NONE_VALUE ? "0.0.0.0" : WsInetNtoa(a);
}

std::string TTolvSocket::GetPeerAddress() {
  if (FHandle == INVALID_SOCKET || !FConnected) return "?";
  TSockAddrIn a;
  CheckResult(WsGetPeerName(FHandle, a), 0, 20010);
  return WsInetNtoa(a.Addr);
}

std::uint16_t TTolvSocket::GetPeerPort() {
  if (FHandle == INVALID_SOCKET || !FConnected) return 0;
  TSockAddrIn a;
  CheckResult(WsGetPeerName(FHandle, a), 0, 20010);
  return WsNtohs(a.Port);
}

std::string TTolvSocket::GetPeerHostName() {
  if (FHandle == INVALID_SOCKET || !FConnected || !FOwner) return "";
  // The reverse look-up runs the message loop, so handlers may free the socket or its owner before
  // it returns.
  TBusyScope busy(this, FOwner);
  CheckResult(WsGetPeerName(FHandle, FAddr), 0, 20010);
  return FOwner->WaitedReverseLookup(FAddr.Addr);
}

}  // namespace vemba
