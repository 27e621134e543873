#pragma once
// The ident server's tool window: the user id, system name and port it
// answers with, the "Active" box that makes it listen, and the log of every
// query. Built at program start when the settings make it listen, else on
// first use; only shown and hidden after that.

#include "server/ui/placemnt.h"
#include "server/ui/winroller.h"
#include "services/ident.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;

namespace vemba {

class TTextScroller;

class TIdentServerForm : public QWidget {
 public:
  explicit TIdentServerForm(QWidget* Parent = nullptr);
  ~TIdentServerForm() override;

  QLineEdit* IdentEdit = nullptr;
  QLineEdit* SystemEdit = nullptr;
  QLineEdit* PortEdit = nullptr;
  QCheckBox* ActiveChkBox = nullptr;
  TTextScroller* TextScroller1 = nullptr;
  TPlacement Placement1;
  TWinRoller WinRoller1;

  void ActiveChkBoxClick();
  void IdentStartListening();
  void IdentStopListening();
  TIdentServer& Server() { return *FServer; }
  // The port the server listens on (or would).
  int ListeningPort() const { return FPort; }

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void SetEditsEnabled(bool Enabled);

  std::unique_ptr<TIdentServer> FServer;
  int FPort = DefaultIdentPort;
};

// The program's one ident server window; none before it is created.
extern TIdentServerForm* IdentServerForm;
// Creates it (once) as a tool window of Parent.
TIdentServerForm* CreateIdentServerForm(QWidget* Parent);
// The window, built first when there is none yet (by the program's builder,
// else on its own).
TIdentServerForm* TheIdentServerForm();
// The menu's "&Ident Server...": shows it and brings it to the front.
void ShowIdentServerForm();

}  // namespace vemba
