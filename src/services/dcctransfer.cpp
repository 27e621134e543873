/*
 * Keeps the registry of live transfers and the machinery the derived sessions run on. A session
 * enters the registry on construction and leaves it on destruction, and link notifications reach
 * its virtual handlers through wrappers that first check a shared life token. Ending goes through
 * CloseWindow: Finish, then OnClose, then a posted deletion.
 */
#include "services/dcctransfer.h"

#include "server/servwin.h"

#include <algorithm>
#include <chrono>

namespace vemba {
namespace {

std::vector<TDccTransfer*>& Registry() {
  static std::vector<TDccTransfer*> r;
  return r;
}

}  // namespace

uint64_t DccTick() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t DccMicros() {
  using namespace std::chrono;
  return int64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// FAskedAt starts at -1, so the first notification counts as slow. Asked at 5000 and notified at
// 5800, the peer is fast and the slice ends at 13800.
void TDccTransfer::BeginSlice() {
  const int64_t now = DccMicros();
  // How long the answer took that raised this notification tells whether
  // waiting in place for the next one pays.
  FFastPeer = FAskedAt >= 0 && now - FAskedAt <= DccInPlaceWaitUs;
  FSliceEnd = now + DccInPlaceSliceUs;
}

bool TDccTransfer::AwaitAnswer() {
  const int64_t now = DccMicros();
  // Stamped even when the call returns false, because the next BeginSlice measures the peer's
  // answer from here.
  FAskedAt = now;
  if (!FFastPeer || now >= FSliceEnd || !FLink) return false;
  FFastPeer = FLink->WaitForData(DccInPlaceWaitUs);
  FInPlaceAnswers += FFastPeer;
  return FFastPeer;
}

TDccTransfer::TDccTransfer(TServerWindow& Server) : FServerHandle(Server.Handle()) {
  Registry().push_back(this);
}

TDccTransfer::~TDccTransfer() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<TDccTransfer*>& TDccTransfer::All() { return Registry(); }

TServerWindow* TDccTransfer::Server() const {
  for (TServerWindow* s : TServerWindow::ServerWindows())
    if (s->Handle() == FServerHandle) return s;
  return nullptr;
}

void TDccTransfer::DisplayInServer(const std::string& Text, bool Break) const {
  if (!IsWindow(FServerHandle)) return;
  // SendMessage returns only after the window has handled the text, so the address of this local
  // copy stays good.
  std::string text = Text;
  SendMessage(FServerHandle, WM_SERVERTEXT, Break ? 1 : 0, reinterpret_cast<LPARAM>(&text));
}

void TDccTransfer::CloseWindow() {
  if (FClosing) return;
  FClosing = true;
  std::weak_ptr<int> alive = FAlive;
  Finish();
  // Finish may end with the session gone; after that no member may be touched.
  if (alive.expired()) return;
  if (OnClose) OnClose();
  // The view detaches in OnClose; the session itself goes from the loop,
  // never from inside one of its own handlers.
  PostCall([t = this] {
    // The session may have been deleted before the posted call runs, so the pointer is looked up
    // before it is used.
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), t) != r.end()) delete t;
  });
}

TDccLinkEvents TDccTransfer::LinkEvents() {
  std::weak_ptr<int> alive = FAlive;
  auto guarded = [this, alive](auto Fn) {
    return [this, alive, Fn]() {
      if (!alive.expired()) (this->*Fn)();
    };
  };
  TDccLinkEvents e;
  e.OnConnect = guarded(&TDccTransfer::LinkConnect);
  e.OnRead = guarded(&TDccTransfer::LinkRead);
  e.OnWrite = guarded(&TDccTransfer::LinkWrite);
  e.OnClose = guarded(&TDccTransfer::LinkClose);
  e.OnTimeOut = guarded(&TDccTransfer::LinkTimeOut);
  e.OnFailed = [this, alive](const std::string& Message) {
    if (!alive.expired()) LinkFailed(Message);
  };
  e.OnState = [this, alive](const std::string& State) {
    if (alive.expired() || State == "Sending" || State == "Reading") return;
    Status = State;
    Changed();
  };
  return e;
}

}  // namespace vemba
