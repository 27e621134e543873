#pragma once
// The editor of the download extension map ("Download Extension Map") and
// its entry dialog, with the folder picker they share.

#include "platform/strings.h"
#include "server/ui/placemnt.h"
#include "server/ui/winroller.h"

#include <QDialog>

#include <string>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace vemba {

// "Pick A Directory", starting at the edit's text; on OK the edit gets the
// chosen folder.
void PickDirectory(QLineEdit* Edit);

class TExtMapEntryDlg final : public QDialog {
 public:
  explicit TExtMapEntryDlg(QWidget* Parent = nullptr);
  // The three fields; shown with the helper choice that AppEdit implies.
  void SetFields(const std::string& Extensions, const std::string& Folder, const std::string& Program);
  std::string Extensions() const;
  std::string Folder() const;
  std::string Program() const;

  QLineEdit *ExtEdit, *DirEdit, *AppEdit;
  QPushButton *DirBtn, *BrowseBtn, *OkBtn, *CancelBtn, *HelpBtn;
  QRadioButton *SaveToDisk, *ExecuteHelper;
  QGroupBox* HelperGroup;

 private:
  void ActionClick();
  void BrowseBtnClick();
  void EnableHelper(bool On);
};

class TDCCExtMapForm final : public QDialog {
 public:
  explicit TDCCExtMapForm(QWidget* Parent = nullptr);
  // The entries as "<extensions>|<folder>|<program>".
  void SetEntries(const TStringList& Map);
  TStringList Entries() const;
  // What the column headings' widths give the list.
  const std::string& TabStops() const { return FTabStops; }

  QTreeWidget* ExtList;
  QPushButton *AddBtn, *EditBtn, *DeleteBtn, *OkBtn, *CancelBtn;

  void AddBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();

  TWinRoller WinRoller1;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void done(int Result) override;

 private:
  void UpdateTabStops();
  void AddRow(const std::string& Extensions, const std::string& Folder, const std::string& Program);
  std::string FTabStops = "37, 83";
  TPlacement Placement;
};

// Shows the editor modally on a copy of Map; on OK Map takes the edited
// entries and the result is true.
bool ShowExtMapEditor(TStringList& Map, QWidget* Parent = nullptr);

}  // namespace vemba
