// Conversation windows torn off the main window ("Keep on Top") and the
// connection's options applied to every window of the connection: a
// torn-off window is listed with its target, still found and still
// closed by its server window, and takes new options like the others.

#include "shell/convwin_fixture.h"

#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace vemba {
namespace {

class TornOffWindows : public ConversationFormsInMain {
 protected:
  TMessageWindowForm* Join(const std::string& Channel) {
    Receive(":me!user@host JOIN :" + Channel + "\r\n");
    return Conversation(Channel);
  }
  bool Gone(QPointer<TMessageWindowForm>& F) {
    return test::WaitUntil(
        [&] {
          QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return F.isNull();
        },
        3000);
  }
};

TEST_F(TornOffWindows, KeepOnTopListsTheWindowWithItsTargetAndReturnPutsItBack) {
  TMessageWindowForm* chan = Join("#chan");
  ASSERT_NE(chan, nullptr);
  QMdiSubWindow* sub = Form->SubWindowOf(chan);
  ASSERT_NE(sub, nullptr);
  sub->setGeometry(30, 20, 400, 250);
  const QRect inFrame = sub->geometry();

  chan->KeeponTop1Click();
  ASSERT_EQ(Form->TornOffWindows.Count(), 1);
  EXPECT_EQ(Form->TornOffWindows.Strings(0), "#chan");
  EXPECT_EQ(Form->TornOffWindows.Objects(0), chan);
  EXPECT_TRUE(chan->TornOff());
  EXPECT_TRUE(chan->Window().TornOff());
  EXPECT_TRUE(chan->isWindow());
  EXPECT_TRUE(chan->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Form->SubWindowOf(chan), nullptr);
  EXPECT_GE(TabOf(chan), 0) << "the tab stays with the window";

  // Out of the frame the connection still finds it and writes into it.
  EXPECT_EQ(Server->Server().FindTargetWindow("#chan").Window, &chan->Window());
  Receive(":other!u@h PRIVMSG #chan :hello up there\r\n");
  EXPECT_TRUE(Shows(*chan, "hello up there"));

  chan->KeeponTop1Click();
  EXPECT_EQ(Form->TornOffWindows.Count(), 0);
  EXPECT_FALSE(chan->TornOff());
  EXPECT_FALSE(chan->Window().TornOff());
  ASSERT_NE(Form->SubWindowOf(chan), nullptr);
  EXPECT_EQ(Form->SubWindowOf(chan)->geometry(), inFrame);
  EXPECT_EQ(Conversation("#chan"), chan);
}

TEST_F(TornOffWindows, TheServerWindowClosesATornOffWindowWithoutAPartAndTheListForgetsIt) {
  QPointer<TMessageWindowForm> kept = Join("#kept");
  QPointer<TMessageWindowForm> torn = Join("#torn");
  ASSERT_TRUE(kept && torn);
  torn->KeeponTop1Click();
  ASSERT_EQ(Form->TornOffWindows.Count(), 1);
  Links.back()->Sent.clear();

  EXPECT_TRUE(Server->Server().CloseChannelWindows());
  EXPECT_TRUE(Gone(torn));
  EXPECT_TRUE(Gone(kept));
  EXPECT_EQ(Form->TornOffWindows.Count(), 0);
  EXPECT_FALSE(PartIssued("#torn"));
  EXPECT_FALSE(PartIssued("#kept"));
}

TEST_F(TornOffWindows, ATornOffWindowThatGoesLeavesTheList) {
  QPointer<TMessageWindowForm> torn = Join("#torn");
  ASSERT_TRUE(torn);
  torn->KeeponTop1Click();
  ASSERT_EQ(Form->TornOffWindows.Count(), 1);
  torn->close();
  EXPECT_TRUE(Gone(torn));
  EXPECT_EQ(Form->TornOffWindows.Count(), 0);
  EXPECT_TRUE(PartIssued("#torn")) << "closed by the user, a joined channel parts";
}

// The options of one connection reach its status view and every one of its
// conversation windows, in the frame and torn off, and no other
// connection's windows.
TEST_F(TornOffWindows, ApplyWindowOptionsReachesTheStatusViewAndEveryConversationWindow) {
  TMessageWindowForm* chan = Join("#chan");
  TMessageWindowForm* torn = Join("#torn");
  ASSERT_TRUE(chan && torn);
  torn->KeeponTop1Click();
  TServerWindowForm* other = CreateServerWindowForm(*Form, "");
  auto* foreign = dynamic_cast<TMessageWindowForm*>(
      CreateMessageWindowForm(*Form, *other, "#elsewhere", 0, Qt::WindowNoState));
  ASSERT_NE(foreign, nullptr);
  const int foreignLines = foreign->TextScroller1->MaxLines();
  const int foreignPoints = foreign->TextScroller1->TextFont().pointSize();

  TServerWindow& s = Server->Server();
  const bool glyphs = !s.RuntimeOptions().EnhEvents;
  s.SetRuntimeOption(&OptionsRecord::EnhEvents, glyphs);
  s.SetRuntimeOption(&OptionsRecord::ScrollBufSz, 300);
  s.SetRuntimeOption(&OptionsRecord::ServerFont, "Liberation Mono,13,0000");
  s.SetRuntimeOption(&OptionsRecord::ChannelFont, "Liberation Sans,15,0000");
  Server->Server().ApplyWindowOptions();

  TTextScroller* status = Server->TextScroller1;
  EXPECT_EQ(status->ShowGlyphs(), glyphs);
  EXPECT_EQ(status->MaxLines(), 300);
  EXPECT_EQ(status->TextFont().pointSize(), 13);
  EXPECT_EQ(Server->CmdLineEdit->font().pointSize(), 13);
  for (TMessageWindowForm* f : {chan, torn}) {
    SCOPED_TRACE(f->Window().Target());
    EXPECT_EQ(f->TextScroller1->ShowGlyphs(), glyphs);
    EXPECT_EQ(f->TextScroller1->MaxLines(), 300);
    EXPECT_EQ(f->TextScroller1->TextFont().pointSize(), 15);
    EXPECT_EQ(f->CmdLineEdit->font().pointSize(), 15);
  }
  EXPECT_EQ(foreign->TextScroller1->MaxLines(), foreignLines);
  EXPECT_EQ(foreign->TextScroller1->TextFont().pointSize(), foreignPoints);
}

TEST_F(TornOffWindows, AServerWindowClosedWhileItsOptionsApplyGoesOnlyAfterwards) {
  QPointer<TServerWindowForm> server = Server;
  QMetaObject::invokeMethod(
      Form.get(),
      [server] {
        if (server) server->CloseWindow();
      },
      Qt::QueuedConnection);
  Server->Server().SetRuntimeOption(&OptionsRecord::ScrollBufSz, 200);
  Server->Server().ApplyWindowOptions();
  ASSERT_FALSE(server.isNull()) << "the window is still there when the call returns";
  EXPECT_EQ(Server->TextScroller1->MaxLines(), 200);
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return server.isNull();
      },
      3000));
  Server = nullptr;
}

}  // namespace
}  // namespace vemba
