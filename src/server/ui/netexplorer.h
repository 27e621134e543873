#pragma once
// The network explorer: the editor of "servers.ini". Networks on the left
// (renamed in place, reordered by dragging), the servers of the selected
// network on the right. The servers of every network shown are kept while
// the editor is open, so a rewrite that fails loses none of the edits: the
// next one (leaving a network, deleting one, closing) writes them all.

#include "server/server_list.h"
#include "server/ui/netexplorer_lists.h"
#include "server/ui/placemnt.h"

#include <QDialog>

#include <map>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;

namespace vemba {

class TNetworkExplorer : public QDialog {
 public:
  explicit TNetworkExplorer(QWidget* Owner = nullptr);

  // --- Components ------------------------------------------------------------
  TDropListWidget* NetworkList;
  TDropTreeWidget* ServerList;  // host, port list
  QLabel* StatusPanel;
  QPushButton* Button1;  // "Close"
  QMenu* NetworkPopup;
  QAction* NewNetwork;
  QAction* DeleteNetwork1;
  QAction* NetworkProperties;
  QMenu* ServerPopup;
  QAction* NewServer;
  QAction* DeleteEntry1;
  QAction* ServerProperties;
  TPlacement Placement1;

  // --- Fields ----------------------------------------------------------------
  bool FCanSave = false;   // a network's servers have been shown
  bool FUpdating = false;  // the network list is being filled or reordered

  // Writes [NETWORKS] and the servers of every network shown; false (after
  // a message box with the reason) when the file could not be written.
  bool SaveServerList();
  // The network item's servers as the editor holds them.
  std::vector<TServerListEntry> Servers(int NetworkRow) const;

  // --- Event handlers --------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormCloseQuery();
  void NetworkListChanging(QListWidgetItem* Previous);
  void NetworkListChange(QListWidgetItem* Item);
  void NetworkListEdited(QListWidgetItem* Item);
  void NetworkListDragDrop(int TargetRow);
  void NewNetworkClick();
  void DeleteNetwork1Click();
  void ServerListDblClick();
  void ServerListDragDrop(int TargetRow);
  void NewServerClick();
  void ServerPropertiesClick();
  void DeleteEntry1Click();
  // A click on, or a mouse move over, a list shows its hint.
  void ShowHint(QWidget* List);

  void done(int Result) override;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void LoadNetworks();
  void FillServers(QListWidgetItem* Network);
  void KeepShownServers();
  QTreeWidgetItem* NewServerItem(const TServerListEntry& Entry);
  bool EditServer(TServerListEntry& Entry);
  std::string UniqueNetworkName(const std::string& Base) const;

  QListWidgetItem* FShownNetwork = nullptr;  // whose servers ServerList holds
  // The servers of each network shown, by item; the items are the list's.
  std::map<const QListWidgetItem*, std::vector<TServerListEntry>> FKept;
  // Sections to erase with the next rewrite: deleted networks.
  std::vector<std::string> FErase;
  bool FRewriteNetworks = false;
  bool FClosing = false;
};

}  // namespace vemba
