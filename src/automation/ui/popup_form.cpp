/*
 * Edits the popup definitions on tabbed pages and hands the changed ones back when saved. The page
 * arrays FMemos, FFileNames, FFilled and FLoaded share one index, the TPopupKind value. FormCreate
 * fills them from the shared names and definitions, and from then on edits stay in the dialog
 * until SaveBtnClick. FFilled and FLoaded tell it which pages to write. ShowPopupEditor runs the
 * dialog and has the menus rebuilt when a definition was changed.
 */
#include "automation/ui/popup_form.h"

#include "automation/popups.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "server/utility_ini.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include <filesystem>

namespace vemba {

namespace {

// In TPopupKind order, as are the names below; an entry out of place would label the wrong
// definition. The captions also end the title of the Load dialog.
constexpr std::array<const char*, PopupKindCount> PageCaptions = {
    "Server Window", "Channel (Names List)", "Channel (Main Pane)", "Private Msg/DCC Chat"};
constexpr std::array<const char*, PopupKindCount> MemoNames = {"ServerMainPaneDef", "ChannelNamesListDef",
                                                               "ChannelMainPaneDef", "PrivMsgPaneDef"};

// The way back from FillMemo: the page's text is split into lines again for the file and the
// shared definition.
std::vector<std::string> MemoLines(const QPlainTextEdit* Memo) {
  TStringList lines;
  lines.SetText(TypedText(Memo->toPlainText()));
  std::vector<std::string> result;
  for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
  return result;
}

}  // namespace

TPopupForm::TPopupForm(QWidget* Owner) : QDialog(Owner), Placement1(this, UtilityIniName, "PopupForm") {
  setObjectName("PopupForm");
  setWindowTitle("Popup Menus");
  auto* layout = new QVBoxLayout(this);
  PopupTabs = new QTabWidget(this);
  PopupTabs->setObjectName("PopupTabs");
  layout->addWidget(PopupTabs, 1);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  // One menu serves all the pages, so each handler looks up the current page's memo when it is
  // triggered and not when it is built.
  auto memoAction = [this](const char* Caption, auto Fn) {
    QAction* a = PopupMenu1->addAction(Caption);
    connect(a, &QAction::triggered, this, Fn);
    return a;
  };
  memoAction("Cut", [this] { Memo(CurrentKind())->cut(); });
  memoAction("Copy", [this] { Memo(CurrentKind())->copy(); });
  memoAction("Paste", [this] { Memo(CurrentKind())->paste(); });
  PopupMenu1->addSeparator();
  memoAction("Bold", [this] { InsertCode('\x02'); });
  memoAction("Underline", [this] { InsertCode('\x1f'); });
  memoAction("Italics", [this] { InsertCode('\x16'); });
  memoAction("Color Code", [this] { InsertCode('\x03'); });
  memoAction("Color Off", [this] { InsertCode('\x04'); })->setVisible(false);
  PopupMenu1->addSeparator();
  memoAction("Fixed Font", [this] { InsertCode('\x11'); });
  memoAction("Symbol Font", [this] { InsertCode('\x12'); });

  for (size_t i = 0; i < FMemos.size(); ++i) {
    auto* memo = new QPlainTextEdit(PopupTabs);
    memo->setObjectName(MemoNames[i]);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Replaces the memo's built-in edit menu with PopupMenu1; the requested point is relative to
    // the memo and has to be mapped to the screen.
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo, &QWidget::customContextMenuRequested, this,
            [this, memo](const QPoint& At) { PopupMenu1->popup(memo->mapToGlobal(At)); });
    PopupTabs->addTab(memo, PageCaptions[i]);
    FMemos[i] = memo;
  }
  // Second names for the same widgets, in the order in which the loop made them.
  ServerMainPaneDef = FMemos[0];
  ChannelNamesListDef = FMemos[1];
  ChannelMainPaneDef = FMemos[2];
  PrivMsgPaneDef = FMemos[3];

  auto* bottom = new QHBoxLayout;
  FileNamePanel = new QLabel(this);
  FileNamePanel->setObjectName("FileNamePanel");
  bottom->addWidget(FileNamePanel, 1);
  LoadBtn = new QPushButton("&Load", this);
  SaveBtn = new QPushButton("&Save", this);
  CancelBtn = new QPushButton("Cancel", this);
  LoadBtn->setObjectName("LoadBtn");
  SaveBtn->setObjectName("SaveBtn");
  CancelBtn->setObjectName("CancelBtn");
  SaveBtn->setDefault(true);
  for (QPushButton* b : {LoadBtn, SaveBtn, CancelBtn}) bottom->addWidget(b);
  layout->addLayout(bottom);
  resize(520, 360);

  // Connected only after the tabs are added: the first addTab already emits currentChanged, when
  // FileNamePanel does not exist yet.
  connect(PopupTabs, &QTabWidget::currentChanged, this, [this] { PopupTabsClick(); });
  connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] {
    if (SaveBtnClick()) accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    CancelBtnClick();
    reject();
  });
  // Last, because it fills the memos and the file name label made above.
  FormCreate();
}

TPopupForm::~TPopupForm() = default;

void TPopupForm::FormCreate() {
  for (size_t i = 0; i < FMemos.size(); ++i) {
    const auto kind = TPopupKind(i);
    FFileNames[i] = PopupFileName(kind);
    FillMemo(kind, PopupDefinition(kind));
  }
  PopupTabsClick();
}

// Remembers the text it puts in, so that MemoChanged can compare against it, and clears the page's
// loaded mark. A caller that wants the mark must set it afterwards.
void TPopupForm::FillMemo(TPopupKind Kind, const std::vector<std::string>& Lines) {
  std::string text;
  for (size_t i = 0; i < Lines.size(); ++i) text += (i ? "\n" : "") + Lines[i];
  FFilled[size_t(Kind)] = DisplayText(text);
  FLoaded[size_t(Kind)] = false;
  Memo(Kind)->setPlainText(FFilled[size_t(Kind)]);
}

// Compares contents, so text typed and then taken out again counts as unchanged. A loaded page
// counts as changed even when untouched, because its lines have not reached the shared definition.
bool TPopupForm::MemoChanged(size_t Page) const {
  return FLoaded[Page] || FMemos[Page]->toPlainText() != FFilled[Page];
}

// A tab widget without a current page reports -1, which becomes 0, the first kind.
TPopupKind TPopupForm::CurrentKind() const { return TPopupKind(std::max(0, PopupTabs->currentIndex())); }

void TPopupForm::PopupTabsClick() {
  const std::string& name = PageFileName(CurrentKind());
  FileNamePanel->setText(DisplayText(AsciiLowerCase(name)));
}

// Fills only the current page; a cancelled dialog leaves it as it was. The file is just read here,
// and becomes the page's target for the next save.
void TPopupForm::LoadBtnClick() {
  const TPopupKind kind = CurrentKind();
  const std::filesystem::path current(PageFileName(kind));
  TFileDialogRequest request;
  request.Title = std::string("Load popup definition: ") + PageCaptions[size_t(kind)];
  request.Filter = "Popup Files (*.irc)|*.irc|All files (*.*)|*.*|";
  request.InitialDir = current.parent_path().string();
  request.FileName = current.filename().string();
  std::vector<std::string> files;
  if (!Prompts().OpenFileName(request, files) || files.empty()) return;
  FillMemo(kind, ReadPopupFile(files.front()));
  // After FillMemo, which has just cleared it.
  FLoaded[size_t(kind)] = true;
  FFileNames[size_t(kind)] = files.front();
  PopupTabsClick();
}

bool TPopupForm::SaveBtnClick() {
  // The names are stored for all pages first, so a page whose file name is new but whose save
  // fails still keeps that name.
  for (size_t i = 0; i < FMemos.size(); ++i) PopupFileName(TPopupKind(i)) = FFileNames[i];
  ReadWritePopupNames(true);
  bool ok = true;
  for (size_t i = 0; i < FMemos.size(); ++i) {
    QPlainTextEdit* memo = FMemos[i];
    // Unchanged pages are skipped, so their files are not rewritten.
    if (!MemoChanged(i)) continue;
    const std::vector<std::string> lines = MemoLines(memo);
    const TBackupSave saved = SavePopupFile(FFileNames[i], lines);
    if (!saved) {
      Prompts().ShowMessage(saved.Error);
      ok = false;
      // One failed page does not stop the others. Its marks stay as they are, so another Save
      // tries it again while the pages already written are skipped.
      continue;
    }
    // Reached only once the file is written, so a failed page leaves the shared definition alone.
    PopupDefinition(TPopupKind(i)) = lines;
    FFilled[i] = memo->toPlainText();
    FLoaded[i] = false;
    FDefinitionsChanged = true;
  }
  return ok;
}

// Refills the pages from their files, not from the shared definitions, and so clears the loaded
// marks too.
void TPopupForm::CancelBtnClick() {
  for (size_t i = 0; i < FMemos.size(); ++i) FillMemo(TPopupKind(i), ReadPopupFile(FFileNames[i]));
}

// Inserting over a selection replaces it, so the selected text is put back between two codes:
// "ops" with code 2 becomes 2, "ops", 2. Without a selection a single code goes in.
void TPopupForm::InsertCode(char Code) {
  QPlainTextEdit* memo = Memo(CurrentKind());
  QTextCursor cursor = memo->textCursor();
  const QString code = QChar(char16_t(Code));
  if (cursor.hasSelection())
    cursor.insertText(code + cursor.selectedText() + code);
  else
    cursor.insertText(code);
  // The cursor is a copy, so the memo's own caret moves behind the insertion only when it is
  // handed back.
  memo->setTextCursor(cursor);
}

void TPopupForm::showEvent(QShowEvent* Event) {
  Placement1.RestorePlacement();
  QDialog::showEvent(Event);
}

void TPopupForm::closeEvent(QCloseEvent* Event) {
  Placement1.SavePlacement();
  QDialog::closeEvent(Event);
}

// The form lives on the stack, so its placement and result can still be read after exec returns.
// Menus are rebuilt only if the dialog was accepted and a definition was really written.
void ShowPopupEditor(QWidget* Owner) {
  TPopupForm form(Owner);
  const int result = form.exec();
  form.Placement1.SavePlacement();
  if (result == QDialog::Accepted && form.DefinitionsChanged()) RebuildAllPopups();
}

}  // namespace vemba
