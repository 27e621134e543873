#pragma once
// WinSock 1.1 over POSIX stream sockets.
//
// Sockets are non-blocking and report through window messages, as
// WSAAsyncSelect does: the message carries the socket in wParam and
// WSAMAKESELECTREPLY(event, error) in lParam. A socket handle here is a
// serial of ours that is never reused (the kernel reuses descriptors at
// once), so a notification still queued for a closed socket can never be
// taken for a newer one.
//
// Notifications are re-enabled the way WinSock re-enables them:
//   FD_READ     again only after a recv on the socket;
//   FD_WRITE    once after a connect or accept completes, then only after a
//               send that would block;
//   FD_ACCEPT   again only after an accept;
//   FD_CONNECT  once, from writability plus SO_ERROR;
//   FD_CLOSE    once, when the peer has shut down and the data is drained.
// A condition nobody acts on is therefore posted once and not again, so
// level-triggered readiness never spins the processor.
//
// Host and service look-ups run on threads of their own and post their
// completion to the window that asked, with the result length in the low
// and the error in the high 16 bits of lParam.

#include "platform/messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vemba {

using TSocket = std::int64_t;
constexpr TSocket INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// Notification events (the WinSock event mask bits).
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

constexpr LPARAM WSAMAKESELECTREPLY(unsigned Event, unsigned Error) {
  return static_cast<LPARAM>(((Error & 0xFFFFu) << 16) | (Event & 0xFFFFu));
}
constexpr unsigned WSAGETSELECTEVENT(LPARAM l) { return static_cast<unsigned>(l) & 0xFFFFu; }
constexpr unsigned WSAGETSELECTERROR(LPARAM l) { return (static_cast<unsigned>(l) >> 16) & 0xFFFFu; }
constexpr LPARAM WSAMAKEASYNCREPLY(unsigned Length, unsigned Error) {
  return WSAMAKESELECTREPLY(Length, Error);
}
constexpr unsigned WSAGETASYNCBUFLEN(LPARAM l) { return WSAGETSELECTEVENT(l); }
constexpr unsigned WSAGETASYNCERROR(LPARAM l) { return WSAGETSELECTERROR(l); }

// WinSock error numbers.
constexpr int WSABASEERR = 10000;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSAEUSERS = 10068;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// errno and getaddrinfo codes in WinSock's numbering.
int WinSockErrorFromErrno(int Errno);
int WinSockErrorFromLookup(int GaiError, int Errno);

struct WSAData {
  std::uint16_t wVersion = 0;
  std::uint16_t wHighVersion = 0;
  std::string szDescription;
  std::string szSystemStatus;
};

// Version is MAKEWORD(major, minor) as WinSock has it: 0x0101 is 1.1.
int WSAStartup(std::uint16_t Version, WSAData& Data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int Error);

// An IPv4 address; port and address in network byte order.
struct TSockAddrIn {
  std::uint16_t Family = 2;  // AF_INET
  std::uint16_t Port = 0;
  std::uint32_t Addr = 0;
};

std::uint16_t WsHtons(std::uint16_t v);
std::uint16_t WsNtohs(std::uint16_t v);
std::uint32_t WsHtonl(std::uint32_t v);
std::uint32_t WsNtohl(std::uint32_t v);
constexpr std::uint32_t INADDR_NONE_VALUE = 0xFFFFFFFFu;
// inet_addr: dotted text to an address in network order, INADDR_NONE_VALUE
// when the text is no address.
std::uint32_t WsInetAddr(const std::string& Dotted);
std::string WsInetNtoa(std::uint32_t Addr);
// inet_pton: strictly four dotted decimal parts of 0..255, nothing around
// them (no shortened, octal or hexadecimal forms); false for anything else,
// a NUL inside the text included.
bool WsInetPton(const std::string& Dotted, std::uint32_t& Addr);

// Stream sockets. Every call returns SOCKET_ERROR (or INVALID_SOCKET) on
// failure and leaves the WinSock error for WSAGetLastError. A new socket is
// non-blocking and has TCP_NODELAY set; sends never raise SIGPIPE.
TSocket WsSocket();
int WsBind(TSocket S, const TSockAddrIn& Addr);  // sets SO_REUSEADDR first
int WsListen(TSocket S, int Backlog);
TSocket WsAccept(TSocket S, TSockAddrIn* Peer);
// A pending connect answers WSAEWOULDBLOCK; its outcome arrives as
// FD_CONNECT. Address 0.0.0.0 fails with WSAEADDRNOTAVAIL as it does on
// Windows (Linux would reach the local host).
int WsConnect(TSocket S, const TSockAddrIn& Addr);
int WsSend(TSocket S, const void* Buffer, int Count);
int WsRecv(TSocket S, void* Buffer, int Count);
int WsCloseSocket(TSocket S);
// ioctlsocket FIONREAD.
int WsBytesAvailable(TSocket S, unsigned long& Count);
int WsGetSockName(TSocket S, TSockAddrIn& Addr);
int WsGetPeerName(TSocket S, TSockAddrIn& Addr);
// Abortive close: the next close sends a reset (SO_LINGER with time 0).
int WsSetLingerAbort(TSocket S);
int WsSetNoDelay(TSocket S, bool On);
int WsSetReuseAddr(TSocket S, bool On);
// FD_READ of a connected stream socket goes to its window procedure at once,
// from inside the loop pass that found data, not through the message queue;
// so it may come before notifications still queued for the socket. For a
// socket whose owner reads whatever waits on each FD_READ and needs no order
// among its notifications (a bulk data connection).
int WsSetDirectRead(TSocket S, bool On);
// For the handler of a direct-read socket that has just asked its peer for
// an answer: blocks the thread up to Microseconds until something can be
// read (data, the peer's end or an error); true when it came. The handler
// bounds how long it waits so; other sockets wait meanwhile.
bool WsWaitReadable(TSocket S, int Microseconds);
// The descriptor behind a handle, -1 when none (for tests and benchmarks).
int WsDescriptor(TSocket S);

// Datagram sockets (UDP over IPv4), non-blocking. FD_READ is posted when a
// datagram waits and re-armed by the next WsRecvFrom; nothing else is
// posted for them.
TSocket WsDatagramSocket();
int WsSendTo(TSocket S, const void* Buffer, int Count, const TSockAddrIn& To);
// One datagram, cut to Count bytes; From gets its sender.
int WsRecvFrom(TSocket S, void* Buffer, int Count, TSockAddrIn& From);

// Asks for the notifications of Events to be posted to Wnd as Msg; Events 0
// (or Wnd 0) withdraws the request. Every enabled event is re-armed, as a
// new WSAAsyncSelect does on Windows.
int WSAAsyncSelect(TSocket S, HWND Wnd, UINT Msg, long Events);

// Look-ups. The result area is filled on the UI thread just before the
// completion is posted; a cancelled request never posts.
struct TLookupResult {
  std::string Name;                      // host or service name
  std::vector<std::uint32_t> Addresses;  // IPv4, network order, first is the answer
  std::uint16_t Port = 0;                // network order
};
using TAsyncHandle = std::uint32_t;  // 0 = the request could not start

TAsyncHandle WSAAsyncGetHostByName(HWND Wnd, UINT Msg, const std::string& Name,
                                   std::shared_ptr<TLookupResult> Result);
TAsyncHandle WSAAsyncGetHostByAddr(HWND Wnd, UINT Msg, std::uint32_t Addr,
                                   std::shared_ptr<TLookupResult> Result);
TAsyncHandle WSAAsyncGetServByName(HWND Wnd, UINT Msg, const std::string& Name, const std::string& Proto,
                                   std::shared_ptr<TLookupResult> Result);
TAsyncHandle WSAAsyncGetServByPort(HWND Wnd, UINT Msg, std::uint16_t Port, const std::string& Proto,
                                   std::shared_ptr<TLookupResult> Result);
int WSACancelAsyncRequest(TAsyncHandle Handle);

// gethostname.
std::string WsGetHostName();
// A blocking host look-up (gethostbyname): the first IPv4 address in network
// order, or INADDR_NONE_VALUE with the WinSock error set.
std::uint32_t WsResolveHostBlocking(const std::string& Name);

// Runs on the look-up thread before each look-up starts. Tests use it to
// hold a look-up open; empty by default.
void SetLookupGate(std::function<void()> Gate);

// The user id of the process at the other end of a connected local (Unix
// domain) socket descriptor; false when it cannot be told.
bool WsLocalPeerUid(std::intptr_t Descriptor, std::uint32_t& Uid);

// One round of the pump of the socket layer's waited look-ups, which must
// not spin: posted messages run, then, unless Done() holds by now, it sleeps
// until at least one more event arrives. Done is asked between the two, so
// an answer that a posted message brings is never left waiting for some
// unrelated later event.
void ProcessMessagesWaiting(const std::function<bool()>& Done);

}  // namespace vemba
