#pragma once
// The file server's window: its log, the active users, "User Status",
// "Disconnect User", "Server Shut Down" and "Server Setup"; and the options
// and user-status dialogs. One window, created on the first /FACCESS (or
// from the menu) and freed when the user closes it.

#include "server/ui/placemnt.h"
#include "server/utility_ini.h"
#include "services/fserver.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vemba {

class TServerWindow;
class TTextScroller;

class TFileServerForm : public QWidget {
 public:
  explicit TFileServerForm(QWidget* Parent = nullptr);
  ~TFileServerForm() override;

  TFileServer& Server() { return FServer; }

  TTextScroller* TextScroller1 = nullptr;
  QLabel* UsersLabel = nullptr;
  QListWidget* UserList = nullptr;
  QPushButton* UserStatusBtn = nullptr;
  QPushButton* DisconnectBtn = nullptr;
  QPushButton* ShutDownBtn = nullptr;
  QPushButton* ServerOptionsBtn = nullptr;
  // Kept in the settings' [FileServer], for the frame that hosts the form.
  TPlacement Placement1{this, UtilityIniName, "FileServer"};

  void UserListClick();
  void UserStatusBtnClick();
  void DisconnectBtnClick();
  void ShutDownBtnClick();
  void ServerOptionsBtnClick();

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void FillUserList();
  TFileServer FServer;
};

// "File Server Options": OK writes the fields back into Rec.
class TFServerOptions : public QDialog {
 public:
  TFServerOptions(FileServerOptionsRec& Rec, QWidget* Parent = nullptr);
  QLineEdit* HomeDirEdit = nullptr;
  QSpinBox* IdleSpin = nullptr;
  QLineEdit* SignonEdit = nullptr;
  QPushButton* SignonBtn = nullptr;
  QSpinBox* MaxGetsSpin = nullptr;
  QCheckBox* ForceDnsBox = nullptr;
  QCheckBox* OneConnectionBox = nullptr;
  // Takes the fields into the record (the OK button's work).
  void Apply();

 private:
  FileServerOptionsRec& FRec;
};
// The dialog, modal; OK saves the settings. True when OK was chosen.
bool ShowFileServerOptions(FileServerOptionsRec& Rec, QWidget* Parent = nullptr);

// "User Status": the session's values as label pairs.
class TFServerUserInfoForm : public QDialog {
 public:
  TFServerUserInfoForm(const TConnectionObject& Session, QWidget* Parent = nullptr);
  // The shown "label value" pairs, in order (for tests and the print).
  std::vector<std::pair<std::string, std::string>> Fields;
};

// Where the window goes when it is created (the main window's frame and
// tabs); by default it shows as a window of its own.
struct TFileServerPlace {
  std::function<void(QWidget* Form)> Host;
  std::function<void(QWidget* Form)> Remove;
};
void SetFileServerPlace(TFileServerPlace Place);

// The one window; null while there is none.
TFileServerForm* FileServerWindow();
// Finds or creates the window and, unless Nick is empty, offers Nick a
// session through Server.
void StartFileServerSession(TServerWindow* Server, const std::string& Nick, const std::string& NetworkName,
                            const std::string& Home, const std::string& MaxGets);

}  // namespace vemba
