// The conversation window's menus: the text pane's popup, the window's
// "&Channel" menu and the input line's style menu with its shortcuts.

#include "channels/ui/childwin_form.h"

#include "channels/ui/adduser.h"
#include "channels/ui/banlist.h"
#include "channels/ui/chanmode.h"
#include "channels/ui/chtopic.h"
#include "foundation/addrmask.h"
#include "platform/strings.h"
#include "server/automation_seam.h"

#include "platform/prompts.h"
#include "platform/text.h"
#include "textview/ui/txtscrol.h"
#include "platform/ui/fonts.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace vemba {

namespace {

// Qt flips a checkable item's mark before it emits triggered, so a handler that asks isChecked()
// sees the new state.
QAction* AddItem(QMenu* Menu, const char* Caption, bool Checkable = false) {
  QAction* a = Menu->addAction(QString::fromUtf8(Caption));
  a->setCheckable(Checkable);
  return a;
}

}  // namespace

// Expects the form's layout, TopicBtn, TextScroller1, CmdLineEdit and OpControlPanel to exist,
// since it connects to them or captures them without testing for null. Items that apply only to
// channels are created for chat windows too and merely hidden, so their pointers are valid in both
// kinds of window.
void TMessageWindowForm::BuildMenus() {
  TMessageWindow& w = *FWindow;
  const bool channel = w.IsChannel();
  // The form is the context object of each connection, so a handler cannot run after the form is
  // destroyed.
  auto onClick = [this](QAction* Item, auto Handler) {
    connect(Item, &QAction::triggered, this, [Handler] { GuardedCall(Handler); });
  };

  TextPanePopupMenu = new QMenu(this);
  KeeponTop1 = AddItem(TextPanePopupMenu, "Keep on Top", true);
  SetFont1 = AddItem(TextPanePopupMenu, "Set Font...");
  SavesAsDefSize = AddItem(TextPanePopupMenu, "Saves as Default Window Size");
  MultiLineInputEditor1 = AddItem(TextPanePopupMenu, "MutiLine Input Editor", true);
  ClearWindow1 = AddItem(TextPanePopupMenu, "Clear Window");
  Rewraptextinwindow1 = AddItem(TextPanePopupMenu, "Rewrap text to fit");
  ShowWindowTag = AddItem(TextPanePopupMenu, "Show Window Tag", true);
  EditNotes1 = AddItem(TextPanePopupMenu, "Edit Notes...");
  ChannelOptionsSeparator = TextPanePopupMenu->addSeparator();
  ChannelOptions1 = TextPanePopupMenu->addMenu("Channel Options");
  SetChannelTopic1 = AddItem(ChannelOptions1, "Set Channel Topic...");
  SetChannelMode1 = AddItem(ChannelOptions1, "Set Channel Mode...");
  OpenBanlist1 = AddItem(ChannelOptions1, "&Open channel banlist...");
  MoveChannelPane1 = AddItem(ChannelOptions1, "Names list on other side");
  ShowOpControlPanel1 = AddItem(ChannelOptions1, "Show Op Control Panel", true);
  // The first click must uncheck the item and hide the panel. Left unchecked here, that click
  // would only set the mark and show the panel again.
  ShowOpControlPanel1->setChecked(true);
  ChannelOptionsSeparator->setVisible(channel);
  ChannelOptions1->menuAction()->setVisible(channel);

  onClick(KeeponTop1, [this] { KeeponTop1Click(); });
  onClick(SetFont1, [this] { Setfont1Click(); });
  onClick(SavesAsDefSize, [this] { SavesAsDefSizeClick(); });
  onClick(MultiLineInputEditor1, [this] { MultiLineInputEditor1Click(); });
  onClick(ClearWindow1, [this] { TextScroller1->Clear(); });
  onClick(Rewraptextinwindow1, [this] { TextScroller1->Rewrap(); });
  // The new state comes from the window's own flag, not from the item's check mark, so a mark that
  // has drifted cannot turn the request round.
  onClick(ShowWindowTag, [this] { SetShowWindowTag(!FWindow->FHeaderShown); });
  onClick(EditNotes1, [this] { FWindow->EditNotes1Click(); });
  onClick(SetChannelTopic1, [this] { TopicBtnClick(); });
  onClick(SetChannelMode1, [this] { SetChannelMode2Click(); });
  connect(TopicBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { TopicBtnClick(); }); });
  // Shared by the popup and the "&Channel" menu. For #chat it sends "/MODE #chat +b"; +b without a
  // mask asks the server for the list and bans nobody.
  auto banList = [this] {
    FWindow->FServerWindow->ProcessCommand(FWindow.get(), "/MODE " + FWindow->Target() + " +b");
  };
  onClick(OpenBanlist1, banList);
  onClick(MoveChannelPane1, [this] { MoveChannelPaneClick(); });
  onClick(ShowOpControlPanel1, [this] { OpControlPanel->setVisible(ShowOpControlPanel1->isChecked()); });

  MainMenu1 = new QMenuBar(this);
  // The layout must already be set on the form and must be a QVBoxLayout, because neither the cast
  // nor the pointer is checked.
  static_cast<QVBoxLayout*>(layout())->setMenuBar(MainMenu1);
  ThisChannel1 = MainMenu1->addMenu("&Channel");
  PartThisChannel1 = AddItem(ThisChannel1, "&Part this Channel");
  LogToFile = AddItem(ThisChannel1, "&Log Channel to File", true);
  ViewLogFile1 = AddItem(ThisChannel1, "&View Log File");
  ShowBanlist1 = AddItem(ThisChannel1, "Show Channel &Banlist");
  SetChannelTopic2 = AddItem(ThisChannel1, "Set Channel &Topic");
  SetChannelMode2 = AddItem(ThisChannel1, "Set Channel &Mode");
  KeeponTop2 = AddItem(ThisChannel1, "&Keep on Top", true);
  onClick(PartThisChannel1, [this] { CloseLater(); });
  onClick(LogToFile, [this] { FWindow->LogToFileClick(); });
  onClick(ViewLogFile1, [this] { FWindow->ViewLogFile1Click(); });
  onClick(ShowBanlist1, banList);
  onClick(SetChannelTopic2, [this] { SetChannelTopic2Click(); });
  onClick(SetChannelMode2, [this] { SetChannelMode2Click(); });
  // Both Keep on Top items run the same handler, but a click flips only the mark of the item
  // clicked. The other one is brought up to date from FTornOff when its menu opens.
  onClick(KeeponTop2, [this] { KeeponTop1Click(); });

  const std::pair<QAction*, const char*> hints[] = {
      {KeeponTop1, "Makes the channel/chat window stay on top of all the other windows"},
      {SetFont1, "Set the font for the current channel"},
      {ShowOpControlPanel1, "Show Channel Operator Control Panel"},
      {PartThisChannel1, "Exits the channel. Equivalent to /PART <channelname>"},
  };
  for (const auto& [item, hint] : hints) {
    item->setToolTip(QString::fromUtf8(hint));
    item->setStatusTip(QString::fromUtf8(hint));
  }

  CmdLineEditMenu = new QMenu(this);
  MultiLineEditorInput1 = AddItem(CmdLineEditMenu, "Multi-Line Editor", true);
  Bold = AddItem(CmdLineEditMenu, "Bold", true);
  Underlined = AddItem(CmdLineEditMenu, "Underlined", true);
  Italics = AddItem(CmdLineEditMenu, "Italics", true);
  Color1 = AddItem(CmdLineEditMenu, "Color");
  // Hidden from the menu while its shortcut works: the menu owns the item but
  // does not list it. (A hidden action loses its shortcut, and hiding one
  // searches every shortcut of the program.)
  ColorOff1 = new QAction(QStringLiteral("Color (Off)"), CmdLineEditMenu);
  SymbolFont = AddItem(CmdLineEditMenu, "Symbol", true);
  FixedPitchFont1 = AddItem(CmdLineEditMenu, "Fixed Pitch Font", true);
  Paste1 = AddItem(CmdLineEditMenu, "Paste");
  Pageup1 = AddItem(CmdLineEditMenu, "Page up");
  // One row for each style: the item, its shortcut, the control character it puts into the text,
  // and which branch of InsertStyleCode handles it. Replace true types the character over the
  // selection; false hands text and selection to InsertFormatCode.
  struct TStyleItem {
    QAction* Item;
    const char* Keys;
    char Code;
    bool Replace;
  };
  const TStyleItem styles[] = {
      {Bold, "Ctrl+B", '\x02', false},
      {Underlined, "Ctrl+U", '\x1f', false},
      {Italics, "Ctrl+I", '\x16', false},
      {Color1, "Ctrl+K", '\x03', true},
      {ColorOff1, "Ctrl+4", '\x04', true},
      {SymbolFont, "Ctrl+S", '\x12', false},
      {FixedPitchFont1, "Ctrl+F", '\x11', false},
  };
  for (const TStyleItem& s : styles) {
    // The shortcuts work while the input line has the focus, menu shown or not.
    // The context first: each change of a set shortcut searches every
    // shortcut of the program, which grows with the windows.
    s.Item->setShortcutContext(Qt::WidgetShortcut);
    s.Item->setShortcut(QKeySequence(QString::fromLatin1(s.Keys)));
    // A widget shortcut fires only for a widget the action was added to, so membership in
    // CmdLineEditMenu is not enough. For ColorOff1, which the menu does not list, this is the only
    // way to be reached.
    CmdLineEdit->addAction(s.Item);
    // Copied out because the lambda outlives the local table that s refers to.
    const char code = s.Code;
    const bool replace = s.Replace;
    connect(s.Item, &QAction::triggered, this, [this, code, replace] { InsertStyleCode(code, replace); });
  }
  onClick(MultiLineEditorInput1, [this] { MultiLineInputEditor1Click(); });
  connect(Paste1, &QAction::triggered, CmdLineEdit, &QPlainTextEdit::paste);

  TextScroller1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TextScroller1, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    // popup() returns at once, so the mark has to be right before the call.
    KeeponTop1->setChecked(FTornOff);
    TextPanePopupMenu->popup(TextScroller1->mapToGlobal(At));
  });
  CmdLineEdit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(CmdLineEdit, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { CmdLineEditMenu->popup(CmdLineEdit->mapToGlobal(At)); });
  // These two states can change while the menu is closed, so the marks are read afresh each time
  // it opens.
  connect(ThisChannel1, &QMenu::aboutToShow, this, [this] {
    KeeponTop2->setChecked(FTornOff);
    LogToFile->setChecked(FWindow->FLogging);
  });
}

// The dialog starts from the font in use. Cancelling it leaves both the font and FFontSetByUser as
// they were; accepting marks the font as the user's choice and applies it to the text pane.
void TMessageWindowForm::Setfont1Click() {
  const QFont current = TextScroller1->TextFont();
  TFontChoice choice{TypedText(current.family()), current.pointSize(), FontStylesOf(current)};
  if (!Prompts().ChooseFont(choice)) return;
  FWindow->FFontSetByUser = true;
  TextScroller1->SetTextFont(StyledFont(current, choice.Family, choice.PointSize, choice.Style));
}

// Serves an item in each of two menus. It negates the window's flag rather than reading either
// check mark, so both items toggle the same state.
void TMessageWindowForm::MultiLineInputEditor1Click() { SetMultiLine(!FWindow->FMultiLine); }

// Puts a style's control character into the input line. Qt counts positions in UTF-16 units while
// InsertFormatCode works on bytes of the converted text, so the selection is translated to bytes
// on the way in and the caret back to units on the way out.
void TMessageWindowForm::InsertStyleCode(char Code, bool Replace) {
  QTextCursor cursor = CmdLineEdit->textCursor();
  if (Replace) {
    // insertText removes a selection before it inserts, so the code takes the place of the
    // selected text.
    cursor.insertText(QString(QChar(Code)));
  } else {
    const QString all = CmdLineEdit->toPlainText();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    std::string text = TypedText(all);
    // An offset is found by converting just the text before it and measuring the result. In "ab
    // cd" with "cd" selected, start is 3 and end is 5, which gives byteStart 3 and byteLength 2; a
    // character that needs several bytes makes these larger than the Qt positions.
    const int byteStart = int(TypedText(all.left(start)).size());
    const int byteLength = int(TypedText(all.mid(start, end - start)).size());
    int caret = 0;
    InsertFormatCode(text, byteStart, byteLength, Code, caret);
    CmdLineEdit->setPlainText(DisplayText(text));
    // setPlainText replaces the whole document, so the cursor taken earlier no longer marks a
    // useful place and a new one is fetched.
    cursor = CmdLineEdit->textCursor();
    // caret is a byte offset into the changed text. Converting the first caret bytes back and
    // counting their units gives the Qt position.
    cursor.setPosition(int(DisplayText(text.substr(0, size_t(caret))).size()));
  }
  // textCursor() returns a copy, so moving it has no effect on the editor until it is set back.
  CmdLineEdit->setTextCursor(cursor);
}

// --- The channel dialogs ------------------------------------------------------------

bool TMessageWindowForm::RunDialog(QDialog& Dialog) {
  // Centred at the size it will show with: the layout may ask for more room
  // than the form's size.
  Dialog.resize(Dialog.size().expandedTo(Dialog.minimumSizeHint()));
  // Needs the final size from the resize above. On an available area of 1920 by 1040 at the
  // origin, a 457 by 59 dialog is moved to 959 - 228 = 731 and 519 - 29 = 490.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    Dialog.move(screen->availableGeometry().center() - Dialog.rect().center());
  // Becomes null if the form is destroyed while the dialog is open; guard tells the same about the
  // server window.
  QPointer<TMessageWindowForm> self(this);
  TServerWindow& server = FWindow->Server();
  auto guard = server.LifeGuard();
  // Declared outside the block so that depth ends before the result is judged.
  bool ok = false;
  {
    // The dialog's loop runs the connection's handlers: the server window
    // stays until the dialog is done; this form may go meanwhile.
    TCommandDepth depth(server);
    ok = Dialog.exec() == QDialog::Accepted;
  }
  // False means either that the dialog was not accepted or that the form or its server window is
  // gone. Callers therefore must return on false without touching any member; only true promises
  // that this and FWindow can still be used.
  return ok && self && !guard.expired();
}

// Offers the known topic for editing and sends the result as a command, such as "/TOPIC #chat
// Welcome". FTopic is not changed here. The channel name is copied before the dialog opens, so the
// command goes to the channel named in the title.
void TMessageWindowForm::TopicBtnClick() {
  TTopicInputDialogBox dialog;
  const std::string channel = FWindow->Target();
  dialog.setWindowTitle(TopicBtn->text() + " for " + DisplayText(channel));
  dialog.TopicEdit->setText(DisplayText(FWindow->FTopic));
  if (!RunDialog(dialog)) return;
  FWindow->Server().ProcessCommand(FWindow.get(),
                                   "/TOPIC " + channel + " " + TypedText(dialog.TopicEdit->text()));
}

// With mode t set only operators may change the topic, so for other members the menu item does
// nothing. The button and the popup item go to TopicBtnClick without this test.
void TMessageWindowForm::SetChannelTopic2Click() {
  if (!FWindow->FModeT || FWindow->FOwnOp) TopicBtnClick();
}

void TMessageWindowForm::SetChannelMode2Click() {
  TMessageWindow& w = *FWindow;
  TChannelModeDialog dialog;
  dialog.setWindowTitle("Mode for " + DisplayText(w.Target()));
  // The values are matched by position and the first eight are all flags, so two swapped ones
  // would compile without complaint. Keep the order in step with TChannelModes.
  dialog.SetModes(TChannelModes{w.FModeM, w.FModeI, w.FModeN, w.FModeT, w.FModeS, w.FModeK, w.FModeL,
                                w.FModeP, w.FKey, w.FLimit});
  if (!RunDialog(dialog)) return;
  // The window's own flags follow when the server confirms the change.
  FWindow->Server().ProcessCommand(FWindow.get(), "/MODE " + FWindow->Target() + " " + dialog.ModeText());
}

// Nothing may follow RunDialog here: its result is ignored, and the form may be gone when it
// returns.
void TMessageWindowForm::ShowBanListDialog(const std::vector<std::string>& Masks) {
  TBanlistForm dialog(FWindow->Server(), FWindow->Target());
  dialog.SetEntries(Masks);
  RunDialog(dialog);
}

// Opens one dialog after another for the selected members. Each dialog runs an event loop, so the
// form is checked again before the next round.
void TMessageWindowForm::Addtouserlist1Click() {
  if (!FWindow->IsChannel()) return;
  // Nicks first: the names list may change while a dialog is open.
  std::vector<std::pair<std::string, std::optional<std::string>>> members;
  for (int row : SelectedNames()) {
    if (row < 0 || row >= FWindow->NamesList.Count()) continue;
    const TNameItem& item = FWindow->NamesList.Item(row);
    members.emplace_back(FWindow->BareNick(item.Text), item.Address);
  }
  QPointer<TMessageWindowForm> self(this);
  for (const auto& [nick, known] : members) {
    // self must be tested before FWindow is read, because a command or dialog of the previous
    // round may have ended the form.
    if (!self) return;
    TServerWindow& server = FWindow->Server();
    if (SameText(nick, FWindow->OwnNick())) {
      FWindow->SendStatusLine(std::string(1, mtError) + "You can not add yourself to the user list.", false);
      continue;
    }
    // A missing address and an empty one are treated alike.
    std::string address = known.value_or("");
    if (address.empty()) {
      server.ProcessCommand(FWindow.get(), "/WHOIS " + nick);
      if (!self) return;
      // The reply to the WHOIS is not waited for, so the mask is built from a wildcard: for bob
      // the text passed on is "bob!*@*", whereas a known address gives "bob!user@host".
      address = "*@*";
    }
    TAddUserDialog dialog(server, Automation().UserLevels(server));
    dialog.AddressEdit->setText(DisplayText(MakeAddressMask(bmIdentServer, nick + "!" + address)));
    // Cancelling one dialog ends the whole run, so the members after it are not offered.
    if (!RunDialog(dialog)) return;
  }
}

}  // namespace vemba
