// The conversation window's form, offscreen through its real widgets: the
// input line's keys, the names pane, the kinds' differences, the default
// size from the profile, closing after a kick, and a picture of a channel.

#include "channel_fixture.h"

#include "channels/ui/childwin_form.h"
#include "foundation/utils.h"

#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;

// Here the forms create their own message windows instead of going through Open, so the fixture's
// Windows stays empty and the forms have to be cleaned up separately.
class FormTest : public ChannelTest {
 protected:
  // The forms were built on *Win, so they go before the base TearDown takes the server window
  // down. A form that has already deleted itself is null here and is skipped.
  void TearDown() override {
    for (auto& f : Forms)
      if (f) delete f.data();
    ChannelTest::TearDown();
  }
  TMessageWindowForm* Make(TWindowKind Kind, const std::string& Target) {
    auto* form = Kind == TWindowKind::Display ? TMessageWindowForm::CreateDisplay(nullptr, *Win, Target)
                                              : TMessageWindowForm::CreateWindow(nullptr, *Win, Target, Kind);
    Forms.emplace_back(form);
    return form;
  }
  // sendEvent delivers the key directly and returns after it was handled, so a test can check the
  // result on the next line without focus or an event loop.
  static void Key(QWidget* W, int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, K, M);
    QCoreApplication::sendEvent(W, &press);
  }
  static void Type(TMessageWindowForm* F, const QString& Text) {
    F->CmdLineEdit->setPlainText(Text);
    Key(F->CmdLineEdit, Qt::Key_Return);
  }
  // QPointer turns null when its form is destroyed. A plain pointer would dangle after a window
  // closes itself and would be deleted twice.
  std::vector<QPointer<TMessageWindowForm>> Forms;
};

// The text is cut at the line break into two messages, and each becomes a history entry of its
// own, so Up brings back "world" and not the whole input.
TEST_F(FormTest, EnterSendsTheInputLineAndEmptiesIt) {
  auto* f = Make(TWindowKind::Channel, "#chat");
  Type(f, "hello\nworld");
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG #chat :hello", "PRIVMSG #chat :world"));
  EXPECT_TRUE(f->CmdLineEdit->toPlainText().isEmpty());
  EXPECT_EQ(f->TextLineCount(), 2);
  Key(f->CmdLineEdit, Qt::Key_Up);
  EXPECT_EQ(f->CmdLineEdit->toPlainText(), "world");
  Key(f->CmdLineEdit, Qt::Key_Down);
  EXPECT_TRUE(f->CmdLineEdit->toPlainText().isEmpty());
}

// The pane lists the members sorted, "@Alice", "bob+", "zed". Completion ignores case and drops
// the mark, so "al" becomes "Alice" with a blank after it.
TEST_F(FormTest, TabCompletesFromTheNamesPaneAndTheListShowsTheMembers) {
  auto* f = Make(TWindowKind::Channel, "#chat");
  f->Window().FillNamesList({"zed", "@Alice", "bob+"});
  ASSERT_EQ(f->NamesList->count(), 3);
  EXPECT_EQ(f->NamesList->item(0)->text(), "@Alice");
  f->CmdLineEdit->setPlainText("hi al");
  Key(f->CmdLineEdit, Qt::Key_Tab);
  EXPECT_EQ(f->CmdLineEdit->toPlainText(), "hi Alice ");
  f->Window().ProcessEvent(ecPart, "zed", "z@h", "");
  EXPECT_EQ(f->NamesList->count(), 2);
}

TEST_F(FormTest, KindsDifferInPaneInputAndPreset) {
  auto* chan = Make(TWindowKind::Channel, "#c");
  auto* query = Make(TWindowKind::Query, "pal");
  auto* nd = Make(TWindowKind::NonDedicated, NonDedicatedTarget);
  auto* display = Make(TWindowKind::Display, "out");
  EXPECT_FALSE(chan->ChannelPane->isHidden());
  EXPECT_TRUE(query->ChannelPane->isHidden());
  EXPECT_EQ(nd->CmdLineEdit->toPlainText(), "/msg ");
  // The caret stands behind the five characters of "/msg ", ready for a nick.
  EXPECT_EQ(nd->CmdLineEdit->textCursor().position(), 5);
  EXPECT_TRUE(display->CmdLineEdit->isHidden());
  EXPECT_EQ(display->Window().FInputHistory, nullptr);
  EXPECT_EQ(chan->windowTitle(), "#c");
  chan->Window().SetChannelModes("+nt");
  EXPECT_EQ(chan->windowTitle(), "#c [+nt]");
  EXPECT_EQ(nd->windowTitle(), QString::fromUtf8("\u00abMessages\u00bb"));
}

// The options are set before the form is made, and the form is shown and given time for its
// layout, because a splitter has no real sizes until then.
TEST_F(FormTest, NamesPaneSideAndWidthFollowTheOptions) {
  Win->FOptions.LeftNickList = true;
  Win->FOptions.WideNickList = true;
  auto* f = Make(TWindowKind::Channel, "#c");
  f->resize(600, 300);
  f->show();
  PumpFor(20);
  EXPECT_EQ(f->Splitter->widget(0), f->ChannelPane);
  EXPECT_EQ(f->Splitter->sizes().value(0), 152);
  f->MoveChannelPaneClick();
  EXPECT_EQ(f->Splitter->widget(1), f->ChannelPane);
}

// The profile is written first because a form takes its size when it is made. ChannelWindow has
// only a width, so its 700 is ignored altogether and the built-in 524 by 297 applies, while the
// query gets 640 by 350.
TEST_F(FormTest, DefaultSizeComesFromTheKindsSectionOnlyWhenBothAreGiven) {
  Win->FProfileFile = "formtest.ini";
  WriteProfileString("formtest.ini", "MessageWindow", "width", "640");
  WriteProfileString("formtest.ini", "MessageWindow", "height", "350");
  WriteProfileString("formtest.ini", "ChannelWindow", "width", "700");
  auto* query = Make(TWindowKind::Query, "pal");
  auto* chan = Make(TWindowKind::Channel, "#c");
  EXPECT_EQ(query->size(), QSize(640, 350));
  EXPECT_EQ(chan->size(), QSize(524, 297));
  chan->resize(555, 333);
  chan->SavesAsDefSizeClick();
  EXPECT_EQ(ReadProfileString("formtest.ini", "ChannelWindow", "height", ""), "333");
}

// The form may not be destroyed while ProcessEvent is still running in it, so the close is put off
// to the event loop. From the wait on, f dangles and only the QPointer in Forms may be asked. The
// second window is the counterpart: closed by the user while joined, it does send a PART.
TEST_F(FormTest, KickedWindowClosesAfterTheHandlerWithoutPart) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  f->Window().ProcessEvent(ecKick, "op", "o@h", "me :bye");
  EXPECT_TRUE(Forms.back());  // still there inside the handler
  ASSERT_TRUE(WaitUntil([&] { return Forms.back().isNull(); }, 3000));
  EXPECT_FALSE(Parted("#c"));
  auto* other = Make(TWindowKind::Channel, "#d");
  other->show();
  other->close();
  EXPECT_TRUE(Parted("#d"));
}

// Besides saving the picture, the test checks the state that the events left behind. The topic is
// in the title, and the six names filled in plus frank, who joins later, make seven rows.
TEST_F(FormTest, ChannelWindowPicture) {
  Win->FOptions.UseOpPanel = true;
  auto* f = Make(TWindowKind::Channel, "#vemba");
  f->resize(640, 400);
  f->show();
  PumpFor(20);
  TMessageWindow& w = f->Window();
  w.FillNamesList({"@me", "@alice", "bob+", "carol", "dave", "%erin"});
  w.ProcessEvent(ecTopicReply, "me", "", "Welcome to the test channel");
  w.ProcessEvent(ecJoin, "frank", "frank@example.test", "");
  w.ProcessText(ecPrivmsg, "alice", "a@h", "hello everyone");
  w.ProcessText(ecPrivmsg, "bob", "b@h", "hi alice, how is the build?");
  w.ProcessText(ecAction, "carol", "c@h", "waves");
  w.ProcessEvent(ecMode, "alice", "a@h", "+v frank");
  Type(f, "all green here");
  PumpFor(50);
  const QString dir = QString(VEMBA32_BINARY_DIR) + "/screenshots";
  QDir().mkpath(dir);
  // grab renders the widget itself, so no visible screen is needed.
  const QImage shot = f->grab().toImage();
  EXPECT_TRUE(shot.save(dir + "/channel_window.png"));
  EXPECT_EQ(f->windowTitle(), "#vemba Topic: Welcome to the test channel");
  EXPECT_FALSE(f->OpControlPanel->isHidden());
  EXPECT_EQ(f->NamesList->count(), 7);
}

}  // namespace
}  // namespace vemba::test
