/*
 * Carries window messages and deferred calls over Qt's event queue through a single dispatcher
 * object. Posting wraps the message or call in an event; when Qt delivers it, the dispatcher looks
 * for the target again and runs the window procedure or the call inside GuardedCall, or drops it
 * if the target has gone. SendMessage takes the same delivery path without the queue. The window
 * table, the handle counter and the exception handler are shared without a lock, so their users
 * have to stay on one thread.
 */
#include "platform/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <cstdio>
#include <unordered_map>

namespace vemba {
namespace {

const QEvent::Type PostedMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostedMessage : QEvent {
  PostedMessage(HWND w, UINT m, WPARAM wp, LPARAM lp)
      : QEvent(PostedMessageType), wnd(w), msg(m), wParam(wp), lParam(lp) {}
  HWND wnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

const QEvent::Type PostedCallType = static_cast<QEvent::Type>(QEvent::registerEventType());

// A call for a window handle, for an object, or for nobody.
struct PostedCallEvent : QEvent {
  enum class Target { None, Window, Object };
  PostedCallEvent(Target k, HWND w, QObject* o, TPostedCall c)
      : QEvent(PostedCallType), kind(k), wnd(w), object(o), call(std::move(c)) {}
  Target kind;
  HWND wnd;
  // Turns null by itself when the object is destroyed, which is how targetThere notices.
  QPointer<QObject> object;
  TPostedCall call;
  bool targetThere() const;
};

struct WindowEntry {
  TWndProc proc;
};

// Built on first use, so a window allocated during static initialisation already finds its table.
std::unordered_map<HWND, WindowEntry>& windows() {
  static std::unordered_map<HWND, WindowEntry> map;
  return map;
}

// Counts up from 1, so 0 stays free for NullWindow and no number is given out twice.
HWND nextHandle = 1;
bool terminated = false;

TExceptionHandler& exceptionHandler() {
  static TExceptionHandler handler;
  return handler;
}

LRESULT deliver(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = windows().find(wnd);
  if (it == windows().end()) return 0;
  // Copy: the procedure may deallocate its own window while it runs.
  TWndProc proc = it->second.proc;
  // Stays 0 when the procedure throws, the same answer as for an unknown window.
  LRESULT result = 0;
  GuardedCall([&] { result = proc(msg, wp, lp); });
  return result;
}

// Asked at delivery, not at posting, because the target may go while the call waits in the queue.
bool PostedCallEvent::targetThere() const {
  switch (kind) {
    case Target::Window:
      return windows().count(wnd) != 0;
    case Target::Object:
      return !object.isNull();
    case Target::None:
      break;
  }
  return true;
}

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == PostedMessageType) {
      auto* m = static_cast<PostedMessage*>(e);
      deliver(m->wnd, m->msg, m->wParam, m->lParam);
      return true;
    }
    if (e->type() == PostedCallType) {
      auto* c = static_cast<PostedCallEvent*>(e);
      if (c->targetThere() && c->call) {
        // Moved out: the call may pump, and the event goes with this handler.
        TPostedCall call = std::move(c->call);
        GuardedCall(call);
      }
      return true;
    }
    return QObject::event(e);
  }
};

// Made by the first post and never deleted. A QObject belongs to the thread that creates it, so
// the first post decides where all messages and calls run.
Dispatcher* dispatcher() {
  static Dispatcher* d = new Dispatcher;
  return d;
}

}  // namespace

HWND AllocateHWnd(TWndProc Proc) {
  HWND h = nextHandle++;
  windows()[h] = WindowEntry{std::move(Proc)};
  return h;
}

void DeallocateHWnd(HWND Wnd) { windows().erase(Wnd); }

bool IsWindow(HWND Wnd) { return windows().count(Wnd) != 0; }

bool PostMessage(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(Wnd)) return false;
  // Qt owns the event from here on and deletes it after delivery.
  QCoreApplication::postEvent(dispatcher(), new PostedMessage(Wnd, Msg, wParam, lParam));
  return true;
}

LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return deliver(Wnd, Msg, wParam, lParam);
}

void PostCall(HWND Target, TPostedCall Call) {
  // A call refused here is destroyed unrun, and the caller is not told.
  if (!IsWindow(Target) || !Call) return;
  QCoreApplication::postEvent(
      dispatcher(), new PostedCallEvent(PostedCallEvent::Target::Window, Target, nullptr, std::move(Call)));
}

void PostCall(QObject* Target, TPostedCall Call) {
  if (!Target || !Call) return;
  QCoreApplication::postEvent(dispatcher(), new PostedCallEvent(PostedCallEvent::Target::Object, NullWindow,
                                                                Target, std::move(Call)));
}

void PostCall(TPostedCall Call) {
  if (!Call) return;
  QCoreApplication::postEvent(
      dispatcher(), new PostedCallEvent(PostedCallEvent::Target::None, NullWindow, nullptr, std::move(Call)));
}

void ProcessMessages(TPumpEvents Events) {
  // Posted events first, then whatever they caused (socket notifiers, timers).
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(Events == TPumpEvents::ExcludeUserInput ? QEventLoop::ExcludeUserInputEvents
                                                                          : QEventLoop::AllEvents);
}

bool ApplicationTerminated() { return terminated; }
void SetApplicationTerminated(bool Terminated) { terminated = Terminated; }

void SetExceptionHandler(TExceptionHandler Handler) { exceptionHandler() = std::move(Handler); }

void ShowExceptionMessage(const std::string& Message) {
  if (exceptionHandler()) {
    try {
      exceptionHandler()(Message);
      return;
    } catch (...) {
      // A failing handler must not take the program down; fall back to stderr.
    }
  }
  std::fprintf(stderr, "vemba32: %s\n", Message.c_str());
}

// Error must hold an exception, since rethrowing a null pointer is undefined. Anything not derived
// from std::exception has no text to show and becomes "Unknown error".
void HandleException(std::exception_ptr Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    ShowExceptionMessage(e.what());
  } catch (...) {
    ShowExceptionMessage("Unknown error");
  }
}

}  // namespace vemba
