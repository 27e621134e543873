// The conversation window's menus: the text pane's popup, the window's
// "&Channel" menu and the input line's style menu with its shortcuts.

#include "channels/ui/childwin_form.h"

#include "platform/prompts.h"
#include "platform/text.h"
#include "textview/ui/txtscrol.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace vemba {

namespace {

QAction* AddItem(QMenu* Menu, const char* Caption, bool Checkable = false) {
  QAction* a = Menu->addAction(QString::fromUtf8(Caption));
  a->setCheckable(Checkable);
  return a;
}

}  // namespace

void TMessageWindowForm::BuildMenus() {
  TMessageWindow& w = *FWindow;
  const bool channel = w.IsChannel();
  auto onClick = [this](QAction* Item, auto Handler) {
    connect(Item, &QAction::triggered, this, [Handler] { GuardedCall(Handler); });
  };
  auto notYet = [this](const std::string& What) {
    return [this, What] { FWindow->SendStatusLine(std::string(1, char(15)) + What + " is not available yet", true); };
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
  ShowOpControlPanel1->setChecked(true);
  ChannelOptionsSeparator->setVisible(channel);
  ChannelOptions1->menuAction()->setVisible(channel);

  onClick(KeeponTop1, [this] { KeeponTop1Click(); });
  onClick(SetFont1, [this] { Setfont1Click(); });
  onClick(SavesAsDefSize, [this] { SavesAsDefSizeClick(); });
  onClick(MultiLineInputEditor1, [this] { MultiLineInputEditor1Click(); });
  onClick(ClearWindow1, [this] { TextScroller1->Clear(); });
  onClick(Rewraptextinwindow1, [this] { TextScroller1->Rewrap(); });
  onClick(ShowWindowTag, [this] { SetShowWindowTag(!FWindow->FHeaderShown); });
  onClick(EditNotes1, [this] { FWindow->EditNotes1Click(); });
  onClick(SetChannelTopic1, notYet("The topic dialog"));
  onClick(SetChannelMode1, notYet("The channel mode dialog"));
  auto banList = [this] {
    FWindow->FServerWindow->ProcessCommand(FWindow.get(), "/MODE " + FWindow->Target() + " +b");
  };
  onClick(OpenBanlist1, banList);
  onClick(MoveChannelPane1, [this] { MoveChannelPaneClick(); });
  onClick(ShowOpControlPanel1, [this] { OpControlPanel->setVisible(ShowOpControlPanel1->isChecked()); });

  MainMenu1 = new QMenuBar(this);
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
  onClick(SetChannelTopic2, notYet("The topic dialog"));
  onClick(SetChannelMode2, notYet("The channel mode dialog"));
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
  ColorOff1 = AddItem(CmdLineEditMenu, "Color (Off)");
  ColorOff1->setVisible(false);
  SymbolFont = AddItem(CmdLineEditMenu, "Symbol", true);
  FixedPitchFont1 = AddItem(CmdLineEditMenu, "Fixed Pitch Font", true);
  Paste1 = AddItem(CmdLineEditMenu, "Paste");
  Pageup1 = AddItem(CmdLineEditMenu, "Page up");
  struct TStyleItem {
    QAction* Item;
    const char* Keys;
    char Code;
    bool Replace;
  };
  const TStyleItem styles[] = {
      {Bold, "Ctrl+B", '\x02', false},      {Underlined, "Ctrl+U", '\x1f', false}, {Italics, "Ctrl+I", '\x16', false},
      {Color1, "Ctrl+K", '\x03', true},     {ColorOff1, "Ctrl+4", '\x04', true},   {SymbolFont, "Ctrl+S", '\x12', false},
      {FixedPitchFont1, "Ctrl+F", '\x11', false},
  };
  for (const TStyleItem& s : styles) {
    // The shortcuts work while the input line has the focus, menu shown or not.
    s.Item->setShortcut(QKeySequence(QString::fromLatin1(s.Keys)));
    s.Item->setShortcutContext(Qt::WidgetShortcut);
    CmdLineEdit->addAction(s.Item);
    const char code = s.Code;
    const bool replace = s.Replace;
    connect(s.Item, &QAction::triggered, this, [this, code, replace] { InsertStyleCode(code, replace); });
  }
  onClick(MultiLineEditorInput1, [this] { MultiLineInputEditor1Click(); });
  connect(Paste1, &QAction::triggered, CmdLineEdit, &QPlainTextEdit::paste);

  TextScroller1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TextScroller1, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    KeeponTop1->setChecked(FTornOff);
    TextPanePopupMenu->popup(TextScroller1->mapToGlobal(At));
  });
  CmdLineEdit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(CmdLineEdit, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { CmdLineEditMenu->popup(CmdLineEdit->mapToGlobal(At)); });
  connect(ThisChannel1, &QMenu::aboutToShow, this, [this] {
    KeeponTop2->setChecked(FTornOff);
    LogToFile->setChecked(FWindow->FLogging);
  });
}

void TMessageWindowForm::Setfont1Click() {
  const QFont current = TextScroller1->TextFont();
  TFontChoice choice{TypedText(current.family()), current.pointSize(),
                     TFontStyles((current.bold() ? fsBold : 0) | (current.italic() ? fsItalic : 0) |
                                 (current.underline() ? fsUnderline : 0) | (current.strikeOut() ? fsStrikeOut : 0))};
  if (!Prompts().ChooseFont(choice)) return;
  QFont font = current;
  font.setFamily(DisplayText(choice.Family));
  if (choice.PointSize > 0) font.setPointSize(choice.PointSize);
  font.setBold(choice.Style & fsBold);
  font.setItalic(choice.Style & fsItalic);
  font.setUnderline(choice.Style & fsUnderline);
  font.setStrikeOut(choice.Style & fsStrikeOut);
  FWindow->FFontSetByUser = true;
  TextScroller1->SetTextFont(font);
}

void TMessageWindowForm::MultiLineInputEditor1Click() { SetMultiLine(!FWindow->FMultiLine); }

void TMessageWindowForm::InsertStyleCode(char Code, bool Replace) {
  QTextCursor cursor = CmdLineEdit->textCursor();
  if (Replace) {
    cursor.insertText(QString(QChar(Code)));
  } else {
    const QString all = CmdLineEdit->toPlainText();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    std::string text = TypedText(all);
    const int byteStart = int(TypedText(all.left(start)).size());
    const int byteLength = int(TypedText(all.mid(start, end - start)).size());
    int caret = 0;
    InsertFormatCode(text, byteStart, byteLength, Code, caret);
    CmdLineEdit->setPlainText(DisplayText(text));
    cursor = CmdLineEdit->textCursor();
    cursor.setPosition(int(DisplayText(text.substr(0, size_t(caret))).size()));
  }
  CmdLineEdit->setTextCursor(cursor);
}

}  // namespace vemba
