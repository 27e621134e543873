#include "foundation/usermode_dialog.h"

#include "platform/prompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vemba {

TUserModeDialog::TUserModeDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("UserModeDialog"));
  setWindowTitle(QStringLiteral("User Mode"));

  // The same captions as the connection dialog's mode boxes.
  struct TBox {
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

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  HelpBtn = new QPushButton(QStringLiteral("Help"), this);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, &TUserModeDialog::HelpBtnClick);
}

void TUserModeDialog::HelpBtnClick() {
  // The help window is not part of the program yet; say so rather than
  // doing nothing.
  Prompts().ShowMessage("Help is not available yet (help topic " + std::to_string(HelpContext()) + ").");
}

}  // namespace vemba
