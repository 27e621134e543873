#pragma once
// TDCCFileWindow ("DCC Send"): the one file picker from which files are
// sent by DCC. In its full form the user browses folders and files,
// collects files into a send list, names the nick and presses "Send"; the
// caller offers each file with a /DCC command. In its drag-and-drop form
// only the browser shows, and files dragged from its list onto a
// conversation window's text or names list are offered there. It also
// renames, deletes and opens files of the browsed folder. Created at start
// and reused; the nicks sent to are kept in "DIVODEVE.INI" [DCCSentTo].

#include "server/dcc_sender.h"
#include "server/ui/winroller.h"

#include <QDialog>
#include <QListWidget>

#include <cstdint>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vemba {

class TServerWindow;

// The file list: dragging its selected file carries the path and the
// offer word the window's TDCC box gives.
class TDccFileListBox : public QListWidget {
 public:
  using QListWidget::QListWidget;
  std::string Folder;
  std::string OfferWord = "SEND";

 protected:
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QListWidgetItem*>& Items) const override;
};

class TDCCFileWindow final : public QDialog {
 public:
  static constexpr int MaxHistory = 25;

  explicit TDCCFileWindow(QWidget* Parent = nullptr);

  void SetDragDropMode(bool DragDrop);
  bool DragDropMode() const { return FDragDrop; }
  // The browsed folder (its list and label follow).
  void SetDirectory(const std::string& Folder);
  const std::string& Directory() const { return FDirectory; }
  void AddToSendList(const std::string& FileName);
  bool RenameSelectedFile(QListWidget* FileList);
  bool DeleteSelectedFile(QListWidget* FileList);
  // The send list's full paths, in order.
  std::vector<std::string> SendFiles() const;
  std::int64_t TotalSize() const { return FTotalSize; }
  bool SendPathApplied = false;

  // Handlers.
  void FileListBoxChange();
  void AddBtnClick();
  void RemoveBtnClick();
  void ClearBtnClick();
  void SendBtnClick();
  void MaskeditExit();
  void RefreshBtnClick();
  void Execute1Click();
  void Renamefile1Click();
  void DeleteFile1Click();

  QWidget *FileAreaPanel, *FileMovePanel, *SendtoPanel;
  QLabel *DirLabel, *FileSizeLabel, *TotalSizeLabel;
  TDccFileListBox* FileListBox;
  QListWidget* DirectoryListBox1;
  QComboBox* DriveComboBox1;
  QLineEdit* Maskedit;
  QPushButton *RefreshBtn, *AddBtn, *RemoveBtn, *ClearBtn, *SendBtn, *CancelBtn;
  QCheckBox* UseTDCC;
  QComboBox* TargetName;
  QListWidget* SendFileList;
  QMenu* FilePopupMenu;
  QAction *Execute1, *Renamefile1, *DeleteFile1;
  TWinRoller WinRoller1;

 protected:
  void done(int Result) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ReadHistory();
  void WriteHistory() const;
  void SetTotal(std::int64_t Size);
  std::string SelectedFilePath(QListWidget* FileList) const;
  void FillDirectories();
  bool FDragDrop = false;
  std::string FDirectory, FMask = "*.*";
  std::int64_t FTotalSize = 0;
};

// The selected file of FileList, a list of Folder's files, renamed (the
// new name asked, in the same folder) or deleted (after a confirmation);
// true when it was. The other file pickers share them.
bool RenameListedFile(const std::string& Folder, QListWidget* FileList);
bool DeleteListedFile(const std::string& Folder, QListWidget* FileList);

// The one window of the run; none before the first sender opens it.
TDCCFileWindow* DccFileWindow();
void CreateDccFileWindow(QWidget* Parent);

// What the callers of the window do: Window is the window whose commands
// offer the files; Nick the target to preset.
void OpenDccFileSender(TServerWindow& Server, TCommandSender Window, const std::string& Nick,
                       TDccSenderMode Mode);

}  // namespace vemba
