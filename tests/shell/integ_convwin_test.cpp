// Conversation windows made by the connections inside a real main window:
// the own JOIN opens a channel window in the frame with its tab, a private
// message opens a query, text arriving while a window is inactive marks its
// tab until it is activated, a partner's new nick renames the tab, a
// closed window parts and takes its tab away, a query that comes while
// another program is in front (or without message interrupts) leaves the
// keyboard where it was, and one the user's event suppresses is not made.

#include "channels/ui/childwin_form.h"
#include "channels/ui/names_view.h"
#include "server/automation_seam.h"
#include "server/servwin_fixture.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "textview/ui/txtscrol.h"
#include "shell/ui/main.h"
#include "platform/ui/appstate.h"
#include "server/ui/autoexec.h"

#include "convwin_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba {
namespace {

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
  Receive(
      ":irc.test.local 353 me = #chan :@me other\r\n:irc.test.local 366 me #chan :End\r\n"
      ":irc.test.local 324 me #chan +nt\r\n");
  EXPECT_EQ(chan->NamesList->model()->rowCount(), 2);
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
  Server->Server().SetRuntimeOption(&OptionsRecord::NoMsgInterrupts, true);
  Server->Server().SetRuntimeOption(&OptionsRecord::DedicatedMsgWins, true);
  Activate(Server);
  ASSERT_EQ(Form->CurrentTabWindow(), Server);
  Receive(":pal!p@h PRIVMSG me :psst\r\n");
  TMessageWindowForm* query = Conversation("pal");
  ASSERT_NE(query, nullptr);
  test::PumpFor(20);
  EXPECT_EQ(Form->CurrentTabWindow(), Server) << "the server window keeps the focus";
  EXPECT_TRUE(Form->HasNewActivity(query)) << "the new window is marked as having unseen text";
}

// The user types in a channel window's input line when a private message
// opens a query.
class NewWindowsAndTheKeyboard : public ConversationFormsInMain {
 protected:
  void SetUp() override {
    ConversationFormsInMain::SetUp();
    Receive(":me!user@host JOIN :#chan\r\n");
    Chan = Conversation("#chan");
    ASSERT_NE(Chan, nullptr);
    Activate(Chan);
    Chan->CmdLineEdit->setPlainText("half a li");
    Chan->CmdLineEdit->moveCursor(QTextCursor::End);
    Chan->CmdLineEdit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Chan->CmdLineEdit);
  }
  void TearDown() override {
    SetApplicationActiveQuery(nullptr);
    ConversationFormsInMain::TearDown();
  }
  // The keyboard is where the user left it, with the half-typed line.
  void ExpectTheKeyboardInTheChannel() {
    EXPECT_EQ(Form->MdiArea()->activeSubWindow(), Form->SubWindowOf(Chan));
    EXPECT_EQ(Form->CurrentTabWindow(), Chan);
    EXPECT_EQ(QApplication::focusWidget(), Chan->CmdLineEdit);
    EXPECT_EQ(Chan->CmdLineEdit->toPlainText(), "half a li");
    EXPECT_EQ(Chan->CmdLineEdit->textCursor().position(), 9);
  }
  TMessageWindowForm* Chan = nullptr;
};

TEST_F(NewWindowsAndTheKeyboard, AQueryWhileAnotherProgramIsInFrontComesUpMinimisedWithoutTheFocus) {
  SetApplicationActiveQuery([] { return false; });
  Receive(":pal!p@h PRIVMSG me :psst\r\n");
  test::PumpFor(20);
  TMessageWindowForm* query = Conversation("pal");
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(Shows(*query, "psst"));
  EXPECT_TRUE(Form->IsWindowMinimized(query));
  EXPECT_TRUE(Form->HasNewActivity(query));
  ExpectTheKeyboardInTheChannel();

  // Back in the program, the user picks the query's tab: it is the active
  // window from then on.
  SetApplicationActiveQuery(nullptr);
  Form->WindowTabsClick(TabOf(query));
  test::PumpFor(20);
  EXPECT_EQ(Form->MdiArea()->activeSubWindow(), Form->SubWindowOf(query));
  EXPECT_EQ(Form->CurrentTabWindow(), query);
}

TEST_F(NewWindowsAndTheKeyboard, WithoutMessageInterruptsTheFocusStaysWhereItWas) {
  Server->Server().SetRuntimeOption(&OptionsRecord::NoMsgInterrupts, true);
  Receive(":pal!p@h PRIVMSG me :psst\r\n");
  test::PumpFor(20);
  TMessageWindowForm* query = Conversation("pal");
  ASSERT_NE(query, nullptr);
  EXPECT_FALSE(Form->IsWindowMinimized(query)) << "the program is in front: the query shows as usual";
  EXPECT_TRUE(Form->HasNewActivity(query));
  ExpectTheKeyboardInTheChannel();
}

TEST_F(NewWindowsAndTheKeyboard, WithMessageInterruptsANewQueryTakesTheFocus) {
  Receive(":pal!p@h PRIVMSG me :psst\r\n");
  test::PumpFor(20);
  TMessageWindowForm* query = Conversation("pal");
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(Form->MdiArea()->activeSubWindow(), Form->SubWindowOf(query));
  EXPECT_EQ(QApplication::focusWidget(), query->CmdLineEdit);
  EXPECT_EQ(Chan->CmdLineEdit->toPlainText(), "half a li");
}

TEST_F(ConversationFormsInMain, AMessageThatTheIncomingEventSuppressesOpensNoWindowAndIsNotShown) {
  // The user's event line for ON INCOMING is the suppress mark alone.
  struct TSuppressIncoming final : TAutomation {
    bool MatchEvent(TServerWindow&, const TEventQuery& Query, std::string& Command) override {
      if (Query.EventName != "ON INCOMING") return false;
      Command = ":-";
      return true;
    }
  } events;
  SetAutomation(&events);
  Receive(":pal!p@h PRIVMSG me :psst\r\n");
  SetAutomation(nullptr);
  EXPECT_EQ(Conversation("pal"), nullptr);
  for (int i = 0; i < statusview::TextCount(Server->TextScroller1); ++i)
    EXPECT_EQ(statusview::Text(Server->TextScroller1, i).find("psst"), std::string::npos)
        << "status line " << i;

  // Without the event the next message opens the query as usual.
  Receive(":pal!p@h PRIVMSG me :again\r\n");
  TMessageWindowForm* query = Conversation("pal");
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(Shows(*query, "again"));
}

TEST_F(ConversationFormsInMain, APrivateNoticeForTheCurrentWindowReachesTheWindowThatWasCurrent) {
  Server->Server().SetRuntimeOption(&OptionsRecord::PrivNoticeDest, 2);
  Receive(":me!user@host JOIN :#chan\r\n");
  TMessageWindowForm* chan = Conversation("#chan");
  ASSERT_NE(chan, nullptr);
  Activate(chan);
  ASSERT_EQ(Form->CurrentTabWindow(), chan);
  Receive(":pal!p@h NOTICE me :look here\r\n");
  EXPECT_TRUE(Shows(*chan, "look here"));
}

TEST_F(ConversationFormsInMain, AutoexecCommandsOpensTheEditorOfTheCurrentChildsConnection) {
  Server->Server().FProfileFile = "autoexec.ini";
  Receive(":me!user@host JOIN :#chan\r\n");
  TMessageWindowForm* chan = Conversation("#chan");
  ASSERT_NE(chan, nullptr);
  ASSERT_TRUE(Form->AutoexecCommands1->isEnabled());
  for (QWidget* current : {static_cast<QWidget*>(chan), static_cast<QWidget*>(Server)}) {
    Activate(current);
    ASSERT_EQ(Form->CurrentTabWindow(), current);
    Form->AutoexecCommands1->trigger();
    std::vector<TAutoExecForm*> editors;
    for (QWidget* w : Server->findChildren<QWidget*>())
      if (auto* e = dynamic_cast<TAutoExecForm*>(w)) editors.push_back(e);
    ASSERT_EQ(editors.size(), 1u) << "the editor belongs to the connection's server window";
    EXPECT_EQ(editors[0]->FileName(), Server->Server().FProfileFile);
    delete editors[0];
  }
}

TEST_F(ConversationFormsInMain, NewWindowAndQueryOpenTheirWindowsInTheFrame) {
  TServerWindow& s = Server->Server();
  s.ProcessCommand(&s, "/newwindow notes");
  TMessageWindowForm* notes = Conversation("notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->Window().Kind(), TWindowKind::Display);
  EXPECT_TRUE(notes->CmdLineEdit->isHidden());
  EXPECT_GE(TabOf(notes), 0);
  s.ProcessCommand(&s, "/display > notes written by a command");
  EXPECT_TRUE(Shows(*notes, "written by a command"));
  s.ProcessCommand(&s, "/query pal hello pal");
  TMessageWindowForm* query = Conversation("pal");
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->Window().Kind(), TWindowKind::Query);
  EXPECT_TRUE(Shows(*query, "hello pal"));
  EXPECT_NE(Sent().find("PRIVMSG pal :hello pal\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vemba
