#pragma once
// The user-mode dialog of a server window: three check boxes for the modes
// the client sets on itself (+i, +s, +w), with OK, Cancel and Help.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace vemba {

class TUserModeDialog : public QDialog {
 public:
  explicit TUserModeDialog(QWidget* Parent = nullptr);

  static constexpr int UserModeHelpContext = 60;
  int HelpContext() const { return UserModeHelpContext; }

  // Components, by the names the form gives them.
  QCheckBox* ModeInvisible;
  QCheckBox* ModeServerMsg;
  QCheckBox* ModeWallops;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

  void HelpBtnClick();
};

}  // namespace vemba
