/*
 * Lets the user type an address, pick a level and send both as one /adduser command. The
 * constructor lays out the fields and routes OK to OKBtnClick, which asks AddUserCommand for the
 * text and hands it to the server window. That window is held by reference, so it must outlive any
 * use of the dialog.
 */
#include "channels/ui/adduser.h"

#include "channels/ui/chtopic.h"
#include "foundation/utils.h"
#include "platform/text.h"
#include "platform/ui/dialog_buttons.h"
#include "server/servwin.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vemba {

TAddUserDialog::TAddUserDialog(TServerWindow& Server, const std::vector<std::string>& Levels, QWidget* Parent)
    : QDialog(Parent), FServer(Server) {
  setObjectName(QStringLiteral("AddUserDialog"));
  setWindowTitle(QStringLiteral("Add to User List"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* column = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  Label2 = new QLabel(QStringLiteral("Add the following entry to the user list"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  AddressEdit = new QLineEdit(this);
  AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
  Label1 = new QLabel(QStringLiteral("User Level"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  LevelList = new QComboBox(this);
  LevelList->setObjectName(QStringLiteral("LevelList"));
  LevelList->setEditable(false);
  for (const std::string& level : Levels) LevelList->addItem(DisplayText(level));
  // With no levels the box stays empty, AddUserCommand then returns nothing and OK is refused.
  if (LevelList->count() > 0) LevelList->setCurrentIndex(0);
  grid->addWidget(Label2, 0, 0);
  grid->addWidget(Label1, 0, 1);
  grid->addWidget(AddressEdit, 1, 0);
  grid->addWidget(LevelList, 1, 1);
  grid->setColumnStretch(0, 1);
  column->addLayout(grid);

  const TDialogButtons buttons = AddDialogButtons(this, column);
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  connect(OKBtn, &QPushButton::clicked, this, &TAddUserDialog::OKBtnClick);
  connect(HelpBtn, &QPushButton::clicked, this, [] { ChannelDialogHelp(); });
  resize(397, 90);
}

// The level "50 friends" and address "*!*@host" give "/adduser 50 *!*@host 0". The cursor points
// into levelText, so that string has to stay alive while the token is taken.
std::string TAddUserDialog::AddUserCommand() const {
  const std::string address = TypedText(AddressEdit->text());
  const std::string levelText = TypedText(LevelList->currentText());
  const char* cursor = levelText.c_str();
  const std::string level = NextToken(cursor, WordDelims);
  if (address.empty() || level.empty()) return {};
  return "/adduser " + level + " " + address + " 0";
}

void TAddUserDialog::OKBtnClick() {
  const std::string command = AddUserCommand();
  // The dialog stays open, so the user can fill in what is lacking.
  if (command.empty()) return;
  // Running the command can end the server window, so the guard is taken beforehand and accept()
  // is called only if the window still lives.
  auto guard = FServer.LifeGuard();
  FServer.ProcessCommand(&FServer, command);
  if (!guard.expired()) accept();
}

}  // namespace vemba
