// The conversation window's form, offscreen through its real widgets: the
// input line's keys, the names pane, the kinds' differences, the default
// size from the profile, closing after a kick, and a picture of a channel.

#include "channels/channel_fixture.h"

#include "automation/popups.h"
#include "channels/ui/childwin_form.h"
#include "channels/ui/names_model.h"
#include "channels/ui/names_view.h"
#include "foundation/utils.h"
#include "server/automation_seam.h"
#include "textview/colors.h"
#include "textview/ui/txtscrol.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;

// The forms are kept as QPointers because a conversation window can destroy itself during a test,
// as after a kick or a part. A test can then ask Forms.back() whether the window it made last
// still exists, and TearDown deletes only what is left.
class FormTest : public ChannelTest {
 protected:
  void TearDown() override {
    // A form that has already gone reads as null here, so it is not deleted a second time. The
    // forms go before the base class is torn down, since they were made over its Win.
    for (auto& f : Forms)
      if (f) delete f.data();
    ChannelTest::TearDown();
  }
  // Display windows have a factory of their own that takes no kind; the other kinds share
  // CreateWindow. The caller gets a plain pointer that Forms looks after, so a test must not
  // delete it, and must not use it once the window has closed itself.
  TMessageWindowForm* Make(TWindowKind Kind, const std::string& Target) {
    auto* form = Kind == TWindowKind::Display ? TMessageWindowForm::CreateDisplay(nullptr, *Win, Target)
                                              : TMessageWindowForm::CreateWindow(nullptr, *Win, Target, Kind);
    Forms.emplace_back(form);
    return form;
  }
  // The press goes straight to the widget and is handled before sendEvent returns, so a test can
  // check the result on the next line without pumping events. No release follows, and the event
  // carries no text, so it suits keys such as Return, Tab and the arrows but types no letters.
  static void Key(QWidget* W, int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, K, M);
    QCoreApplication::sendEvent(W, &press);
  }
  // The text replaces whatever the input line held. Line breaks in it arrive as part of the text,
  // not as presses of Return, so a whole block is sent by the one Return at the end.
  static void Type(TMessageWindowForm* F, const QString& Text) {
    F->CmdLineEdit->setPlainText(Text);
    Key(F->CmdLineEdit, Qt::Key_Return);
  }
  std::vector<QPointer<TMessageWindowForm>> Forms;
};

TEST_F(FormTest, EnterSendsTheInputLineAndEmptiesIt) {
  auto* f = Make(TWindowKind::Channel, "#chat");
  Type(f, "hello\nworld");
  // The break inside the text divides it into two messages, each with its own PRIVMSG. Both are
  // also shown in the window, which is why two text lines are counted below.
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG #chat :hello", "PRIVMSG #chat :world"));
  EXPECT_TRUE(f->CmdLineEdit->toPlainText().isEmpty());
  EXPECT_EQ(f->TextLineCount(), 2);
  // The history keeps the two lines apart: Up brings back "world", the later one, and not the
  // whole block. Down from the newest entry returns to an empty line.
  Key(f->CmdLineEdit, Qt::Key_Up);
  EXPECT_EQ(f->CmdLineEdit->toPlainText(), "world");
  Key(f->CmdLineEdit, Qt::Key_Down);
  EXPECT_TRUE(f->CmdLineEdit->toPlainText().isEmpty());
}

TEST_F(FormTest, TabCompletesFromTheNamesPaneAndTheListShowsTheMembers) {
  auto* f = Make(TWindowKind::Channel, "#chat");
  // A nick's mark may stand before it or after it, as in "@Alice" and "bob+". The list puts the
  // names in its own order: "zed" comes first here, yet row 0 is "@Alice".
  f->Window().FillNamesList({"zed", "@Alice", "bob+"});
  ASSERT_EQ(f->NamesList->model()->rowCount(), 3);
  EXPECT_EQ(f->NamesList->model()->index(0, 0).data().toString(), "@Alice");
  // Only the last word is completed, without regard to case or to the mark in the list: "al" finds
  // "@Alice" and becomes "Alice" with a blank after it, while "hi " stays.
  f->CmdLineEdit->setPlainText("hi al");
  Key(f->CmdLineEdit, Qt::Key_Tab);
  EXPECT_EQ(f->CmdLineEdit->toPlainText(), "hi Alice ");
  // The part takes zed's row out of the model behind the pane, so the count falls from 3 to 2
  // without the list being filled again.
  f->Window().ProcessEvent(ecPart, "zed", "z@h", "");
  EXPECT_EQ(f->NamesList->model()->rowCount(), 2);
}

TEST_F(FormTest, KindsDifferInPaneInputAndPreset) {
  auto* chan = Make(TWindowKind::Channel, "#c");
  auto* query = Make(TWindowKind::Query, "pal");
  auto* nd = Make(TWindowKind::NonDedicated, NonDedicatedTarget);
  auto* display = Make(TWindowKind::Display, "out");
  EXPECT_FALSE(chan->ChannelPane->isHidden());
  EXPECT_TRUE(query->ChannelPane->isHidden());
  EXPECT_EQ(nd->CmdLineEdit->toPlainText(), "/msg ");
  // Position 5 is the end of "/msg ", so the user can go on typing the nick at once.
  EXPECT_EQ(nd->CmdLineEdit->textCursor().position(), 5);
  EXPECT_TRUE(display->CmdLineEdit->isHidden());
  // A display window has no input line to recall lines into, so its history pointer stays null.
  // Code that reaches for FInputHistory has to allow for that.
  EXPECT_EQ(display->Window().FInputHistory, nullptr);
  EXPECT_EQ(chan->windowTitle(), "#c");
  // The modes are added to the title as soon as they change, without the window being made or
  // shown again.
  chan->Window().SetChannelModes("+nt");
  EXPECT_EQ(chan->windowTitle(), "#c [+nt]");
  EXPECT_EQ(nd->windowTitle(), QString::fromUtf8("\u00abMessages\u00bb"));
}

TEST_F(FormTest, NamesPaneSideAndWidthFollowTheOptions) {
  // Both options are set before the form is made, so it is built with the pane already on the
  // left.
  Win->SetRuntimeOption(&OptionsRecord::LeftNickList, true);
  Win->SetRuntimeOption(&OptionsRecord::WideNickList, true);
  auto* f = Make(TWindowKind::Channel, "#c");
  f->resize(600, 300);
  f->show();
  // The splitter's sizes are settled only when the shown form has been laid out, so events are
  // pumped before they are read.
  PumpFor(20);
  EXPECT_EQ(f->Splitter->widget(0), f->ChannelPane);
  EXPECT_EQ(f->Splitter->sizes().value(0), 152);
  // The click moves the pane to the other side: from index 0 in the splitter to index 1.
  f->MoveChannelPaneClick();
  EXPECT_EQ(f->Splitter->widget(1), f->ChannelPane);
}

TEST_F(FormTest, DefaultSizeComesFromTheKindsSectionOnlyWhenBothAreGiven) {
  Win->FProfileFile = "formtest.ini";
  WriteProfileString("formtest.ini", "MessageWindow", "width", "640");
  WriteProfileString("formtest.ini", "MessageWindow", "height", "350");
  // The channel section gets a width but no height. The 700 alone is therefore not used, and the
  // channel window does not borrow 640 by 350 from the MessageWindow section either: it keeps 524
  // by 297, the size a form has without a default.
  WriteProfileString("formtest.ini", "ChannelWindow", "width", "700");
  auto* query = Make(TWindowKind::Query, "pal");
  auto* chan = Make(TWindowKind::Channel, "#c");
  EXPECT_EQ(query->size(), QSize(640, 350));
  EXPECT_EQ(chan->size(), QSize(524, 297));
  // Saving writes to the section of the window's own kind. ChannelWindow had no height before, so
  // the 333 read back can only come from this click.
  chan->resize(555, 333);
  chan->SavesAsDefSizeClick();
  EXPECT_EQ(ReadProfileString("formtest.ini", "ChannelWindow", "height", ""), "333");
}

TEST_F(FormTest, ADefaultSizeBeyondAnyScreenIsDamagedAndReadsAsNone) {
  Win->FProfileFile = "formtest.ini";
  // Each section has one usable value and one that is far too large: 2147483647, the largest
  // 32-bit signed integer, as a width, and 40000 as a height. One bad value is enough to drop the
  // pair, so the good 350 and 700 are not used either.
  WriteProfileString("formtest.ini", "MessageWindow", "width", "2147483647");
  WriteProfileString("formtest.ini", "MessageWindow", "height", "350");
  WriteProfileString("formtest.ini", "ChannelWindow", "width", "700");
  WriteProfileString("formtest.ini", "ChannelWindow", "height", "40000");
  auto* query = Make(TWindowKind::Query, "buddy");
  auto* chan = Make(TWindowKind::Channel, "#huge");
  EXPECT_EQ(query->size(), QSize(524, 297)) << "the form's own size";
  EXPECT_EQ(chan->size(), QSize(524, 297));
}

TEST_F(FormTest, KickedWindowClosesAfterTheHandlerWithoutPart) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  // The kick names "me", the connection's own nick, so the window has to close. It cannot be
  // destroyed at once, because ProcessEvent is still running in an object that belongs to it.
  f->Window().ProcessEvent(ecKick, "op", "o@h", "me :bye");
  EXPECT_TRUE(Forms.back());  // still there inside the handler
  // The form is destroyed only when events are processed again. The QPointer turning null is the
  // sign of it, and f must not be touched from here on.
  ASSERT_TRUE(WaitUntil([&] { return Forms.back().isNull(); }, 3000));
  EXPECT_FALSE(Parted("#c"));
  // The second window shows the contrast: closed by the user while still in its channel, it does
  // send a PART.
  auto* other = Make(TWindowKind::Channel, "#d");
  other->show();
  other->close();
  EXPECT_TRUE(Parted("#d"));
}

TEST_F(FormTest, ChannelWindowPicture) {
  // The option is set before the form is made, and the panel's visibility is checked at the end.
  Win->SetRuntimeOption(&OptionsRecord::UseOpPanel, true);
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
  // A mode change on a nick alters its mark but adds no row. The count at the end is therefore
  // seven: the six names of the list and frank, who joined.
  w.ProcessEvent(ecMode, "alice", "a@h", "+v frank");
  Type(f, "all green here");
  PumpFor(50);
  const QString dir = QString(VEMBA32_BINARY_DIR) + "/screenshots";
  // QImage::save does not create folders, so the folder has to exist before the picture is
  // written.
  QDir().mkpath(dir);
  const QImage shot = f->grab().toImage();
  EXPECT_TRUE(shot.save(dir + "/channel_window.png"));
  EXPECT_EQ(f->windowTitle(), "#vemba Topic: Welcome to the test channel");
  EXPECT_FALSE(f->OpControlPanel->isHidden());
  EXPECT_EQ(f->NamesList->model()->rowCount(), 7);
}

// Lists what a user would see in the open menu: separators and hidden items are left out. A
// submenu appears by its own caption, without its contents.
QStringList Captions(const QMenu* Menu) {
  QStringList out;
  for (const QAction* a : Menu->actions())
    if (!a->isSeparator() && a->isVisible()) out << a->text();
  return out;
}

TEST_F(FormTest, MenusShowTheirItemsAndChannelOptionsOnlyInAChannel) {
  auto* chan = Make(TWindowKind::Channel, "#c");
  auto* query = Make(TWindowKind::Query, "pal");
  // The eight items that both kinds of window share. A channel adds one more at the end, so a new
  // common item has to be entered only here.
  const QStringList pane = {"Keep on Top",           "Set Font...",  "Saves as Default Window Size",
                            "MutiLine Input Editor", "Clear Window", "Rewrap text to fit",
                            "Show Window Tag",       "Edit Notes..."};
  EXPECT_EQ(Captions(chan->TextPanePopupMenu), pane + QStringList{"Channel Options"});
  EXPECT_EQ(Captions(query->TextPanePopupMenu), pane);
  // Captions skips separators, so a leftover one above the hidden Channel Options would not show
  // in the lists; it is checked by itself.
  EXPECT_FALSE(query->ChannelOptionsSeparator->isVisible());
  EXPECT_EQ(Captions(chan->ChannelOptions1),
            (QStringList{"Set Channel Topic...", "Set Channel Mode...", "&Open channel banlist...",
                         "Names list on other side", "Show Op Control Panel"}));
  EXPECT_EQ(
      Captions(chan->ThisChannel1),
      (QStringList{"&Part this Channel", "&Log Channel to File", "&View Log File", "Show Channel &Banlist",
                   "Set Channel &Topic", "Set Channel &Mode", "&Keep on Top"}));
  EXPECT_EQ(Captions(chan->CmdLineEditMenu),
            (QStringList{"Multi-Line Editor", "Bold", "Underlined", "Italics", "Color", "Symbol",
                         "Fixed Pitch Font", "Paste", "Page up"}));
  EXPECT_EQ(chan->ColorOff1->shortcut(), QKeySequence("Ctrl+4")) << "hidden, but its shortcut works";
}

TEST_F(FormTest, TheHiddenColorOffItemKeepsALiveShortcutOnTheInputLine) {
  auto* f = Make(TWindowKind::Channel, "#c");
  EXPECT_FALSE(f->CmdLineEditMenu->actions().contains(f->ColorOff1)) << "not shown in the menu";
  // The menu is the action's parent and so owns it, although it does not list it. The shortcut
  // works because the action is added to the input line: Qt considers a shortcut only for actions
  // that belong to a widget.
  EXPECT_EQ(f->ColorOff1->parent(), f->CmdLineEditMenu);
  EXPECT_TRUE(f->CmdLineEdit->actions().contains(f->ColorOff1));
  // A disabled action's shortcut does nothing when pressed.
  EXPECT_TRUE(f->ColorOff1->isEnabled());
  // With this context the shortcut fires only while the input line itself has the focus.
  EXPECT_EQ(f->ColorOff1->shortcutContext(), Qt::WidgetShortcut);
}

TEST_F(FormTest, StyleItemsWrapTheSelectionOrTakeItsPlaceAndGoOutClosed) {
  auto* f = Make(TWindowKind::Channel, "#c");
  // The first five items are toggles and put their code on both sides of the selection, so "wörd"
  // becomes code, "wörd", code. The two colour items put a single code in place of the selected
  // text, so "wörd" is gone.
  struct Row {
    QAction* Item;
    const char* Keys;
    QString Expected;  // after "say wörd" with "wörd" selected
  } rows[] = {
      {f->Bold, "Ctrl+B", QString("say \x02w\u00f6rd\x02")},
      {f->Underlined, "Ctrl+U", QString("say \x1fw\u00f6rd\x1f")},
      {f->Italics, "Ctrl+I", QString("say \x16w\u00f6rd\x16")},
      {f->SymbolFont, "Ctrl+S", QString("say \x12w\u00f6rd\x12")},
      {f->FixedPitchFont1, "Ctrl+F", QString("say \x11w\u00f6rd\x11")},
      {f->Color1, "Ctrl+K", QString("say \x03")},
      {f->ColorOff1, "Ctrl+4", QString("say \x04")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Keys);
    EXPECT_EQ(r.Item->shortcut(), QKeySequence(r.Keys));
    f->CmdLineEdit->setPlainText(QString::fromUtf8("say w\u00f6rd"));
    QTextCursor c = f->CmdLineEdit->textCursor();
    // The first call moves caret and anchor to 4, and the second moves only the caret to 8. That
    // selects characters 4 to 7, "wörd"; the ö is one character in a QString, though two bytes in
    // UTF-8.
    c.setPosition(4);
    c.setPosition(8, QTextCursor::KeepAnchor);
    f->CmdLineEdit->setTextCursor(c);
    r.Item->trigger();
    EXPECT_EQ(f->CmdLineEdit->toPlainText(), r.Expected);
  }
  // Without a selection the code goes in at the caret; the line goes out
  // with the open toggle closed.
  f->CmdLineEdit->setPlainText("loud");
  f->CmdLineEdit->moveCursor(QTextCursor::Start);
  f->Bold->trigger();
  // The caret stands behind the inserted code, so text typed next would be bold. Enter then finds
  // bold still open and adds the closing code after "loud".
  EXPECT_EQ(f->CmdLineEdit->textCursor().position(), 1);
  Key(f->CmdLineEdit, Qt::Key_Return);
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG #c :\x02loud\x02"));
}

TEST_F(FormTest, EnterClearsTheMarksOfBoldAndUnderlined) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->CmdLineEdit->setPlainText("plain");
  f->CmdLineEdit->moveCursor(QTextCursor::End);
  for (QAction* item : {f->Bold, f->Underlined, f->Italics}) item->trigger();
  ASSERT_TRUE(f->Bold->isChecked() && f->Underlined->isChecked() && f->Italics->isChecked());
  Key(f->CmdLineEdit, Qt::Key_Return);
  // The first three codes are those of the items, in the order they were triggered: bold,
  // underlined, italics. The last three close them in a fixed order of bold, italics, underlined,
  // which is not the order of opening.
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG #c :plain\x02\x1f\x16\x02\x16\x1f"));
  EXPECT_FALSE(f->Bold->isChecked());
  EXPECT_FALSE(f->Underlined->isChecked());
  EXPECT_TRUE(f->Italics->isChecked()) << "Enter leaves the other marks";
}

TEST_F(FormTest, TextPaneItemsActOnTheWindow) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  // The events go to the viewports because a Qt scroll area receives its mouse and context menu
  // events there, not on the outer widget.
  for (auto [area, menu] : {std::pair<QWidget*, QMenu*>{f->TextScroller1->viewport(), f->TextPanePopupMenu},
                            {f->CmdLineEdit->viewport(), f->CmdLineEditMenu}}) {
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), area->mapToGlobal(QPoint(5, 5)));
    // The menu must open without blocking, as QMenu::popup does. With a menu run by exec,
    // sendEvent would not return until somebody closed it.
    QCoreApplication::sendEvent(area, &click);
    EXPECT_TRUE(menu->isVisible()) << "a right click opens the popup";
    menu->hide();
  }
  f->Window().ProcessText(ecPrivmsg, "alice", "a@h", "hello");
  ASSERT_GT(f->TextLineCount(), 0);
  f->ClearWindow1->trigger();
  EXPECT_EQ(f->TextLineCount(), 0);

  f->ShowWindowTag->trigger();
  EXPECT_FALSE(f->HeaderPanel->isHidden());
  EXPECT_TRUE(f->ShowWindowTag->isChecked());
  f->ShowWindowTag->trigger();
  EXPECT_TRUE(f->HeaderPanel->isHidden());

  // The state is switched on by one item and off by the other, so each has to follow a change made
  // through its twin.
  f->MultiLineEditorInput1->trigger();
  EXPECT_TRUE(f->Window().FMultiLine);
  EXPECT_TRUE(f->MultiLineInputEditor1->isChecked()) << "both items show the one state";
  f->MultiLineInputEditor1->trigger();
  EXPECT_FALSE(f->Window().FMultiLine);
  EXPECT_FALSE(f->MultiLineEditorInput1->isChecked());

  // A font chosen by the user stays when the options are applied again.
  ScriptedPrompts prompts;
  // Just one answer is scripted. The first font dialog uses it up, and the second finds none,
  // which counts as cancelling.
  prompts.FontAnswers.push_back({"Monospace", 15, fsBold});
  f->SetFont1->trigger();
  EXPECT_EQ(f->TextScroller1->TextFont().pointSize(), 15);
  EXPECT_TRUE(f->TextScroller1->TextFont().bold());
  f->ArrangeLayout();
  EXPECT_EQ(f->TextScroller1->TextFont().pointSize(), 15);
  f->SetFont1->trigger();  // cancelled: nothing changes
  EXPECT_EQ(f->TextScroller1->TextFont().pointSize(), 15);

  f->ShowBanlist1->trigger();
  f->OpenBanlist1->trigger();
  // Both banlist items send the same request. MODE with +b and no mask asks the server for the
  // list and changes nothing.
  EXPECT_THAT(SentLines(), ElementsAre("MODE #c +b", "MODE #c +b"));
}

TEST_F(FormTest, PartThisChannelClosesTheWindowAndParts) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  f->PartThisChannel1->trigger();
  // The window closes by way of the event loop, so the test waits until the form has gone and then
  // looks for the PART.
  ASSERT_TRUE(WaitUntil([&] { return Forms.back().isNull(); }, 3000));
  EXPECT_TRUE(Parted("#c"));
}

TEST_F(FormTest, TheWindowTakesTheConnectionsColoursAndDroppedFilesOnlyBeep) {
  Win->FProfileFile = "colours.ini";
  TColorScheme scheme;
  scheme.Background = 0x00302010;
  scheme.TypeColors[3] = 0x000000ff;
  // The scheme has to be in the profile before the form is made, because the window takes its
  // colours from there. The comparison covers the whole scheme, including the fields left as they
  // were.
  SaveColorScheme("colours.ini", scheme);
  auto* f = Make(TWindowKind::Query, "pal");
  EXPECT_TRUE(f->TextScroller1->GetColorScheme() == scheme);

  ScriptedPrompts prompts;
  // The events hold only a pointer to the mime data, so it has to outlive both of them.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/some file.txt")});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  // In a real drag Qt delivers a drop only to a widget that accepted the drag on entry, so without
  // this acceptance the drop would not arrive.
  QCoreApplication::sendEvent(f, &enter);
  EXPECT_TRUE(enter.isAccepted()) << "files may be dragged onto the window";
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f, &drop);
  EXPECT_TRUE(drop.isAccepted());
  // The drop is accepted and answered with one beep; no file is offered to the partner and no line
  // is sent.
  EXPECT_EQ(prompts.Beeps, 1);
  EXPECT_TRUE(SentLines().empty());
}

TEST_F(FormTest, SetListWidthGivesTheNamesPaneItsWidthInChannelsOnly) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->resize(600, 300);
  f->show();
  PumpFor(20);
  f->SetListWidth(140);
  // The pane's place is looked up each time because moving it changes its index. The width has to
  // go to the pane on whichever side it is, 140 before the move and 120 after it.
  EXPECT_EQ(f->Splitter->sizes().value(f->Splitter->indexOf(f->ChannelPane)), 140);
  f->MoveChannelPaneClick();
  f->SetListWidth(120);
  EXPECT_EQ(f->Splitter->sizes().value(f->Splitter->indexOf(f->ChannelPane)), 120);
}

// The user's popup definitions as the alias engine gives them, and the
// command lines their items run, with the variables they run with.
class PopupAutomation final : public TAutomation {
 public:
  // One definition per popup kind, indexed by the kind's number. It is read again whenever a menu
  // is built, so a test can change an entry and call BuildPopups.
  std::array<std::vector<std::string>, PopupKindCount> Definitions;
  struct Run {
    std::vector<std::string> Lines;
    std::string Target;
    TCommandVariables Vars;
  };
  std::vector<Run> Runs;
  // The object registers itself for as long as it lives. The fixture deletes the forms only after
  // the test body has ended, so the destructor clears the pointer; otherwise it would be left
  // pointing at a dead object.
  PopupAutomation() { SetAutomation(this); }
  ~PopupAutomation() override { SetAutomation(nullptr); }
  TUserPopup UserPopup(TPopupKind Kind) override { return BuildPopupMenu(Definitions[size_t(Kind)]); }
  bool ExpandAlias(TServerWindow&, TCommandSender, const std::vector<std::string>& Body,
                   const std::string& Target, TCommandVariables& Vars) override {
    // The lines, the target and the variables are copied, since the references are good only
    // during the call. The lines are recorded as they come, with their $ variables not yet
    // replaced.
    Runs.push_back({Body, Target, Vars});
    return false;
  }
};

// Hidden items are found as well, which the visibility checks depend on. Only the menu itself is
// searched: an item in a submenu has to be looked up through that submenu, and null means there is
// none.
QAction* ItemCalled(const QMenu* Menu, const QString& Caption) {
  for (QAction* a : Menu->actions())
    if (a->text() == Caption) return a;
  return nullptr;
}

// User items are told from the fixed ones by their object name, not their caption. Separators are
// shown as "-", and a submenu stands only as its caption.
QStringList UserCaptions(const QMenu* Menu) {
  QStringList out;
  for (const QAction* a : Menu->actions())
    if (a->objectName().startsWith("UserPopup")) out << (a->isSeparator() ? "-" : a->text());
  return out;
}

TEST_F(FormTest, UserPopupItemsJoinTheMenusAndRunForTheSelectedNicks) {
  PopupAutomation automation;
  // A lone "-" is a separator, and "caption:command" is an item. "More" has no command and opens a
  // submenu, which takes the line with the leading dot, so the menu itself gains three entries.
  automation.Definitions[size_t(TPopupKind::NamesList)] = {"-", "Slap:/me slaps $1", "More",
                                                           ".Op all:/mode # +ooo $1 $2 $3"};
  automation.Definitions[size_t(TPopupKind::ChannelPane)] = {"Topic:/topic #"};
  automation.Definitions[size_t(TPopupKind::Query)] = {"Greet:/msg $nick hi | /whois $1"};
  auto* chan = Make(TWindowKind::Channel, "#c");
  auto* query = Make(TWindowKind::Query, "pal");
  EXPECT_EQ(UserCaptions(chan->ListBoxPopupMenu), (QStringList{"-", "Slap", "More"}));
  EXPECT_EQ(UserCaptions(chan->TextPanePopupMenu), QStringList{"Topic"});
  EXPECT_EQ(UserCaptions(query->TextPanePopupMenu), QStringList{"Greet"});
  EXPECT_TRUE(ItemCalled(chan->ListBoxPopupMenu, "Whois")->isVisible()) << "the fixed items stay";

  chan->Window().FillNamesList({"@amy", "bob+", "cy", "dee"});
  // Each selection is added to the ones before it. "cy" is left out on purpose: the numbers count
  // the selected nicks, so $3 is "dee", although dee is fourth in the list.
  for (const char* nick : {"amy", "bob", "dee"})
    chan->NamesList->selectionModel()->select(chan->NamesModel->index(chan->Window().FindNick(nick)),
                                              QItemSelectionModel::Select);
  QMenu* more = ItemCalled(chan->ListBoxPopupMenu, "More")->menu();
  ASSERT_NE(more, nullptr);
  ItemCalled(more, "Op all")->trigger();
  ASSERT_EQ(automation.Runs.size(), 1u);
  EXPECT_EQ(automation.Runs[0].Lines, std::vector<std::string>{"/mode # +ooo $1 $2 $3"});
  EXPECT_EQ(automation.Runs[0].Target, "#c");
  EXPECT_EQ(automation.Runs[0].Vars,
            (TCommandVariables{{"#", "#c"}, {"1", "amy"}, {"2", "bob"}, {"3", "dee"}}))
      << "the bare nicks in list order, and no nick";

  query->Window().FPartnerAddress = "p@host";
  ItemCalled(query->TextPanePopupMenu, "Greet")->trigger();
  ASSERT_EQ(automation.Runs.size(), 2u);
  // The bar in the definition divides it into two command lines. The blank before the bar stays at
  // the end of the first.
  EXPECT_EQ(automation.Runs[1].Lines, (std::vector<std::string>{"/msg $nick hi ", "/whois $1"}));
  const TCommandVariables& v = automation.Runs[1].Vars;
  EXPECT_EQ(*v.Value("1"), "pal");
  EXPECT_EQ(*v.Value("nick"), "pal");
  EXPECT_EQ(*v.Value("address"), "p@host");

  // Built again from a changed definition: one set of items, the fixed ones
  // hidden by $CLEARMENU and shown again once it is gone.
  automation.Definitions[size_t(TPopupKind::NamesList)] = {"$CLEARMENU", "Only:/only"};
  // The menu is built twice on purpose. If a build did not first remove the user items of the last
  // one, "Only" would be listed twice.
  chan->Window().BuildPopups();
  chan->Window().BuildPopups();
  EXPECT_EQ(UserCaptions(chan->ListBoxPopupMenu), QStringList{"Only"});
  EXPECT_FALSE(ItemCalled(chan->ListBoxPopupMenu, "Whois")->isVisible());
  chan->Window().FOwnOp = true;  // the operator's items wait for the clear menu to go
  chan->UpdateSelectionControls();
  EXPECT_FALSE(chan->Control1->menuAction()->isVisible());
  automation.Definitions[size_t(TPopupKind::NamesList)] = {"Back:/back"};
  chan->Window().BuildPopups();
  EXPECT_EQ(UserCaptions(chan->ListBoxPopupMenu), QStringList{"Back"});
  EXPECT_TRUE(ItemCalled(chan->ListBoxPopupMenu, "Whois")->isVisible());
  // BuildPopups brings the operator's submenu back by itself; UpdateSelectionControls is not
  // called again after the clear menu has gone.
  EXPECT_TRUE(chan->Control1->menuAction()->isVisible());

  // A tag beyond the reloaded list runs nothing.
  chan->Window().UserPopupClick(true, 5);
  EXPECT_EQ(automation.Runs.size(), 2u);
}

TEST_F(FormTest, ChannelPopupMenuWithUserItemsPicture) {
  PopupAutomation automation;
  // "Greetings" opens a submenu that takes the three dotted lines, ".-" being a separator inside
  // it. Only three user entries are therefore left at the top level.
  automation.Definitions[size_t(TPopupKind::NamesList)] = {
      "-", "Slap:/me slaps $1", "Greetings", ".Hello:/msg $1 hello", ".-", ".Bye:/msg $1 bye"};
  auto* f = Make(TWindowKind::Channel, "#vemba");
  f->resize(640, 400);
  f->show();
  f->Window().FillNamesList({"@me", "alice", "bob"});
  PumpFor(20);
  // popup returns at once, unlike exec, so the test can go on to pump events and take the picture
  // while the menu is open.
  f->ListBoxPopupMenu->popup(f->NamesList->mapToGlobal(QPoint(10, 10)));
  PumpFor(50);
  const QString dir = QString(VEMBA32_BINARY_DIR) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(f->ListBoxPopupMenu->grab().toImage().save(dir + "/channel_popup_menu.png"));
  EXPECT_EQ(UserCaptions(f->ListBoxPopupMenu), (QStringList{"-", "Slap", "Greetings"}));
  f->ListBoxPopupMenu->hide();
}

}  // namespace
}  // namespace vemba::test
