#include "platform/ui/dialog_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace vemba {

TDialogButtons AddDialogButtons(QDialog* Dialog, QBoxLayout* Column) {
  auto make = [Dialog](const char* Caption, const char* Name) {
    auto* button = new QPushButton(QString::fromLatin1(Caption), Dialog);
    button->setObjectName(QString::fromLatin1(Name));
    return button;
  };
  const TDialogButtons b{make("OK", "OKBtn"), make("Cancel", "CancelBtn"), make("Help", "HelpBtn")};
  b.OK->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* button : {b.OK, b.Cancel, b.Help}) row->addWidget(button);
  Column->addLayout(row);
  QObject::connect(b.Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
  return b;
}

}  // namespace vemba
