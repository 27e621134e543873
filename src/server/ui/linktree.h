#pragma once
// The links window: the servers of a LINKS listing as a tree under the
// server the user is connected to, each with its hop count and description.
// It belongs to the server window whose links it shows; its commands go to
// that window, and it goes with it.

#include "server/linktree.h"
#include "server/ui/placemnt.h"

#include <QDialog>
#include <QPointer>

#include <deque>
#include <string>

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace vemba {

class TServerWindowForm;

class TLinkWindow : public QDialog {
 public:
  explicit TLinkWindow(TServerWindowForm& Owner);
  ~TLinkWindow() override;

  // --- Components ------------------------------------------------------------
  QTreeWidget* LinkOutline;  // node text: the server; data: its information text
  QLabel* HopCountLabel;
  QLabel* ServerInfoLabel;
  QPushButton* ConnectBtn;
  QPushButton* AddServerBtn;
  QPushButton* CloseBtn;
  QMenu* PopupMenu1;
  QAction* Version1;
  QAction* ServerMOTD1;
  QAction* Trace1;
  TPlacement Placement1;

  // Fills the outline from a listing (the latest reply first).
  void BuildLinkTree(const std::deque<std::string>& Lines);
  // The selected node's server, empty when none is selected.
  std::string SelectedServer() const;

  // --- Event handlers --------------------------------------------------------
  void FormShow();
  void FormDestroy();
  void ConnectBtnClick();
  void AddServerBtnClick();
  void CloseBtnClick() { close(); }
  void LinkOutlineClick();
  void Version1Click() { SendLinkCommand("/VERSION"); }
  void ServerMOTD1Click() { SendLinkCommand("/MOTD"); }
  void Trace1Click() { SendLinkCommand("/TRACE"); }
  void SendLinkCommand(const std::string& Command);

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  QPointer<TServerWindowForm> FOwner;
};

// Builds and shows the links window of Owner from a listing; an empty one
// gives an Info line "Link list is empty" instead. Returns the window.
TLinkWindow* ShowLinkWindow(TServerWindowForm& Owner, const std::deque<std::string>& Lines);

}  // namespace vemba
