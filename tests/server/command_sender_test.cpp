#include "server/command_sender.h"

#include "commands_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vemba::test {
namespace {

// A conversation window whose interface is not its first base: the sender
// names the interface, whatever address the caller's pointer has.
struct Padding {
  virtual ~Padding() = default;
  int Bytes[6] = {};
};
struct PaddedTarget final : Padding, TTargetWindow {
  TServerWindow* ServerWindow() const override { return nullptr; }
  std::string Target() const override { return "#padded"; }
  TWindowKind Kind() const override { return TWindowKind::Query; }
};

using CommandSenders = ServerWindowTest;

TEST_F(CommandSenders, TheKindComesFromThePointerTheCallerHolds) {
  PaddedTarget target;
  TTargetWindow* asInterface = &target;
  TServerWindow* noServer = nullptr;
  TTargetWindow* noWindow = nullptr;
  struct Row {
    const char* Name;
    TCommandSender Sender;
    TSenderKind Kind;
    TServerWindow* Server;
    TTargetWindow* Window;
  };
  const std::vector<Row> rows = {
      {"server window", Win.get(), TSenderKind::Server, Win.get(), nullptr},
      {"conversation window by its class", &target, TSenderKind::Conversation, nullptr, asInterface},
      {"conversation window by its interface", asInterface, TSenderKind::Conversation, nullptr, asInterface},
      {"nobody", TCommandSender(), TSenderKind::Other, nullptr, nullptr},
      {"null", nullptr, TSenderKind::Other, nullptr, nullptr},
      {"null server window", noServer, TSenderKind::Other, nullptr, nullptr},
      {"null conversation window", noWindow, TSenderKind::Other, nullptr, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(r.Sender.Kind(), r.Kind);
    EXPECT_EQ(r.Sender.Server(), r.Server);
    EXPECT_EQ(r.Sender.Window(), r.Window);
    EXPECT_EQ(r.Sender.IsOther(), r.Kind == TSenderKind::Other);
  }
  EXPECT_NE(static_cast<void*>(&target), static_cast<void*>(asInterface));
  EXPECT_EQ(TCommandSender(&target), TCommandSender(asInterface));
  EXPECT_EQ(TCommandSender(noServer), TCommandSender(noWindow));
  EXPECT_NE(TCommandSender(Win.get()), TCommandSender());
}

// The interpreter takes the sender's kind as it is, and a conversation
// window only while it is registered.
TEST_F(CommandSenders, TheInterpreterSeesTheKindOfEachSender) {
  LogOn();
  FakeTarget chan(Win.get(), "#chan", TWindowKind::Channel);
  PaddedTarget unregistered;
  struct Row {
    const char* Name;
    TCommandSender Sender;
    TSenderKind Kind;
    std::string TargetName;
  };
  const std::vector<Row> rows = {
      {"server window", Win.get(), TSenderKind::Server, Win->Caption.substr(0, Win->Caption.find(':'))},
      {"registered conversation", &chan, TSenderKind::Conversation, "#chan"},
      {"unregistered conversation", &unregistered, TSenderKind::Other, Win->FNick},
      {"nobody", nullptr, TSenderKind::Other, Win->FNick},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(TServerWindow::SenderKind(r.Sender), r.Kind);
    EXPECT_EQ(Win->CommandTargetName(r.Sender), r.TargetName);
  }
}

// A server window's sender is checked against the live server windows as a
// conversation window's is against its registry: one made from a window
// that has been freed is nobody, and no command reaches through it.
TEST_F(CommandSenders, ASenderFromAFreedServerWindowIsNobody) {
  LogOn();
  RecordingView otherView;
  auto other = MakeTestServerWindow(otherView, "");
  const TCommandSender stale = other.get();
  ASSERT_EQ(TServerWindow::SenderKind(stale), TSenderKind::Server);
  other.reset();
  EXPECT_EQ(stale.Kind(), TSenderKind::Server);  // the pointer alone cannot tell
  EXPECT_EQ(TServerWindow::SenderKind(stale), TSenderKind::Other);
  EXPECT_EQ(Win->CommandTargetName(stale), Win->FNick);
  for (const char* line : {"/close", "/min", "/max", "/clear"}) {
    SCOPED_TRACE(line);
    std::string command = line;
    Win->ExecuteCommand(stale, command);
  }
  EXPECT_EQ(TServerWindow::SenderKind(Win.get()), TSenderKind::Server);
}

}  // namespace
}  // namespace vemba::test
