#pragma once
// The button row at the foot of the small dialogs: OK (the default),
// Cancel and Help, right-aligned, named OKBtn, CancelBtn and HelpBtn.

class QBoxLayout;
class QDialog;
class QPushButton;

namespace vemba {

struct TDialogButtons {
  QPushButton* OK;
  QPushButton* Cancel;
  QPushButton* Help;
};

// Adds the row to Column of Dialog; Cancel rejects the dialog. What OK and
// Help do is the dialog's own.
TDialogButtons AddDialogButtons(QDialog* Dialog, QBoxLayout* Column);

}  // namespace vemba
