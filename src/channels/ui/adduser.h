#pragma once
// Adds an address mask to one of the user levels of the connection's event
// set. It keeps its server window; OK sends the /adduser command there.

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemba {

class TServerWindow;

class TAddUserDialog : public QDialog {
 public:
  // Levels: the entries of LevelList, the first one selected.
  TAddUserDialog(TServerWindow& Server, const std::vector<std::string>& Levels, QWidget* Parent = nullptr);

  QLabel* Label2;
  QLineEdit* AddressEdit;
  QLabel* Label1;
  QComboBox* LevelList;
  QPushButton *OKBtn, *CancelBtn, *HelpBtn;

  // The command OK sends: the level's first word, the address and "0";
  // empty while the address or the level is empty.
  std::string AddUserCommand() const;
  // Refused while AddUserCommand is empty, else sends it and closes.
  void OKBtnClick();

 private:
  TServerWindow& FServer;
};

}  // namespace vemba
