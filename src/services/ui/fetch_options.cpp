/*
 * Shows the shared FetchOptions in a dialog and, on Ok, parses the controls back into them and
 * saves them. The constructor builds the controls, fills them and only then connects the signals.
 * SmoothScrollClick keeps the dependent controls in step with the smooth scrolling box. Ok runs
 * OkBtnClick under GuardedCall and closes the dialog only when it returned true.
 */
#include "services/ui/fetch_options.h"

#include "foundation/utils.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vemba {

TFetchOptions::TFetchOptions(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Fetch Options"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  FetchTimeoutEdit = new QLineEdit(this);
  form->addRow(QStringLiteral("Fetch Timeout"), FetchTimeoutEdit);
  FetchMinChk = new QCheckBox(QStringLiteral("Mininimize while loading"), this);
  form->addRow(FetchMinChk);
  layout->addLayout(form);
  ScrollOptionsBox = new QGroupBox(QStringLiteral("Scroll Options"), this);
  auto* scroll = new QFormLayout(ScrollOptionsBox);
  SmoothScroll = new QCheckBox(QStringLiteral("Smooth Scrolling"), ScrollOptionsBox);
  // The user cannot toggle this box, so it shows the stored setting and Ok stores the same value
  // again.
  SmoothScroll->setEnabled(false);
  AutoPause = new QCheckBox(QStringLiteral("Pause when not focused"), ScrollOptionsBox);
  scroll->addRow(SmoothScroll);
  scroll->addRow(AutoPause);
  FetchScrollDelayEdit = new QLineEdit(ScrollOptionsBox);
  scroll->addRow(QStringLiteral("Scroll Delay Rate (ms)"), FetchScrollDelayEdit);
  ScrollStepRate = new QLineEdit(ScrollOptionsBox);
  scroll->addRow(QStringLiteral("Scroll Step Rate (pixels)"), ScrollStepRate);
  ThreadPriority = new QComboBox(ScrollOptionsBox);
  // The position in FetchPriorityNames is the value stored as FetchScrollPriority, so reordering
  // the names changes the meaning of saved settings.
  for (const char* name : FetchPriorityNames) ThreadPriority->addItem(QString::fromLatin1(name));
  scroll->addRow(QStringLiteral("Thread Priority"), ThreadPriority);
  layout->addWidget(ScrollOptionsBox);
  auto* buttons = new QHBoxLayout;
  OkBtn = new QPushButton(QStringLiteral("Ok"), this);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  // FormCreate: the controls from the options.
  const TFetchOptionValues& o = FetchOptions;
  FetchTimeoutEdit->setText(QString::number(o.FetchTimeOut));
  FetchMinChk->setChecked(o.FetchMin);
  SmoothScroll->setChecked(o.FetchScrollSmooth);
  AutoPause->setChecked(o.AutoPause);
  FetchScrollDelayEdit->setText(QString::number(o.FetchScrollDelay));
  ScrollStepRate->setText(QString::number(o.FetchScrollStepRate));
  ThreadPriority->setCurrentIndex(o.FetchScrollPriority);
  // setChecked emits no clicked signal, so the dependent controls are brought into step once by
  // hand.
  SmoothScrollClick();

  connect(SmoothScroll, &QCheckBox::clicked, this, [this] { SmoothScrollClick(); });
  connect(AutoPause, &QCheckBox::clicked, this, [this] { SmoothScrollClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] {
    bool ok = false;
    // An exception in OkBtnClick leaves ok false, and the dialog stays open with what the user
    // typed.
    GuardedCall([&] { ok = OkBtnClick(); });
    if (ok) accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Also runs for the pause box, but the result depends on smooth scrolling alone.
void TFetchOptions::SmoothScrollClick() {
  ScrollStepRate->setEnabled(SmoothScroll->isChecked());
  ThreadPriority->setEnabled(SmoothScroll->isChecked());
}

bool TFetchOptions::OkBtnClick() {
  // Each field is taken in turn; the first that is no whole number stops
  // the rest, and nothing is written.
  auto number = [](QLineEdit* Edit, int& Into) {
    const std::string text = Edit->text().toStdString();
    int32_t value = 0;
    // Into is assigned only after a successful parse. With 30 as time-out and "abc" as delay, the
    // shared time-out is already 30, the delay keeps its old value and saving is not reached.
    if (!StrToIntStrict(text, value)) throw std::runtime_error("'" + text + "' is not a valid integer value");
    Into = value;
  };
  TFetchOptionValues& o = FetchOptions;
  number(FetchTimeoutEdit, o.FetchTimeOut);
  number(FetchScrollDelayEdit, o.FetchScrollDelay);
  number(ScrollStepRate, o.FetchScrollStepRate);
  // A combo without a selection reports -1, which is stored as 0.
  o.FetchScrollPriority = std::max(0, ThreadPriority->currentIndex());
  o.FetchMin = FetchMinChk->isChecked();
  o.FetchScrollSmooth = SmoothScroll->isChecked();
  o.AutoPause = AutoPause->isChecked();
  SaveFetchOptions(o);
  return true;
}

}  // namespace vemba
