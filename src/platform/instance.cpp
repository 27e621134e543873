#include "platform/instance.h"

#include "platform/paths.h"
#include "platform/winsock.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vemba {
namespace {

constexpr int ReceiveTimeoutMs = 2000;
constexpr int MaxPendingPeers = 8;
constexpr char Accepted = 1;
constexpr char Rejected = 0;

// A folder of our own: a real folder (not a link), owned by us, with no
// access for group or others. An existing one that is ours but too open is
// closed down; one that is someone else's is never used.
bool EnsurePrivateFolder(const std::string& Path) {
  if (::mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(Path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(Path.c_str(), 0700) != 0) return false;
  return true;
}

bool IsOwnPrivateFolder(const char* Path) {
  struct stat st {};
  return Path && *Path == '/' && ::lstat(Path, &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool PeerIsUs(const QLocalSocket& Socket) {
  std::uint32_t uid = 0;
  return WsLocalPeerUid(Socket.socketDescriptor(), uid) && uid == ::getuid();
}

// FNV-1a: the same settings folder always gives the same socket name.
std::string FolderKey(const std::string& Folder) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : Folder) {
    h ^= c;
    h *= 1099511628211ull;
  }
  static const char hex[] = "0123456789abcdef";
  std::string key(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) key[static_cast<std::size_t>(i)] = hex[h & 0xF];
  return key;
}

std::string EncodeName(const std::string& Name) {
  auto n = static_cast<std::uint32_t>(Name.size());
  std::string out;
  out.push_back(static_cast<char>((n >> 24) & 0xFF));
  out.push_back(static_cast<char>((n >> 16) & 0xFF));
  out.push_back(static_cast<char>((n >> 8) & 0xFF));
  out.push_back(static_cast<char>(n & 0xFF));
  return out + Name;
}

}  // namespace

std::string InstanceSocketFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder;
  if (IsOwnPrivateFolder(runtime))
    folder = std::string(runtime) + "/vemba32";
  else
    folder = "/tmp/vemba32-" + std::to_string(::getuid());
  return EnsurePrivateFolder(folder) ? folder + "/" : std::string();
}

std::string InstanceSocketPath() {
  std::string folder = InstanceSocketFolder();
  if (folder.empty()) return {};
  return folder + "i" + FolderKey(ProgramFolder());
}

// --- The receiving side ------------------------------------------------------

struct TPeerState {
  QByteArray Buffer;
  bool Done = false;
};

struct TInstanceServer::TImpl {
  THandler Handler;
  std::unique_ptr<QLocalServer> Server;
  int Peers = 0;

  void Accept() {
    while (QLocalSocket* s = Server->nextPendingConnection()) {
      if (!PeerIsUs(*s) || Peers >= MaxPendingPeers) {
        s->abort();
        s->deleteLater();
        continue;
      }
      ++Peers;
      auto state = std::make_shared<TPeerState>();
      auto* timer = new QTimer(s);
      timer->setSingleShot(true);
      QObject::connect(timer, &QTimer::timeout, s, [s] { s->abort(); });
      QObject::connect(s, &QLocalSocket::disconnected, s, [this, s] {
        --Peers;
        s->deleteLater();
      });
      QObject::connect(s, &QLocalSocket::readyRead, s, [this, s, state] { Read(*s, *state); });
      timer->start(ReceiveTimeoutMs);
    }
  }

  void Read(QLocalSocket& S, TPeerState& State) {
    if (State.Done) {
      S.readAll();
      return;
    }
    QByteArray& buffer = State.Buffer;
    buffer += S.read(static_cast<qint64>(4 + MaxHandOverName + 1) - buffer.size());
    if (buffer.size() < 4) return;
    auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])); };
    std::uint32_t n = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
    State.Done = true;
    if (n > MaxHandOverName) return Finish(S, false);
    if (static_cast<std::uint32_t>(buffer.size()) < 4 + n) {
      State.Done = false;
      return;
    }
    std::string name(buffer.constData() + 4, n);
    bool ok = buffer.size() == static_cast<int>(4 + n) && name.find('\0') == std::string::npos;
    Finish(S, ok);
    if (ok && Handler) GuardedCall([&] { Handler(name); });
  }

  static void Finish(QLocalSocket& S, bool Ok) {
    S.write(Ok ? &Accepted : &Rejected, 1);
    S.flush();
    S.disconnectFromServer();
  }
};

TInstanceServer::TInstanceServer(THandler Handler) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Handler = std::move(Handler);
}

TInstanceServer::~TInstanceServer() { Close(); }

bool TInstanceServer::Listen(const std::string& Path) {
  Close();
  if (Path.empty()) return false;
  FImpl->Server = std::make_unique<QLocalServer>();
  FImpl->Server->setSocketOptions(QLocalServer::UserAccessOption);
  QString name = QString::fromLocal8Bit(Path.c_str());
  QLocalServer::removeServer(name);
  if (!FImpl->Server->listen(name)) {
    FImpl->Server.reset();
    return false;
  }
  QObject::connect(FImpl->Server.get(), &QLocalServer::newConnection, FImpl->Server.get(),
                   [impl = FImpl.get()] { impl->Accept(); });
  return true;
}

void TInstanceServer::Close() {
  if (!FImpl->Server) return;
  FImpl->Server->close();
  FImpl->Server.reset();
}

bool TInstanceServer::Listening() const { return FImpl->Server && FImpl->Server->isListening(); }

// --- The handing side --------------------------------------------------------

THandOverResult HandOverToRunningInstance(const std::string& Path, const std::string& FileName,
                                          int TimeoutMs) {
  if (Path.empty()) return THandOverResult::NoInstance;
  if (FileName.size() > MaxHandOverName || FileName.find('\0') != std::string::npos)
    return THandOverResult::Refused;
  QLocalSocket s;
  s.connectToServer(QString::fromLocal8Bit(Path.c_str()));
  if (!s.waitForConnected(TimeoutMs)) return THandOverResult::NoInstance;
  // A socket in our own folder is someone else's only if our folder is not
  // what we checked; the answer of a stranger is never trusted.
  if (!PeerIsUs(s)) return THandOverResult::Refused;
  s.write(QByteArray::fromStdString(EncodeName(FileName)));
  if (!s.waitForBytesWritten(TimeoutMs)) return THandOverResult::Refused;
  char answer = Rejected;
  if (!s.waitForReadyRead(TimeoutMs) || s.read(&answer, 1) != 1) return THandOverResult::Refused;
  return answer == Accepted ? THandOverResult::Delivered : THandOverResult::Refused;
}

// --- The name's handle and the application window ----------------------------

namespace {
std::map<WPARAM, std::string>& storedNames() {
  static std::map<WPARAM, std::string> names;
  return names;
}
TApplicationHook& applicationHook() {
  static TApplicationHook hook;
  return hook;
}
}  // namespace

WPARAM StoreHandedOverName(const std::string& FileName) {
  static WPARAM next = 0;
  storedNames()[++next] = FileName;
  return next;
}

bool TakeHandedOverName(WPARAM Handle, std::string& FileName) {
  auto it = storedNames().find(Handle);
  if (it == storedNames().end()) return false;
  FileName = std::move(it->second);
  storedNames().erase(it);
  return true;
}

HWND ApplicationHandle() {
  static HWND handle = AllocateHWnd([](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    TApplicationHook hook = applicationHook();
    return hook && hook(msg, w, l) ? 1 : 0;
  });
  return handle;
}

void SetApplicationMessageHook(TApplicationHook Hook) { applicationHook() = std::move(Hook); }

}  // namespace vemba
