// The alias editor's form: its components, the list and the entry shown,
// add, rename, delete, the script files, save, load and closing.

#include "automation/ui/alias_window.h"

#include "automation/alias_editing.h"
#include "automation/engine.h"
#include "automation/script_host.h"
#include "automation/ui/alias_debugger.h"
#include "foundation/utils.h"
#include "platform/help.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/ui/fonts.h"
#include "server/option32.h"
#include "server/servwin.h"
#include "server/ui/placemnt.h"
#include "server/utility_ini.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace vemba {

namespace {

// Each list item carries its alias's name and lines as raw bytes under these two roles. The
// caption is a display conversion, so names are read back from the role and not from the caption.
constexpr int NameRole = Qt::UserRole;
constexpr int LinesRole = Qt::UserRole + 1;
constexpr const char* Section = "AliasWindow";
constexpr int DefaultListWidth = 95;

TAliasDebuggerFactory& DebuggerFactory() {
  static TAliasDebuggerFactory factory;
  return factory;
}

// The pointer clears itself when the form is destroyed, so a closed editor does not have to
// unregister.
QPointer<TAliasWindow>& OpenEditor() {
  static QPointer<TAliasWindow> editor;
  return editor;
}

// The program's menu item, disabled while an editor is open and enabled again by the editor's
// destructor. It reads null if the menu went first.
QPointer<QAction>& MenuItem() {
  static QPointer<QAction> item;
  return item;
}

// A dot inside a folder name does not count: "/irc.d/ALIASES.VAF" gives ".vaf", while
// "/irc.d/aliases" gives an empty text.
std::string LowerExtension(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  const size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return AsciiLowerCase(FileName.substr(dot));
}

// Replaces the extension or appends one: "aliases.irc" becomes "aliases.vaf" and "/irc.d/aliases"
// becomes "/irc.d/aliases.vaf".
std::string WithExtension(const std::string& FileName, const std::string& Extension) {
  const size_t slash = FileName.rfind('/');
  const size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileName + Extension;
  return FileName.substr(0, dot) + Extension;
}

std::string FolderOf(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  return slash == std::string::npos ? ProgramFolder() : FileName.substr(0, slash);
}

QList<QByteArray> ToBytes(const std::vector<std::string>& Lines) {
  QList<QByteArray> out;
  for (const std::string& l : Lines) out.push_back(QByteArray::fromStdString(l));
  return out;
}

std::vector<std::string> FromBytes(const QList<QByteArray>& Lines) {
  std::vector<std::string> out;
  for (const QByteArray& l : Lines) out.push_back(l.toStdString());
  return out;
}

std::string NameOf(const QListWidgetItem* Item) { return Item->data(NameRole).toByteArray().toStdString(); }

}  // namespace

void SetAliasDebuggerFactory(TAliasDebuggerFactory Factory) { DebuggerFactory() = std::move(Factory); }

TAliasWindow* OpenAliasEditor() { return OpenEditor(); }

// --- Opening -----------------------------------------------------------------------

TAliasWindow::TAliasWindow(const std::string& ProfileFile, const TAliasList& Aliases,
                           const std::string& FileName, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint),
      WinRoller1(this),
      FProfileFile(ProfileFile),
      FOldFileName(FileName),
      FFileName(FileName) {
  setObjectName(QStringLiteral("AliasWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Aliases"));
  // The components come first: the menus connect to the list, the editor and the watch list, and
  // the debugger is handed a form that already has them.
  CreateComponents();
  CreateMenus();
  if (DebuggerFactory()) FDebugger = DebuggerFactory()(*this);
  StatusPanels[1]->setText(DisplayText(FFileName));
  Memo->clear();
  // Fills the list without selecting anything, so the editor stays disabled until the user picks
  // an entry.
  LoadAliasListIntoEditor(Aliases);
  SetLineIndicator();
  const std::string font = ReadProfileString(UtilityIniName, Section, "Font", "");
  if (!font.empty()) {
    TFontDesc desc;
    try {
      // A font text that cannot be parsed is ignored and the editor keeps its default font.
      ParseFontString(font, desc);
      Memo->setFont(StyledFont(Memo->font(), desc.Name, desc.Size, desc.Style));
    } catch (const EConvertError&) {
    }
  }
  // Registered as the last step, so a constructor that throws leaves no half-built editor for
  // ShowAliasEditor() to raise.
  OpenEditor() = this;
}

// The debugger is told first, as a paused run may outlive the form and must let go of it. The
// child widgets still exist here, because Qt deletes them after this body, so the list's width can
// be read.
TAliasWindow::~TAliasWindow() {
  if (FDebugger) FDebugger->EditorGone();
  if (MenuItem()) MenuItem()->setEnabled(true);
  WinRoller1.SetRoller(false);
  TPlacement(this, UtilityIniName, Section).SavePlacement();
  WriteProfileString(UtilityIniName, Section, "ListWidth", std::to_string(AliasListPanel->width()));
}

void TAliasWindow::CreateComponents() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  AliasListPanel = new QWidget(Splitter1);
  AliasListPanel->setObjectName(QStringLiteral("AliasListPanel"));
  auto* listLayout = new QVBoxLayout(AliasListPanel);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->addWidget(new QLabel(QStringLiteral("Aliases"), AliasListPanel));
  AliasListBox = new QListWidget(AliasListPanel);
  AliasListBox->setObjectName(QStringLiteral("AliasListBox"));
  // The list sorts itself by caption, so a row number can change with an insertion or a rename.
  // FCurrent therefore holds the item and not its row.
  AliasListBox->setSortingEnabled(true);
  AliasListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  listLayout->addWidget(AliasListBox);

  AliasDefPanel = new QWidget(Splitter1);
  AliasDefPanel->setObjectName(QStringLiteral("AliasDefPanel"));
  auto* defLayout = new QVBoxLayout(AliasDefPanel);
  defLayout->setContentsMargins(0, 0, 0, 0);
  defLayout->addWidget(new QLabel(QStringLiteral("Command Definition"), AliasDefPanel));
  DebugSplitter = new QSplitter(Qt::Vertical, AliasDefPanel);
  DebugSplitter->setObjectName(QStringLiteral("DebugSplitter"));
  Memo = new QTextEdit(DebugSplitter);
  Memo->setObjectName(QStringLiteral("Memo"));
  // Pasted text loses its formatting, as an alias is stored as plain lines.
  Memo->setAcceptRichText(false);
  Memo->setLineWrapMode(QTextEdit::NoWrap);
  Memo->setTabChangesFocus(false);
  Memo->setContextMenuPolicy(Qt::CustomContextMenu);
  // Enabled by AliasListBoxClick() once an entry is selected; text typed with no entry shown would
  // have nowhere to be stored.
  Memo->setEnabled(false);
  ErrorList = new QListWidget(DebugSplitter);
  ErrorList->setObjectName(QStringLiteral("ErrorList"));
  ErrorList->setContextMenuPolicy(Qt::CustomContextMenu);
  ErrorList->hide();
  defLayout->addWidget(DebugSplitter);
  // Extra width goes to the definition side when the form grows, and the list keeps its own.
  Splitter1->setStretchFactor(1, 1);
  root->addWidget(Splitter1, 1);

  BtnPanel = new QWidget(this);
  BtnPanel->setObjectName(QStringLiteral("BtnPanel"));
  auto* buttons = new QHBoxLayout(BtnPanel);
  auto button = [&](QPushButton*& Btn, const char* Name, const char* Caption) {
    Btn = new QPushButton(QString::fromLatin1(Caption), BtnPanel);
    Btn->setObjectName(QString::fromLatin1(Name));
    buttons->addWidget(Btn);
  };
  button(AddBtn, "AddBtn", "&Add");
  button(DelBtn, "DelBtn", "&Delete");
  button(SaveBtn, "SaveBtn", "&Save");
  button(SaveAsBtn, "SaveAsBtn", "Sa&ve As");
  button(LoadBtn, "LoadBtn", "Load");
  button(CancelBtn, "CancelBtn", "Cancel");
  button(HelpBtn, "HelpBtn", "Help");
  CancelBtn->setShortcut(QKeySequence(Qt::Key_Escape));
  root->addWidget(BtnPanel);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar"));
  StatusPanels[0] = new QLabel(status);
  StatusPanels[0]->setMinimumWidth(95);
  StatusPanels[1] = new QLabel(status);
  StatusPanels[1]->setMinimumWidth(50);
  status->addWidget(StatusPanels[0]);
  status->addWidget(StatusPanels[1], 1);
  root->addWidget(status);
  resize(520, 360);

  // This signal also comes when code changes the selection, not just on a click. Methods that
  // clear the list or delete items block it, so that AliasListBoxClick() does not run halfway
  // through.
  connect(AliasListBox, &QListWidget::itemSelectionChanged, this, [this] { AliasListBoxClick(); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
  connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(SaveAsBtn, &QPushButton::clicked, this, [this] { SaveAsBtnClick(); });
  connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContext); });
  connect(Memo, &QTextEdit::textChanged, this, [this] { HelpBtn->setEnabled(false); });
  connect(Memo, &QTextEdit::cursorPositionChanged, this, [this] { SetLineIndicator(); });
  connect(ErrorList, &QListWidget::itemClicked, this, [this] { ErrorListClick(); });
  connect(ErrorList, &QListWidget::itemDoubleClicked, this, [this] { EditWatch1Click(); });
  Memo->installEventFilter(this);
}

void TAliasWindow::CreateMenus() {
  // Builds one menu action and stores it in the member passed by reference. An action with a key
  // is also added to the form, because a shortcut known just to a closed popup menu would not
  // fire.
  auto item = [this](QMenu* Menu, QAction*& Action, const char* Name, const char* Caption,
                     const QKeySequence& Key, std::function<void()> Handler) {
    Action = Menu->addAction(QString::fromLatin1(Caption));
    Action->setObjectName(QString::fromLatin1(Name));
    if (!Key.isEmpty()) {
      Action->setShortcut(Key);
      Action->setShortcutContext(Qt::WindowShortcut);
      addAction(Action);
    }
    connect(Action, &QAction::triggered, this, [Handler] { Handler(); });
  };
  const QKeySequence none;

  AliasPopupMenu = new QMenu(this);
  item(AliasPopupMenu, AddAlias1, "AddAlias1", "Add Alias..", none, [this] { AddBtnClick(); });
  item(AliasPopupMenu, Rename1, "Rename1", "Rename Alias..", none, [this] { Rename1Click(); });
  item(AliasPopupMenu, DeleteAlias1, "DeleteAlias1", "Delete Alias", none, [this] { DelBtnClick(); });
  AliasPopupMenu->addSeparator();
  item(AliasPopupMenu, AddQelScript1, "AddQelScript1", "Add QEL Script...", none,
       [this] { AddQelScript1Click(); });
  item(AliasPopupMenu, ExtractQelScript1, "ExtractQelScript1", "Extract QEL Script...", none,
       [this] { ExtractQelScript1Click(); });
  AliasPopupMenu->addSeparator();
  // The handler is empty because the check mark is the whole state; SaveBtnClick() reads it when
  // it writes the file.
  item(AliasPopupMenu, Backupaliasfileonsave1, "Backupaliasfileonsave1", "Backup alias file on save", none,
       [] {});
  Backupaliasfileonsave1->setCheckable(true);
  Backupaliasfileonsave1->setChecked(false);
  connect(AliasListBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { AliasPopupMenu->popup(AliasListBox->mapToGlobal(At)); });

  AliasEditorMenu = new QMenu(this);
  item(AliasEditorMenu, Copy1, "Copy1", "&Copy", none, [this] { Memo->copy(); });
  item(AliasEditorMenu, Cut1, "Cut1", "Cu&t", none, [this] { Memo->cut(); });
  item(AliasEditorMenu, Paste1, "Paste1", "&Paste", none, [this] { Memo->paste(); });
  // Shown beside the items; the editor itself answers these keys.
  Copy1->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  Cut1->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
  Paste1->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
  // With this context the shortcuts belong to the menu that holds the actions, so they do not
  // compete with the editor for the same keys.
  for (QAction* a : {Copy1, Cut1, Paste1}) a->setShortcutContext(Qt::WidgetShortcut);
  SpecialCodes1 = AliasEditorMenu->addMenu(QStringLiteral("Special Codes"));
  SpecialCodes1->setObjectName(QStringLiteral("SpecialCodes1"));
  // Each row names the member that receives the action and the control character its handler
  // inserts at the caret.
  struct TCode {
    QAction** Action;
    const char* Name;
    const char* Caption;
    const char* Key;
    char Code;
  };
  const TCode codes[] = {{&Bold1, "Bold1", "Bold", "Ctrl+B", 2},
                         {&Italics1, "Italics1", "Italics", "Ctrl+I", 22},
                         {&Underlined1, "Underlined1", "Underlined", "Ctrl+U", 31},
                         {&Color1, "Color1", "Color", "Ctrl+K", 3},
                         {&FixedFont1, "FixedFont1", "Fixed Font", "Ctrl+F", 17},
                         {&SymbolFont1, "SymbolFont1", "Symbol Font", "Ctrl+S", 18}};
  for (const TCode& c : codes) {
    // Copied out of the table, since the handler outlives both the loop and the local array.
    const char code = c.Code;
    item(SpecialCodes1, *c.Action, c.Name, c.Caption, QKeySequence(QString::fromLatin1(c.Key)),
         [this, code] { InsertSpecialCode(code); });
  }
  item(AliasEditorMenu, SetFont1, "SetFont1", "Set Font...", none, [this] { SetFont1Click(); });
  item(AliasEditorMenu, FindText1, "FindText1", "Find Text...", QKeySequence(Qt::Key_F3),
       [this] { FindText1Click(); });
  item(AliasEditorMenu, FindReplace1, "FindReplace1", "Find && &Replace...",
       QKeySequence(QStringLiteral("Ctrl+F3")), [this] { FindReplace1Click(); });
  AliasEditorMenu->addSeparator();
  item(AliasEditorMenu, Run1, "Run1", "Run QEL script...", QKeySequence(Qt::Key_F9),
       [this] { Trace1Click(false); });
  item(AliasEditorMenu, SyntaxCheck, "SyntaxCheck", "Syntax Check QEL script...",
       QKeySequence(QStringLiteral("Ctrl+F9")), [this] { SyntaxCheckClick(); });
  item(AliasEditorMenu, Trace1, "Trace1", "Step through", QKeySequence(Qt::Key_F8),
       [this] { Trace1Click(true); });
  item(AliasEditorMenu, SetBreakpoint1, "SetBreakpoint1", "Set Breakpoint...",
       QKeySequence(QStringLiteral("Ctrl+F8")), [this] { SetBreakpoint1Click(); });
  item(AliasEditorMenu, AddWatch1, "AddWatch1", "Add Watch...", QKeySequence(QStringLiteral("Ctrl+F7")),
       [this] { AddWatch1Click(); });
  item(AliasEditorMenu, ScriptReset1, "ScriptReset1", "Script Reset", QKeySequence(Qt::Key_F2),
       [this] { ScriptReset1Click(); });
  // Enabled when a run starts, in SetRunState(), and disabled again by ResetDebugger().
  ScriptReset1->setEnabled(false);
  item(AliasEditorMenu, HighlightQelSyntax1, "HighlightQelSyntax1", "Highlight QEL Syntax (Experimental)",
       none, [this] { ColorCodeMemo(); });
  item(AliasEditorMenu, Print1, "Print1", "Print...", QKeySequence(QStringLiteral("Ctrl+P")),
       [this] { Print1Click(); });
  connect(Memo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { AliasEditorMenu->popup(Memo->mapToGlobal(At)); });

  WatchWindowPopup = new QMenu(this);
  item(WatchWindowPopup, AddWatch2, "AddWatch2", "Add Watch...", none, [this] { AddWatch1Click(); });
  AddWatch2->setShortcut(QKeySequence(Qt::Key_Insert));
  item(WatchWindowPopup, EditWatch1, "EditWatch1", "Edit Watch...", none, [this] { EditWatch1Click(); });
  item(WatchWindowPopup, DeleteWatch1, "DeleteWatch1", "Delete Watch", none, [this] { DeleteWatch1Click(); });
  DeleteWatch1->setShortcut(QKeySequence(Qt::Key_Delete));
  // Insert and Delete act on watches just while the watch list has the focus. With a window-wide
  // context they would be taken from the alias text being edited.
  for (QAction* a : {AddWatch2, DeleteWatch1}) {
    a->setShortcutContext(Qt::WidgetShortcut);
    ErrorList->addAction(a);
  }
  item(WatchWindowPopup, Hide1, "Hide1", "Hide", none, [this] { ShowDebugPanels(false); });
  connect(ErrorList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { WatchWindowPopup->popup(ErrorList->mapToGlobal(At)); });
}

void TAliasWindow::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // A spontaneous show comes from the window system, for example when a minimized window is
  // restored; the stored placement must not override where the user has since put the form.
  if (Event->spontaneous()) return;
  TPlacement(this, UtilityIniName, Section).RestorePlacement();
  int32_t width = DefaultListWidth;
  // A width that is missing, not a number or negative falls back to 95. With a splitter 520 wide
  // the definition side then gets 425; a stored width of 600 would leave it -80, which is raised
  // to 1.
  if (!StrToIntStrict(ReadProfileString(UtilityIniName, Section, "ListWidth", "95"), width) || width < 0)
    width = DefaultListWidth;
  Splitter1->setSizes({width, std::max(Splitter1->width() - width, 1)});
  if (Memo->isEnabled()) Memo->setFocus();
}

bool TAliasWindow::eventFilter(QObject* Watched, QEvent* Event) {
  // The exceptions cover returning from a popup menu and switching back to the program: there the
  // caret and selection stay, so a menu command such as Copy still finds its text. The event is
  // passed on in either case.
  if (Watched == Memo && Event->type() == QEvent::FocusIn) {
    // Entering the editor puts the caret at the start with nothing selected.
    if (static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason &&
        static_cast<QFocusEvent*>(Event)->reason() != Qt::ActiveWindowFocusReason) {
      QTextCursor c = Memo->textCursor();
      c.movePosition(QTextCursor::Start);
      Memo->setTextCursor(c);
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

// --- The list and the entry shown ---------------------------------------------------

QListWidgetItem* TAliasWindow::AddEntry(const TAlias& Alias) {
  auto* item = new QListWidgetItem(DisplayText(Alias.Name));
  item->setData(NameRole, QByteArray::fromStdString(Alias.Name));
  // The item holds the alias's lines themselves; the editor shows a copy, which
  // RemoveFromScriptCache() writes back.
  item->setData(LinesRole, QVariant::fromValue(ToBytes(Alias.Body)));
  AliasListBox->addItem(item);
  return item;
}

void TAliasWindow::LoadAliasListIntoEditor(const TAliasList& Aliases) {
  // Clearing the list would report selection changes for items that are being deleted. FCurrent is
  // reset as well, since its item is destroyed with the others.
  const QSignalBlocker block(AliasListBox);
  AliasListBox->setUpdatesEnabled(false);
  AliasListBox->clear();
  FCurrent = nullptr;
  for (const TAlias& alias : Aliases) AddEntry(alias);
  AliasListBox->setUpdatesEnabled(true);
}

int TAliasWindow::CurrentIndex() const { return FCurrent ? AliasListBox->row(FCurrent) : -1; }

// Rebuilds the alias list from the items in the order shown, which is sorted. Text still being
// edited is not in it until CommitWhenModified() has run, so saving commits first.
TAliasList TAliasWindow::Items() const {
  TAliasList out;
  for (int i = 0; i < AliasListBox->count(); ++i) {
    const QListWidgetItem* item = AliasListBox->item(i);
    out.push_back({NameOf(item), FromBytes(item->data(LinesRole).value<QList<QByteArray>>())});
  }
  return out;
}

std::string TAliasWindow::SelectedName() const {
  const QListWidgetItem* item = AliasListBox->currentItem();
  // The current item can be unselected, for example after a Ctrl+click, and then counts as no
  // selection.
  return item && item->isSelected() ? NameOf(item) : std::string();
}

std::vector<std::string> TAliasWindow::MemoLines() const {
  std::vector<std::string> lines;
  for (QTextBlock b = Memo->document()->begin(); b.isValid(); b = b.next())
    lines.push_back(TypedText(b.text()));
  // An editor ending in a line break holds no empty last line of its own.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  // An empty document still has one empty block; it stands for an alias without lines, not for one
  // with a single empty line.
  if (lines.size() == 1 && lines[0].empty()) lines.clear();
  return lines;
}

void TAliasWindow::ClearMemoFormat() {
  Memo->setCurrentCharFormat(QTextCharFormat());
  Memo->setTextColor(palette().color(QPalette::Text));
}

// Brings the editor back to plain editing: a run is told to stop, breakpoints and debug panels go,
// and the text can be changed again. It runs before another entry or file is shown, as breakpoints
// belong to the text they were set in.
void TAliasWindow::ResetDebugger() {
  Memo->setReadOnly(false);
  if (FDebugger) FDebugger->ResetDebugScript();
  ScriptReset1->setEnabled(false);
  ResetRequested = true;
  ShowDebugPanels(false);
  Breakpoints.clear();
  ClearMemoFormat();
}

// Leaves the modified flag set. The callers either load other text, which clears it, or keep the
// form open after a failed save, where the next save stores the same text again.
void TAliasWindow::CommitWhenModified() {
  if (Memo->document()->isModified() && FCurrent) RemoveFromScriptCache();
}

void TAliasWindow::ShowEntry(QListWidgetItem* Item) {
  Memo->setUpdatesEnabled(false);
  const std::vector<std::string> lines = FromBytes(Item->data(LinesRole).value<QList<QByteArray>>());
  QString text;
  // Breaks go between the lines and not after the last: "a" and "b" become two blocks, which
  // MemoLines() reads back as the same two lines.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += u'\n';
    text += DisplayText(lines[i]);
  }
  Memo->setPlainText(text);
  Memo->setUpdatesEnabled(true);
  // Cleared after the text is set, so from here on the flag means a change made to this entry.
  Memo->document()->setModified(false);
  FCurrent = Item;
  SetLineIndicator();
}

// Handles each change of selection. FCurrent still names the previous entry while
// CommitWhenModified() runs, so the edited text goes into that one before ShowEntry() replaces it.
void TAliasWindow::AliasListBoxClick() {
  ResetDebugger();
  QListWidgetItem* item = AliasListBox->currentItem();
  if (!item || !item->isSelected()) {
    Memo->setEnabled(false);
    return;
  }
  Memo->setEnabled(true);
  // The entry is already shown, perhaps with edits not yet stored; loading it again would discard
  // them.
  if (item == FCurrent) return;
  CommitWhenModified();
  ShowEntry(item);
}

// Does two jobs for the entry shown: it drops the compiled script from the connections that use
// this alias file, so that they do not go on running the old text, and it stores the editor's
// lines in the item.
void TAliasWindow::RemoveFromScriptCache() {
  if (!FCurrent) return;
  const std::string name = NameOf(FCurrent);
  for (TServerWindow* server : TServerWindow::ServerWindows()) {
    // Other connections may have an alias of the same name from a different file; their compiled
    // scripts still match and are kept.
    if (!SameText(server->FAliasFile, FFileName)) continue;
    if (ScriptCache(*server).Remove(name))
      server->DisplayMessageBreak(
          "\x01"
          "Removed " +
          name + " from the script cache");
  }
  FCurrent->setData(LinesRole, QVariant::fromValue(ToBytes(MemoLines())));
}

void TAliasWindow::SetLineIndicator() {
  StatusPanels[0]->setText(QStringLiteral("Line %1").arg(Memo->textCursor().blockNumber() + 1));
}

// --- Add, rename, delete ----------------------------------------------------------------

void TAliasWindow::AddBtnClick() {
  std::string answer;
  if (!Prompts().InputQuery("Alias entry", "Enter new alias name", answer) || answer.empty()) return;
  TAlias alias;
  // The answer is parsed like a line of an alias file, so the new entry takes whatever name and
  // lines the parser finds in it.
  if (!ParseAliasLine(answer, alias)) return;
  if (const std::string problem = AliasNameProblem(alias.Name); !problem.empty()) {
    Prompts().ShowMessage(problem);
    return;
  }
  Memo->setEnabled(true);
  // Stores the entry shown so far while FCurrent still names it; the editor is emptied right
  // after.
  CommitWhenModified();
  Memo->clear();
  Memo->document()->setModified(false);
  QListWidgetItem* item = AddEntry(alias);
  FCurrent = nullptr;  // the new entry is shown afresh, nothing to store
  AliasListBox->setCurrentItem(item);
  // Normally the selection signal has already shown the new entry. If selecting it raised no
  // signal, the handler is called by hand.
  if (FCurrent != item) {
    AliasListBoxClick();
  }
  Memo->setFocus();
}

void TAliasWindow::Rename1Click() {
  QListWidgetItem* item = AliasListBox->currentItem();
  if (!item || !item->isSelected()) return;
  std::string name = NameOf(item);
  if (!Prompts().InputQuery("Alias entry", "Enter new alias name", name)) return;
  if (const std::string problem = AliasNameProblem(name); !problem.empty()) {
    Prompts().ShowMessage(problem);
    return;
  }
  // Name and caption are set together, as other methods read the role while the list sorts by the
  // caption. The item itself stays the same, so FCurrent remains valid.
  item->setData(NameRole, QByteArray::fromStdString(name));
  item->setText(DisplayText(name));
  AliasListBox->sortItems();
}

void TAliasWindow::DelBtnClick() {
  QListWidgetItem* item = AliasListBox->currentItem();
  if (!item || !item->isSelected()) return;
  // RemoveFromScriptCache() works on FCurrent, so that is pointed at the entry being deleted. It
  // is set to null before the item is freed, or later calls would use a dead item.
  FCurrent = item;
  RemoveFromScriptCache();
  Memo->clear();
  FCurrent = nullptr;
  // Deleting the current item makes the list move on to a neighbour. The signal is held back and
  // the current item cleared, so no entry is shown afterwards.
  const QSignalBlocker block(AliasListBox);
  delete item;
  AliasListBox->setCurrentItem(nullptr);
  Memo->document()->setModified(false);
  Memo->setEnabled(false);
}

// --- Script files -------------------------------------------------------------------------

void TAliasWindow::AddQelScript1Click() {
  TFileDialogRequest request;
  request.Title = "Load QEL script file";
  request.Filter = "QEL Script (*.qel)|*.qel";
  request.InitialDir = ProgramFolder();
  std::vector<std::string> files;
  if (!Prompts().OpenFileName(request, files) || files.empty()) return;
  // The file is installed into a copy of the list, and just the difference is then carried over to
  // the list box, so the other items and the entry shown stay as they are.
  TAliasList list = Items();
  const size_t before = list.size();
  if (!InstallScriptFile(files[0], &list) || list.empty()) return;
  const TAlias installed = list.back();
  // The size tells whether an entry was replaced: with 5 aliases a new one makes 6, while a
  // replacement removes one and appends one, leaving 5.
  if (list.size() == before) {
    // It replaced the entry of its name: that one goes from the list too.
    for (int i = 0; i < AliasListBox->count(); ++i) {
      QListWidgetItem* old = AliasListBox->item(i);
      if (!SameText(NameOf(old), installed.Name)) continue;
      // The entry shown is about to be freed, so the editor lets go of it and its text is not
      // stored anywhere.
      if (old == FCurrent) {
        FCurrent = nullptr;
        Memo->clear();
        Memo->document()->setModified(false);
      }
      const QSignalBlocker block(AliasListBox);
      delete old;
      break;
    }
  }
  AddEntry(installed);
}

void TAliasWindow::ExtractQelScript1Click() {
  QListWidgetItem* item = AliasListBox->currentItem();
  if (!item || !item->isSelected()) return;
  std::string name = NameOf(item);
  // Undoes the naming of installed scripts for the suggested file: "[GREET]" is offered as
  // "greet.qel". A name without brackets is used as it is.
  if (!name.empty() && name.front() == '[') name.erase(0, 1);
  if (!name.empty() && name.back() == ']') name.pop_back();
  TFileDialogRequest request;
  request.Title = "Save QEL Script as";
  request.Filter = "QEL Scripts (*.qel)|*.qel";
  std::string file = AsciiLowerCase(name) + ".qel";
  QualifyFileName(ProgramFolder(), file);
  request.FileName = file;
  if (!Prompts().SaveFileName(request, file)) return;
  std::string text;
  for (const std::string& line : FromBytes(item->data(LinesRole).value<QList<QByteArray>>()))
    text += line + "\r\n";
  WriteFileReplacing(file, text, false);
}

// --- Save, load, close ---------------------------------------------------------------------

bool TAliasWindow::SaveBtnClick() {
  hide();
  // Must come before Items(), which reads the list items and not the editor.
  CommitWhenModified();
  bool saved = false;
  if (LowerExtension(FFileName) == ".vaf") {
    saved = SaveAliasFile(FFileName, Items(), Backupaliasfileonsave1->isChecked());
  } else if (Prompts().MessageBox(
                 "This action will save your alias definitions in a native VAF file. Continue?", "Confirm",
                 MB_YESNO | MB_ICONQUESTION) == IDYES) {
    // Any other extension is saved beside the old file as ".vaf": "aliases.irc" is left alone and
    // "aliases.vaf" is written. FFileName follows only after the write succeeded.
    const std::string target = WithExtension(FFileName, ".vaf");
    saved = SaveAliasFile(target, Items(), Backupaliasfileonsave1->isChecked());
    if (saved) FFileName = target;
  }
  if (!saved) {
    // Nothing reached the file: the edits stay here, and so does the editor.
    show();
    return false;
  }
  // Runs after the file is written, as the switch makes the program use FFileName.
  UpdateSystem();
  close();
  return true;
}

void TAliasWindow::SaveAsBtnClick() {
  TFileDialogRequest request;
  request.Title = "Save As";
  request.Filter = "VEMBA Alias (*.vaf)|*.vaf|IRC Files (*.irc)|*.irc";
  request.InitialDir = FolderOf(FFileName);
  request.FileName = FFileName;
  std::string file;
  if (!Prompts().SaveFileName(request, file) || file.empty()) return;
  // The new name is set before SaveBtnClick() runs, which picks the format by its extension; a
  // name in ".irc" therefore still leads to the question about the native format.
  FFileName = file;
  StatusPanels[1]->setText(DisplayText(FFileName));
  SaveBtnClick();
}

void TAliasWindow::LoadBtnClick() {
  TFileDialogRequest request;
  request.Title = "Load alias file";
  request.Filter = "VEMBA Alias (*.vaf)|*.vaf|IRC Files (*.irc)|*.irc";
  request.InitialDir = FolderOf(FFileName);
  request.FileName = "*.vaf";
  std::vector<std::string> files;
  if (!Prompts().OpenFileName(request, files) || files.empty()) return;
  TAliasList list;
  // The file is read into a separate list first, so one that cannot be read leaves the editor and
  // its file name unchanged.
  if (!ReadAliasFile(files[0], list)) return;
  FFileName = files[0];
  // Ends debugging before the entries it belonged to are destroyed by the reload.
  ResetDebugger();
  LoadAliasListIntoEditor(list);
  Memo->clear();
  Memo->document()->setModified(false);
  Memo->setEnabled(false);
  StatusPanels[1]->setText(DisplayText(FFileName));
}

void TAliasWindow::CancelBtnClick() { close(); }

void TAliasWindow::closeEvent(QCloseEvent* Event) {
  // Closing during a run, which is also what the Stop button does, just stops the script. The run
  // is still on the call stack and has to unwind, so the form stays and a later close goes
  // through.
  if (FDebugger && FDebugger->Debugging()) {
    // A script under the debugger is stopped, and the editor stays.
    Event->ignore();
    ResetDebugger();
    return;
  }
  if (FDebugger) FDebugger->FreeDebugScript();
  if (FindDialog) FindDialog->close();
  if (ReplaceDialog) ReplaceDialog->close();
  const QFont f = Memo->font();
  // Written as family, size and style, separated by commas, the form the constructor parses when
  // the editor is next opened.
  WriteProfileString(UtilityIniName, Section, "Font",
                     f.family().toStdString() + "," + std::to_string(f.pointSize()) + "," +
                         FontStyleToString(FontStylesOf(f)));
  Event->accept();
}

// FOldFileName keeps the name the editor was opened with, while FFileName may have changed through
// Load, Save As or the switch to ".vaf".
void TAliasWindow::UpdateSystem() { SwitchAliasFile(FProfileFile, FOldFileName, FFileName); }

// While a script runs, the buttons that change or save the list are disabled and Cancel reads
// Stop. The end of a run leaves ScriptReset1 enabled; ResetDebugger() is what turns it off.
void TAliasWindow::SetRunState(bool Running) {
  if (Running) ScriptReset1->setEnabled(true);
  CancelBtn->setText(Running ? QStringLiteral("Stop") : QStringLiteral("Cancel"));
  for (QPushButton* b : {AddBtn, DelBtn, SaveBtn, SaveAsBtn, LoadBtn, HelpBtn}) b->setEnabled(!Running);
}

// --- Opening from the program ---------------------------------------------------------------

TAliasWindow* ShowAliasEditor(const std::string& ProfileFile, const TAliasList& Aliases,
                              const std::string& FileName, QWidget* Parent) {
  // One editor serves the whole program: when it is open it is raised as it stands, and the other
  // arguments are ignored.
  if (TAliasWindow* open = OpenEditor()) {
    open->raise();
    return open;
  }
  try {
    auto* editor = new TAliasWindow(ProfileFile, Aliases, FileName, Parent);
    editor->show();
    return editor;
  } catch (const std::exception&) {
    Prompts().ShowMessage("Unable to edit aliases");
    return nullptr;
  }
}

void InstallAliasEditor(QMenu* Tools, QWidget* Parent, std::function<TServerWindow*()> CurrentConnection) {
  if (!Tools) return;
  QAction* action = Tools->addAction(QStringLiteral("&Aliases..."));
  action->setObjectName(QStringLiteral("Aliases1"));
  action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+A")));
  MenuItem() = action;
  // Held weakly, as the menu action may outlive the window; the editor then opens without a
  // parent.
  QPointer<QWidget> parent = Parent;
  QObject::connect(action, &QAction::triggered, action, [action, parent, CurrentConnection] {
    TServerWindow* server = CurrentConnection ? CurrentConnection() : nullptr;
    if (!server) {
      Prompts().Beep();
      return;
    }
    // Disabled before the editor is created and enabled again by its destructor, or right here
    // when no editor could be opened.
    action->setEnabled(false);
    // A connection without an alias set opens the editor on an empty list. The editor copies the
    // entries into its own items, so the connection's list is not edited directly.
    const TAliasList* aliases = GetAliasSet(*server);
    if (!ShowAliasEditor(server->FProfileFile, aliases ? *aliases : TAliasList{}, server->FAliasFile, parent))
      action->setEnabled(true);
  });
}

}  // namespace vemba
