#pragma once
// The buttons at the foot of the small dialogs: OK (the default), Cancel
// and, where the dialog has one, Help, named OKBtn, CancelBtn and HelpBtn.

class QBoxLayout;
class QDialog;
class QPushButton;

namespace vemba {

struct TDialogButtons {
  QPushButton* OK;
  QPushButton* Cancel;
  QPushButton* Help;  // null without one
};

enum class TDialogHelp { With, Without };

// The buttons of Dialog, for a dialog that lays them out itself; Cancel
// rejects the dialog. What OK and Help do is the dialog's own.
TDialogButtons MakeDialogButtons(QDialog* Dialog, TDialogHelp Help = TDialogHelp::With);
// The buttons in a right-aligned row added to Column of Dialog.
TDialogButtons AddDialogButtons(QDialog* Dialog, QBoxLayout* Column, TDialogHelp Help = TDialogHelp::With);

}  // namespace vemba
