#pragma once
// The socket object and the socket components every TCP feature talks
// through.
//
// TTolvSocket wraps one non-blocking stream socket and turns every failure
// into ESockError with a text naming the failed step. TSockCtrl owns a hidden
// window that receives the socket notifications, a queue of notifications
// deferred while one of its waited look-ups runs, and a time-out in seconds
// on the one shared SocketTimer. TClientSocket connects out; TServerSocket
// listens and owns the objects of the clients it accepted.
//
// Lifetimes: handlers run inside the components' own calls and may close or
// free the component that called them. Components and socket objects are
// therefore freed through Free() (TOwned does it), and an object freed while
// one of its calls is running is deleted when the outermost call returns.

#include "platform/messages.h"
#include "platform/winsock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vemba {

// --- Deferred deletion ------------------------------------------------------

class TDeferredFree {
 public:
  TDeferredFree() = default;
  TDeferredFree(const TDeferredFree&) = delete;
  TDeferredFree& operator=(const TDeferredFree&) = delete;
  // Deletes the object now, or once the last of its running calls returns.
  void Free();
  bool Freeing() const { return FFreePending; }

 protected:
  virtual ~TDeferredFree() = default;

 private:
  friend class TBusyScope;
  int FBusyDepth = 0;
  bool FFreePending = false;
};

// Marks up to two objects busy for a scope; the one freed meanwhile is
// deleted as the scope ends (the first named first).
class TBusyScope {
 public:
  explicit TBusyScope(TDeferredFree* A, TDeferredFree* B = nullptr);
  ~TBusyScope();
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  TDeferredFree* FA;
  TDeferredFree* FB;
};

struct TFreeDeleter {
  void operator()(TDeferredFree* P) const {
    if (P) P->Free();
  }
};
template <typename T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;
template <typename T, typename... Args>
TOwned<T> MakeOwned(Args&&... A) {
  return TOwned<T>(new T(std::forward<Args>(A)...));
}

// --- Errors and states ------------------------------------------------------

enum TSockInfo {
  siInactive,
  siLookingUp,
  siConnecting,
  siConnected,
  siWaiting,
  siReading,
  siSending,
  siClosed,
  siTimedOut,
  siAccepted,
  siError
};
extern const char* const SocketStateText[11];

class ESockError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string SocketErrorText(int Code);
// Empty for 0, otherwise SocketErrorText.
std::string GetSocketErrorText(int Code);
// 'Error 10061 (Connection refused) connecting' for (10061, 20008).
[[noreturn]] void RaiseSockError(int WinSockError, int OwnCode);

void StartWinSock();
void CleanupWinSock();
bool WinSockStarted();

// Notifications a socket asks for (the WinSock event bits).
using TAsyncOptions = unsigned;
constexpr TAsyncOptions csoRead = FD_READ;
constexpr TAsyncOptions csoWrite = FD_WRITE;
constexpr TAsyncOptions csoOOB = FD_OOB;

class TSockCtrl;

// --- The socket object ------------------------------------------------------

class TTolvSocket : public TDeferredFree {
 public:
  explicit TTolvSocket(TSockCtrl* Owner);

  std::int64_t CheckResult(std::int64_t Result, int Tolerated, int OwnCode);

  // Address is an input for an empty Host and an output (the dotted form of
  // the resolved host) otherwise.
  void Connect(const std::string& Host, TAsyncOptions Options, std::uint16_t Port, const std::string& Service,
               std::string& Address);
  void Listen(const std::string& Host, int Backlog, std::uint16_t Port, const std::string& Service,
              std::string& Address);
  void FillAddress(const std::string& Host, std::uint16_t Port, const std::string& Service,
                   std::string& Address);
  virtual void SetSocketOptions();
  // Hands unread input to OnRead, closes, and posts WM_SOCKETCLOSED.
  virtual void Close();

  // The number of bytes the system took, which may be fewer than Count; 0
  // when the send would block (or the socket is not connected). Only a send
  // that would block re-enables FD_WRITE, so a caller with bytes left sends
  // again until it gets 0, then waits for OnWrite.
  int Send(const void* Buffer, int Count);
  int Receive(void* Buffer, int Count);
  int SendString(const std::string& S);
  std::string ReceiveString();
  // Readable bytes, at most 65535.
  int BytesWaiting();

  std::uint32_t GetLocalAddr();
  std::string GetLocalAddress();
  std::uint16_t GetLocalPort();
  static std::string GetLocalHostAddress();
  std::string GetPeerAddress();
  std::uint16_t GetPeerPort();
  std::string GetPeerHostName();

  // This object's identity: never reused, so a release message naming a
  // freed object never matches a newer one at the same address.
  std::uint64_t Identity() const { return FIdentity; }

  int FLastError = 0;
  TSocket FHandle = INVALID_SOCKET;
  TSockCtrl* FOwner;
  TSockAddrIn FAddr;
  bool FConnected = false;
  int FSentCount = 0;

 protected:
  ~TTolvSocket() override;

 private:
  friend class TServerSocket;
  long RawBytesWaiting();
  void DropHandle();
  void Info(TSockInfo Code);
  std::uint64_t FIdentity;
  bool FListening = false;
  bool FClosing = false;
};

using TSocketClass = std::function<TTolvSocket*(TSockCtrl* Owner)>;

// --- The components ---------------------------------------------------------

class TSockCtrl : public TDeferredFree {
 public:
  using TInfoEvent = std::function<void(TSockCtrl* Sender, TSockInfo Code, TTolvSocket* Socket)>;
  using TSocketEvent = std::function<void(TSockCtrl* Sender, TTolvSocket* Socket)>;

  TSockCtrl();

  const std::string& Host() const { return FHost; }
  void SetHost(const std::string& Value);
  const std::string& Address() const { return FAddress; }
  void SetAddress(const std::string& Value);
  const std::string& Service() const { return FService; }
  void SetService(const std::string& Value);  // waited look-up of the port
  std::uint16_t Port() const { return FPort; }
  void SetPort(std::uint16_t Value);  // waited look-up of the service name
  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int Seconds) { FTimeOut = Seconds < 0 ? 0 : Seconds; }
  bool Cancelled() const { return FCancelled; }
  void SetCancelled(bool Value) { FCancelled = Value; }
  TTolvSocket* Socket() const { return FSocket; }
  HWND WindowHandle() const { return FWindowHandle; }

  TInfoEvent OnInfo;
  TSocketEvent OnDisconnect, OnRead, OnWrite, OnTimeOut;

  // Waited look-ups: they look blocking, while the message loop runs.
  std::uint32_t HostToAddr(const std::string& Host);
  std::string HostToAddress(const std::string& Host);
  std::string AddressToHostName(const std::string& Address);
  std::uint16_t ServiceToPort(const std::string& Service);
  std::string PortToService(std::uint16_t Port);
  // The reverse look-up behind TTolvSocket::GetPeerHostName: '' on failure.
  std::string WaitedReverseLookup(std::uint32_t Addr);

  static std::string GetWinSockDescription();
  static std::string GetLocalHostName();

  void StartTimeOut();
  void StopTimeOut();
  bool TimedOut() const { return FTimedOut; }
  int SecondsLeft() const { return FSecondsLeft; }
  // One tick of the shared SocketTimer: every running time-out counts down
  // once, the oldest first. Public so that a test can drive it.
  static void TimeOutTick();
  static bool SocketTimerRunning();

  virtual int WaitForAsync(TAsyncHandle Request);

  virtual void DoDisconnect(TTolvSocket* Socket);
  virtual void DoInfo(TTolvSocket* Socket, TSockInfo Code);
  virtual void DoRead(TTolvSocket* Socket);
  virtual void DoWrite(TTolvSocket* Socket);
  virtual void DoTimeOut(TTolvSocket* Socket);

 protected:
  ~TSockCtrl() override;
  virtual void ReleaseSocket(std::uint64_t Identity);
  virtual void SocketEvent(WPARAM wParam, LPARAM lParam) = 0;
  virtual void AsyncComplete(WPARAM wParam, LPARAM lParam);
  void DiscardQueue() { FQueue.clear(); }
  // Replaces FSocket, freeing the old object.
  void SetSocketObject(TTolvSocket* Socket);

  TTolvSocket* FSocket = nullptr;
  std::string FHost, FAddress = "0.0.0.0", FService;
  std::uint16_t FPort = 0;

 private:
  friend class TTolvSocket;
  struct TQueued {
    WPARAM wParam;
    LPARAM lParam;
  };
  struct TLookupDone {
    TAsyncHandle Handle = 0;
    int Error = 0;
    int Length = 0;
  };
  using TStart = std::function<TAsyncHandle(HWND, std::shared_ptr<TLookupResult>)>;

  LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam);
  // Runs one look-up under the time-out; a request that cannot start raises
  // StartError; returns the wait's error.
  int WaitedLookup(const TStart& Start, int StartError, TLookupResult& Answer);
  void Tick();

  int FTimeOut = 0;
  bool FCancelled = false;
  HWND FWindowHandle = NullWindow;
  std::vector<TQueued> FQueue;
  int FWaitDepth = 0;
  TLookupDone FLookupResult;
  std::map<TAsyncHandle, TLookupDone> FCompleted;
  bool FTimedOut = false;
  int FSecondsLeft = 0;
  bool FTiming = false;
  std::uint64_t FSerial;
};

class TClientSocket : public TSockCtrl {
 public:
  using TSocketEvent = TSockCtrl::TSocketEvent;
  TClientSocket();

  TAsyncOptions Options = csoRead | csoWrite;
  TSocketEvent OnConnect;

  // Connects a fresh socket object; exceptions of the connect pass on.
  void Open(const TSocketClass& SocketClass = {});
  void Close();
  bool Connected() const;

  virtual void DoConnect(TTolvSocket* Socket);
  void DoDisconnect(TTolvSocket* Socket) override;

 protected:
  void SocketEvent(WPARAM wParam, LPARAM lParam) override;
};

class TServerSocket : public TSockCtrl {
 public:
  using TSocketEvent = TSockCtrl::TSocketEvent;
  TServerSocket();

  int MaxConnections = 16;
  TAsyncOptions ClientOptions = csoRead | csoWrite;
  TSocketEvent OnAccept;

  void Listen(int Backlog = 5, const TSocketClass& ClientClass = {});
  // Closes the listening socket only; accepted clients stay open.
  void Close();
  void CloseAll();
  TTolvSocket* GetClient(int Index) const;
  int ClientCount() const { return static_cast<int>(FClients.size()); }

  virtual void DoAccept(TTolvSocket* Socket);
  void DoDisconnect(TTolvSocket* Socket) override;

 protected:
  ~TServerSocket() override;
  void ReleaseSocket(std::uint64_t Identity) override;
  void SocketEvent(WPARAM wParam, LPARAM lParam) override;

 private:
  TTolvSocket* FindClient(TSocket Handle) const;
  std::vector<TTolvSocket*> FClients;
  TSocketClass FClientClass;
  bool FAcceptDeferred = false;
};

}  // namespace vemba
