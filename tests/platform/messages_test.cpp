/*
 * Checks the message queue, posted calls, timers and prompts, all on one thread. Work is posted to
 * a window or an object and must not run until ProcessMessages or a pumping test helper drains the
 * queue; SendMessage alone calls the window procedure directly. Messages and posted calls share
 * one order, and work for a target that has gone is dropped. The exception handler is shared
 * state: a test that sets one captures its own locals, so it clears the handler before it returns.
 */
#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/timers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vemba;

TEST(Messages, PostedMessagesArriveInOrderAfterTheCurrentHandler) {
  std::vector<UINT> seen;
  HWND w = AllocateHWnd([&](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    seen.push_back(m);
    EXPECT_EQ(wp, 7u);
    // A negative value shows that the sign of the second parameter survives the queue.
    EXPECT_EQ(lp, -3);
    return 0;
  });
  ASSERT_TRUE(PostMessage(w, WM_USER + 1, 7, -3));
  ASSERT_TRUE(PostMessage(w, WM_USER + 2, 7, -3));
  EXPECT_TRUE(seen.empty());
  ProcessMessages();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  DeallocateHWnd(w);
}

TEST(Messages, SendMessageCallsAtOnceAndReturnsTheResult) {
  HWND w =
      AllocateHWnd([](UINT m, WPARAM wp, LPARAM) -> LRESULT { return m == WM_USER ? LRESULT(wp * 2) : 0; });
  EXPECT_EQ(SendMessage(w, WM_USER, 21), 42);
  DeallocateHWnd(w);
  EXPECT_EQ(SendMessage(w, WM_USER, 21), 0);
}

TEST(Messages, MessageForAGoneWindowIsDroppedAndHandlesAreNotReused) {
  int calls = 0;
  // The two procedures add different amounts, so the total tells which one ran: 1 for this window,
  // 100 for the other. A reused handle would lead the queued message to the second window.
  HWND a = AllocateHWnd([&](UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
  PostMessage(a, WM_USER);
  DeallocateHWnd(a);
  HWND b = AllocateHWnd([&](UINT, WPARAM, LPARAM) -> LRESULT { return calls += 100; });
  EXPECT_NE(a, b);
  ProcessMessages();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(PostMessage(a, WM_USER));
  DeallocateHWnd(b);
}

TEST(Messages, AWindowMayRemoveItselfInsideItsOwnProcedure) {
  // Declared before the allocation so that the procedure can capture the variable and find the
  // handle in it once it runs.
  HWND w = 0;
  int calls = 0;
  w = AllocateHWnd([&](UINT, WPARAM, LPARAM) -> LRESULT {
    ++calls;
    // The procedure is still running when its window goes, so it has to stay alive until it
    // returns. The second message is already queued and must be dropped, which leaves the count at
    // 1.
    DeallocateHWnd(w);
    return 0;
  });
  PostMessage(w, WM_USER);
  PostMessage(w, WM_USER);
  ProcessMessages();
  EXPECT_EQ(calls, 1);
}

TEST(Messages, ExceptionsGoToTheApplicationHandlerAndTheLoopGoesOn) {
  std::vector<std::string> shown;
  SetExceptionHandler([&](const std::string& m) { shown.push_back(m); });
  int after = 0;
  HWND w = AllocateHWnd([&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_USER) throw std::runtime_error("Cannot open file x");
    // A thrown int carries no text of its own, so the handler gets "Unknown error".
    if (m == WM_USER + 1) throw 42;
    ++after;
    return 0;
  });
  PostMessage(w, WM_USER);
  PostMessage(w, WM_USER + 1);
  PostMessage(w, WM_USER + 2);
  ProcessMessages();
  EXPECT_EQ(shown, (std::vector<std::string>{"Cannot open file x", "Unknown error"}));
  EXPECT_EQ(after, 1);
  SetExceptionHandler(nullptr);
  DeallocateHWnd(w);
}

TEST(PostedCalls, RunAfterTheCurrentHandlerInTheOrderPostedAmongMessages) {
  std::vector<std::string> seen;
  QObject target;
  HWND w = AllocateHWnd([&](UINT m, WPARAM, LPARAM) -> LRESULT {
    seen.push_back("message " + std::to_string(m - WM_USER));
    return 0;
  });
  PostCall(&target, [&] { seen.push_back("object call"); });
  PostMessage(w, WM_USER + 1);
  PostCall(w, [&] { seen.push_back("window call"); });
  PostCall([&] { seen.push_back("call"); });
  EXPECT_TRUE(seen.empty());
  ProcessMessages();
  EXPECT_EQ(seen, (std::vector<std::string>{"object call", "message 1", "window call", "call"}));
  ProcessMessages();
  EXPECT_EQ(seen.size(), 4u) << "each call runs once";
  DeallocateHWnd(w);
}

TEST(PostedCalls, ACallWhoseTargetWentIsDroppedAndWhatItHoldsIsFreed) {
  auto held = std::make_shared<int>(0);
  int ran = 0;
  auto object = std::make_unique<QObject>();
  // Captured by copy, so the use count shows how long the queued call itself lives: one here, two
  // queued copies, three in all.
  PostCall(object.get(), [&ran, held] { ++ran; });
  HWND w = AllocateHWnd([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  PostCall(w, [&ran, held] { ++ran; });
  EXPECT_EQ(held.use_count(), 3);
  object.reset();
  DeallocateHWnd(w);
  ProcessMessages();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(held.use_count(), 1);
  // A handle that is gone, no target, or no call: nothing is queued.
  PostCall(w, [&ran] { ++ran; });
  PostCall(static_cast<QObject*>(nullptr), [&ran] { ++ran; });
  PostCall(TPostedCall());
  ProcessMessages();
  EXPECT_EQ(ran, 0);
}

TEST(PostedCalls, ACallMayDestroyItsTargetAndPostAnotherAndMayThrow) {
  std::vector<std::string> shown;
  SetExceptionHandler([&](const std::string& m) { shown.push_back(m); });
  auto* object = new QObject;
  int later = 0;
  PostCall(object, [&] {
    // The target goes while its call runs, so the running call must not be freed with it. The new
    // call has no target, and the throw after it must not lose it.
    delete object;
    PostCall([&] { ++later; });
    throw std::runtime_error("Call failed");
  });
  ProcessMessages();
  // A second round, so the test does not depend on whether a call posted during a round still runs
  // in that round.
  ProcessMessages();
  EXPECT_EQ(shown, std::vector<std::string>{"Call failed"});
  EXPECT_EQ(later, 1);
  SetExceptionHandler(nullptr);
}

TEST(PostedCalls, ThePumpWithoutUserInputStillRunsPostedCalls) {
  int ran = 0;
  PostCall([&] { ++ran; });
  ProcessMessages(TPumpEvents::ExcludeUserInput);
  EXPECT_EQ(ran, 1);
}

TEST(Timers, TicksOnlyWhileEnabledWithAHandler) {
  TTimer t;
  // SetEnabled(true) is not called anywhere here, so a new timer has to start enabled; the handler
  // is the one thing it lacks.
  t.SetInterval(10);
  int ticks = 0;
  test::PumpFor(50);
  EXPECT_EQ(ticks, 0);
  t.SetOnTimer([&] { ++ticks; });
  EXPECT_TRUE(test::WaitUntil([&] { return ticks >= 2; }, 2000));
  t.SetEnabled(false);
  // Read after the timer is stopped, so ticks that came before do not count against it.
  int stopped = ticks;
  test::PumpFor(50);
  EXPECT_EQ(ticks, stopped);
}

TEST(Timers, AHandlerThatThrowsDoesNotStopTheTimer) {
  int shown = 0;
  SetExceptionHandler([&](const std::string&) { ++shown; });
  TTimer t;
  t.SetInterval(5);
  int ticks = 0;
  t.SetOnTimer([&] {
    ++ticks;
    throw std::runtime_error("boom");
  });
  EXPECT_TRUE(test::WaitUntil([&] { return ticks >= 3; }, 2000));
  EXPECT_GE(shown, 3);
  SetExceptionHandler(nullptr);
}

TEST(Timers, AHandlerMayFreeItsOwnTimer) {
  // /TIMER and the script engine end a timer from inside its own tick.
  auto* t = new TTimer;
  t->SetInterval(5);
  int ticks = 0;
  t->SetOnTimer([&] {
    ++ticks;
    // The timer holds the handler that deletes it, and the handler still writes t afterwards, so
    // it must outlive the timer until it returns.
    delete t;
    t = nullptr;
  });
  EXPECT_TRUE(test::WaitUntil([&] { return t == nullptr; }, 2000));
  test::PumpFor(30);
  EXPECT_EQ(ticks, 1);
}

TEST(Prompts, ScriptedAnswersAndDefaultButtons) {
  struct Case {
    unsigned flags;
    int expected;
  } cases[] = {{MB_OK, IDOK},
               {MB_OKCANCEL, IDOK},
               {MB_YESNO, IDYES},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_RETRYCANCEL, IDRETRY},
               {MB_YESNOCANCEL, IDYES}};
  for (const auto& c : cases) EXPECT_EQ(DefaultButton(c.flags), c.expected) << c.flags;

  test::ScriptedPrompts p;
  p.BoxAnswers.push_back(IDNO);
  // Takes the queued answer; the next box finds the queue empty and falls back to the default
  // button, Yes.
  EXPECT_EQ(Prompts().MessageBox("Save?", "VEMBA32", MB_YESNO), IDNO);
  EXPECT_EQ(Prompts().MessageBox("Again?", "VEMBA32", MB_YESNO), IDYES);
  ASSERT_EQ(p.Boxes.size(), 2u);
  EXPECT_EQ(p.Boxes[0].Text, "Save?");
  std::string v = "old";
  // With no answer queued the input box acts as cancelled.
  EXPECT_FALSE(Prompts().InputQuery("Nick", "New nick", v));
  p.InputAnswers.push_back("new");
  EXPECT_TRUE(Prompts().InputQuery("Nick", "New nick", v));
  EXPECT_EQ(v, "new");
}
