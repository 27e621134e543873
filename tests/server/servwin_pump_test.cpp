// A server window closed by the user while one of its own calls lets
// messages run (the read handler, a socket close, the nickname-conflict
// prompt, a waited look-up, the wait before a reconnect, a failing send):
// the window goes only after that call has returned, and nothing it does
// after the pump touches a freed window. The test build runs under the
// address sanitizer, which reports any such use.

#include "server/servwin_form_fixture.h"
#include "foundation/proxy.h"
#include "server/ui/servwin_form.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>

namespace vemba::test {
namespace {

class ClosedInPump : public ServerFormTest {
 public:
  // For the table of cases below.
  using ServerFormTest::Form;
  using ServerFormTest::Link;
  using ServerFormTest::LogOn;
  using ServerFormTest::Receive;

  // The user's close, as the next pump delivers it.
  void PostClose() {
    QPointer<TServerWindowForm> f = Form;
    QMetaObject::invokeMethod(
        &Area,
        [f] {
          if (f) f->CloseWindow();
        },
        Qt::QueuedConnection);
  }
  // A pump in which the user closes the window (in the first one only).
  std::function<void()> ClosingPump() {
    return [this, done = false]() mutable {
      if (std::exchange(done, true)) return;
      PostClose();
      ProcessMessages();
    };
  }
  bool Gone() {
    QPointer<TServerWindowForm> f = Form;
    return WaitUntil(
        [&] {
          QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return f.isNull();
        },
        3000);
  }
  void Register() {
    Form->Server().ConnectBtnClick();
    Link().Connected = true;
    Link().Events.OnConnect();
    ASSERT_TRUE(Form->Server().FRegistered);
    Link().Sent.clear();
  }
};

struct TPumpCase {
  const char* Path;
  // Brings the window to where the pump runs and starts it; the window is
  // closed inside that pump.
  std::function<void(ClosedInPump&)> Run;
};

void PrintTo(const TPumpCase& Case, std::ostream* Out) { *Out << Case.Path; }

class EveryPumpingPath : public ClosedInPump, public ::testing::WithParamInterface<TPumpCase> {};

TEST_P(EveryPumpingPath, TheWindowGoesOnlyOnceTheCallHasReturned) {
  QPointer<TServerWindowForm> f = Form;
  GetParam().Run(*this);
  ASSERT_FALSE(f.isNull()) << "the window is still there when the call returns";
  EXPECT_TRUE(Gone());
}

const TPumpCase PumpCases[] = {
    {"the read handler lets messages run before it reads",
     [](ClosedInPump& T) {
       T.LogOn();
       T.PostClose();
       T.Receive(":irc.test.local NOTICE me :hello\r\n");
     }},
    {"a refused SOCKS reply closes the connection, and the socket's close lets messages run",
     [](ClosedInPump& T) {
       TSocksSettings saved = SocksSettings;
       SocksSettings = TSocksSettings{};
       SocksSettings.Enabled = true;
       SocksSettings.SocksHost = "127.0.0.9";
       SocksSettings.SocksPort = "1080";
       T.Form->Server().ConnectionText = "10.1.2.3:6668";
       T.Form->Server().ConnectBtnClick();
       T.Link().Connected = true;
       T.Link().Events.OnConnect();
       SocksSettings = saved;
       ASSERT_TRUE(T.Form->Server().FSocksPending);
       T.Link().Pump = T.ClosingPump();
       T.Receive(std::string("\0\x5b\0\0\0\0\0\0", 8));
     }},
    {"the server closes and the socket's close lets messages run",
     [](ClosedInPump& T) {
       T.LogOn();
       T.Link().Pump = T.ClosingPump();
       T.Link().Events.OnDisconnect();
     }},
    {"the disconnect button's close of the socket",
     [](ClosedInPump& T) {
       T.LogOn();
       T.Link().Pump = T.ClosingPump();
       T.Form->Server().CloseConnection();
     }},
    {"the wait before a reconnect after a failed connect",
     [](ClosedInPump& T) {
       T.Form->Server().ConnectBtnClick();
       T.PostClose();
       T.Link().LastError = 10061;
       T.Link().Events.OnConnect();
     }},
    {"the wait before a reconnect after a port that is no number",
     [](ClosedInPump& T) {
       T.Form->Server().ConnectionText = "irc.test.local:sixty";
       T.PostClose();
       T.Form->Server().ConnectBtnClick();
     }},
    {"the wait before a reconnect after a lost connection",
     [](ClosedInPump& T) {
       T.Form->Server().SetRuntimeOption(&OptionsRecord::Reconnect, true);
       T.Form->Server().ConnectionText = "irc.test.local:6667,7000";
       T.Register();
       T.PostClose();
       T.Link().Connected = false;
       T.Link().Events.OnDisconnect();
     }},
    {"a write notification whose send fails (the socket layer closes the socket)",
     [](ClosedInPump& T) {
       T.LogOn();
       T.Form->Server().FPendingOutput = "PRIVMSG #a :waiting\r\n";
       T.Link().FailSend = true;
       T.Link().Pump = T.ClosingPump();
       T.Link().Events.OnWrite();
     }},
    {"the keep-alive whose send fails",
     [](ClosedInPump& T) {
       T.LogOn();
       T.Form->Server().FKeepAliveTicks = 60;
       T.Link().FailSend = true;
       T.Link().Pump = T.ClosingPump();
       T.Form->Server().NoFloodTimerTimer();
     }},
};

INSTANTIATE_TEST_SUITE_P(ServerWindow, EveryPumpingPath, ::testing::ValuesIn(PumpCases),
                         [](const ::testing::TestParamInfo<TPumpCase>& Info) {
                           return "Path" + std::to_string(Info.index);
                         });

TEST_F(ClosedInPump, TheNicknameConflictPromptSendsNothingWhenTheWindowClosedUnderIt) {
  QPointer<TServerWindowForm> f = Form;
  Register();
  Prompts.InputAnswers.push_back("other");
  Prompts.WhileInputOpen = ClosingPump();
  Receive(":irc.test.local 433 * me :Nickname is already in use\r\n:irc.test.local 001 me :late\r\n");
  ASSERT_EQ(Prompts.Queries.size(), 1u);
  ASSERT_FALSE(f.isNull()) << "the window is still there when the prompt returns";
  EXPECT_EQ(Link().Sent.find("NICK"), std::string::npos) << Link().Sent;
  EXPECT_FALSE(Form->Server().FRegistered);
  EXPECT_TRUE(Gone());
}

TEST_F(ClosedInPump, TheSetAwayPromptSendsNothingWhenTheWindowClosedUnderIt) {
  QPointer<TServerWindowForm> f = Form;
  LogOn();
  Prompts.InputAnswers.push_back("gone fishing");
  Prompts.WhileInputOpen = ClosingPump();
  Form->SetAway1->trigger();
  ASSERT_EQ(Prompts.Queries.size(), 1u);
  ASSERT_FALSE(f.isNull()) << "the window is still there when the prompt returns";
  EXPECT_EQ(Link().Sent.find("AWAY"), std::string::npos) << Link().Sent;
  EXPECT_TRUE(Gone());
}

// A connect attempt cannot be closed away: the close cancels it, and the
// window stays, also when the close comes inside a look-up of the attempt.
TEST_F(ClosedInPump, ALookUpOfAConnectAttemptIsCancelledByTheClose) {
  struct {
    const char* Path;
    std::function<void()> Run;
  } cases[] = {
      {"the host look-up of the connect",
       [this] {
         SetServerLinkFactory([this](TServerLinkEvents Events) {
           auto state = std::make_shared<FakeLinkState>();
           state->Events = std::move(Events);
           state->Pump = ClosingPump();
           Links.push_back(state);
           return std::make_unique<FakeLink>(state);
         });
         Form->Server().ConnectBtnClick();
         UseFakeLinks(Links);
       }},
      {"the reverse look-up of the server's name at registration",
       [this] {
         Form->Server().ConnectBtnClick();
         Link().Connected = true;
         Link().Pump = ClosingPump();
         Link().Events.OnConnect();
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Path);
    QPointer<TServerWindowForm> f = Form;
    c.Run();
    ProcessMessages();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(f.isNull());
    EXPECT_FALSE(Form->Server().FConnecting);
    EXPECT_FALSE(Form->Server().FRegistered);
    EXPECT_EQ(Form->Server().ConnectBtnCaption, "Connect");
  }
}

// Counts the deletions delivered to the objects it watches.
class DeletionCounter final : public QObject {
 public:
  int Count = 0;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::DeferredDelete) ++Count;
    return QObject::eventFilter(Watched, Event);
  }
};

TEST_F(ClosedInPump, AWindowClosedUnderAModalPromptWaitsForItWithoutSpinning) {
  LogOn();
  QPointer<TServerWindowForm> f = Form;
  QPointer<QWidget> sub = Form->parentWidget();
  ASSERT_TRUE(sub);
  DeletionCounter deletions;
  Form->installEventFilter(&deletions);
  sub->installEventFilter(&deletions);
  {
    // A handler of the window holds a prompt open for a while; the user
    // closes the window meanwhile.
    TCommandDepth depth(Form->Server());
    PostClose();
    QEventLoop prompt;
    QTimer::singleShot(300, &prompt, &QEventLoop::quit);
    prompt.exec();
    EXPECT_FALSE(f.isNull());
    EXPECT_FALSE(sub.isNull());
    // Each held deletion is refused once, not once per pass of the loop.
    EXPECT_LE(deletions.Count, 2);
  }
  EXPECT_TRUE(Gone());
  EXPECT_TRUE(sub.isNull());
}

}  // namespace
}  // namespace vemba::test
