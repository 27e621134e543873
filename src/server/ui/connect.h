#pragma once
// The connection dialog: edits section [User] of one connection profile,
// loads another profile, saves the profile under a new name, and confirms a
// connection. The code that opens connections shows it (or only loads a
// profile into it) and reads its controls once it closed with OK.

#include "server/connect.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemba {

class TStringList;

class TConnectionDialog : public QDialog {
 public:
  explicit TConnectionDialog(QWidget* Owner = nullptr);

  // --- Components -----------------------------------------------------------
  QComboBox* NetworkCombo;
  QComboBox* ConnectionCombo;
  QLineEdit* NameEdit;
  QLineEdit* EmailEdit;
  QLineEdit* NickEdit;
  QLineEdit* NickEdit2;
  QLineEdit* Password;
  QCheckBox* AutoConnect;
  QCheckBox* ModeInvisible;
  QCheckBox* ModeServerMsg;
  QCheckBox* ModeWallops;
  QLabel* ProfileNameStatic;
  QPushButton* EditServersBtn;
  QPushButton* SaveProfileBtn;
  QPushButton* LoadBtn;
  QPushButton* DeleteProfileBtn;
  QPushButton* ConnectBtn;
  QPushButton* CancelBtn;

  // --- Fields ----------------------------------------------------------------
  // The profile file the dialog works on ("" is the default profile).
  std::string FProfileFile;
  // Set by Cancel, so that closing skips the e-mail check.
  bool FCancelled = false;

  // Raised once the dialog has closed with OK (after the profile was saved
  // and the close check passed); the connection code builds its server
  // window from the dialog here or after exec() returned Accepted.
  std::function<void(TConnectionDialog&)> OnConnect;

  // --- Operations --------------------------------------------------------------
  void LoadProfile();
  // False (after saying why) when a value cannot be stored; nothing is
  // written then.
  bool SaveProfile();
  void NetworkComboChange();

  // The controls as the [User] record they edit, and back.
  TUserSection UserSection() const;
  void SetUserSection(const TUserSection& User);
  // The profile file in use (the default one when FProfileFile is empty).
  std::string ProfileFile() const { return ProfileFileOrDefault(FProfileFile); }

  // --- Event handlers ------------------------------------------------------------
  void FormCreate();
  void FormActivate();
  void LoadBtnClick();
  void SaveProfileBtnClick();
  void EditServersBtnClick();
  void ConnectBtnClick();
  void CancelBtnClick();
  void FormCloseQuery(bool& CanClose);
  void FormClose() {}

  void done(int Result) override;
  void reject() override;

 protected:
  bool event(QEvent* Event) override;

 private:
  void ShowProfileName(const std::string& File);
  // Refuses, with a message, a record that cannot be stored as it stands.
  bool CheckStorable(const TUserSection& User);
  // Refuses, with a message, a profile path that the connection cannot keep.
  bool CheckProfilePathFits(const std::string& File);
};

// Fills an editable combo box with Items, keeping the text the user sees.
void SetComboItems(QComboBox* Combo, const TStringList& Items);

}  // namespace vemba
