/*
 * Offers WinSock-style calls on top of POSIX sockets and the Qt event loop. A socket handle is a
 * key into a table of records; WSAAsyncSelect gives a record its window, and update then switches
 * Qt notifiers on for the conditions that may be reported. Each report disarms its condition until
 * the matching recv, accept or blocked send arms it again. Look-ups run on detached threads and
 * come back to the UI thread, which posts the result. The tables have no lock, so socket calls
 * belong on the UI thread, and WSAStartup has to come first for nearly all of them.
 */
#include "platform/winsock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace vemba {
namespace {

// Kept per thread, as in WinSock: an error set on one thread is not seen by WSAGetLastError on
// another.
thread_local int lastError = 0;
bool started = false;

// --- Sockets ----------------------------------------------------------------

struct SockRec {
  // Owned by the record but not closed by its destructor; WsCloseSocket closes it.
  int fd = -1;
  // The target chosen by WSAAsyncSelect. Until there is one, post drops its events and update
  // watches nothing.
  HWND wnd = NullWindow;
  UINT msg = 0;
  // A mask of FD_ bits; an event outside it is dropped, not kept for a later selection.
  long events = 0;
  bool listening = false;
  bool connecting = false;  // a non-blocking connect is under way
  // Set by a finished connect or by accept. It stays set when the peer closes.
  bool connected = false;
  bool datagram = false;  // UDP: reads only, never connected
  // WinSock's re-enabling state: may the next such condition be posted?
  bool readArmed = false;
  // Cleared when FD_ACCEPT is posted and set again by WsAccept.
  bool acceptArmed = false;
  // Set when a send would block, or by WSAAsyncSelect on a connected socket; it allows a single
  // FD_WRITE.
  bool writeArmed = false;
  // Not reset once set, which keeps FD_CLOSE to one for the life of the socket, even if later recv
  // calls arm reading again.
  bool closePosted = false;
  // FD_READ goes to the window procedure from the readiness callback
  // itself instead of through the queue (WsSetDirectRead).
  bool directRead = false;
  // A recv found the peer's end of the stream.
  bool peerShut = false;
  // An error that our own peek took from the kernel; the next recv or send
  // reports it, as it would have without the peek.
  int pendingErrno = 0;
  // Made by update on first need and kept, switched on or off, until the socket closes.
  std::unique_ptr<QSocketNotifier> readNotifier, writeNotifier;
};

// The map is on the heap and is not destroyed at exit, so no notifier is torn down by a static
// destructor after Qt has gone. A record's address holds until its socket is closed, however much
// the map grows.
std::unordered_map<TSocket, std::unique_ptr<SockRec>>& sockets() {
  static auto* map = new std::unordered_map<TSocket, std::unique_ptr<SockRec>>;
  return *map;
}
// Handles are counted up and not taken from the descriptor, which the system reuses. A late
// message or callback for a closed socket therefore finds no record instead of a newer socket.
TSocket nextSocket = 1;

SockRec* find(TSocket s) {
  auto it = sockets().find(s);
  return it == sockets().end() ? nullptr : it->second.get();
}

// Returns SOCKET_ERROR so that a caller can record the error and leave in one statement.
int fail(int wsaError) {
  lastError = wsaError;
  return SOCKET_ERROR;
}
// Call it straight after the failed system call, before anything else can change errno.
int failErrno() { return fail(WinSockErrorFromErrno(errno)); }

// Finds the record or sets the WinSock error for a bad handle.
SockRec* use(TSocket s) {
  if (!started) {
    lastError = WSANOTINITIALISED;
    return nullptr;
  }
  SockRec* r = find(s);
  if (!r) lastError = WSAENOTSOCK;
  return r;
}

// The event goes in the low half of the message's lParam and the WinSock error in the high half;
// wParam carries the socket handle.
void post(SockRec& r, TSocket s, long event, int error) {
  if (r.wnd != NullWindow && (r.events & event))
    PostMessage(r.wnd, r.msg, static_cast<WPARAM>(s),
                WSAMAKESELECTREPLY(static_cast<unsigned>(event), static_cast<unsigned>(error)));
}

// Declared ahead because update connects notifiers to these two, and both call update in turn.
void onReadable(TSocket s);
void onWritable(TSocket s);

// FD_READ of a connected stream socket. Posted, it costs the loop a wake-up
// and a pass before the handler runs, and the notifier is switched off and
// on again meanwhile; delivered at once, the handler's recv re-arms it
// while it is still on. The caller finds the record again afterwards: the
// handler may have closed the socket.
void notifyRead(SockRec& r, TSocket s) {
  // Cleared before delivery: a direct handler's recv sets it again during SendMessage, and
  // clearing it afterwards would lose that and stop further reads.
  r.readArmed = false;
  if (r.directRead && r.wnd != NullWindow && (r.events & FD_READ))
    SendMessage(r.wnd, r.msg, static_cast<WPARAM>(s), WSAMAKESELECTREPLY(FD_READ, 0));
  else
    post(r, s, FD_READ, 0);
}

// Enables exactly the notifiers whose condition may be posted now. A
// notifier for a condition already posted and not yet re-armed stays off:
// that is what keeps level-triggered readiness from spinning.
void update(TSocket s, SockRec& r) {
  // Call this after any change to the flags, the window or the event mask; the notifiers follow
  // only from here.
  bool selected = r.wnd != NullWindow && r.events != 0;
  bool wantRead = false, wantWrite = false;
  if (selected) {
    // A listening socket is readable when a connection waits, so the same read notifier serves
    // FD_ACCEPT here and FD_READ or FD_CLOSE below.
    if (r.listening)
      wantRead = r.acceptArmed && (r.events & FD_ACCEPT);
    else if (r.datagram)
      wantRead = r.readArmed && (r.events & FD_READ);
    else if (r.connected)
      wantRead = r.readArmed && (r.events & (FD_READ | FD_CLOSE));
    // A connect under way is watched whatever events were asked for, since writability is how its
    // end shows and the record must leave the connecting state. Without a window it is not watched
    // until WSAAsyncSelect is called.
    wantWrite = r.connecting || (r.connected && r.writeArmed && (r.events & FD_WRITE));
  }
  if (wantRead && !r.readNotifier) {
    r.readNotifier = std::make_unique<QSocketNotifier>(r.fd, QSocketNotifier::Read);
    // The callback holds the handle, not the record, and looks it up again when it fires.
    QObject::connect(r.readNotifier.get(), &QSocketNotifier::activated, [s] { onReadable(s); });
  }
  if (wantWrite && !r.writeNotifier) {
    r.writeNotifier = std::make_unique<QSocketNotifier>(r.fd, QSocketNotifier::Write);
    QObject::connect(r.writeNotifier.get(), &QSocketNotifier::activated, [s] { onWritable(s); });
  }
  // A new notifier starts enabled, so this does nothing for one just made.
  if (r.readNotifier && r.readNotifier->isEnabled() != wantRead) r.readNotifier->setEnabled(wantRead);
  if (r.writeNotifier && r.writeNotifier->isEnabled() != wantWrite) r.writeNotifier->setEnabled(wantWrite);
}

// Turns one readiness signal into at most one read or accept event and, for a direct reader that
// met the end, an FD_CLOSE after it. The final update switches the notifier off unless a handler
// has armed it again.
void onReadable(TSocket s) {
  SockRec* r = find(s);
  if (!r) return;
  if (r->listening) {
    // Off until WsAccept runs, so a waiting connection is reported once and not on each pass of
    // the loop.
    r->acceptArmed = false;
    post(*r, s, FD_ACCEPT, 0);
  } else if (r->datagram) {
    r->readArmed = false;
    post(*r, s, FD_READ, 0);
  } else if (r->connected && r->directRead && r->wnd != NullWindow && (r->events & FD_READ)) {
    // The handler's own recv tells data, end and error apart: no look
    // beforehand, and the end it found becomes the one FD_CLOSE.
    notifyRead(*r, s);
    // Looked up again because the handler may have closed the socket and freed the record.
    if ((r = find(s)) && r->peerShut && !r->closePosted) {
      r->readArmed = false;
      r->closePosted = true;
      post(*r, s, FD_CLOSE, 0);
    }
  } else if (r->connected) {
    // A readable stream with no bytes counted may be at its end, in error, or have had data arrive
    // just since; the one-byte peek below tells these apart without taking anything.
    int avail = 0;
    if (::ioctl(r->fd, FIONREAD, &avail) == 0 && avail > 0) {
      notifyRead(*r, s);
    } else {
      char c;
      ssize_t n = ::recv(r->fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      // Data came in between the count and the peek.
      if (n > 0) {
        notifyRead(*r, s);
      } else if (n == 0) {
        // The peer has shut down and nothing is left to read.
        r->readArmed = false;
        // Reading to the end goes so: FD_READ is posted, recv takes the last bytes and arms again,
        // the notifier fires, the peek gives 0, and FD_CLOSE follows.
        if (!r->closePosted) {
          r->closePosted = true;
          post(*r, s, FD_CLOSE, 0);
        }
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        // A reset: the reader learns it from its recv; a socket that does
        // not read learns it from FD_CLOSE.
        r->pendingErrno = errno;
        int err = WinSockErrorFromErrno(errno);
        r->readArmed = false;
        // FD_READ is posted without the error: the handler's recv returns the kept pendingErrno.
        // For EAGAIN or EINTR none of this runs and the socket stays armed.
        if (r->events & FD_READ) {
          post(*r, s, FD_READ, 0);
        } else if (!r->closePosted) {
          r->closePosted = true;
          post(*r, s, FD_CLOSE, err);
        }
      }
    }
  }
  // Runs for every branch, and skips a socket that its own handler has closed.
  if ((r = find(s))) update(s, *r);
}

// The outcome of a connect: FD_CONNECT with its error, and on success the
// one FD_WRITE that WinSock posts once a connected socket is writable.
void finishConnect(TSocket s, SockRec& r, int err) {
  // Cleared for both outcomes; after a failure the socket is neither connecting nor connected, so
  // WsConnect accepts another attempt.
  r.connecting = false;
  if (err == 0) {
    r.connected = true;
    r.readArmed = true;
    // FD_WRITE is posted by hand just below. Were this armed, the writable socket would fire at
    // once and report it a second time.
    r.writeArmed = false;
    post(r, s, FD_CONNECT, 0);
    post(r, s, FD_WRITE, 0);
  } else {
    post(r, s, FD_CONNECT, WinSockErrorFromErrno(err));
  }
  update(s, r);
}

void onWritable(TSocket s) {
  SockRec* r = find(s);
  if (!r) return;
  if (r->connecting) {
    // Writability only says that the connect has ended. SO_ERROR gives the outcome, 0 for success,
    // and reading it clears it in the kernel.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(r->fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    finishConnect(s, *r, err);
    return;
  }
  if (r->connected) {
    // Most sockets stay writable, so without this the notifier would fire on each pass; the next
    // blocked send arms it again.
    r->writeArmed = false;
    post(*r, s, FD_WRITE, 0);
  }
  update(s, *r);
}

// Port and address are copied without swapping: TSockAddrIn holds both in network byte order, and
// callers convert with WsHtons and WsHtonl.
sockaddr_in toNative(const TSockAddrIn& a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = a.Port;
  sa.sin_addr.s_addr = a.Addr;
  return sa;
}
TSockAddrIn fromNative(const sockaddr_in& sa) {
  TSockAddrIn a;
  a.Port = sa.sin_port;
  a.Addr = sa.sin_addr.s_addr;
  return a;
}

// Takes over the descriptor. The record starts with no window and nothing armed, also for an
// accepted socket, which does not take over the listener's selection.
TSocket registerFd(int fd, bool connected) {
  auto rec = std::make_unique<SockRec>();
  rec->fd = fd;
  rec->connected = connected;
  TSocket s = nextSocket++;
  sockets()[s] = std::move(rec);
  return s;
}

// The result is not checked: a refusal would cost speed, not correctness.
void setNoDelay(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// --- Look-ups ---------------------------------------------------------------

enum class LookupKind { HostByName, HostByAddr, ServByName, ServByPort };

// Shared between the UI thread and one look-up thread. The inputs are filled in before the thread
// starts and not changed after.
struct Request {
  TAsyncHandle handle = 0;
  LookupKind kind{};
  std::string name, proto;
  std::uint32_t addr = 0;
  std::uint16_t port = 0;
  // Written by the look-up thread only, read on the UI thread after it.
  TLookupResult answer;
  // A WinSock error number, 0 for success; it decides whether answer is handed on.
  int error = 0;
};

// The UI thread's side of a request. Its presence in the table is what makes the request live:
// cancelling removes it, and an answer without it is dropped.
struct Pending {
  HWND wnd;
  UINT msg;
  std::shared_ptr<TLookupResult> area;
};

// Used on the UI thread only, hence no lock.
std::unordered_map<TAsyncHandle, Pending>& pending() {
  static auto* map = new std::unordered_map<TAsyncHandle, Pending>;
  return *map;
}
// Starts at 1 because 0 is the answer for a look-up that could not start.
TAsyncHandle nextRequest = 1;

// Guards the gate, which SetLookupGate may replace while look-up threads are copying it.
std::mutex gateMutex;
std::function<void()>& gate() {
  static auto* g = new std::function<void()>;
  return *g;
}

// The completions come back through this object's thread (the UI thread).
QObject* completionContext() {
  // A QObject belongs to the thread that creates it, so the first call has to come from the UI
  // thread; startLookup sees to that before it starts a look-up thread.
  static QObject* ctx = new QObject;
  return ctx;
}

// Works on its own copy of the name, trimmed of final dots and in lower case: "Foo.INVALID." is
// tested as "foo.invalid" and matches.
bool endsWithInvalidTld(std::string name) {
  while (!name.empty() && name.back() == '.') name.pop_back();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // The dot is part of the comparison, so "myinvalid" does not match. The length test keeps the
  // subtraction from wrapping and refuses ".invalid" with nothing before it.
  return name == "invalid" || (name.size() > 8 && name.compare(name.size() - 8, 8, ".invalid") == 0);
}

// Either sets an error or leaves at least one address in the answer; WsResolveHostBlocking relies
// on that.
void resolveHost(Request& q) {
  // RFC 6761 section 6.4: names under "invalid" get an immediate negative
  // answer without asking any name server.
  if (endsWithInvalidTld(q.name)) {
    q.error = WSAHOST_NOT_FOUND;
    return;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;  // DCC offers carry IPv4 only
  // With one socket type given, an address is listed once and not again for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = ::getaddrinfo(q.name.c_str(), nullptr, &hints, &res);
  if (rc != 0) {
    // errno is passed along because EAI_SYSTEM leaves the real cause there.
    q.error = WinSockErrorFromLookup(rc, errno);
    return;
  }
  for (addrinfo* p = res; p; p = p->ai_next)
    if (p->ai_family == AF_INET)
      q.answer.Addresses.push_back(reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
  if (res && res->ai_canonname) q.answer.Name = res->ai_canonname;
  // The hints do not ask for a canonical name, so the name asked for takes its place.
  if (q.answer.Name.empty()) q.answer.Name = q.name;
  ::freeaddrinfo(res);
  // The name exists but has no IPv4 address.
  if (q.answer.Addresses.empty()) q.error = WSANO_DATA;
}

// NI_NAMEREQD makes an address without a name an error; otherwise getnameinfo would give back the
// dotted number as if it were a name.
void resolveAddr(Request& q) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = q.addr;
  char host[NI_MAXHOST];
  int rc =
      ::getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  if (rc != 0)
    q.error = WinSockErrorFromLookup(rc, errno);
  else
    q.answer.Name = host;
  q.answer.Addresses.push_back(q.addr);
}

void resolveService(Request& q) {
  // The _r calls keep their result in se and buf, so several look-up threads can run at once. A
  // null out means that no entry was found or the call failed.
  servent se{}, *out = nullptr;
  char buf[1024];
  if (q.kind == LookupKind::ServByName)
    ::getservbyname_r(q.name.c_str(), q.proto.c_str(), &se, buf, sizeof buf, &out);
  else
    ::getservbyport_r(q.port, q.proto.c_str(), &se, buf, sizeof buf, &out);
  if (!out) {
    q.error = WSANO_DATA;
    return;
  }
  q.answer.Name = out->s_name;
  // The port is in network byte order, as is the one given to getservbyport_r.
  q.answer.Port = static_cast<std::uint16_t>(out->s_port);
}

// Runs on the UI thread, queued there by the look-up thread. The caller's area is filled before
// the message is posted, so the handler of the message can read it at once.
void complete(const std::shared_ptr<Request>& q) {
  auto it = pending().find(q->handle);
  if (it == pending().end()) return;  // cancelled
  // Copied because erasing the entry destroys the original.
  Pending p = it->second;
  pending().erase(it);
  unsigned length = 0;
  if (q->error == 0) {
    *p.area = q->answer;
    // The size that the answer would fill: the name with its NUL, 4 bytes for each address, and
    // the port. "irc" with two addresses gives 3 + 1 + 8 plus the port. It is capped since it
    // travels in 16 bits. On an error it stays 0 and the area is left as it was.
    length = static_cast<unsigned>(std::min<std::size_t>(
        0xFFFF, q->answer.Name.size() + 1 + 4 * q->answer.Addresses.size() + sizeof q->answer.Port));
  }
  PostMessage(p.wnd, p.msg, q->handle, WSAMAKEASYNCREPLY(length, static_cast<unsigned>(q->error)));
}

// Returns the handle that the completion message will carry in wParam, or 0 with the error set, in
// which case no message comes.
TAsyncHandle startLookup(HWND Wnd, UINT Msg, std::shared_ptr<TLookupResult> Area,
                         std::shared_ptr<Request> q) {
  if (!started) {
    lastError = WSANOTINITIALISED;
    return 0;
  }
  if (!Area || !IsWindow(Wnd)) {
    lastError = WSAEINVAL;
    return 0;
  }
  completionContext();  // created on the UI thread
  q->handle = nextRequest++;
  // After the counter wraps, 0 is skipped, as it means failure.
  if (nextRequest == 0) nextRequest = 1;
  pending()[q->handle] = Pending{Wnd, Msg, std::move(Area)};
  try {
    // Nothing waits for the thread. It shares ownership of q, so the request lives on whether or
    // not it is cancelled; cancelling does not stop the thread.
    std::thread([q] {
      std::function<void()> g;
      {
        // Only the copy is made under the lock. The gate itself runs outside it, so one that
        // blocks does not hold up SetLookupGate or other look-ups.
        std::lock_guard<std::mutex> lock(gateMutex);
        g = gate();
      }
      if (g) g();
      switch (q->kind) {
        case LookupKind::HostByName:
          resolveHost(*q);
          break;
        case LookupKind::HostByAddr:
          resolveAddr(*q);
          break;
        default:
          resolveService(*q);
          break;
      }
      // Queued, so that complete runs in the UI thread's event loop, where the table of requests
      // may be touched.
      QMetaObject::invokeMethod(
          completionContext(), [q] { complete(q); }, Qt::QueuedConnection);
    }).detach();
  } catch (const std::system_error&) {
    // No thread will answer, so the entry is taken out again.
    pending().erase(q->handle);
    lastError = WSAENOBUFS;
    return 0;
  }
  return q->handle;
}

}  // namespace

// --- Error numbers ----------------------------------------------------------

int WinSockErrorFromErrno(int e) {
  // Built once on first use and only read afterwards, so look-up threads can use it too.
  static const std::unordered_map<int, int> table = {
      {EINTR, WSAEINTR},
      {EBADF, WSAEBADF},
      {EACCES, WSAEACCES},
      {EPERM, WSAEACCES},
      {EFAULT, WSAEFAULT},
      {EINVAL, WSAEINVAL},
      {EMFILE, WSAEMFILE},
      {ENFILE, WSAEMFILE},
      {EWOULDBLOCK, WSAEWOULDBLOCK},
      {EINPROGRESS, WSAEINPROGRESS},
      {EALREADY, WSAEALREADY},
      {ENOTSOCK, WSAENOTSOCK},
      {EDESTADDRREQ, WSAEDESTADDRREQ},
      {EMSGSIZE, WSAEMSGSIZE},
      {EPROTOTYPE, WSAEPROTOTYPE},
      {ENOPROTOOPT, WSAENOPROTOOPT},
      {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
      {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
      {EOPNOTSUPP, WSAEOPNOTSUPP},
      {EPFNOSUPPORT, WSAEPFNOSUPPORT},
      {EAFNOSUPPORT, WSAEAFNOSUPPORT},
      {EADDRINUSE, WSAEADDRINUSE},
      {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
      {ENETDOWN, WSAENETDOWN},
      {ENETUNREACH, WSAENETUNREACH},
      {ENETRESET, WSAENETRESET},
      {ECONNABORTED, WSAECONNABORTED},
      {ECONNRESET, WSAECONNRESET},
      // Linux reports a send on a connection the peer has reset as EPIPE
      // once the reset itself has been reported; WinSock keeps saying reset.
      {EPIPE, WSAECONNRESET},
      {ENOBUFS, WSAENOBUFS},
      {ENOMEM, WSAENOBUFS},
      {EISCONN, WSAEISCONN},
      {ENOTCONN, WSAENOTCONN},
      {ESHUTDOWN, WSAESHUTDOWN},
      {ETOOMANYREFS, WSAETOOMANYREFS},
      {ETIMEDOUT, WSAETIMEDOUT},
      {ECONNREFUSED, WSAECONNREFUSED},
      {ELOOP, WSAELOOP},
      {ENAMETOOLONG, WSAENAMETOOLONG},
      {EHOSTDOWN, WSAEHOSTDOWN},
      {EHOSTUNREACH, WSAEHOSTUNREACH},
      {ENOTEMPTY, WSAENOTEMPTY},
      {EUSERS, WSAEUSERS},
      {EDQUOT, WSAEDQUOT},
      {ESTALE, WSAESTALE},
      {EREMOTE, WSAEREMOTE},
  };
  // Kept out of the table because on Linux EAGAIN and EWOULDBLOCK are the same number; the test
  // also covers a system where they differ.
  if (e == EAGAIN) return WSAEWOULDBLOCK;
  auto it = table.find(e);
  // A number without a WinSock counterpart is passed through unchanged.
  return it == table.end() ? e : it->second;
}

// The second argument matters only for EAI_SYSTEM, where the first says no more than that errno
// holds the cause.
int WinSockErrorFromLookup(int g, int e) {
  switch (g) {
    case 0:
      return 0;
    case EAI_NONAME:
      return WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
    case EAI_NODATA:
      return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
      return WSANO_DATA;
#endif
    case EAI_AGAIN:
      return WSATRY_AGAIN;
    case EAI_FAIL:
      return WSANO_RECOVERY;
    case EAI_MEMORY:
      return WSAENOBUFS;
    case EAI_SERVICE:
      return WSANO_DATA;
    case EAI_SYSTEM:
      return WinSockErrorFromErrno(e);
    default:
      return WSANO_RECOVERY;
  }
}

// --- Start-up ---------------------------------------------------------------

int WSAStartup(std::uint16_t Version, WSAData& Data) {
  // The major version is in the low byte: 0x0101 asks for 1.1, and 0x0002 asks for 2.0, which is
  // accepted and answered with 1.1. 0x0001, version 1.0, is refused.
  int major = Version & 0xFF, minor = (Version >> 8) & 0xFF;
  // Filled in before the check, so a refused caller still learns which version there is.
  Data.wVersion = 0x0101;
  Data.wHighVersion = 0x0101;
  Data.szDescription = "WinSock 1.1 over POSIX sockets";
  Data.szSystemStatus = "Running";
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  started = true;
  return 0;
}

// One call ends the started state, however many WSAStartup calls came before. Open sockets stay in
// the table, but WsCloseSocket refuses them until the next start, so close them first.
int WSACleanup() {
  if (!started) return fail(WSANOTINITIALISED);
  started = false;
  return 0;
}

int WSAGetLastError() { return lastError; }
void WSASetLastError(int Error) { lastError = Error; }

std::uint16_t WsHtons(std::uint16_t v) { return htons(v); }
std::uint16_t WsNtohs(std::uint16_t v) { return ntohs(v); }
std::uint32_t WsHtonl(std::uint32_t v) { return htonl(v); }
std::uint32_t WsNtohl(std::uint32_t v) { return ntohl(v); }

// inet_aton also takes short forms, so "127.1" reads as 127.0.0.1. WsInetPton is the strict one
// and wants all four decimal parts.
std::uint32_t WsInetAddr(const std::string& Dotted) {
  in_addr a{};
  if (::inet_aton(Dotted.c_str(), &a) == 0) return INADDR_NONE_VALUE;
  return a.s_addr;
}

bool WsInetPton(const std::string& Dotted, std::uint32_t& Addr) {
  // inet_pton reads a C string: a NUL inside the text would hide what follows.
  in_addr a{};
  if (Dotted.find('\0') != std::string::npos || ::inet_pton(AF_INET, Dotted.c_str(), &a) != 1) return false;
  // Written only on success; a refused text leaves Addr as it was.
  Addr = a.s_addr;
  return true;
}

std::string WsInetNtoa(std::uint32_t Addr) {
  in_addr a{};
  a.s_addr = Addr;
  char buf[INET_ADDRSTRLEN];
  return ::inet_ntop(AF_INET, &a, buf, sizeof buf) ? buf : "";
}

// --- Socket calls -----------------------------------------------------------

TSocket WsSocket() {
  if (!started) return fail(WSANOTINITIALISED);
  // Non-blocking, because these calls run on the UI thread and a wait in one would freeze the
  // program.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return failErrno();
  // An acknowledged block protocol (DCC) crawls with Nagle's algorithm on.
  setNoDelay(fd);
  return registerFd(fd, false);
}

TSocket WsDatagramSocket() {
  if (!started) return fail(WSANOTINITIALISED);
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return failErrno();
  TSocket s = registerFd(fd, false);
  // Must be set before the socket is used: WsSendTo and WsRecvFrom refuse a socket without it, and
  // update chooses its read condition by it.
  find(s)->datagram = true;
  return s;
}

int WsSendTo(TSocket S, const void* Buffer, int Count, const TSockAddrIn& To) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  if (Count < 0 || !r->datagram) return fail(WSAEINVAL);
  // Linux would take address 0 as the local host; here it is refused, as in WsConnect.
  if (To.Addr == 0) return fail(WSAEADDRNOTAVAIL);
  sockaddr_in sa = toNative(To);
  ssize_t n = ::sendto(r->fd, Buffer, static_cast<size_t>(Count), MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (n < 0) return failErrno();
  return static_cast<int>(n);
}

int WsRecvFrom(TSocket S, void* Buffer, int Count, TSockAddrIn& From) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  if (Count < 0 || !r->datagram) return fail(WSAEINVAL);
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // A datagram longer than Count is cut, as WinSock cuts it.
  ssize_t n =
      ::recvfrom(r->fd, Buffer, static_cast<size_t>(Count), 0, reinterpret_cast<sockaddr*>(&sa), &len);
  // Saved at once, since switching a notifier in update may change errno.
  int err = errno;
  // Done for failures too: a read that finds nothing must still allow the next FD_READ.
  if (!r->readArmed) {
    r->readArmed = true;
    update(S, *r);
  }
  if (n < 0) return fail(WinSockErrorFromErrno(err));
  From = fromNative(sa);
  return static_cast<int>(n);
}

int WsBind(TSocket S, const TSockAddrIn& Addr) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  // Lets a port be bound again while old connections on it are still in TIME_WAIT.
  int on = 1;
  ::setsockopt(r->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa = toNative(Addr);
  if (::bind(r->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return failErrno();
  return 0;
}

int WsListen(TSocket S, int Backlog) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  if (::listen(r->fd, Backlog) != 0) return failErrno();
  r->listening = true;
  // A window selected earlier starts to receive FD_ACCEPT from here; otherwise WSAAsyncSelect
  // begins it.
  r->acceptArmed = true;
  update(S, *r);
  return 0;
}

TSocket WsAccept(TSocket S, TSockAddrIn* Peer) {
  SockRec* r = use(S);
  if (!r) return INVALID_SOCKET;
  if (!r->listening) return fail(WSAEINVAL);
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // On Linux an accepted descriptor does not inherit the listener's non-blocking mode, so the
  // flags are given again.
  int fd = ::accept4(r->fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  int err = errno;
  // accept re-enables FD_ACCEPT: a further pending connection posts again.
  r->acceptArmed = true;
  update(S, *r);
  if (fd < 0) return fail(WinSockErrorFromErrno(err));
  setNoDelay(fd);
  if (Peer) *Peer = fromNative(sa);
  // The new socket reports nothing until WSAAsyncSelect is called on it; data that arrives before
  // then waits in the kernel.
  return registerFd(fd, true);
}

// Does not return 0: a connect that is under way or already settled gives SOCKET_ERROR with
// WSAEWOULDBLOCK, and FD_CONNECT brings the outcome. Select the window first, since an outcome
// settled at once is posted here and is lost without one.
int WsConnect(TSocket S, const TSockAddrIn& Addr) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  if (r->connected) return fail(WSAEISCONN);
  if (r->connecting) return fail(WSAEALREADY);
  if (Addr.Addr == 0) return fail(WSAEADDRNOTAVAIL);
  sockaddr_in sa = toNative(Addr);
  int err = ::connect(r->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 ? 0 : errno;
  if (err == EINPROGRESS) {
    r->connecting = true;
    update(S, *r);
    return fail(WSAEWOULDBLOCK);
  }
  if (err == 0 || err == ECONNREFUSED) {
    // Settled at once; WinSock still answers "would block" and reports the
    // outcome through FD_CONNECT, so the caller sees one path only.
    finishConnect(S, *r, err);
    return fail(WSAEWOULDBLOCK);
  }
  // Other errors are final and come back directly, with no FD_CONNECT to follow.
  return fail(WinSockErrorFromErrno(err));
}

// May take fewer bytes than Count. Only a send that would block arms FD_WRITE, so a caller with
// more to send goes on until it gets WSAEWOULDBLOCK and then waits for the event.
int WsSend(TSocket S, const void* Buffer, int Count) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  if (Count < 0) return fail(WSAEINVAL);
  // Taken and cleared in one step, so the kept error is reported once.
  if (int e = std::exchange(r->pendingErrno, 0)) return fail(WinSockErrorFromErrno(e));
  // With MSG_NOSIGNAL a send to a closed connection fails with EPIPE; without it SIGPIPE would end
  // the program by default.
  ssize_t n = ::send(r->fd, Buffer, static_cast<size_t>(Count), MSG_NOSIGNAL);
  if (n < 0) {
    int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      r->writeArmed = true;
      update(S, *r);
    }
    return fail(WinSockErrorFromErrno(err));
  }
  return static_cast<int>(n);
}

int WsRecv(TSocket S, void* Buffer, int Count) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  if (Count < 0) return fail(WSAEINVAL);
  int pendingErr = std::exchange(r->pendingErrno, 0);
  // With a kept error the kernel is not asked: it has already given the error up and might now
  // answer with an ordinary end of stream.
  ssize_t n = pendingErr ? -1 : ::recv(r->fd, Buffer, static_cast<size_t>(Count), 0);
  int err = pendingErr ? pendingErr : errno;
  // A recv of zero bytes also returns 0, which says nothing about the peer.
  if (n == 0 && Count > 0) r->peerShut = true;
  // recv re-enables FD_READ (and lets a drained shutdown become FD_CLOSE).
  if (!r->readArmed && !r->listening) {
    // Arms again after any result, would-block included. At the end of the stream this lets the
    // notifier fire once more, and onReadable posts FD_CLOSE if that has not been done.
    r->readArmed = true;
    update(S, *r);
  }
  if (n < 0) return fail(WinSockErrorFromErrno(err));
  return static_cast<int>(n);
}

int WsCloseSocket(TSocket S) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  // Taken out of the table first, so a callback or message still on its way finds no record. The
  // record itself lives in node until the function returns.
  auto node = sockets().extract(S);
  // Notifiers go before the descriptor they watch.
  node.mapped()->readNotifier.reset();
  node.mapped()->writeNotifier.reset();
  ::close(node.mapped()->fd);
  return 0;
}

// Takes effect from the next readable signal; the notifiers need no change, as both ways of
// delivery share them.
int WsSetDirectRead(TSocket S, bool On) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  r->directRead = On;
  return 0;
}

// Blocks the calling thread for up to the given time, without running the event loop. It is meant
// for direct readers: any other socket gets false at once.
bool WsWaitReadable(TSocket S, int Microseconds) {
  SockRec* r = use(S);
  if (!r || !r->directRead || !r->connected || Microseconds <= 0) return false;
  pollfd p{r->fd, POLLIN, 0};
  // Split into seconds and nanoseconds: 1500000 microseconds become 1 s and 500000000 ns.
  const timespec limit{Microseconds / 1000000, long(Microseconds % 1000000) * 1000};
  // The end of the stream or an error also counts as readable, so the recv that follows may bring
  // no data. A timeout or an interrupting signal gives false.
  return ::ppoll(&p, 1, &limit, nullptr) > 0;
}

int WsBytesAvailable(TSocket S, unsigned long& Count) {
  // Zeroed first, so a failed call leaves 0 and not an old count.
  Count = 0;
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  int n = 0;
  if (::ioctl(r->fd, FIONREAD, &n) != 0) return failErrno();
  Count = n < 0 ? 0 : static_cast<unsigned long>(n);
  return 0;
}

int WsGetSockName(TSocket S, TSockAddrIn& Addr) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // After a bind to port 0 this is how the port chosen by the system is learned.
  if (::getsockname(r->fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return failErrno();
  Addr = fromNative(sa);
  return 0;
}

int WsGetPeerName(TSocket S, TSockAddrIn& Addr) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getpeername(r->fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return failErrno();
  Addr = fromNative(sa);
  return 0;
}

int WsSetLingerAbort(TSocket S) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  // Linger on with a time of zero: the later close drops unsent data and resets the connection
  // instead of ending it in order. Nothing happens until WsCloseSocket.
  linger l{1, 0};
  if (::setsockopt(r->fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) return failErrno();
  return 0;
}

// Stream sockets from WsSocket and WsAccept start with this on, so the call matters mostly for
// turning it off.
int WsSetNoDelay(TSocket S, bool On) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  int v = On ? 1 : 0;
  if (::setsockopt(r->fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) != 0) return failErrno();
  return 0;
}

int WsSetReuseAddr(TSocket S, bool On) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  int v = On ? 1 : 0;
  if (::setsockopt(r->fd, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) != 0) return failErrno();
  return 0;
}

// Looks the handle up without use, so it works before WSAStartup and leaves the last error alone.
// The descriptor still belongs to the record; the caller must not close it.
int WsDescriptor(TSocket S) {
  SockRec* r = find(S);
  return r ? r->fd : -1;
}

// Replaces the whole earlier selection, not just the named events; a mask of 0 stops the reports.
int WSAAsyncSelect(TSocket S, HWND Wnd, UINT Msg, long Events) {
  SockRec* r = use(S);
  if (!r) return SOCKET_ERROR;
  r->wnd = Wnd;
  r->msg = Msg;
  r->events = Events;
  // Arming everything makes conditions that already hold count as new: data that came in before
  // the selection is reported now. update reads these flags and has to come after them.
  r->readArmed = true;
  r->acceptArmed = true;
  // A connected socket is writable: a new request posts FD_WRITE once.
  r->writeArmed = r->connected;
  update(S, *r);
  return 0;
}

// --- Look-ups ---------------------------------------------------------------

TAsyncHandle WSAAsyncGetHostByName(HWND Wnd, UINT Msg, const std::string& Name,
                                   std::shared_ptr<TLookupResult> Result) {
  // This and the three functions below only fill in a request; startLookup checks it and starts
  // it. Result is shared with the request and is written on the UI thread just before Msg is
  // posted.
  auto q = std::make_shared<Request>();
  q->kind = LookupKind::HostByName;
  q->name = Name;
  return startLookup(Wnd, Msg, std::move(Result), std::move(q));
}

TAsyncHandle WSAAsyncGetHostByAddr(HWND Wnd, UINT Msg, std::uint32_t Addr,
                                   std::shared_ptr<TLookupResult> Result) {
  auto q = std::make_shared<Request>();
  q->kind = LookupKind::HostByAddr;
  // In network byte order, as it goes unchanged into the native address.
  q->addr = Addr;
  return startLookup(Wnd, Msg, std::move(Result), std::move(q));
}

TAsyncHandle WSAAsyncGetServByName(HWND Wnd, UINT Msg, const std::string& Name, const std::string& Proto,
                                   std::shared_ptr<TLookupResult> Result) {
  auto q = std::make_shared<Request>();
  q->kind = LookupKind::ServByName;
  q->name = Name;
  q->proto = Proto;
  return startLookup(Wnd, Msg, std::move(Result), std::move(q));
}

TAsyncHandle WSAAsyncGetServByPort(HWND Wnd, UINT Msg, std::uint16_t Port, const std::string& Proto,
                                   std::shared_ptr<TLookupResult> Result) {
  auto q = std::make_shared<Request>();
  q->kind = LookupKind::ServByPort;
  // Also in network byte order, as getservbyport_r expects.
  q->port = Port;
  q->proto = Proto;
  return startLookup(Wnd, Msg, std::move(Result), std::move(q));
}

int WSACancelAsyncRequest(TAsyncHandle Handle) {
  // Fails as well for a request that has been answered: its entry went when the message was
  // posted, and that message still arrives.
  if (pending().erase(Handle) == 0) return fail(WSAEINVAL);
  return 0;
}

std::string WsGetHostName() {
  // Zeroed and filled to one byte less than its size, so the name is terminated even if the system
  // cuts it.
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return "";
  return buf;
}

// Resolves on the calling thread and holds it up until there is an answer. It needs no WSAStartup
// and does not pass the look-up gate.
std::uint32_t WsResolveHostBlocking(const std::string& Name) {
  Request q;
  q.name = Name;
  resolveHost(q);
  if (q.error != 0) {
    lastError = q.error;
    return INADDR_NONE_VALUE;
  }
  // There is a first address, because resolveHost reports an empty list as an error.
  return q.answer.Addresses.front();
}

// Gate runs on the look-up threads, before the name is resolved. An empty function removes it; a
// thread that has already taken its copy keeps that.
void SetLookupGate(std::function<void()> Gate) {
  std::lock_guard<std::mutex> lock(gateMutex);
  gate() = std::move(Gate);
}

void ProcessMessagesWaiting(const std::function<bool()>& Done) {
  // Posted events are delivered before Done is asked, since one of them may be what it waits for;
  // going straight into the wait could then sleep with nothing left to wake it. This makes one
  // pass, so the caller loops until its condition holds.
  QCoreApplication::sendPostedEvents();
  if (Done()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Takes a system descriptor, not a socket handle of the table. For a Unix-domain connection the
// kernel gives the user id that the peer had when the connection was made; Uid is left alone on
// failure.
bool WsLocalPeerUid(std::intptr_t Descriptor, std::uint32_t& Uid) {
  if (Descriptor < 0) return false;
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(static_cast<int>(Descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  Uid = cred.uid;
  return true;
}

}  // namespace vemba
