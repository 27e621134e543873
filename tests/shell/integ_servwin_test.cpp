// Server window forms inside a real main window: the tab from opening to
// closing, the caption on it, the activity mark of new text in an inactive
// window, the busy logo of a connect attempt, tear-off and return, the
// configured web-address prefixes in the status view, and a status view
// that keeps following its end through a resize.

#include "server/servwin_fixture.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "shell/ui/main.h"

#include "main_windows_fixture.h"

#include <QApplication>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QPointer>

#include <gtest/gtest.h>

namespace vemba {
namespace {

class ServerFormsInMain : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    test::UseFakeLinks(Links);
  }
  void TearDown() override {
    Form.reset();
    ProcessMessages();
    SetServerLinkFactory(nullptr);
    MainWindowFixture::TearDown();
  }

  TServerWindowForm* NewServer() {
    TServerWindowForm* f = CreateServerWindowForm(*Form, "");
    f->Server().FNick = "me";
    f->Server().FUserName = "user";
    f->Server().FRealName = "Real";
    f->Server().ConnectionText = "irc.test.local";
    test::PumpFor(10);
    return f;
  }
  // Connect button, then the connect notification: registered.
  void Connect(TServerWindowForm* F) {
    F->ConnectBtn->click();
    ASSERT_FALSE(Links.empty());
    Links.back()->Connected = true;
    Links.back()->Events.OnConnect();
    ASSERT_TRUE(F->Server().FRegistered);
    ProcessMessages();
  }
  void Receive(const std::string& Bytes) {
    Links.back()->Inbound += Bytes;
    Links.back()->Events.OnRead();
  }
  // What the main loop frees once control is back in it.
  static void FlushDeletes() {
    ProcessMessages();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  int TabOf(QWidget* W) const { return Form->WindowTabs->IndexOfObject(W); }
  QString TabText(QWidget* W) const { return Form->WindowTabs->tabText(TabOf(W)); }
  // W becomes the active window, as a click on it would make it.
  void Activate(QWidget* W) {
    if (!Form->IsTornOff(W)) QApplication::setActiveWindow(Form.get());
    Form->BringWindowToFront(W);
    test::PumpFor(10);
  }

  test::ScriptedPrompts Prompts;
  std::vector<std::shared_ptr<test::FakeLinkState>> Links;
};

TEST_F(ServerFormsInMain, TheTabFollowsTheWindowFromOpeningToClosing) {
  CreateForm();
  TServerWindowForm* f = NewServer();
  ASSERT_GE(TabOf(f), 0);
  EXPECT_EQ(TabText(f), "Server/Status");
  EXPECT_EQ(Form->MdiChildren(), std::vector<QWidget*>{f});
  EXPECT_NE(dynamic_cast<TServerSubWindow*>(Form->SubWindowOf(f)), nullptr)
      << "the frame keeps a form closed by its own command until the command returns";

  // Registration names the window after the server and the nick; so does its tab.
  Connect(f);
  EXPECT_EQ(TabText(f), "irc.peer.local:me");
  EXPECT_EQ(f->windowTitle(), "irc.peer.local:me");
  Receive(":irc.test.local 001 me2 :Welcome\r\n:irc.test.local 376 me2 :End of MOTD\r\n");
  ASSERT_TRUE(f->Server().FLoggedOn);
  // The nick the server registered and its name from the welcome reply.
  EXPECT_EQ(TabText(f), "irc.test.local:me2");

  QPointer<TServerWindowForm> alive(f);
  Form->CloseWindow(f);
  EXPECT_EQ(Form->WindowTabs->count(), 0);
  FlushDeletes();
  EXPECT_TRUE(alive.isNull());
  EXPECT_NE(Links.back()->Sent.find("QUIT"), std::string::npos);
  EXPECT_TRUE(Form->MdiChildren().empty());
}

TEST_F(ServerFormsInMain, WindowsWithTheSameCaptionKeepTabsOfTheirOwn) {
  CreateForm();
  TServerWindowForm* a = NewServer();
  TServerWindowForm* b = NewServer();
  Connect(b);
  EXPECT_EQ(TabText(a), "Server/Status");
  EXPECT_EQ(TabText(b), "irc.peer.local:me");
  // The end of the connection names it "Server/Status" again.
  b->Server().CloseConnection();
  EXPECT_EQ(TabText(b), "Server/Status");
  EXPECT_EQ(TabText(a), "Server/Status");
  EXPECT_EQ(Form->WindowTabs->count(), 2);
}

TEST_F(ServerFormsInMain, NewTextInAnInactiveWindowMarksItsTabUntilItIsActivated) {
  CreateForm();
  TServerWindowForm* a = NewServer();
  TServerWindowForm* b = NewServer();
  Activate(b);
  Form->SelectWindowTab(b);
  ASSERT_EQ(Form->CurrentTabWindow(), b);

  struct Row {
    const char* Line;
    bool Marks;
  } rows[] = {
      {"\x13raw server text", false},  // type 19: never activity
      {"\x02 someone joined", false},
      {"\x10info arrived", true},  // type 16
  };
  for (const Row& r : rows) {
    a->Server().DisplayMessage(r.Line);
    EXPECT_EQ(Form->HasNewActivity(a), r.Marks) << r.Line;
  }
  test::PumpFor(20);
  EXPECT_GT(test::RedPixelsInTab(*Form, TabOf(a)), 0) << "drawn red and underlined";
  EXPECT_EQ(test::RedPixelsInTab(*Form, TabOf(b)), 0);

  // Text in the active window marks nothing.
  b->Server().DisplayMessage("\x10info here");
  EXPECT_FALSE(Form->HasNewActivity(b));

  // A click on its tab brings it up and clears the mark.
  Form->WindowTabsClick(TabOf(a));
  test::PumpFor(20);
  EXPECT_FALSE(Form->HasNewActivity(a));
  EXPECT_EQ(Form->CurrentTabWindow(), a);
  EXPECT_EQ(test::RedPixelsInTab(*Form, TabOf(a)), 0);
}

TEST_F(ServerFormsInMain, AConnectAttemptAnimatesTheLogoUntilLogonOrTheEnd) {
  CreateForm();
  TServerWindowForm* f = NewServer();
  EXPECT_FALSE(Form->Busy());
  Connect(f);
  EXPECT_TRUE(Form->Busy());
  Receive(":irc.test.local 001 me :Welcome\r\n:irc.test.local 376 me :End of MOTD\r\n");
  EXPECT_FALSE(Form->Busy());

  f->Server().CloseConnection();
  f->ConnectBtn->click();
  EXPECT_TRUE(Form->Busy());
  f->ConnectBtn->click();  // "Cancel"
  EXPECT_FALSE(Form->Busy());
}

TEST_F(ServerFormsInMain, TornOffAndReturnedTheWindowKeepsItsTabActivityAndClosing) {
  CreateForm();
  TServerWindowForm* other = NewServer();
  TServerWindowForm* f = NewServer();
  Form->TearOff(f, "Server/Status");
  test::PumpFor(20);
  ASSERT_TRUE(Form->IsTornOff(f));
  EXPECT_EQ(Form->WindowTabs->TabObject(1), f);
  Activate(other);
  f->Server().DisplayMessage("\x01notice while torn off");
  EXPECT_TRUE(Form->HasNewActivity(f));

  Form->ReturnToFrame(f);
  test::PumpFor(20);
  ASSERT_FALSE(Form->IsTornOff(f));
  EXPECT_NE(dynamic_cast<TServerSubWindow*>(Form->SubWindowOf(f)), nullptr);
  // The new sub-window still activates the form: the mark goes.
  Activate(f);
  EXPECT_FALSE(Form->HasNewActivity(f));
  EXPECT_EQ(Form->CurrentTabWindow(), f);

  // Closed while torn off, the window goes and takes its tab.
  Form->TearOff(f, "Server/Status");
  test::PumpFor(20);
  QPointer<TServerWindowForm> alive(f);
  f->close();
  FlushDeletes();
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(Form->WindowTabs->count(), 1);
  EXPECT_EQ(Form->TornOffWindows.Count(), 0);
}

TEST_F(ServerFormsInMain, TheStatusViewMarksExactlyTheConfiguredPrefixes) {
  struct Row {
    const char* Ini;
    const char* Expected;
  } rows[] = {
      {"[HyperText]\nTagCount=1\nTag1=gopher://\n", "\x10see \x06gopher://a.b\x06 and http://c.d"},
      {"", "\x10see gopher://a.b and \x06http://c.d\x06"},
  };
  for (const Row& r : rows) {
    test::WriteUtilityIni(r.Ini);
    CreateForm();
    TServerWindowForm* f = NewServer();
    f->Server().DisplayMessage("\x10see gopher://a.b and http://c.d");
    const int n = statusview::TextCount(f->TextScroller1);
    ASSERT_GT(n, 0);
    // After the time stamp.
    const std::string shown = statusview::Text(f->TextScroller1, n - 1);
    const std::string expected = r.Expected;
    ASSERT_GE(shown.size(), expected.size());
    EXPECT_EQ(shown.substr(shown.size() - expected.size()), expected) << r.Ini;
    Form.reset();
    ProcessMessages();
  }
}

TEST_F(ServerFormsInMain, AfterAResizeNewLinesStillScrollIn) {
  for (bool wrap : {false, true}) {
    CreateForm();
    TServerWindowForm* f = NewServer();
    f->Server().SetRuntimeOption(&OptionsRecord::AutoWrap, wrap);
    QMdiSubWindow* sub = Form->SubWindowOf(f);
    sub->resize(500, 400);
    test::PumpFor(20);
    for (int i = 0; i < 200; ++i) f->Server().DisplayMessage("\x10line " + std::to_string(i));
    test::PumpFor(20);
    ASSERT_TRUE(statusview::AtEnd(f->TextScroller1)) << wrap;
    sub->resize(400, 250);
    test::PumpFor(20);
    EXPECT_TRUE(statusview::AtEnd(f->TextScroller1)) << wrap;
    f->Server().DisplayMessage("\x10one more");
    test::PumpFor(20);
    EXPECT_TRUE(statusview::AtEnd(f->TextScroller1)) << wrap;
    Form.reset();
    ProcessMessages();
  }
}

TEST_F(ServerFormsInMain, TheEndOfAConnectionBringsTheCommandBarBack) {
  CreateForm();
  TServerWindowForm* f = NewServer();
  f->ShowCommandBar1->trigger();  // hidden by the user
  ASSERT_TRUE(f->CommandBarPanel->isHidden());
  Connect(f);
  EXPECT_TRUE(f->CommandBarPanel->isHidden()) << "stays as the user left it while connected";
  Links.back()->Connected = false;
  Links.back()->Events.OnDisconnect();
  EXPECT_FALSE(f->CommandBarPanel->isHidden());
  EXPECT_TRUE(f->ShowCommandBar1->isChecked());
}

}  // namespace
}  // namespace vemba
