/*
 * Builds the dialog's widgets in the constructor from a small table; the check boxes are neither
 * preset nor read here, so their states pass through the public pointers.
 */
#include "foundation/usermode_dialog.h"

#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/ui/dialog_buttons.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vemba {

TUserModeDialog::TUserModeDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("UserModeDialog"));
  setWindowTitle(QStringLiteral("User Mode"));

  // The same captions as the connection dialog's mode boxes.
  struct TBox {
    // Address of the member pointer, which is still unset when the table is built; the loop stores
    // the new box through it.
    QCheckBox** Field;
    const char* Name;
    const char* Caption;
  };
  const TBox boxes[] = {
      {&ModeInvisible, "ModeInvisible", "Invisible on Server (+i)"},
      {&ModeServerMsg, "ModeServerMsg", "Receive Server Messages (+s)"},
      {&ModeWallops, "ModeWallops", "Wallops (+w)"},
  };
  auto* column = new QVBoxLayout(this);
  for (const TBox& b : boxes) {
    *b.Field = new QCheckBox(QString::fromLatin1(b.Caption), this);
    (*b.Field)->setObjectName(QString::fromLatin1(b.Name));
    column->addWidget(*b.Field);
  }

  const TDialogButtons buttons = AddDialogButtons(this, column);
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  // Ties the dialog to the layout's size hint, so the user cannot resize it.
  column->setSizeConstraint(QLayout::SetFixedSize);

  // accept() hides the dialog with result Accepted; unless WA_DeleteOnClose is set, the boxes stay
  // readable afterwards.
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(HelpBtn, &QPushButton::clicked, this, &TUserModeDialog::HelpBtnClick);
}

void TUserModeDialog::HelpBtnClick() { ShowHelpContext(HelpContext()); }

}  // namespace vemba
