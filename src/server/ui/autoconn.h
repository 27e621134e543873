#pragma once
// The auto-connect editor: the list of connection profiles opened when the
// program starts. Shown modally; asks before it closes with changes.

#include <QDialog>

#include <string>

class QLabel;
class QListWidget;
class QPushButton;

namespace vemba {

class TAutoConnSetupForm : public QDialog {
 public:
  explicit TAutoConnSetupForm(QWidget* Owner = nullptr);

  QLabel* Label1;
  QListWidget* ProfileListBox;
  QPushButton* Addbtn;
  QPushButton* DelBtn;
  QPushButton* CloseBtn;

  const std::string& FileName() const { return FFileName; }
  bool Changed() const { return FChanged; }
  // The entries as the bytes they were read or picked as.
  std::string Entry(int Index) const;

  void FormCreate();
  void AddbtnClick();
  void DelBtnClick();
  void CloseBtnClick();
  void FormCloseQuery(bool& CanClose);

  void done(int Result) override;

 private:
  void AddEntry(const std::string& Name);
  std::string FFileName;
  bool FChanged = false;
};

}  // namespace vemba
