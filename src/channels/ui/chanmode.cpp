/*
 * Edits a channel's modes as a set of check boxes with a key and a member limit. The caller loads
 * the state with SetModes, runs the dialog and reads the result with Modes; OK merely accepts, and
 * nothing is sent from here. The key and limit fields are enabled only while their boxes are
 * ticked, which SetModes arranges on loading and the click handlers keep up afterwards.
 * TLimitSpinner supplies just the two arrows, while the arithmetic on the limit text is done by
 * the dialog.
 */
#include "channels/ui/chanmode.h"

#include "channels/ui/chtopic.h"
#include "platform/text.h"
#include "platform/ui/dialog_buttons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

namespace vemba {

TLimitSpinner::TLimitSpinner(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("LimitSpinner"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  UpButton = new QToolButton(this);
  UpButton->setArrowType(Qt::UpArrow);
  DownButton = new QToolButton(this);
  DownButton->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {UpButton, DownButton}) {
    // An arrow held down keeps emitting clicked, so the limit keeps stepping until it is released.
    b->setAutoRepeat(true);
    b->setFixedSize(16, 10);
    column->addWidget(b);
  }
}

TChannelModeDialog::TChannelModeDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("ChannelModeDialog"));
  setWindowTitle(QStringLiteral("Channel Mode"));
  struct TBox {
    QCheckBox** Field;
    const char *Name, *Caption;
  };
  // Each entry holds the address of a member pointer, so the loop below both creates the box and
  // stores it in its field. The order counts: the first six entries are placed by index in the
  // grid, and Keyed and Limit have to stay behind them.
  const TBox boxes[] = {
      {&InviteOnly, "InviteOnly", "Invite Only (+i)"},
      {&NoExternalMsg, "NoExternalMsg", "No Outside Message (+n)"},
      {&OpTopicsOnly, "OpTopicsOnly", "Only ops set topics (+t)"},
      {&Moderated, "Moderated", "Moderated (+m)"},
      {&PrivateChannel, "PrivateChannel", "Private (+p)"},
      {&Secret, "Secret", "Secret Channel (+s)"},
      {&Keyed, "Keyed", "Channel is keyed (+k)"},
      {&Limit, "Limit", "Limit channel members (+l)"},
  };
  for (const TBox& b : boxes) {
    *b.Field = new QCheckBox(QString::fromLatin1(b.Caption), this);
    (*b.Field)->setObjectName(QString::fromLatin1(b.Name));
  }
  KeyLabel = new QLabel(QStringLiteral("Key:"), this);
  KeyLabel->setObjectName(QStringLiteral("KeyLabel"));
  ChannelKey = new QLineEdit(this);
  ChannelKey->setObjectName(QStringLiteral("ChannelKey"));
  ChannelLimit = new QLineEdit(QString::fromLatin1(DefaultLimit), this);
  ChannelLimit->setObjectName(QStringLiteral("ChannelLimit"));
  ChannelLimit->setMaximumWidth(40);
  LimitSpinner = new TLimitSpinner(this);
  members = new QLabel(QStringLiteral("members"), this);
  members->setObjectName(QStringLiteral("members"));

  auto* column = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Fills two columns of three, top to bottom: entry 4, PrivateChannel, lands in row 1, column 1.
  // The last two boxes are placed by hand, next to the fields they control.
  for (int i = 0; i < 6; ++i) grid->addWidget(*boxes[i].Field, i % 3, i / 3);
  grid->addWidget(Keyed, 3, 0);
  auto* key = new QHBoxLayout;
  key->addWidget(KeyLabel);
  key->addWidget(ChannelKey, 1);
  grid->addLayout(key, 3, 1);
  grid->addWidget(Limit, 4, 0);
  auto* limit = new QHBoxLayout;
  limit->addWidget(ChannelLimit);
  limit->addWidget(LimitSpinner);
  limit->addWidget(members);
  limit->addStretch(1);
  grid->addLayout(limit, 4, 1);
  column->addLayout(grid);

  const TDialogButtons buttons = AddDialogButtons(this, column);
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(HelpBtn, &QPushButton::clicked, this, [] { ChannelDialogHelp(); });
  // The clicked signal comes only from the user, not from setChecked, so SetModes can tick the
  // boxes without running these handlers.
  connect(Keyed, &QCheckBox::clicked, this, &TChannelModeDialog::KeyedClick);
  connect(Limit, &QCheckBox::clicked, this, &TChannelModeDialog::LimitClick);
  connect(LimitSpinner->UpButton, &QToolButton::clicked, this, [this] { LimitSpinnerClick(true); });
  connect(LimitSpinner->DownButton, &QToolButton::clicked, this, [this] { LimitSpinnerClick(false); });
  resize(388, 128);
}

// Sets the enabled states itself, since changing the boxes from code triggers neither KeyedClick
// nor LimitClick. Both texts are filled in even when their mode is off.
void TChannelModeDialog::SetModes(const TChannelModes& Modes) {
  const std::pair<QCheckBox*, bool> boxes[] = {
      {Moderated, Modes.M}, {InviteOnly, Modes.I}, {NoExternalMsg, Modes.N}, {OpTopicsOnly, Modes.T},
      {Secret, Modes.S},    {Keyed, Modes.K},      {Limit, Modes.L},         {PrivateChannel, Modes.P}};
  for (auto [box, on] : boxes) box->setChecked(on);
  ChannelKey->setText(DisplayText(Modes.Key));
  ChannelLimit->setText(DisplayText(Modes.Limit));
  ChannelKey->setEnabled(Modes.K);
  KeyLabel->setEnabled(Modes.K);
  for (QWidget* w : {static_cast<QWidget*>(ChannelLimit), static_cast<QWidget*>(LimitSpinner),
                     static_cast<QWidget*>(members)})
    w->setEnabled(Modes.L);
}

TChannelModes TChannelModeDialog::Modes() const {
  // The values are matched to the members of TChannelModes by position. Swapping two of the flags
  // would still compile and silently exchange two modes, so this order must follow the struct.
  return TChannelModes{Moderated->isChecked(),
                       InviteOnly->isChecked(),
                       NoExternalMsg->isChecked(),
                       OpTopicsOnly->isChecked(),
                       Secret->isChecked(),
                       Keyed->isChecked(),
                       Limit->isChecked(),
                       PrivateChannel->isChecked(),
                       TypedText(ChannelKey->text()),
                       TypedText(ChannelLimit->text())};
}

void TChannelModeDialog::KeyedClick() {
  const bool on = Keyed->isChecked();
  ChannelKey->setEnabled(on);
  KeyLabel->setEnabled(on);
}

void TChannelModeDialog::LimitClick() {
  const bool on = Limit->isChecked();
  ChannelLimit->setEnabled(on);
  LimitSpinner->setEnabled(on);
  members->setEnabled(on);
  // Unlike the key, the limit is wiped when its box is unticked. Ticking it again leaves the field
  // empty until the user types a number or presses an arrow, which puts in DefaultLimit.
  if (!on) ChannelLimit->clear();
}

void TChannelModeDialog::LimitSpinnerClick(bool Up) {
  const std::string text = TypedText(ChannelLimit->text());
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number: "12a" stops parsing at the "a", so it is replaced by
  // DefaultLimit, as are an empty text and a number too large for long. That press only resets the
  // field and does not step.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    ChannelLimit->setText(QString::fromLatin1(DefaultLimit));
    return;
  }
  // From "10" Up gives 11 and Down gives 9, as long as MaxLimit and MinLimit allow it; at its
  // bound an arrow leaves the value unchanged.
  value = Up ? std::min<long>(value + 1, MaxLimit) : std::max<long>(value - 1, MinLimit);
  ChannelLimit->setText(QString::number(value));
}

}  // namespace vemba
