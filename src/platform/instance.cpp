#include "platform/instance.h"

#include "platform/localsock.h"
#include "platform/paths.h"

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
  return Path && *Path == '/' && ::lstat(Path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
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
// A request is the name's length in four bytes, most significant first, and
// the name; the answer is one byte, Accepted or Rejected.

namespace {

TLocalRequest ReadRequest(const std::string& Bytes, const TInstanceServer::THandler& Handler) {
  TLocalRequest r;
  if (Bytes.size() < 4) return r;
  auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[i])); };
  const std::uint32_t n = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
  r.Reply = std::string(1, Rejected);
  if (n > MaxHandOverName) {
    r.Complete = true;
    return r;
  }
  if (Bytes.size() < 4 + n) return r;
  r.Complete = true;
  std::string name = Bytes.substr(4, n);
  if (Bytes.size() != 4 + n || name.find('\0') != std::string::npos) return r;
  r.Reply = std::string(1, Accepted);
  r.Then = [Handler, name] {
    if (Handler) GuardedCall([&] { Handler(name); });
  };
  return r;
}

}  // namespace

struct TInstanceServer::TImpl {
  explicit TImpl(THandler Handler)
      : Listener([this](const std::string& Bytes) { return ReadRequest(Bytes, this->Handler); },
                 4 + MaxHandOverName + 1, ReceiveTimeoutMs, MaxPendingPeers),
        Handler(std::move(Handler)) {}
  TLocalListener Listener;
  THandler Handler;
};

TInstanceServer::TInstanceServer(THandler Handler) : FImpl(std::make_unique<TImpl>(std::move(Handler))) {}

TInstanceServer::~TInstanceServer() { Close(); }

bool TInstanceServer::Listen(const std::string& Path) {
  Close();
  return !Path.empty() && FImpl->Listener.Listen(Path);
}

void TInstanceServer::Close() { FImpl->Listener.Close(); }

bool TInstanceServer::Listening() const { return FImpl->Listener.Listening(); }

// --- The handing side --------------------------------------------------------

THandOverResult HandOverToRunningInstance(const std::string& Path, const std::string& FileName,
                                          int TimeoutMs) {
  if (Path.empty()) return THandOverResult::NoInstance;
  if (FileName.size() > MaxHandOverName || FileName.find('\0') != std::string::npos)
    return THandOverResult::Refused;
  // A socket in our own folder is someone else's only if our folder is not
  // what we checked; the answer of a stranger is never trusted.
  std::string answer;
  switch (ExchangeLocal(Path, EncodeName(FileName), answer, 1, TimeoutMs)) {
    case TLocalExchange::NoPeer:
      return THandOverResult::NoInstance;
    case TLocalExchange::Answered:
      return answer[0] == Accepted ? THandOverResult::Delivered : THandOverResult::Refused;
    default:
      return THandOverResult::Refused;
  }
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
