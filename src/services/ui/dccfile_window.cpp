// The DCC file sender window and what its callers do with it.

#include "services/ui/dccfile_window.h"

#include "foundation/utils.h"
#include "platform/programs.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/ui/form_builders.h"
#include "server/servwin.h"
#include "server/utility_ini.h"
#include "textview/line_codes.h"
#include "services/ui/dccwin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace vemba {
namespace {

// This pair carries paths and names between strings and widgets. The send list keeps its paths
// only as item text, so what Q shows must come back unchanged through S.
QString Q(const std::string& S) { return DisplayText(S); }
std::string S(const QString& Q) { return TypedText(Q); }

// A size that cannot be read counts as 0, so it leaves the totals alone.
std::int64_t SizeOf(const std::string& Path) {
  const std::int64_t size = FileSizeOf(Path);
  return size < 0 ? 0 : size;
}

// "/" and "a" give "/a", "/home" and "a" give "/home/a"; without a folder the name stays as it is.
std::string Joined(const std::string& Folder, const std::string& Name) {
  if (Folder.empty()) return Name;
  return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

// The QPointer turns null when the window is deleted from elsewhere, such as by its parent, and
// CreateDccFileWindow can then make a new one.
QPointer<TDCCFileWindow>& TheWindow() {
  static QPointer<TDCCFileWindow> window;
  return window;
}

}  // namespace

// --- The file list's drag ---------------------------------------------------------------

QStringList TDccFileListBox::mimeTypes() const { return {"text/uri-list", DccOfferMimeType}; }

// Offers the drag in two forms: full paths as file URLs, which other programs can read too, and
// OfferWord under the DCC type, which tells a receiver whether SEND or TSEND was chosen. The
// folder is the list's own copy, which SetDirectory keeps up to date.
QMimeData* TDccFileListBox::mimeData(const QList<QListWidgetItem*>& Items) const {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QListWidgetItem* item : Items)
    urls.push_back(QUrl::fromLocalFile(Q(Joined(Folder, S(item->text())))));
  data->setUrls(urls);
  data->setData(DccOfferMimeType, QByteArray::fromStdString(OfferWord));
  return data;
}

// --- The window ----------------------------------------------------------------------------

TDCCFileWindow::TDCCFileWindow(QWidget* Parent) : QDialog(Parent), WinRoller1(this) {
  setObjectName("DCCFileWindow");
  setWindowTitle("DCC Send");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowMinimizeButtonHint);
  auto* layout = new QHBoxLayout(this);

  FileAreaPanel = new QWidget(this);
  FileAreaPanel->setObjectName("FileAreaPanel");
  auto* area = new QVBoxLayout(FileAreaPanel);
  auto* panel1 = new QHBoxLayout;
  DirLabel = new QLabel(FileAreaPanel);
  DirLabel->setObjectName("DirLabel");
  FileSizeLabel = new QLabel(FileAreaPanel);
  FileSizeLabel->setObjectName("FileSizeLabel");
  panel1->addWidget(DirLabel, 1);
  panel1->addWidget(FileSizeLabel);
  area->addLayout(panel1);
  auto* lists = new QHBoxLayout;
  FileListBox = new TDccFileListBox(FileAreaPanel);
  FileListBox->setObjectName("FileListBox");
  FileListBox->setDragEnabled(true);
  FileListBox->setDragDropMode(QAbstractItemView::DragOnly);
  FileListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* folders = new QVBoxLayout;
  DirectoryListBox1 = new QListWidget(FileAreaPanel);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  DriveComboBox1 = new QComboBox(FileAreaPanel);
  DriveComboBox1->setObjectName("DriveComboBox1");
  for (const QFileInfo& drive : QDir::drives()) DriveComboBox1->addItem(drive.absoluteFilePath());
  DriveComboBox1->addItem(QDir::homePath());
  folders->addWidget(DirectoryListBox1, 1);
  folders->addWidget(DriveComboBox1);
  lists->addWidget(FileListBox, 1);
  lists->addLayout(folders, 1);
  area->addLayout(lists, 1);
  auto* maskRow = new QHBoxLayout;
  Maskedit = new QLineEdit("*.*", FileAreaPanel);
  Maskedit->setObjectName("Maskedit");
  // The mask is applied on leaving the field as well as on Enter; the filter catches the loss of
  // focus.
  Maskedit->installEventFilter(this);
  RefreshBtn = new QPushButton("Refresh File list", FileAreaPanel);
  RefreshBtn->setObjectName("RefreshBtn");
  maskRow->addWidget(Maskedit, 1);
  maskRow->addWidget(RefreshBtn);
  area->addLayout(maskRow);
  UseTDCC = new QCheckBox("Use Fast TDCC Protocol", FileAreaPanel);
  UseTDCC->setObjectName("UseTDCC");
  area->addWidget(UseTDCC);
  // The three panels have fixed widths (330, 40 and 245) because SetDragDropMode adds them up for
  // the window's size.
  FileAreaPanel->setFixedWidth(330);
  layout->addWidget(FileAreaPanel);

  FileMovePanel = new QWidget(this);
  FileMovePanel->setObjectName("FileMovePanel");
  auto* move = new QVBoxLayout(FileMovePanel);
  AddBtn = new QPushButton(">", FileMovePanel);
  AddBtn->setObjectName("AddBtn");
  AddBtn->setToolTip("Add");
  RemoveBtn = new QPushButton("<", FileMovePanel);
  RemoveBtn->setObjectName("RemoveBtn");
  RemoveBtn->setToolTip("Remove");
  AddBtn->setEnabled(false);
  RemoveBtn->setEnabled(false);
  move->addStretch();
  move->addWidget(AddBtn);
  move->addWidget(RemoveBtn);
  move->addStretch();
  FileMovePanel->setFixedWidth(40);
  layout->addWidget(FileMovePanel);

  SendtoPanel = new QWidget(this);
  SendtoPanel->setObjectName("SendtoPanel");
  auto* send = new QVBoxLayout(SendtoPanel);
  auto* toRow = new QHBoxLayout;
  toRow->addWidget(new QLabel("To", SendtoPanel));
  TargetName = new QComboBox(SendtoPanel);
  TargetName->setObjectName("TargetName");
  TargetName->setEditable(true);
  // A typed name does not enter the list by itself; SendBtnClick puts it there in its proper
  // place.
  TargetName->setInsertPolicy(QComboBox::NoInsert);
  toRow->addWidget(TargetName, 1);
  send->addLayout(toRow);
  SendFileList = new QListWidget(SendtoPanel);
  SendFileList->setObjectName("SendFileList");
  SendFileList->setAcceptDrops(true);
  // An item view gets its drag events on the viewport, so the filter sits there and eventFilter
  // compares with the viewport, not with the list.
  SendFileList->viewport()->installEventFilter(this);
  send->addWidget(SendFileList, 1);
  auto* totalRow = new QHBoxLayout;
  TotalSizeLabel = new QLabel("0", SendtoPanel);
  TotalSizeLabel->setObjectName("TotalSizeLabel");
  TotalSizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  totalRow->addWidget(TotalSizeLabel, 1);
  totalRow->addWidget(new QLabel("Bytes", SendtoPanel));
  send->addLayout(totalRow);
  auto* buttons = new QHBoxLayout;
  ClearBtn = new QPushButton("Clear", SendtoPanel);
  SendBtn = new QPushButton("&Send", SendtoPanel);
  CancelBtn = new QPushButton("Cancel", SendtoPanel);
  ClearBtn->setObjectName("ClearBtn");
  SendBtn->setObjectName("SendBtn");
  CancelBtn->setObjectName("CancelBtn");
  for (QPushButton* b : {ClearBtn, SendBtn, CancelBtn}) buttons->addWidget(b);
  send->addLayout(buttons);
  SendtoPanel->setFixedWidth(245);
  layout->addWidget(SendtoPanel);

  FilePopupMenu = new QMenu(this);
  FilePopupMenu->setObjectName("FilePopupMenu");
  Execute1 = FilePopupMenu->addAction("&Execute");
  FilePopupMenu->addSeparator();
  Renamefile1 = FilePopupMenu->addAction("Rename file...");
  DeleteFile1 = FilePopupMenu->addAction("Delete File");

  // Wraps a member function as a slot that runs inside GuardedCall. Handler is captured by value
  // because the slot outlives this call.
  auto guarded = [this](void (TDCCFileWindow::*Handler)()) {
    return [this, Handler] { GuardedCall([&] { (this->*Handler)(); }); };
  };
  // Both signals are needed: a row can become current without being selected and can lose its
  // selection while it stays current, and FileListBoxChange depends on both states.
  connect(FileListBox, &QListWidget::currentRowChanged, this, guarded(&TDCCFileWindow::FileListBoxChange));
  connect(FileListBox, &QListWidget::itemSelectionChanged, this, guarded(&TDCCFileWindow::FileListBoxChange));
  connect(FileListBox, &QListWidget::itemDoubleClicked, this, guarded(&TDCCFileWindow::AddBtnClick));
  connect(FileListBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { FilePopupMenu->popup(FileListBox->viewport()->mapToGlobal(At)); });
  connect(DirectoryListBox1, &QListWidget::itemActivated, this, [this](QListWidgetItem* Item) {
    GuardedCall([&] {
      const QString name = Item->text();
      // cleanPath resolves the ".." entry: "/home/a" with "/.." becomes "/home".
      SetDirectory(S(QDir::cleanPath(Q(FDirectory) + "/" + name)));
    });
  });
  connect(DriveComboBox1, &QComboBox::activated, this,
          [this](int Index) { GuardedCall([&] { SetDirectory(S(DriveComboBox1->itemText(Index))); }); });
  connect(RefreshBtn, &QPushButton::clicked, this, guarded(&TDCCFileWindow::RefreshBtnClick));
  connect(Maskedit, &QLineEdit::returnPressed, this, guarded(&TDCCFileWindow::MaskeditExit));
  connect(AddBtn, &QPushButton::clicked, this, guarded(&TDCCFileWindow::AddBtnClick));
  connect(RemoveBtn, &QPushButton::clicked, this, guarded(&TDCCFileWindow::RemoveBtnClick));
  connect(ClearBtn, &QPushButton::clicked, this, guarded(&TDCCFileWindow::ClearBtnClick));
  connect(SendBtn, &QPushButton::clicked, this, guarded(&TDCCFileWindow::SendBtnClick));
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(SendFileList, &QListWidget::currentRowChanged, this,
          [this](int Row) { RemoveBtn->setEnabled(Row >= 0); });
  // Dragged files carry the word of the chosen protocol, so it follows the box at once.
  connect(UseTDCC, &QCheckBox::toggled, this,
          [this](bool On) { FileListBox->OfferWord = On ? "TSEND" : "SEND"; });
  connect(Execute1, &QAction::triggered, this, guarded(&TDCCFileWindow::Execute1Click));
  connect(Renamefile1, &QAction::triggered, this, guarded(&TDCCFileWindow::Renamefile1Click));
  connect(DeleteFile1, &QAction::triggered, this, guarded(&TDCCFileWindow::DeleteFile1Click));

  ReadHistory();
  SetDirectory(S(QDir::currentPath()));
  SetDragDropMode(false);
}

// Switches between the file area alone, for dragging, and all three panels. The bare widths come
// to 332 or 330 + 2 + 40 + 245 + 2 = 619; the layout's margins are added, and its two gaps when
// three panels show.
void TDCCFileWindow::SetDragDropMode(bool DragDrop) {
  FDragDrop = DragDrop;
  SendtoPanel->setVisible(!DragDrop);
  FileMovePanel->setVisible(!DragDrop);
  int width = FileAreaPanel->width() + 2;
  if (!DragDrop) width += FileMovePanel->width() + SendtoPanel->width() + 2;
  const QMargins m = layout()->contentsMargins();
  setFixedSize(width + m.left() + m.right() + layout()->spacing() * (DragDrop ? 0 : 2), 285);
}

// The one place where the folder changes: FDirectory, the list's Folder and the label are set
// together, then both lists are filled again. Anything that is not a folder is ignored and the
// present one stays.
void TDCCFileWindow::SetDirectory(const std::string& Folder) {
  const QFileInfo info(Q(Folder));
  if (!info.isDir()) return;
  FDirectory = S(QDir::cleanPath(info.absoluteFilePath()));
  FileListBox->Folder = FDirectory;
  DirLabel->setText(Q(FDirectory));
  FillDirectories();
  RefreshBtnClick();
}

void TDCCFileWindow::FillDirectories() {
  DirectoryListBox1->clear();
  QDir dir(Q(FDirectory));
  // The root has no parent, so it gets no ".." entry.
  if (!dir.isRoot()) DirectoryListBox1->addItem("..");
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
    DirectoryListBox1->addItem(name);
}

void TDCCFileWindow::RefreshBtnClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FileListBox->clear();
  // As a QDir filter "*.*" would ask for a dot and leave out a name such as "README", so it is not
  // handed on.
  QDir dir(Q(FDirectory));
  // "*.*" is every file, as the platform's own masks have it.
  if (FMask != "*.*" && FMask != "*") dir.setNameFilters({Q(FMask)});
  const QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  FileListBox->addItems(files);
  QApplication::restoreOverrideCursor();
  // The old selection went with the old items, so the Add button and the size label have to be
  // brought into line.
  FileListBoxChange();
}

// Gives the path of the row that is both current and selected, or an empty string, which callers
// take as nothing to do. The name is joined to FDirectory, so FileList must be showing that
// folder.
std::string TDCCFileWindow::SelectedFilePath(QListWidget* FileList) const {
  QListWidgetItem* item = FileList ? FileList->currentItem() : nullptr;
  if (!item || !item->isSelected()) return "";
  return Joined(FDirectory, S(item->text()));
}

void TDCCFileWindow::FileListBoxChange() {
  const std::string path = SelectedFilePath(FileListBox);
  AddBtn->setEnabled(!path.empty());
  FileSizeLabel->setText(path.empty() ? QString() : Q(std::to_string(SizeOf(path)) + " bytes"));
}

// FTotalSize is the figure that is counted with; the label only shows it and is never read back.
void TDCCFileWindow::SetTotal(std::int64_t Size) {
  FTotalSize = Size;
  TotalSizeLabel->setText(Q(std::to_string(Size)));
}

// Duplicates are found by full path, so "/a/x.txt" and "/b/x.txt" can both be listed, while a
// second "/a/x.txt" only beeps and leaves the total alone.
void TDCCFileWindow::AddToSendList(const std::string& FileName) {
  const std::string path = Joined(FDirectory, FileName);
  for (int i = 0; i < SendFileList->count(); ++i)
    if (S(SendFileList->item(i)->text()) == path) return Prompts().Beep();
  SendFileList->addItem(Q(path));
  SetTotal(FTotalSize + SizeOf(path));
}

// Also runs for a double click and for a drop on the send list, so the three ways of adding share
// the same checks.
void TDCCFileWindow::AddBtnClick() {
  QListWidgetItem* item = FileListBox->currentItem();
  if (item && item->isSelected()) AddToSendList(S(item->text()));
}

void TDCCFileWindow::RemoveBtnClick() {
  const int row = SendFileList->currentRow();
  if (row < 0) return;
  // The file's size as it is now: one that grew since it was added takes
  // more off the total than it brought.
  SetTotal(FTotalSize - SizeOf(S(SendFileList->item(row)->text())));
  // takeItem hands the item over to the caller, so it has to be deleted here. Its text was needed
  // for the size, hence the total comes first.
  delete SendFileList->takeItem(row);
  // Another row may have become current after the removal; the button stays on only if so.
  RemoveBtn->setEnabled(SendFileList->currentRow() >= 0);
}

void TDCCFileWindow::ClearBtnClick() {
  SendFileList->clear();
  SetTotal(0);
  RemoveBtn->setEnabled(false);
}

std::vector<std::string> TDCCFileWindow::SendFiles() const {
  std::vector<std::string> files;
  for (int i = 0; i < SendFileList->count(); ++i) files.push_back(S(SendFileList->item(i)->text()));
  return files;
}

// Moves the name to the front of the history: A, B, C becomes C, A, B after sending to C. A new
// name beyond MaxHistory pushes out the last one, and an empty name leaves the history as it is.
void TDCCFileWindow::SendBtnClick() {
  const QString nick = TargetName->currentText();
  if (!nick.isEmpty()) {
    // The name is compared whole and with its case, so "Bob" and "bob" are two entries.
    const int at = TargetName->findText(nick, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at >= 0) TargetName->removeItem(at);
    TargetName->insertItem(0, nick);
    if (TargetName->count() > MaxHistory) TargetName->removeItem(TargetName->count() - 1);
    // Removing and inserting items can change the edit text; this puts the name back, which
    // OpenDccFileSender reads after the window has closed.
    TargetName->setCurrentIndex(0);
  }
  // Nothing is sent from here: accept only ends the exec in OpenDccFileSender, which then collects
  // the files.
  accept();
}

void TDCCFileWindow::MaskeditExit() {
  const std::string text = S(Maskedit->text());
  std::string folder;
  const char last = text.empty() ? '\0' : text.back();
  const QString asFolder = QDir(Q(FDirectory)).absoluteFilePath(Q(text));
  // Text that ends in "*", "." or "/" is not tested as a folder name; "src/" still works, through
  // the search for the last slash.
  if (!text.empty() && last != '*' && last != '.' && last != '/' && QFileInfo(asFolder).isDir()) {
    folder = text + "/";
  } else {
    const size_t slash = text.find_last_of('/');
    if (slash != std::string::npos) folder = text.substr(0, slash + 1);
  }
  // A relative folder is taken from the present one. If it does not exist SetDirectory does
  // nothing, and the mask is applied where the window already is.
  if (!folder.empty()) SetDirectory(S(QDir(Q(FDirectory)).absoluteFilePath(Q(folder))));
  // For "src" the folder is "src/", one character longer than the text, and substr would throw on
  // a start past the end; min makes it an empty mask instead.
  FMask = text.substr(std::min(folder.size(), text.size()));
  if (FMask.empty()) FMask = "*.*";
  Maskedit->setText(Q(FMask));
  // SetDirectory has already filled the list, but with the old mask, so it is filled once more.
  RefreshBtnClick();
}

bool TDCCFileWindow::eventFilter(QObject* Watched, QEvent* Event) {
  // The event is not held back: the field still handles its own loss of focus below.
  if (Watched == Maskedit && Event->type() == QEvent::FocusOut) MaskeditExit();
  if (Watched == SendFileList->viewport()) {
    // The send list takes drags from the file list only; a drop adds its
    // selected file.
    const QEvent::Type t = Event->type();
    if (t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(Event);
      // Returning true without accepting refuses a foreign drag and keeps the list's own drop
      // handling from seeing it.
      if (drop->source() != FileListBox) return true;
      drop->acceptProposedAction();
      // The dragged data is not read; the file list's current selection is what gets added.
      if (t == QEvent::Drop) AddBtnClick();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

void TDCCFileWindow::Execute1Click() {
  const std::string path = SelectedFilePath(FileListBox);
  if (path.empty()) return;
  // Results follow the platform's convention for starting programs, where 32 or more means
  // started; lower ones are shown as the error number.
  const int result = OpenDocument(path);
  if (result < 32) Prompts().ShowMessage("Unable to execute file. Error " + std::to_string(result));
}

// True only when the file really has its new name, which tells the caller to fill its list again.
// It takes folder and list as arguments and uses nothing of the window.
bool RenameListedFile(const std::string& Folder, QListWidget* FileList) {
  QListWidgetItem* item = FileList ? FileList->currentItem() : nullptr;
  if (!item || !item->isSelected()) return false;
  const std::string path = Joined(Folder, S(item->text()));
  std::string target = path;
  // The prompt gets the present path and changes it in place; any result but 1 ends the renaming.
  if (AskRenameTarget(target) != 1) return false;
  const std::string folder = S(QFileInfo(Q(path)).absolutePath());
  const std::string newFolder = S(QFileInfo(Q(target)).absolutePath());
  if (QString::compare(Q(folder), Q(newFolder), Qt::CaseInsensitive) != 0) {
    Prompts().ShowMessage("Can not rename across directories");
    return false;
  }
  // With an error code, rename reports a failure here instead of throwing, so the user gets the
  // message below.
  std::error_code ec;
  std::filesystem::rename(path, target, ec);
  if (ec) {
    Prompts().ShowMessage("Unable to rename the file");
    return false;
  }
  return true;
}

bool DeleteListedFile(const std::string& Folder, QListWidget* FileList) {
  QListWidgetItem* item = FileList ? FileList->currentItem() : nullptr;
  if (!item || !item->isSelected()) return false;
  const std::string path = Joined(Folder, S(item->text()));
  if (Prompts().MessageBox("Are you sure you want to delete " + path, "Confirm",
                           MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return false;
  std::error_code ec;
  // remove gives false without an error when the file is already gone, so both results are tested
  // and that case is reported as well.
  if (!std::filesystem::remove(path, ec) || ec) {
    Prompts().ShowMessage("Unable to delete " + path);
    return false;
  }
  return true;
}

bool TDCCFileWindow::RenameSelectedFile(QListWidget* FileList) {
  return RenameListedFile(FDirectory, FileList);
}

bool TDCCFileWindow::DeleteSelectedFile(QListWidget* FileList) {
  return DeleteListedFile(FDirectory, FileList);
}

// The list is filled again only after a real change, because doing so loses the selection.
void TDCCFileWindow::Renamefile1Click() {
  if (RenameSelectedFile(FileListBox)) RefreshBtnClick();
}

void TDCCFileWindow::DeleteFile1Click() {
  if (DeleteSelectedFile(FileListBox)) RefreshBtnClick();
}

void TDCCFileWindow::ReadHistory() {
  TStringList names;
  ReadNumberedIniList(UtilityIniName, "DCCSentTo", "Name", names, TListGaps::Skip);
  TargetName->clear();
  for (int i = 0; i < names.Count() && TargetName->count() < MaxHistory; ++i)
    TargetName->addItem(Q(names[i]));
  // The first item added to a combo box becomes current; clearing the text makes the window start
  // without a target.
  TargetName->setCurrentText("");
}

// Written in the order of the list, which SendBtnClick keeps with the latest name first.
void TDCCFileWindow::WriteHistory() const {
  TStringList names;
  for (int i = 0; i < TargetName->count(); ++i)
    if (!TargetName->itemText(i).isEmpty()) names.Add(S(TargetName->itemText(i)));
  WriteNumberedIniList(UtilityIniName, "DCCSentTo", "Name", names);
}

// accept, reject and closing a visible window all end here, so the history is written however the
// window goes.
void TDCCFileWindow::done(int Result) {
  // The window may always close; the history is kept each time.
  WriteHistory();
  WinRoller1.SetRoller(false);
  QDialog::done(Result);
}

// --- The one window and its callers ------------------------------------------------------

TDCCFileWindow* DccFileWindow() { return TheWindow(); }

// Does nothing while the window exists, so Parent matters only for the call that makes it.
void CreateDccFileWindow(QWidget* Parent) {
  if (!TheWindow()) TheWindow() = new TDCCFileWindow(Parent);
}

// Opens the one shared window for Server. In drag mode it returns at once and the drags do the
// rest; otherwise it waits for the user and then issues one command per listed file.
void OpenDccFileSender(TServerWindow& Server, TCommandSender Window, const std::string& Nick,
                       TDccSenderMode Mode) {
  // The registered form builder gets the first chance; if there is still no window after it, one
  // is made without a parent.
  if (!TheWindow()) BuildForm("DCCFileWindow");
  if (!TheWindow()) CreateDccFileWindow(nullptr);
  TDCCFileWindow& w = *TheWindow();
  // Ends an earlier use as cancelled, so the window can change its mode and start again.
  if (w.isVisible()) w.reject();
  // The connection's send folder is applied once in the window's life; later openings stay in the
  // folder the user last went to. The flag is set even when no folder is configured.
  if (!w.SendPathApplied) {
    if (!Server.RuntimeOptions().DCCSendPath.empty()) w.SetDirectory(Server.RuntimeOptions().DCCSendPath);
    w.SendPathApplied = true;
  }
  // DragDrop mode always drags; Options and StatusView do so only when the connection's option is
  // on; any other mode gets the full window.
  const bool dragDrop = Mode == TDccSenderMode::DragDrop ||
                        ((Mode == TDccSenderMode::Options || Mode == TDccSenderMode::StatusView) &&
                         Server.RuntimeOptions().UseDCCDragnDrop);
  if (dragDrop) {
    w.SetDragDropMode(true);
    w.setModal(false);
    w.show();
    w.showNormal();
    w.raise();
    return;
  }
  w.SetDragDropMode(false);
  // The name is added only if it is not listed yet; an empty one adds nothing but still clears the
  // field.
  if (!Nick.empty() && w.TargetName->findText(Q(Nick), Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
    w.TargetName->insertItem(0, Q(Nick));
  w.TargetName->setCurrentText(Q(Nick));
  // Taken before exec, whose event loop can let the connection close. Server must not be used
  // afterwards until ClosedMeanwhile has been asked.
  auto guard = Server.LifeGuard();
  int result = QDialog::Rejected;
  {
    // The inner block limits this to the time the window is open; it has ended before the commands
    // run.
    TCommandDepth depth(Server);
    result = w.exec();
  }
  if (result != QDialog::Accepted || TServerWindow::ClosedMeanwhile(guard)) return;
  const std::vector<std::string> files = w.SendFiles();
  if (files.empty()) {
    Server.DisplayMessage(TypeTag(mtError) + "No files selected for transfer.");
    return;
  }
  // From the status view the word is SEND even with the box ticked.
  const std::string word = Mode != TDccSenderMode::StatusView && w.UseTDCC->isChecked() ? "TSEND" : "SEND";
  const std::string target = S(w.TargetName->currentText());
  // Files and target were copied out first, so the loop no longer depends on the window. A command
  // may close the connection, so the guard is asked again before each one.
  for (const std::string& f : files) {
    if (TServerWindow::ClosedMeanwhile(guard)) return;
    Server.ProcessCommand(Window, "/DCC " + word + " " + target + " " + f);
  }
}

}  // namespace vemba
