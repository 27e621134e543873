/*
 * Exchanges one request and one reply over a local stream socket, with both ends checking that the
 * peer runs under the same user id. The listening side is driven by Qt notifiers: Accept admits
 * peers, and Receive collects bytes and offers them to the Read callback after each arrival until
 * it reports a complete request. Then the reply goes out, the peer is dropped and the request's
 * follow-up runs. The asking side, ExchangeLocal, needs no event loop; it blocks in poll against a
 * single deadline.
 */
#include "platform/localsock.h"

#include "platform/messages.h"
#include "platform/winsock.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace vemba {
namespace {

bool MakeAddress(const std::string& Path, sockaddr_un& Address) {
  Address = {};
  Address.sun_family = AF_UNIX;
  // The path must leave a byte for the terminating zero; a longer one is refused rather than cut,
  // since a cut path would name another socket.
  if (Path.empty() || Path.size() >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  return true;
}

bool PeerIsUs(int Fd) {
  std::uint32_t uid = 0;
  return WsLocalPeerUid(Fd, uid) && uid == ::getuid();
}

}  // namespace

// --- The listener --------------------------------------------------------------

struct TLocalListener::TImpl {
  TRead Read;
  std::size_t MaxBytes = 0;
  int TimeoutMs = 0, MaxPeers = 0;
  int Fd = -1;
  std::string Path;
  std::unique_ptr<QSocketNotifier> Notifier;

  // One peer: its socket, what it sent, and a holder that owns its notifier
  // and time-out (deleted later, since the peer is often dropped from inside
  // its own notifier's signal).
  struct TPeer {
    int Fd = -1;
    std::string Bytes;
    QObject* Holder = nullptr;
    QSocketNotifier* Notifier = nullptr;  // owned by Holder
  };
  std::vector<std::shared_ptr<TPeer>> Peers;

  // Later: from inside the peer's own signal.
  void Drop(const std::shared_ptr<TPeer>& Peer, bool Later = true) {
    if (Peer->Fd < 0) return;
    Peer->Notifier->setEnabled(false);  // before its socket goes
    ::close(Peer->Fd);
    Peer->Fd = -1;
    if (Later)
      Peer->Holder->deleteLater();
    else
      delete Peer->Holder;
    std::erase(Peers, Peer);
  }

  void Accept() {
    for (;;) {
      const int fd = ::accept4(Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      // A refused connection is closed and the loop goes on, as others may be queued; it ends when
      // accept4 returns an error, normally EAGAIN for an empty queue.
      if (!PeerIsUs(fd) || static_cast<int>(Peers.size()) >= MaxPeers) {
        ::close(fd);
        continue;
      }
      auto peer = std::make_shared<TPeer>();
      peer->Fd = fd;
      peer->Holder = new QObject;
      auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, peer->Holder);
      peer->Notifier = notifier;
      auto* timer = new QTimer(peer->Holder);
      timer->setSingleShot(true);
      // The callbacks hold the peer weakly: a Holder awaiting deleteLater may outlive the peer and
      // even the listener, and the failed lock then keeps them from touching either. The locked
      // copy keeps the peer alive while Drop erases it from Peers.
      std::weak_ptr<TPeer> weak = peer;
      QObject::connect(timer, &QTimer::timeout, peer->Holder, [this, weak] {
        if (auto p = weak.lock()) Drop(p);
      });
      QObject::connect(notifier, &QSocketNotifier::activated, peer->Holder, [this, weak] {
        if (auto p = weak.lock()) GuardedCall([&] { Receive(p); });
      });
      Peers.push_back(peer);
      // Started once and not restarted by arriving bytes, so the limit covers the whole request
      // and not each read.
      timer->start(TimeoutMs);
    }
  }

  void Receive(const std::shared_ptr<TPeer>& Peer) {
    char buf[4096];
    const std::size_t room = MaxBytes - Peer->Bytes.size();
    // With the buffer full, one byte is still asked for: a read of length zero would return 0 and
    // look like the peer's end of stream. That byte is thrown away.
    const ssize_t n = ::read(Peer->Fd, buf, std::min(sizeof buf, room > 0 ? room : std::size_t(1)));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) return Drop(Peer);
    if (room == 0) return;  // what comes past MaxBytes is never read
    Peer->Bytes.append(buf, static_cast<std::size_t>(n));
    TLocalRequest request = Read(Peer->Bytes);
    if (!request.Complete) return;
    if (!request.Reply.empty() &&
        ::send(Peer->Fd, request.Reply.data(), request.Reply.size(), MSG_NOSIGNAL) < 0) {
      // The asking side has gone; nothing to tell it.
    }
    // Dropped before Then runs, so the asking side's socket is not held open during the follow-up,
    // and Receive touches nothing of the listener afterwards.
    Drop(Peer);
    if (request.Then) request.Then();
  }
};

TLocalListener::TLocalListener(TRead Read, std::size_t MaxBytes, int TimeoutMs, int MaxPeers)
    : FImpl(std::make_unique<TImpl>()) {
  FImpl->Read = std::move(Read);
  FImpl->MaxBytes = MaxBytes;
  FImpl->TimeoutMs = TimeoutMs;
  FImpl->MaxPeers = MaxPeers;
}

TLocalListener::~TLocalListener() { Close(); }

bool TLocalListener::Listen(const std::string& Path) {
  Close();
  sockaddr_un address;
  if (!MakeAddress(Path, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::unlink(Path.c_str());
  // The file's mode is set between bind and listen, so no connection can be made before the
  // restriction is in place.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(Path.c_str(), 0700) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  FImpl->Fd = fd;
  FImpl->Path = Path;
  FImpl->Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(FImpl->Notifier.get(), &QSocketNotifier::activated, FImpl->Notifier.get(),
                   [impl = FImpl.get()] { impl->Accept(); });
  return true;
}

void TLocalListener::Close() {
  while (!FImpl->Peers.empty()) {
    // A copy, because Drop erases the vector's own element while still working through a reference
    // to its argument.
    auto peer = FImpl->Peers.back();
    FImpl->Drop(peer, false);
  }
  if (FImpl->Fd < 0) return;
  FImpl->Notifier.reset();
  ::close(FImpl->Fd);
  FImpl->Fd = -1;
  ::unlink(FImpl->Path.c_str());  // the next instance finds nobody there
}

bool TLocalListener::Listening() const { return FImpl->Fd >= 0; }

// --- The asking side -------------------------------------------------------------

TLocalExchange ExchangeLocal(const std::string& Path, const std::string& Request, std::string& Reply,
                             std::size_t ReplySize, int TimeoutMs) {
  Reply.clear();
  sockaddr_un address;
  if (!MakeAddress(Path, address)) return TLocalExchange::NoPeer;
  // One deadline for connecting, sending and receiving together: with 3000 ms allowed and 1200
  // spent before the reply, 1800 remain for it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  // Waits for Events until the deadline; false when it passed.
  auto wait = [&](int Fd, short Events) {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) return false;
      pollfd p{Fd, Events, 0};
      const int n = ::poll(&p, 1, static_cast<int>(left));
      if (n > 0) return true;
      if (n < 0 && errno != EINTR) return false;
    }
  };
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return TLocalExchange::NoPeer;
  struct TCloser {
    int Fd;
    ~TCloser() { ::close(Fd); }
  } closer{fd};
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return TLocalExchange::NoPeer;
    int error = 0;
    socklen_t len = sizeof error;
    if (!wait(fd, POLLOUT) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
      return TLocalExchange::NoPeer;
  }
  // Checked before the first byte is sent, so a process of another user never sees the request.
  if (!PeerIsUs(fd)) return TLocalExchange::Stranger;
  std::size_t sent = 0;
  while (sent < Request.size()) {
    const ssize_t n = ::send(fd, Request.data() + sent, Request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!wait(fd, POLLOUT)) return TLocalExchange::Failed;
    } else {
      return TLocalExchange::Failed;
    }
  }
  while (Reply.size() < ReplySize) {
    char buf[256];
    const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, ReplySize - Reply.size()), 0);
    if (n > 0) {
      Reply.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // A time-out, an error or the end of the stream stops the reading; whatever arrived by then
      // still counts as Answered, even if shorter than ReplySize.
      if (!wait(fd, POLLIN)) break;
    } else {
      break;
    }
  }
  return Reply.empty() ? TLocalExchange::Failed : TLocalExchange::Answered;
}

}  // namespace vemba
