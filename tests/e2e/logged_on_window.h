#pragma once
// A server window of the test's own, without a form, logged on to the local
// server: where the end-to-end tests of commands, events and scripts start.
// Conversation windows without forms open beside it while TFormlessWindows
// routes the server's messages.

#include "channels/childwin.h"
#include "server/servwin.h"
#include "support/test_support.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace vemba::test {

// A server view that shows nothing.
class TNoServerView final : public TServerView {
 public:
  void AddLine(const std::string&) override {}
};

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

// While it lives, the server windows open their conversation windows here,
// without forms, as the program's frame would open them. Close it before
// the server window goes.
class TFormlessWindows {
 public:
  TFormlessWindows() {
    FRouter.Factory = [this](TServerWindow& Server, const std::string& Name, TWindowKind Kind, TWindowMode) {
      auto& [view, window] = FWindows[Name];
      view = std::make_unique<TNoView>();
      window = std::make_unique<TMessageWindow>(Server, Name, Kind, view.get());
      window->InitWindow();
      return window.get();
    };
    SetMessageRouter(&FRouter);
  }
  ~TFormlessWindows() { Close(); }
  TFormlessWindows(const TFormlessWindows&) = delete;
  TFormlessWindows& operator=(const TFormlessWindows&) = delete;

  // The window of Name, or null while none has opened.
  TMessageWindow* Find(const std::string& Name) const {
    const auto it = FWindows.find(Name);
    return it == FWindows.end() ? nullptr : it->second.second.get();
  }
  // Stops routing and closes every window.
  void Close() {
    SetMessageRouter(nullptr);
    FWindows.clear();
  }

 private:
  class TNoView final : public TMessageView {
   public:
    void AddLine(const std::string&, bool) override {}
  };
  TChannelRouter FRouter;
  std::map<std::string, std::pair<std::unique_ptr<TNoView>, std::unique_ptr<TMessageWindow>>> FWindows;
};

}  // namespace vemba::test
