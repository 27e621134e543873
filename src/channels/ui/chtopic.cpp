/*
 * Builds the dialog in its constructor and leaves the rest to the caller, who fills TopicEdit
 * before running it and reads it back after acceptance; the dialog itself sends nothing.
 */
#include "channels/ui/chtopic.h"

#include "platform/help.h"
#include "platform/prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vemba {

void ChannelDialogHelp() { ShowHelpContext(hcChannelDialogs); }

TTopicInputDialogBox::TTopicInputDialogBox(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("TopicInputDialogBox"));
  setWindowTitle(QStringLiteral("Set Channel Topic"));
  auto* column = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  TopicLabel = new QLabel(QStringLiteral("New Channel Topic"), this);
  TopicLabel->setObjectName(QStringLiteral("TopicLabel"));
  TopicEdit = new QLineEdit(this);
  TopicEdit->setObjectName(QStringLiteral("TopicEdit"));
  TopicLabel->setBuddy(TopicEdit);
  row->addWidget(TopicLabel);
  row->addWidget(TopicEdit, 1);
  column->addLayout(row);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // Holds the addresses of the member pointers so that the loop can fill them. Their order sets
  // both the order on screen and the object names BitBtn1 to BitBtn3.
  const std::pair<QPushButton**, const char*> items[] = {
      {&BitBtn1, "OK"}, {&BitBtn2, "Cancel"}, {&BitBtn3, "&Help"}};
  int n = 1;
  for (const auto& [field, caption] : items) {
    *field = new QPushButton(QString::fromLatin1(caption), this);
    (*field)->setObjectName(QStringLiteral("BitBtn%1").arg(n++));
    buttons->addWidget(*field);
  }
  column->addLayout(buttons);
  // Lets Enter in the edit line accept the topic.
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // Help neither accepts nor rejects, so the dialog stays open with its text.
  connect(BitBtn3, &QPushButton::clicked, this, [] { ChannelDialogHelp(); });
  resize(457, 59);
}

}  // namespace vemba
