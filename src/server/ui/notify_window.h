#pragma once
// "Notifies": the tool window of the notify list. One top item per network
// (its name in upper case) holds the nicks of the notify list that are on
// IRC there; its popup menu queries, whoises, chats with or sends a CTCP
// request to the selected nick through that network's server window. Built
// when first shown or when a network first reports to it, it lives for the
// rest of the run and is only shown and hidden.

#include "server/notify_display.h"
#include "server/ui/placemnt.h"

#include <QWidget>

#include <string>
#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace vemba {

class TNotifyWindow : public QWidget, public TNotifyDisplay {
 public:
  explicit TNotifyWindow(QWidget* Parent = nullptr);
  ~TNotifyWindow() override;

  QTreeWidget* NotifyOutline = nullptr;
  QMenu* NotifyListPopupMenu = nullptr;
  QAction *Query1 = nullptr, *Whois1 = nullptr, *DCC1 = nullptr, *Chat1 = nullptr, *CTCP1 = nullptr,
          *Ping1 = nullptr, *UserInfo1 = nullptr, *ClientInfo1 = nullptr, *Version1 = nullptr,
          *Update1 = nullptr;
  TPlacement Placement1;
  // 1 while the popup menu is open: the outline is then left as it is.
  int PopupTag = 0;

  // --- The branches (TNotifyDisplay) ----------------------------------------
  void AddNetworkLines(const std::string& Network, const std::vector<std::string>& Lines) override;
  void UpdateNetworkLines(const std::string& Network, const std::vector<std::string>& Lines) override;
  void RemoveNetwork(const std::string& Network) override;
  // The network's top item (without regard to case), or -1.
  int FindNetworkItem(const std::string& Network) const;
  void ClearNetworkNicks(const std::string& Network);
  // The nicks under Network, in order.
  std::vector<std::string> NetworkNicks(const std::string& Network) const;

  // --- Menu and window handlers -----------------------------------------------
  void Query1Click() { CommandForSelectedNick("/QUERY"); }
  void Whois1Click() { CommandForSelectedNick("/WHOIS"); }
  void Send() { CommandForSelectedNick("/DCC CHAT"); }
  void Ping1Click() { CommandForSelectedNick("/PING"); }
  void UserInfo1Click() { CTCPForSelectedNick("USERINFO"); }
  void ClientInfo1Click() { CTCPForSelectedNick("CLIENTINFO"); }
  void Version1Click() { CTCPForSelectedNick("VERSION"); }
  void Update1Click() { RunForSelectedNetwork("/NOTIFY"); }
  void NotifyOutlineDblClick();
  // Before the menu opens: its items need a selected nick.
  void NotifyListPopupMenuPopup();
  void Reactivate() { PopupTag = 0; }
  // Command through the server window of the selected item's network.
  void RunForSelectedNetwork(const std::string& Command);
  void CommandForSelectedNick(const std::string& Word);
  void CTCPForSelectedNick(const std::string& Word);

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  QTreeWidgetItem* SelectedItem() const;
  void ShowPopup(const QPoint& Pos);
};

// The program's one notify window; none before it is created.
extern TNotifyWindow* NotifyWindow;
// Creates it (once) as a tool window of Parent.
TNotifyWindow* CreateNotifyWindow(QWidget* Parent);
// The window, built first when there is none yet (by the program's builder,
// else on its own).
TNotifyWindow* TheNotifyWindow();
// "&Notify Window...": shows it and brings it to the front.
void ShowNotifyWindow();
// The server windows report to the notify window (the first report builds
// it), and Tools gets its item.
void InstallNotifyWindow(QMenu* Tools);

}  // namespace vemba
