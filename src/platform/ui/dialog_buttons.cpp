/*
 * Creates the OK, Cancel and optional Help buttons as children of the dialog, which therefore
 * deletes them. MakeDialogButtons builds and wires them; AddDialogButtons puts its result in a row
 * layout.
 */
#include "platform/ui/dialog_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace vemba {

TDialogButtons MakeDialogButtons(QDialog* Dialog, TDialogHelp Help) {
  auto make = [Dialog](const char* Caption, const char* Name) {
    auto* button = new QPushButton(QString::fromLatin1(Caption), Dialog);
    button->setObjectName(QString::fromLatin1(Name));
    return button;
  };
  TDialogButtons b{make("OK", "OKBtn"), make("Cancel", "CancelBtn"), nullptr};
  if (Help == TDialogHelp::With) b.Help = make("Help", "HelpBtn");
  b.OK->setDefault(true);
  QObject::connect(b.Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
  return b;
}

TDialogButtons AddDialogButtons(QDialog* Dialog, QBoxLayout* Column, TDialogHelp Help) {
  const TDialogButtons b = MakeDialogButtons(Dialog, Help);
  auto* row = new QHBoxLayout;
  // The stretch comes first and takes the spare width, pushing the buttons right; a null Help is
  // skipped below.
  row->addStretch(1);
  for (QPushButton* button : {b.OK, b.Cancel, b.Help})
    if (button) row->addWidget(button);
  Column->addLayout(row);
  return b;
}

}  // namespace vemba
