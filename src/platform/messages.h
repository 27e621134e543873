#pragma once
// Window messages over Qt's event loop.
//
// A "window" here is any message target: a handle from AllocateHWnd names a
// window procedure. Posting goes through Qt's event queue, so a posted
// message runs after everything already waiting, exactly once, on the UI
// thread. Handles are never reused, so a message for a window that is gone
// is dropped instead of reaching a newer one.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

class QObject;

namespace vemba {

using HWND = std::uint64_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr HWND NullWindow = 0;

constexpr UINT WM_USER = 0x0400;

// The program's private messages.
constexpr UINT WM_STARTUP = WM_USER + 1025;
constexpr UINT WM_RECONNECT = WM_USER + 1026;
constexpr UINT WM_OPENLINKFILE = WM_USER + 1027;
constexpr UINT WM_SERVERTEXT = WM_USER + 1028;
constexpr UINT WM_BANLISTEND = WM_USER + 1029;
constexpr UINT WM_FETCHDONE = WM_USER + 1039;
constexpr UINT WM_LINKSDONE = WM_USER + 1042;
// Socket components' hidden windows.
constexpr UINT WM_SOCKETEVENT = WM_USER + 1111;
constexpr UINT WM_SOCKETCLOSED = WM_USER + 1112;
constexpr UINT WM_ASYNCCOMPLETE = WM_USER + 1113;
constexpr UINT WM_LOOKUPDONE = WM_USER + 1114;
constexpr UINT WM_SOCKETQUEUE = WM_USER + 1115;
// The video viewer's socket.
constexpr UINT WM_VIDEOSOCKET = WM_USER + 1736;

using TWndProc = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

// Creates a hidden window whose messages go to Proc.
HWND AllocateHWnd(TWndProc Proc);
// Removes the window; messages still posted to it are dropped.
void DeallocateHWnd(HWND Wnd);
bool IsWindow(HWND Wnd);

// Queues the message; false when the window does not exist.
bool PostMessage(HWND Wnd, UINT Msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Calls the window procedure now and returns its result (0 for no window).
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM wParam = 0, LPARAM lParam = 0);

// Code that runs once control is back in the message loop, in the order
// posted (messages and calls alike), inside GuardedCall. The call is
// dropped, and Call destroyed unrun, when its target is gone by then: the
// window deallocated, or the object destroyed. Only this thread's objects.
using TPostedCall = std::function<void()>;
void PostCall(HWND Target, TPostedCall Call);
void PostCall(QObject* Target, TPostedCall Call);
// A call with no target: it always runs (what it holds is freed there).
void PostCall(TPostedCall Call);

// What a pump lets run: everything, or everything but the user's input
// (a repaint before a long operation, without taking a second key press).
enum class TPumpEvents { All, ExcludeUserInput };
// Lets every pending event run once (the class library's ProcessMessages).
void ProcessMessages(TPumpEvents Events = TPumpEvents::All);
// Set once the program has started to end; the socket layer checks it.
bool ApplicationTerminated();
void SetApplicationTerminated(bool Terminated);

// The application-level exception handler: it shows the message and the
// program goes on. Every window procedure, timer and notifier is called
// inside GuardedCall, so no exception ever leaves into Qt's dispatch.
using TExceptionHandler = std::function<void(const std::string& Message)>;
void SetExceptionHandler(TExceptionHandler Handler);
void HandleException(std::exception_ptr Error);
void ShowExceptionMessage(const std::string& Message);

template <typename F>
auto GuardedCall(F&& Fn) noexcept -> void {
  try {
    Fn();
  } catch (...) {
    HandleException(std::current_exception());
  }
}

}  // namespace vemba
