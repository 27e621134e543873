#pragma once
// The topic dialog of a channel window: the new topic in one line, with
// OK, Cancel and Help.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vemba {

class TTopicInputDialogBox : public QDialog {
 public:
  explicit TTopicInputDialogBox(QWidget* Parent = nullptr);

  QLabel* TopicLabel;
  QLineEdit* TopicEdit;
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // Cancel
  QPushButton* BitBtn3;  // Help
};

// The help window is not part of the program yet: the channel dialogs'
// Help buttons say so.
void ChannelDialogHelp();

}  // namespace vemba
