// Conversation windows made by the connections inside a real main window:
// the own JOIN opens a channel window in the frame with its tab, a private
// message opens a query, text arriving while a window is inactive marks its
// tab until it is activated, a partner's new nick renames the tab, and a
// closed window parts and takes its tab away.

#include "channels/ui/childwin_form.h"
#include "server/servwin_fixture.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "textview/ui/txtscrol.h"
#include "shell/ui/main.h"

#include "main_windows_fixture.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba {
namespace {

class ConversationFormsInMain : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    SetServerLinkFactory([this](TServerLinkEvents Events) {
      auto state = std::make_shared<test::FakeLinkState>();
      state->Events = std::move(Events);
      Links.push_back(state);
      return std::make_unique<test::FakeLink>(state);
    });
    CreateForm();
    InstallConversationWindows(*Form);
    Server = CreateServerWindowForm(*Form, "");
    TServerWindow& s = Server->Server();
    s.FNick = "me";
    s.FUserName = "user";
    s.FRealName = "Real";
    s.ConnectionText = "irc.test.local";
    test::PumpFor(10);
    Server->ConnectBtn->click();
    ASSERT_FALSE(Links.empty());
    Links.back()->Connected = true;
    Links.back()->Events.OnConnect();
    Receive(":irc.test.local 001 me :Welcome\r\n:irc.test.local 376 me :End of MOTD\r\n");
    ASSERT_TRUE(s.FLoggedOn);
  }
  void TearDown() override {
    if (Form) RemoveConversationWindows(*Form);
    Form.reset();
    ProcessMessages();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetServerLinkFactory(nullptr);
    MainWindowFixture::TearDown();
  }

  void Receive(const std::string& Bytes) {
    Links.back()->Inbound += Bytes;
    Links.back()->Events.OnRead();
    ProcessMessages();
  }
  std::string Sent() const { return Links.back()->Sent; }
  // The conversation window form of Target in the frame, or null.
  TMessageWindowForm* Conversation(const std::string& Target) const {
    for (QWidget* w : Form->MdiChildren())
      if (auto* f = dynamic_cast<TMessageWindowForm*>(w); f && f->Window().Target() == Target) return f;
    return nullptr;
  }
  int TabOf(QWidget* W) const { return Form->WindowTabs->IndexOfObject(W); }
  QString TabText(QWidget* W) const { return Form->WindowTabs->tabText(TabOf(W)); }
  void Activate(QWidget* W) {
    QApplication::setActiveWindow(Form.get());
    Form->BringWindowToFront(W);
    test::PumpFor(10);
  }
  static bool Shows(TMessageWindowForm& F, const std::string& Text) {
    for (int i = 0; i < F.TextScroller1->TextCount(); ++i)
      if (F.TextScroller1->Text(i).find(Text) != std::string::npos) return true;
    return false;
  }

  // A PART for Channel went out.
  bool PartIssued(const std::string& Channel) const {
    return Sent().find("PART " + Channel) != std::string::npos;
  }

  test::ScriptedPrompts Prompts;
  std::vector<std::shared_ptr<test::FakeLinkState>> Links;
  TServerWindowForm* Server = nullptr;
};

TEST_F(ConversationFormsInMain, AJoinOpensAChannelWindowWithItsTabUntilItIsClosed) {
  Receive(":me!user@host JOIN :#chan\r\n");
  TMessageWindowForm* chan = Conversation("#chan");
  ASSERT_NE(chan, nullptr) << "the own JOIN makes a channel window in the frame";
  EXPECT_EQ(chan->Window().Kind(), TWindowKind::Channel);
  ASSERT_GE(TabOf(chan), 0);
  EXPECT_EQ(TabText(chan), "#chan");
  EXPECT_NE(Form->SubWindowOf(chan), nullptr);
  EXPECT_NE(Sent().find("MODE #chan\r\n"), std::string::npos);

  // Lines of the channel reach its window, not the status view.
  Receive(":irc.test.local 353 me = #chan :@me other\r\n:irc.test.local 366 me #chan :End\r\n"
          ":irc.test.local 324 me #chan +nt\r\n");
  EXPECT_EQ(chan->NamesList->count(), 2);
  EXPECT_EQ(chan->windowTitle(), "#chan [+nt]") << "the caption shows the modes; the tab keeps the name";
  EXPECT_EQ(TabText(chan), "#chan");

  // Text while the server window is the active one marks the tab; the
  // window's activation clears it.
  Activate(Server);
  ASSERT_EQ(Form->CurrentTabWindow(), Server);
  Receive(":other!o@h PRIVMSG #chan :hello there\r\n");
  EXPECT_TRUE(Shows(*chan, "hello there"));
  EXPECT_TRUE(Form->HasNewActivity(chan));
  test::PumpFor(20);
  EXPECT_GT(test::RedPixelsInTab(*Form, TabOf(chan)), 0);
  Form->WindowTabsClick(TabOf(chan));
  test::PumpFor(20);
  EXPECT_EQ(Form->CurrentTabWindow(), chan);
  EXPECT_FALSE(Form->HasNewActivity(chan));
  EXPECT_EQ(test::RedPixelsInTab(*Form, TabOf(chan)), 0);
  // Text in the active window marks nothing.
  Receive(":other!o@h PRIVMSG #chan :seen at once\r\n");
  EXPECT_FALSE(Form->HasNewActivity(chan));

  // Closed by the user: it parts and its tab goes with it.
  QPointer<TMessageWindowForm> alive(chan);
  const int tabs = Form->WindowTabs->count();
  Form->CloseWindow(chan);
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(Form->WindowTabs->count(), tabs - 1);
  EXPECT_LT(TabOf(Server), Form->WindowTabs->count());
  EXPECT_TRUE(PartIssued("#chan"));
  EXPECT_EQ(Conversation("#chan"), nullptr);
}

TEST_F(ConversationFormsInMain, APrivateMessageOpensAQueryWhoseTabFollowsThePartner) {
  Activate(Server);
  Receive(":pal!p@h PRIVMSG me :psst\r\n");
  TMessageWindowForm* query = Conversation("pal");
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->Window().Kind(), TWindowKind::Query);
  EXPECT_EQ(TabText(query), "pal");
  EXPECT_TRUE(Shows(*query, "psst"));

  // A new nick of the partner renames its tab and only its tab.
  Receive(":pal!p@h NICK :buddy\r\n");
  EXPECT_EQ(TabText(query), "buddy");
  EXPECT_EQ(query->windowTitle(), "buddy");
  EXPECT_EQ(TabText(Server), "irc.test.local:me");

  // The server window's close takes the query with it.
  QPointer<TMessageWindowForm> alive(query);
  Form->CloseWindow(Server);
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(Form->WindowTabs->count(), 0);
}

TEST_F(ConversationFormsInMain, WithoutMessageInterruptsANewQueryLeavesTheFocusWhereItWas) {
  Server->Server().FOptions.NoMsgInterrupts = true;
  Server->Server().FOptions.DedicatedMsgWins = true;
  Activate(Server);
  ASSERT_EQ(Form->CurrentTabWindow(), Server);
  Receive(":pal!p@h PRIVMSG me :psst\r\n");
  TMessageWindowForm* query = Conversation("pal");
  ASSERT_NE(query, nullptr);
  test::PumpFor(20);
  EXPECT_EQ(Form->CurrentTabWindow(), Server) << "the server window keeps the focus";
  EXPECT_TRUE(Form->HasNewActivity(query)) << "the new window is marked as having unseen text";
}

TEST_F(ConversationFormsInMain, APrivateNoticeForTheCurrentWindowReachesTheWindowThatWasCurrent) {
  Server->Server().FOptions.PrivNoticeDest = 2;
  Receive(":me!user@host JOIN :#chan\r\n");
  TMessageWindowForm* chan = Conversation("#chan");
  ASSERT_NE(chan, nullptr);
  Activate(chan);
  ASSERT_EQ(Form->CurrentTabWindow(), chan);
  Receive(":pal!p@h NOTICE me :look here\r\n");
  EXPECT_TRUE(Shows(*chan, "look here"));
}

}  // namespace
}  // namespace vemba
