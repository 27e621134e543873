#pragma once
// One running instance per settings folder. A start that finds the program
// already running for its folder hands its link file name to that instance
// and ends; the running instance posts WM_OPENLINKFILE to the application's
// hidden window, whose hook sends it on to the main window.
//
// The hand-over goes over a local socket in a folder only the user can open
// (mode 0700, owned by the user); the receiver also checks the peer's user
// id, and the sender the receiver's. What arrives is only ever a file name.

#include "platform/messages.h"

#include <functional>
#include <memory>
#include <string>

namespace vemba {

// Longest file name a hand-over carries.
inline constexpr std::size_t MaxHandOverName = 4096;

// The socket of the instance of this settings folder; empty when no folder
// that only this user can open is available (no hand-over then).
std::string InstanceSocketPath();
// The folder that holds the socket: $XDG_RUNTIME_DIR/vemba32 when that
// runtime folder is the user's own, else /tmp/vemba32-<uid>. Created with
// mode 0700 and checked: a folder that is a link, or that belongs to
// someone else, gives "".
std::string InstanceSocketFolder();

class TInstanceServer {
 public:
  using THandler = std::function<void(const std::string& FileName)>;
  explicit TInstanceServer(THandler Handler);
  ~TInstanceServer();
  TInstanceServer(const TInstanceServer&) = delete;
  TInstanceServer& operator=(const TInstanceServer&) = delete;

  // Listens on Path, taking over a socket file that nobody answers on.
  bool Listen(const std::string& Path);
  void Close();
  bool Listening() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

enum class THandOverResult { NoInstance, Delivered, Refused };

// Hands FileName (empty: only bring the running instance to the front) to
// the instance listening on Path. Waits at most TimeoutMs in all.
THandOverResult HandOverToRunningInstance(const std::string& Path, const std::string& FileName,
                                          int TimeoutMs = 3000);

// The stand-in for the memory handle that WM_OPENLINKFILE carries in
// wParam: the name is kept here until the receiver takes it (once).
WPARAM StoreHandedOverName(const std::string& FileName);
bool TakeHandedOverName(WPARAM Handle, std::string& FileName);

// The application's hidden window. Messages posted to it pass the hook the
// main window installs; nothing else handles them.
using TApplicationHook = std::function<bool(UINT Msg, WPARAM wParam, LPARAM lParam)>;
HWND ApplicationHandle();
void SetApplicationMessageHook(TApplicationHook Hook);

}  // namespace vemba
