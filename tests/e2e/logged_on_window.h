#pragma once
// A server window of the test's own, without a form, logged on to the local
// server: where the end-to-end tests of commands, events and scripts start.

#include "server/servwin.h"
#include "support/test_support.h"

#include <functional>
#include <memory>
#include <string>

namespace vemba::test {

// A new server window showing into View, logged on to 127.0.0.1:Port as
// "vemba" (user "vuser"); null when it is not logged on within 10 s.
// Prepare runs on the window before it connects.
inline std::unique_ptr<TServerWindow> LoggedOnServerWindow(
    TServerView& View, int Port, const std::function<void(TServerWindow&)>& Prepare = nullptr) {
  auto win = std::make_unique<TServerWindow>("", &View);
  win->InitServerWindow();
  if (Prepare) Prepare(*win);
  win->FNick = "vemba";
  win->FUserName = "vuser";
  win->FRealName = "Vemba Tester";
  win->ConnectionText = "127.0.0.1:" + std::to_string(Port);
  win->ConnectBtnClick();
  if (!WaitUntil([&] { return win->FLoggedOn; }, 10000)) return nullptr;
  return win;
}

}  // namespace vemba::test
