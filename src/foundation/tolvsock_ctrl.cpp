// TSockCtrl: the hidden window with its queue of deferred notifications,
// the waited look-ups and the time-out chain on the shared SocketTimer.

#include "foundation/tolvsock.h"

#include "platform/timers.h"

#include <algorithm>
#include <unordered_map>

namespace vemba {
namespace {

constexpr std::size_t ShortStringMax = 255;

std::string cut(const std::string& s) { return s.substr(0, ShortStringMax); }

// Live components by serial: a tick never reaches a component that is gone,
// nor a newer one at the same address.
std::unordered_map<std::uint64_t, TSockCtrl*>& live() {
  // Allocated once and never deleted, so components destroyed during program exit can still reach
  // the map.
  static auto* map = new std::unordered_map<std::uint64_t, TSockCtrl*>;
  return *map;
}
std::uint64_t nextSerial = 1;

// The components whose time-out runs, the oldest first (the head is last).
std::vector<std::pair<std::uint64_t, TSockCtrl*>>& timingChain() {
  static auto* chain = new std::vector<std::pair<std::uint64_t, TSockCtrl*>>;
  return *chain;
}

// One timer for every component; it ticks only while a time-out runs.
TTimer& socketTimer() {
  static TTimer* timer = [] {
    auto* t = new TTimer;
    // The interval is in milliseconds, so one tick takes one second off each running time-out.
    t->SetInterval(1000);
    return t;
  }();
  return *timer;
}

}  // namespace

TSockCtrl::TSockCtrl() : FSerial(nextSerial++) {
  // Comes first because it may throw; at that point there is no window and no entry in live() to
  // undo.
  StartWinSock();
  socketTimer();
  FWindowHandle = AllocateHWnd([this](UINT m, WPARAM w, LPARAM l) { return WndProc(m, w, l); });
  live()[FSerial] = this;
}

TSockCtrl::~TSockCtrl() {
  // The chain holds a raw pointer to this component, so it has to leave the chain before it is
  // gone.
  StopTimeOut();
  SetSocketObject(nullptr);
  DeallocateHWnd(FWindowHandle);
  live().erase(FSerial);
}

void TSockCtrl::SetSocketObject(TTolvSocket* Socket) {
  TTolvSocket* old = FSocket;
  // The new pointer is in place before the old object is freed, so FSocket does not point to a
  // deleted one.
  FSocket = Socket;
  if (old) old->Free();
}

// --- Properties -------------------------------------------------------------

void TSockCtrl::SetHost(const std::string& Value) {
  FHost = cut(Value);
  // Host and address exclude each other: the one set last clears the other.
  FAddress.clear();
}

void TSockCtrl::SetAddress(const std::string& Value) {
  FAddress = cut(Value);
  // Needed because FillAddress prefers a host and would ignore the address just set.
  FHost.clear();
}

void TSockCtrl::SetService(const std::string& Value) {
  TBusyScope busy(this);
  FService = cut(Value);
  // A failed look-up gives port 0 but keeps the name, so FillAddress looks it up again on connect
  // or listen.
  FPort = WinSockStarted() && !FService.empty() ? ServiceToPort(FService) : 0;
}

void TSockCtrl::SetPort(std::uint16_t Value) {
  TBusyScope busy(this);
  FPort = Value;
  // An unknown port leaves the name empty, and FillAddress then uses FPort as it stands.
  FService = WinSockStarted() && Value != 0 ? PortToService(Value) : std::string();
}

std::string TSockCtrl::GetLocalHostName() { return WinSockStarted() ? cut(WsGetHostName()) : std::string(); }

// --- The hidden window ------------------------------------------------------

LRESULT TSockCtrl::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) {
  TBusyScope busy(this);
  // While the application ends, only releases are still handled, so closed clients are freed.
  if (ApplicationTerminated() && Msg != WM_SOCKETCLOSED) return 0;
  try {
    switch (Msg) {
      case WM_SOCKETEVENT:
        // A notification runs directly only if no look-up is waiting and none is queued ahead of
        // it, which keeps them in order of arrival.
        if (FWaitDepth == 0 && FQueue.empty() && !Freeing())
          SocketEvent(wParam, lParam);
        else
          FQueue.push_back({wParam, lParam});
        break;
      case WM_SOCKETCLOSED:
        ReleaseSocket(static_cast<std::uint64_t>(wParam));
        break;
      case WM_LOOKUPDONE: {
        // wParam names the finished request; lParam packs its error and the length of the answer.
        TLookupDone done{static_cast<TAsyncHandle>(wParam), static_cast<int>(WSAGETASYNCERROR(lParam)),
                         static_cast<int>(WSAGETASYNCBUFLEN(lParam))};
        FLookupResult = done;
        // Kept per request, so that nested waits cannot overwrite each other.
        if (FWaitDepth > 0) FCompleted[done.Handle] = done;
        break;
      }
      case WM_ASYNCCOMPLETE:
        AsyncComplete(wParam, lParam);
        break;
      default:  // WM_SOCKETQUEUE: the dispatch below is its work
        break;
    }
  } catch (...) {
    HandleException(std::current_exception());
  }
  // One queued notification is handled per message. With three queued, this call runs the first
  // and posts WM_SOCKETQUEUE for the next, so other messages get their turn between them.
  if (FWaitDepth == 0 && !FQueue.empty() && !Freeing()) {
    TQueued next = FQueue.front();
    // Removed before the call, because the handler may clear the queue or re-enter this procedure.
    FQueue.erase(FQueue.begin());
    try {
      SocketEvent(next.wParam, next.lParam);
    } catch (...) {
      // A deferred notification's failure is dropped without a report.
    }
    if (!FQueue.empty() && !Freeing()) PostMessage(FWindowHandle, WM_SOCKETQUEUE);
  }
  return 0;
}

void TSockCtrl::AsyncComplete(WPARAM, LPARAM) {}

void TSockCtrl::ReleaseSocket(std::uint64_t) {}

// --- Events -----------------------------------------------------------------

// Handlers are copied before they run: one may replace itself.
void TSockCtrl::DoDisconnect(TTolvSocket* Socket) {
  if (auto h = OnDisconnect) h(this, Socket);
}
void TSockCtrl::DoInfo(TTolvSocket* Socket, TSockInfo Code) {
  if (auto h = OnInfo) h(this, Code, Socket);
}
void TSockCtrl::DoRead(TTolvSocket* Socket) {
  if (auto h = OnRead) h(this, Socket);
}
void TSockCtrl::DoWrite(TTolvSocket* Socket) {
  if (auto h = OnWrite) h(this, Socket);
}
void TSockCtrl::DoTimeOut(TTolvSocket* Socket) {
  if (auto h = OnTimeOut) h(this, Socket);
  // Set after the handler, which may have restarted the time-out and so cleared the flag.
  // WaitForAsync ends on it, so an override that leaves out this base call does not end a wait.
  FTimedOut = true;
}

// --- Waited look-ups --------------------------------------------------------

int TSockCtrl::WaitForAsync(TAsyncHandle Request) {
  TBusyScope busy(this);
  // While the depth is above zero, WndProc queues socket notifications and records look-up answers
  // in FCompleted.
  ++FWaitDepth;
  FLookupResult = {};
  const auto ended = [&] { return FCompleted.count(Request) || FTimedOut || FCancelled || Freeing(); };
  while (!ended()) ProcessMessagesWaiting(ended);
  auto it = FCompleted.find(Request);
  bool done = it != FCompleted.end();
  TLookupDone result = done ? it->second : TLookupDone{};
  if (done) FCompleted.erase(it);
  if (!done) WSACancelAsyncRequest(Request);
  if (--FWaitDepth == 0) {
    FCompleted.clear();  // answers nobody waits for any more
    // Wakes WndProc to start on the notifications held back during the wait.
    PostMessage(FWindowHandle, WM_SOCKETQUEUE);
  }
  // An answer that arrived beats an expired time-out, but a cancel or a pending free discards even
  // a successful answer.
  if (!done && FTimedOut) return WSAETIMEDOUT;
  if (FCancelled || Freeing()) return WSAECONNABORTED;
  return result.Error;
}

int TSockCtrl::WaitedLookup(const TStart& Start, int StartError, TLookupResult& Answer) {
  TBusyScope busy(this);
  if (FWaitDepth == 0) {
    // A wait starts afresh: an expiry or cancel of an earlier operation must
    // not end it at once when no time-out of its own runs.
    FTimedOut = false;
    FCancelled = false;
  }
  // Shared ownership lets a request keep its answer area after this wait has been abandoned.
  auto area = std::make_shared<TLookupResult>();
  StartTimeOut();
  // Stops the time-out on exceptions too. Declared after busy, it is destroyed first, while the
  // component surely still exists.
  struct TStop {
    TSockCtrl* c;
    ~TStop() { c->StopTimeOut(); }
  } stop{this};
  TAsyncHandle h = Start(FWindowHandle, area);
  if (h == 0) RaiseSockError(WSAGetLastError(), StartError);
  int err = WaitForAsync(h);
  // On failure the caller's Answer stays untouched.
  if (err == 0) Answer = *area;
  return err;
}

std::uint32_t TSockCtrl::HostToAddr(const std::string& Host) {
  TLookupResult answer;
  int err = WaitedLookup(
      [&](HWND w, std::shared_ptr<TLookupResult> a) {
        return WSAAsyncGetHostByName(w, WM_LOOKUPDONE, Host, a);
      },
      20003, answer);
  // A look-up that succeeds without any address is reported as WSANO_DATA, so the front() below
  // has an element to return.
  if (err != 0 || answer.Addresses.empty()) RaiseSockError(err ? err : WSANO_DATA, 20001);
  return answer.Addresses.front();
}

std::string TSockCtrl::HostToAddress(const std::string& Host) { return WsInetNtoa(HostToAddr(Host)); }

std::string TSockCtrl::AddressToHostName(const std::string& Address) {
  std::uint32_t addr = Address == "0.0.0.0" ? 0 : WsInetAddr(Address);
  if (addr == 0) RaiseSockError(0, 20019);
  TLookupResult answer;
  int err = WaitedLookup(
      [&](HWND w, std::shared_ptr<TLookupResult> a) {
        return WSAAsyncGetHostByAddr(w, WM_LOOKUPDONE, addr, a);
      },
      20002, answer);
  // Raises on failure, whereas WaitedReverseLookup returns an empty name for the same request.
  if (err != 0) RaiseSockError(err, 20006);
  return answer.Name;
}

std::string TSockCtrl::WaitedReverseLookup(std::uint32_t Addr) {
  TLookupResult answer;
  int err = WaitedLookup(
      [&](HWND w, std::shared_ptr<TLookupResult> a) {
        return WSAAsyncGetHostByAddr(w, WM_LOOKUPDONE, Addr, a);
      },
      20002, answer);
  return err == 0 ? answer.Name : std::string();
}

std::uint16_t TSockCtrl::ServiceToPort(const std::string& Service) {
  TLookupResult answer;
  int err = WaitedLookup(
      [&](HWND w, std::shared_ptr<TLookupResult> a) {
        return WSAAsyncGetServByName(w, WM_LOOKUPDONE, Service, "tcp", a);
      },
      20004, answer);
  // The answer holds the port in network byte order. A failed look-up gives 0 instead of raising.
  return err == 0 ? WsNtohs(answer.Port) : 0;
}

std::string TSockCtrl::PortToService(std::uint16_t Port) {
  TLookupResult answer;
  int err = WaitedLookup(
      [&](HWND w, std::shared_ptr<TLookupResult> a) {
        return WSAAsyncGetServByPort(w, WM_LOOKUPDONE, WsHtons(Port), "tcp", a);
      },
      20005, answer);
  return err == 0 ? answer.Name : std::string();
}

// --- Time-outs --------------------------------------------------------------

void TSockCtrl::StartTimeOut() {
  // Without an OnTimeOut handler no time-out runs even if TimeOut is set, and a wait then ends
  // only by an answer, a cancel or a free.
  if (FTimeOut <= 0 || !OnTimeOut) return;
  auto& chain = timingChain();
  // A restart keeps the component's place in the chain and only resets its seconds.
  if (!FTiming) {
    chain.emplace_back(FSerial, this);
    FTiming = true;
  }
  FSecondsLeft = FTimeOut;
  FTimedOut = false;
  FCancelled = false;
  if (!socketTimer().OnTimer()) socketTimer().SetOnTimer(&TSockCtrl::TimeOutTick);
}

void TSockCtrl::StopTimeOut() {
  if (!FTiming) return;
  auto& chain = timingChain();
  chain.erase(std::remove_if(chain.begin(), chain.end(), [this](const auto& e) { return e.second == this; }),
              chain.end());
  FTiming = false;
  // The last one to leave takes the handler off the shared timer; StartTimeOut puts it back.
  if (chain.empty()) socketTimer().SetOnTimer({});
}

bool TSockCtrl::SocketTimerRunning() { return static_cast<bool>(socketTimer().OnTimer()); }

void TSockCtrl::TimeOutTick() {
  // Handlers may start, stop or free any component: tick a snapshot, and
  // only what is still alive and still timing.
  auto snapshot = timingChain();
  for (const auto& [serial, ctrl] : snapshot) {
    auto it = live().find(serial);
    if (it == live().end() || !it->second->FTiming) continue;
    TSockCtrl* c = it->second;
    GuardedCall([c] { c->Tick(); });
  }
}

void TSockCtrl::Tick() {
  TBusyScope busy(this);
  // With TimeOut 3 the ticks leave 2, 1 and 0, and the third one expires it. If the shared timer
  // was already running, the first tick can come in under a second.
  if (FSecondsLeft > 0) --FSecondsLeft;
  if (FSecondsLeft > 0) return;
  // Stopped before the handlers run, so a time-out that one of them starts is not cancelled here.
  StopTimeOut();
  DoInfo(FSocket, siTimedOut);
  DoTimeOut(FSocket);
}

}  // namespace vemba
