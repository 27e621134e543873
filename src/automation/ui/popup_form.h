#pragma once
// TPopupForm: the popup editor. Four pages hold copies of the four popup
// definitions; Load puts another file's lines into a page (which then
// names that file), Save writes the names and each changed page with its
// backup and copies it into the shared definition, Cancel drops the edits.

#include "server/ui/placemnt.h"
#include "server/user_popup.h"

#include <QDialog>

#include <array>
#include <string>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vemba {

class TPopupForm : public QDialog {
 public:
  explicit TPopupForm(QWidget* Owner = nullptr);
  ~TPopupForm() override;

  QTabWidget* PopupTabs = nullptr;
  QPlainTextEdit *ServerMainPaneDef = nullptr, *ChannelNamesListDef = nullptr, *ChannelMainPaneDef = nullptr,
                 *PrivMsgPaneDef = nullptr;
  QLabel* FileNamePanel = nullptr;
  QPushButton *LoadBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr;
  QMenu* PopupMenu1 = nullptr;
  TPlacement Placement1;

  // The memo of a definition (the pages' order is TPopupKind's).
  QPlainTextEdit* Memo(TPopupKind Kind) const { return FMemos[size_t(Kind)]; }
  // The file the page's definition is saved to.
  const std::string& PageFileName(TPopupKind Kind) const { return FFileNames[size_t(Kind)]; }
  // Save wrote at least one changed definition.
  bool DefinitionsChanged() const { return FDefinitionsChanged; }

  void PopupTabsClick();
  void LoadBtnClick();
  // False (the editor stays open) when a file could not be written.
  bool SaveBtnClick();
  void CancelBtnClick();
  // A style code into the current page: around its selection, else at the
  // caret.
  void InsertCode(char Code);

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void FormCreate();
  void FillMemo(TPopupKind Kind, const std::vector<std::string>& Lines);
  TPopupKind CurrentKind() const;
  bool MemoChanged(size_t Page) const;

  std::array<QPlainTextEdit*, PopupKindCount> FMemos{};
  std::array<std::string, PopupKindCount> FFileNames;
  // What each memo was filled with, and the pages a Load filled.
  std::array<QString, PopupKindCount> FFilled;
  std::array<bool, PopupKindCount> FLoaded{};
  bool FDefinitionsChanged = false;
};

// "&Popups...": the editor, modal; after a save that changed a definition
// the menus of every server and conversation window are built again.
void ShowPopupEditor(QWidget* Owner);

}  // namespace vemba
