#pragma once
// The small entry dialog of the server list editor (a server and its ports)
// and of the favourite channels (a channel and its description): two edits
// whose labels the caller may rename, OK and Cancel.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vemba {

class TPropertiesDialog : public QDialog {
 public:
  explicit TPropertiesDialog(QWidget* Owner = nullptr);

  QLabel* Label1;  // "Server"
  QLineEdit* Edit1;
  QLabel* Label2;    // "Ports"
  QLineEdit* Edit2;  // at most 80 characters
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

}  // namespace vemba
