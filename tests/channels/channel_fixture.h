#pragma once
// Conversation windows over a logged-on server window with a scripted
// connection: what a window shows goes to a recording view, the events it
// raises to a recording matcher, and the test reads the lines sent.

#include "channels/childwin.h"
#include "channels/dccchat_seam.h"
#include "server/servwin_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vemba::test {

class RecordingMessageView final : public TMessageView {
 public:
  std::vector<std::string> Lines;
  int Closes = 0, BanDialogs = 0;
  std::vector<std::string> BanMasks;
  std::string Input;
  bool Active = true, AppActive = true;
  void AddLine(const std::string& Line, bool) override { Lines.push_back(Line); }
  bool IsActiveForm() const override { return Active; }
  bool ApplicationActive() const override { return AppActive; }
  void CloseLater() override { ++Closes; }
  void ShowBanListDialog(const std::vector<std::string>& Masks) override {
    ++BanDialogs;
    BanMasks = Masks;
  }
  void SetInputText(const std::string& Text) override { Input = Text; }
  std::string Last() const { return Lines.empty() ? std::string() : Lines.back(); }
};

// Stands in for the DCC chat sessions while it lives: the lines the chat
// windows send, and the windows whose session was asked to close.
class RecordingChatSeam final : public TDccChatSeam {
 public:
  RecordingChatSeam() { SetDccChatSeam(this); }
  ~RecordingChatSeam() override { SetDccChatSeam(nullptr); }
  RecordingChatSeam(const RecordingChatSeam&) = delete;
  RecordingChatSeam& operator=(const RecordingChatSeam&) = delete;
  void Send(TMessageWindow&, const std::string& Line) override { Lines.push_back(Line); }
  void Close(TMessageWindow& Window) override { Closed.push_back(&Window); }
  std::vector<std::string> Lines;
  std::vector<const TMessageWindow*> Closed;
};

// The lines of a log file, each ended by CR LF (a last line without one is
// kept as it stands).
inline std::vector<std::string> LogLinesOf(const std::string& Path) {
  const std::string bytes = ReadFileBytes(Path);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

struct RaisedEvent {
  std::string Name, Nick, Address, Victim, Text;
  std::vector<std::string> Extra;
};

class ChannelTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    SetEventHook([this](TMessageWindow&, const std::string& Name, const std::string& Nick,
                        const std::string& Address, const std::string& Victim,
                        const std::vector<std::string>& Extra, const std::string& Text) {
      Events.push_back({Name, Nick, Address, Victim, Text, Extra});
      TEventResult r;
      auto it = Answers.find(Name);
      if (it != Answers.end()) r = {true, it->second};
      return r;
    });
    LogOn();
    Win->FServerHost = "irc.test.local";
  }
  void TearDown() override {
    Windows.clear();
    SetEventHook(nullptr);
    ForgetServerWindow(*Win);
    RecentTargets() = TRecentTargets{};
    ServerWindowTest::TearDown();
  }

  TMessageWindow& Open(TWindowKind Kind, const std::string& Target) {
    auto view = std::make_unique<RecordingMessageView>();
    auto w = std::make_unique<TMessageWindow>(*Win, Target, Kind, view.get());
    w->InitWindow();
    Views.push_back(std::move(view));
    Windows.push_back(std::move(w));
    return *Windows.back();
  }
  RecordingMessageView& ViewOf(const TMessageWindow& W) {
    return *static_cast<RecordingMessageView*>(W.View());
  }

  // The protocol lines written since the last call, without CR LF.
  std::vector<std::string> SentLines() {
    std::vector<std::string> lines;
    std::string all = Link().Sent;
    Link().Sent.clear();
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.find("\r\n", pos);
      if (end == std::string::npos) end = all.size();
      lines.push_back(all.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }
  // Whether a PART for Channel was sent.
  bool Parted(const std::string& Channel) {
    bool sent = false;
    for (const std::string& l : SentLines()) sent = sent || l.rfind("PART " + Channel, 0) == 0;
    View.Lines.clear();
    return sent;
  }
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : Events) names.push_back(e.Name);
    return names;
  }
  static std::vector<std::string> NamesOf(const TMessageWindow& W) {
    std::vector<std::string> names;
    for (const auto& i : W.NamesList.Items()) names.push_back(i.Text);
    return names;
  }

  std::vector<RaisedEvent> Events;
  std::map<std::string, int> Answers;  // event name -> its show flag
  std::vector<std::unique_ptr<RecordingMessageView>> Views;
  std::vector<std::unique_ptr<TMessageWindow>> Windows;
};

}  // namespace vemba::test
