#pragma once
// The auto-exec editor: the commands a connection profile runs after logon,
// one per line. It is shown at once without blocking other windows, and is
// owned by the server window that opened it, so closing that window closes
// the editor without saving.

#include "platform/help.h"

#include <QWidget>

#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace vemba {

class TAutoExecForm : public QWidget {
 public:
  // Stores FileName, creates the form owned by Owner (FormCreate loads the
  // list) and shows it.
  static TAutoExecForm* CreateWithFile(QWidget* Owner, const std::string& FileName);

  QPlainTextEdit* Memo;
  QPushButton* SaveBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

  const std::string& FileName() const { return FFileName; }

  void LoadSettings();
  // False (after saying why) when a line cannot be stored; nothing is
  // written then.
  bool SaveSettings();

  void FormCreate();
  void SaveBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();

  // The help topic the Help button opens.
  static constexpr int HelpContext = hcAutoexecCommands;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  TAutoExecForm(QWidget* Owner, const std::string& FileName);
  std::string FFileName;
};

}  // namespace vemba
