#pragma once
// What the receive and send sessions share: the server window they report
// to (by its handle, so a window that went is never touched), their data
// link, the view that shows them, and a deletion that waits for the loop.

#include "platform/messages.h"
#include "services/dcclink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vemba {

class TServerWindow;

class TDccTransfer {
 public:
  explicit TDccTransfer(TServerWindow& Server);
  virtual ~TDccTransfer();
  TDccTransfer(const TDccTransfer&) = delete;
  TDccTransfer& operator=(const TDccTransfer&) = delete;

  // The server window while it lives, else null.
  TServerWindow* Server() const;
  HWND ServerHandle() const { return FServerHandle; }
  // A status line for the server window (Break adds the separator).
  void DisplayInServer(const std::string& Text, bool Break) const;

  // The window shows the session: OnChanged after each change of the
  // fields it shows, OnClose when the session ends its window.
  std::function<void()> OnChanged;
  std::function<void()> OnClose;
  // Ends the transfer (if not yet done) and lets the session go once
  // control is back in the loop; the view's close and the session's own
  // end both come here.
  void CloseWindow();
  bool Closing() const { return FClosing; }
  virtual void Finish() = 0;

  std::string Caption, Status = "Waiting...";
  bool Done() const { return FDone; }

  // Every live session, oldest first.
  static const std::vector<TDccTransfer*>& All();

  // The peer's answers taken in place, without a pass of the loop.
  int64_t InPlaceAnswers() const { return FInPlaceAnswers; }

 protected:
  void Changed() {
    if (OnChanged) OnChanged();
  }
  // The session's link events, guarded against a session that went
  // meanwhile.
  TDccLinkEvents LinkEvents();
  virtual void LinkConnect() = 0;
  virtual void LinkRead() = 0;
  virtual void LinkWrite() {}
  virtual void LinkClose() = 0;
  virtual void LinkTimeOut() {}
  virtual void LinkFailed(const std::string& Message) { (void)Message; }

  // Serving a fast peer in place: the handler calls BeginSlice when a
  // notification reaches it and AwaitAnswer when it has answered the peer
  // (a block or an acknowledgement) and found nothing more to read. While
  // the peer's answers come within DccInPlaceWaitUs, AwaitAnswer waits for
  // the next one itself (true: read again), for at most DccInPlaceSliceUs
  // per notification, instead of a full pass of the loop per block; then,
  // or after an answer that took longer, the loop has its turn.
  void BeginSlice();
  bool AwaitAnswer();

  std::unique_ptr<TDccLink> FLink;
  bool FDone = false;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);

 private:
  HWND FServerHandle;
  bool FClosing = false;
  int64_t FAskedAt = -1, FSliceEnd = 0;  // microseconds of DccMicros
  int64_t FInPlaceAnswers = 0;
  bool FFastPeer = false;
};

// The stdio buffer of a transfer's file: blocks of 1 KiB are read and
// written a few dozen at a time.
constexpr size_t DccFileBufferSize = 65536;

// Milliseconds of a steady clock (the sessions' tick count).
uint64_t DccTick();
// How often a running transfer works out its rate and time left.
constexpr uint64_t DccStatusIntervalMs = 100;
// A peer that answers within DccInPlaceWaitUs is waited for in place, for
// at most DccInPlaceSliceUs per notification (the user interface is held
// up no longer than that).
constexpr int DccInPlaceWaitUs = 1000;
constexpr int64_t DccInPlaceSliceUs = 8000;

// Microseconds of a steady clock.
int64_t DccMicros();

}  // namespace vemba
