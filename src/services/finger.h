#pragma once
// Finger queries (RFC 1288) and name look-ups in both directions, one at a
// time, each with its output going to the view named when it started. The
// finger window and the /FINGER and /DNS commands share the program's one
// session; this unit needs no window.

#include "foundation/tolvsock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vemba {

class TServerWindow;

// A view's Add: one line with its message-type code first. A view that has
// gone drops what it is given (the caller's lambda checks its own guard).
using TFingerView = std::function<void(const std::string& Line)>;

// The history's place in "DIVODEVE.INI" and its length.
inline constexpr const char* FingerHistorySection = "Finger";
inline constexpr const char* FingerHistoryPrefix = "fngr";
inline constexpr int MaxFingerHistory = 25;

class TFingerSession {
 public:
  TFingerSession();
  ~TFingerSession();
  TFingerSession(const TFingerSession&) = delete;
  TFingerSession& operator=(const TFingerSession&) = delete;

  // Starts a finger query of "user@host" with output to View.
  void StartFinger(TFingerView View, std::string Address);
  // Resolves Address (a name, a dotted address, or "ident@" before either)
  // with output to View, waiting while the loop runs. Server, when given,
  // gets the "ON DNS" event.
  void StartDnsLookup(TServerWindow* Server, TFingerView View, std::string Address);
  static void BusyError(const TFingerView& View);

  bool Busy() const { return FBusy; }
  // The state label's text: "Idle" at rest.
  const std::string& StateText() const { return FStateText; }
  // Most recent first, each "user@host" in lower case.
  const std::vector<std::string>& History() const { return FHistory; }
  void SetHistory(std::vector<std::string> History);
  void LoadHistory();
  void SaveHistory() const;
  // The busy state, the state text or the history changed.
  std::function<void()> OnStateChanged;

  // The finger port; 0 takes the "finger" service's (79 without one).
  std::uint16_t Port = 0;
  // Seconds a connect or a look-up may take.
  int TimeOutSeconds = 30;
  // The pending text a reply line may grow to before it is shown in pieces.
  static constexpr std::size_t PendingLimit = 2048;
  static constexpr int ReceiveSize = 1024;

 private:
  void SetIdle(bool Idle);
  void SetStateText(std::string Text);
  void Show(const std::string& Line) const;
  void SocketConnect();
  void SocketRead();
  void SocketDisconnect();
  void SocketTimeOut();
  void RememberAddress(const std::string& Address);
  void CloseSocket();

  TOwned<TClientSocket> FSocket;
  TFingerView FOutputView;
  bool FBusy = false;
  std::string FStateText = "Idle";
  std::string FUser, FHost;
  std::string FPending;
  std::vector<std::string> FHistory;
  // Gone with the session: a look-up that lets the loop run checks it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace vemba
