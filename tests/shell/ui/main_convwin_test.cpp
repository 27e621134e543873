// Conversation windows torn off the main window ("Keep on Top") and the
// connection's options applied to every window of the connection: a
// torn-off window is listed with its target, still found and still
// closed by its server window, and takes new options like the others.

#include "shell/convwin_fixture.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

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
      CreateMessageWindowForm(*Form, *other, "#elsewhere", TWindowKind::Channel, Qt::WindowNoState));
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

// A server that forces the client into channel after channel: each JOIN
// opens a window that comes up active with its tab selected, the one before
// it goes inactive, and the Window menu follows the frame.
class ForcedJoins : public TornOffWindows {
 protected:
  QMdiSubWindow* SubOf(QWidget* W) const { return Form->SubWindowOf(W); }
  std::vector<QMdiSubWindow*> ShownActive() const {
    std::vector<QMdiSubWindow*> out;
    for (QMdiSubWindow* s : Form->MdiArea()->subWindowList())
      if (s->windowState() & Qt::WindowActive) out.push_back(s);
    return out;
  }
  bool WindowMenuEnabled() const {
    for (QAction* a : {Form->Close1, Form->Cascade1, Form->Tile1, Form->ArrangeIcons1, Form->MinimizeAll1})
      if (!a->isEnabled()) return false;
    return true;
  }
};

TEST_F(ForcedJoins, EachNewWindowIsActiveWithItsTabAndThePreviousOneIsNot) {
  QApplication::setActiveWindow(Form.get());
  std::vector<TMessageWindowForm*> opened;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "#forced" + std::to_string(i);
    TMessageWindowForm* w = Join(name);
    ASSERT_NE(w, nullptr) << name;
    ASSERT_EQ(Form->MdiArea()->activeSubWindow(), SubOf(w)) << name;
    ASSERT_EQ(ShownActive(), std::vector<QMdiSubWindow*>{SubOf(w)}) << name;
    if (!opened.empty()) {
      EXPECT_FALSE(SubOf(opened.back())->windowState() & Qt::WindowActive) << name;
    }
    EXPECT_EQ(Form->CurrentTabWindow(), w) << name;
    EXPECT_EQ(TabText(w), QString::fromStdString(name));
    EXPECT_TRUE(WindowMenuEnabled()) << name;
    opened.push_back(w);
  }
  // The connection finds every one of them, the router knows each as its own.
  for (TMessageWindowForm* w : opened) {
    EXPECT_EQ(Server->Server().FindTargetWindow(w->Window().Target()).Window, &w->Window());
    EXPECT_TRUE(Form->IsOwnWindow(w));
  }
  EXPECT_EQ(ActiveConnectionForm(*Form), Server);

  // A click on an old tab brings its window back as the active one.
  Form->WindowTabsClick(TabOf(opened[7]));
  test::PumpFor(10);
  EXPECT_EQ(Form->MdiArea()->activeSubWindow(), SubOf(opened[7]));
  EXPECT_EQ(ShownActive(), std::vector<QMdiSubWindow*>{SubOf(opened[7])});
  EXPECT_EQ(Form->CurrentTabWindow(), opened[7]);
}

TEST_F(ForcedJoins, ManyWindowsOpenedInOneReadHaveTheirTabsAtOnceInOrder) {
  QApplication::setActiveWindow(Form.get());
  std::string burst;
  for (int i = 0; i < 40; ++i) burst += ":me!user@host JOIN :#burst" + std::to_string(i) + "\r\n";
  Links.back()->Inbound += burst;
  Links.back()->Events.OnRead();
  // Still inside the read's handling: every window has its tab, in order.
  ASSERT_EQ(Form->WindowTabs->count(), 41);  // the server window's and the forty
  for (int i = 0; i < 40; ++i) {
    TMessageWindowForm* w = Conversation("#burst" + std::to_string(i));
    ASSERT_NE(w, nullptr) << i;
    EXPECT_EQ(TabOf(w), i + 1) << i;
    EXPECT_EQ(TabText(w), QString("#burst%1").arg(i));
  }
  TMessageWindowForm* last = Conversation("#burst39");
  EXPECT_EQ(Form->CurrentTabWindow(), last);
  test::PumpFor(10);
  EXPECT_EQ(Form->WindowTabs->currentIndex(), TabOf(last));
  EXPECT_FALSE(Form->WindowTabs->isHidden());
  // Laid out one after the other.
  for (int i = 1; i < Form->WindowTabs->count(); ++i)
    EXPECT_LE(Form->WindowTabs->tabRect(i - 1).right(), Form->WindowTabs->tabRect(i).left()) << i;
  // A click on a tab of the burst selects its window.
  TMessageWindowForm* third = Conversation("#burst2");
  QTest::mouseClick(Form->WindowTabs, Qt::LeftButton, {}, Form->WindowTabs->tabRect(TabOf(third)).center());
  test::PumpFor(10);
  EXPECT_EQ(Form->MdiArea()->activeSubWindow(), SubOf(third));
}

// Ctrl+F4 in a window's input line closes that window (which parts the
// channel), among many open, and the others stay; the system menu shows
// the keys.
TEST_F(ForcedJoins, CtrlF4ClosesTheWindowWithTheFocusAndOnlyIt) {
  QApplication::setActiveWindow(Form.get());
  std::vector<QPointer<TMessageWindowForm>> opened;
  for (int i = 0; i < 12; ++i) opened.emplace_back(Join("#keys" + std::to_string(i)));
  ASSERT_TRUE(QKeySequence::keyBindings(QKeySequence::Close).contains(QKeySequence(Qt::CTRL | Qt::Key_F4)));
  QStringList menu;
  for (QAction* item : SubOf(opened[4])->systemMenu()->actions()) menu << item->text();
  EXPECT_TRUE(menu.contains("&Close\tCtrl+F4")) << menu.join(", ").toStdString();
  for (int closing : {4, 11, 0}) {
    SCOPED_TRACE(closing);
    Activate(opened[size_t(closing)]);
    opened[size_t(closing)]->CmdLineEdit->setFocus(Qt::MouseFocusReason);
    test::PumpFor(10);
    QTest::keyClick(opened[size_t(closing)]->CmdLineEdit, Qt::Key_F4, Qt::ControlModifier);
    const std::string name = "#keys" + std::to_string(closing);
    EXPECT_TRUE(test::WaitUntil([&] { return Conversation(name) == nullptr; }, 3000));
    EXPECT_TRUE(PartIssued(name));
  }
  int left = 0;
  for (int i = 0; i < 12; ++i) left += Conversation("#keys" + std::to_string(i)) ? 1 : 0;
  EXPECT_EQ(left, 9);
}

TEST_F(ForcedJoins, AQueryRenamedByNickIsFoundByItsNewNameOnly) {
  Receive(":bob!b@h PRIVMSG me :hello\r\n");
  TMessageWindowForm* query = Conversation("bob");
  ASSERT_NE(query, nullptr);
  TServerWindow& server = Server->Server();
  EXPECT_EQ(server.FindTargetWindow("BOB").Window, &query->Window());
  Receive(":bob!b@h NICK :Robert\r\n");
  ASSERT_EQ(query->Window().Target(), "Robert");
  EXPECT_EQ(server.FindTargetWindow("robert").Window, &query->Window());
  EXPECT_FALSE(server.FindTargetWindow("bob"));
  // A new query by the old name is a window of its own.
  Receive(":bob!b@h PRIVMSG me :again\r\n");
  TMessageWindowForm* second = Conversation("bob");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, query);
  EXPECT_EQ(server.FindTargetWindow("bob").Window, &second->Window());
  EXPECT_EQ(server.FindTargetWindow("Robert").Window, &query->Window());
  // Closed, it is not found any more.
  QPointer<TMessageWindowForm> gone(query);
  Form->CloseWindow(query);
  ASSERT_TRUE(Gone(gone));
  EXPECT_FALSE(server.FindTargetWindow("Robert"));
  EXPECT_EQ(server.FindTargetWindow("bob").Window, &second->Window());
}

TEST_F(ForcedJoins, AServerWindowOfTheConnectDialogOpensItsChannelsToo) {
  // The connection dialog's way makes the form straight in the frame.
  TServerWindowForm* second = TServerWindowForm::CreateServerWindow(Form->MdiArea(), "");
  test::LogOnOverFakeLink(*second, Links);
  EXPECT_TRUE(Form->IsOwnWindow(second));
  TMessageWindowForm* w = Join("#second");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Window().ServerWindow(), &second->Server());
  EXPECT_EQ(Form->MdiArea()->activeSubWindow(), SubOf(w));
  EXPECT_EQ(ActiveConnectionForm(*Form), second);
}

TEST_F(ForcedJoins, ClosingWindowsKeepsEveryTabOnItsOwnWindow) {
  std::vector<QPointer<TMessageWindowForm>> opened;
  for (int i = 0; i < 12; ++i) opened.emplace_back(Join("#c" + std::to_string(i)));
  // From the middle, the end and the front: the tabs after each close move up.
  for (int i : {5, 11, 0, 6}) {
    SCOPED_TRACE(i);
    QPointer<TMessageWindowForm> gone = opened[size_t(i)];
    Form->CloseWindow(gone);
    ASSERT_TRUE(Gone(gone));
    for (const QPointer<TMessageWindowForm>& w : opened) {
      if (!w) continue;
      const int tab = TabOf(w);
      ASSERT_GE(tab, 0);
      EXPECT_EQ(Form->WindowTabs->TabObject(tab), w.data());
      EXPECT_EQ(Form->WindowTabs->tabText(tab), QString::fromStdString(w->Window().Target()));
    }
  }
  EXPECT_EQ(Form->WindowTabs->count(), 1 + 8) << "the server window's and the eight left";
  EXPECT_FALSE(Form->IsOwnWindow(opened[5].data()));
}

TEST_F(ForcedJoins, AMaximisedWindowPassesItsStateToTheNextAndTheMenuFollowsTheFrame) {
  QApplication::setActiveWindow(Form.get());
  TMessageWindowForm* first = Join("#first");
  SubOf(first)->showMaximized();
  test::PumpFor(10);
  TMessageWindowForm* second = Join("#second");
  EXPECT_EQ(Form->MdiArea()->activeSubWindow(), SubOf(second));
  EXPECT_TRUE(SubOf(second)->isMaximized());
  EXPECT_FALSE(SubOf(first)->isMaximized());
  EXPECT_TRUE(WindowMenuEnabled());

  for (QWidget* w : Form->MdiChildren()) Form->CloseWindow(w);
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Form->MdiChildren().empty() && !Form->Close1->isEnabled();
      },
      3000));
  EXPECT_FALSE(WindowMenuEnabled());
  Server = nullptr;
}

}  // namespace
}  // namespace vemba
