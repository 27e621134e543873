// Server lines through a logged-on server window into real conversation
// windows: JOINs and private messages open windows through the factory, and
// every channel event, mode change, names list, topic and ban list reaches
// them. A window that asks to close is freed once control is back at the
// loop, as the forms free theirs; a second part of the input goes to a
// window's mode handler directly. Checked: the one-line rule on everything
// written, the length of every line a window shows, and every name in a
// names list is found again by its nick.
#include "fuzz_session.h"

#include "channels/childwin.h"

#include <algorithm>
#include <map>

using namespace vemba;

namespace {

class WindowView final : public TMessageView {
 public:
  bool CloseAsked = false;
  void AddLine(const std::string& Line, bool) override {
    if (Line.size() > 4096) std::abort();
  }
  void CloseLater() override { CloseAsked = true; }
};

struct Conversation {
  std::unique_ptr<WindowView> View;
  std::unique_ptr<TMessageWindow> Window;
};

// The windows of one input; at most a few dozen, so no input grows memory.
class Windows {
 public:
  static constexpr size_t MaxWindows = 32;
  TChannelRouter Router;
  std::vector<Conversation> Open;

  Windows() {
    Router.Factory = [this](TServerWindow& Server, const std::string& Name, TWindowKind Kind,
                            TWindowMode) -> TMessageWindow* {
      if (Open.size() >= MaxWindows) return nullptr;
      Conversation c{std::make_unique<WindowView>(), nullptr};
      c.Window = std::make_unique<TMessageWindow>(Server, Name, Kind, c.View.get());
      c.Window->InitWindow();
      Open.push_back(std::move(c));
      return Open.back().Window.get();
    };
  }
  // What a form does once its close request comes back to the loop.
  void FreeClosed() {
    for (size_t i = 0; i < Open.size();) {
      if (!Open[i].View->CloseAsked) {
        ++i;
        continue;
      }
      Open[i].Window->FormClose();
      Open.erase(Open.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  void Check() const {
    for (const Conversation& c : Open) {
      const TMessageWindow& w = *c.Window;
      for (const auto& item : w.NamesList.Items())
        if (w.FindNick(w.BareNick(item.Text)) < 0) std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view input(reinterpret_cast<const char*>(Data), Size);
  // Lines up to a line "=" are server lines, the rest mode changes of the
  // first window.
  std::string_view modes;
  if (const size_t split = input.find("\n=\n"); split != std::string_view::npos) {
    modes = input.substr(split + 3);
    input = input.substr(0, split + 1);
  }
  Windows windows;
  SetMessageRouter(&windows.Router);
  {
    fuzz::Session s;
    if (!s.LogOn()) std::abort();
    s.Link().Sent.clear();
    for (std::string_view line : fuzz::InputLines(input)) {
      if (!s.Win) break;
      s.Receive(std::string(line.substr(0, MaxIrcLineLength)) + "\r\n");
      windows.FreeClosed();
      windows.Check();
    }
    for (std::string_view line : fuzz::InputLines(modes)) {
      if (!s.Win || windows.Open.empty()) break;
      TMessageWindow& w = *windows.Open.front().Window;
      const size_t blank = line.find(' ');
      const std::string nick(line.substr(0, blank));
      w.ProcessMode(nick, "user@host",
                    std::string(blank == std::string_view::npos ? "" : line.substr(blank + 1)));
      ProcessMessages();
      windows.FreeClosed();
      windows.Check();
    }
    if (s.Win) fuzz::CheckProtocolLines(s.Link().Sent);
    // The connection's end closes what is left.
    windows.Open.clear();
    if (s.Win) ForgetServerWindow(*s.Win);
  }
  SetMessageRouter(nullptr);
  RecentTargets() = TRecentTargets{};
  return 0;
}
