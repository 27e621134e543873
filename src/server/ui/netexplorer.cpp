/*
 * Edits the list of networks and the servers of each in two panes, and writes the changes to the
 * server list. Selecting a network fills the right pane from FKept, or from the file on the first
 * visit; leaving it copies the pane back into FKept and saves. FKept is keyed by list item, so its
 * entries must go when their items do. FUpdating silences the list handlers while code rearranges
 * the networks, and FCanSave holds back writing until a network has been shown or changed.
 * Deleting a network and closing the dialog save as well.
 */
#include "server/ui/netexplorer.h"

#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "server/ui/netexplorer_properties.h"
#include "server/utility_ini.h"

#include <QApplication>
#include <QShowEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace vemba {
namespace {

const char* const NetworkHint = "Right click this pane to add/remove networks";
const char* const ServerHint = "Right click this pane to add/remove servers";

// The section a network item was read from (empty for a new one).
constexpr int SectionRole = Qt::UserRole;
// The caption before the latest in-place edit, to go back to.
constexpr int CaptionRole = Qt::UserRole + 1;

std::string Caption(const QListWidgetItem* Item) { return TypedText(Item->text()); }
std::string Section(const QListWidgetItem* Item) { return TypedText(Item->data(SectionRole).toString()); }

// Reads a row back in the column order NewServerItem writes: host first, ports second.
TServerListEntry EntryOf(const QTreeWidgetItem* Item) {
  return {TypedText(Item->text(0)), TypedText(Item->text(1))};
}

}  // namespace

TNetworkExplorer::TNetworkExplorer(QWidget* Owner)
    : QDialog(Owner), Placement1(this, UtilityIniName, "ServerExplorer") {
  setObjectName(QStringLiteral("NetworkExplorer"));
  setWindowTitle(QStringLiteral("Network Explorer"));
  resize(520, 320);

  NetworkList = new TDropListWidget(this);
  NetworkList->setObjectName(QStringLiteral("NetworkList"));
  NetworkList->setToolTip(QString::fromLatin1(NetworkHint));
  NetworkList->setIconSize(QSize(32, 32));
  // Renaming starts with the edit key or a click on an already selected network; a double click on
  // an unselected one does not start it.
  NetworkList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  ServerList = new TDropTreeWidget(this);
  ServerList->setObjectName(QStringLiteral("ServerList"));
  ServerList->setToolTip(QString::fromLatin1(ServerHint));
  ServerList->setHeaderLabels({QStringLiteral("Server"), QStringLiteral("Ports")});
  ServerList->setRootIsDecorated(false);
  ServerList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ServerList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(NetworkList), static_cast<QAbstractItemView*>(ServerList)}) {
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Item views receive mouse events on their viewport, so both tracking and the filter go there.
    // Without tracking, moves would arrive only while a button is held, and the hint would not
    // follow the pointer.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
  }
  StatusPanel = new QLabel(QStringLiteral("Right click to make modifcations   "), this);
  StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  StatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Button1 = new QPushButton(QStringLiteral("Close"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);

  auto* split = new QSplitter(this);
  split->addWidget(NetworkList);
  split->addWidget(ServerList);
  split->setSizes({200, 320});
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(StatusPanel, 1);
  bottom->addWidget(Button1);
  auto* top = new QVBoxLayout(this);
  top->addWidget(split, 1);
  top->addLayout(bottom);

  // Handler is copied into the slot because the slot outlives the constructor.
  auto guarded = [this](auto Handler) {
    return [this, Handler] { GuardedCall([&] { (this->*Handler)(); }); };
  };
  NetworkPopup = new QMenu(this);
  NewNetwork = NetworkPopup->addAction(QStringLiteral("&New..."));
  DeleteNetwork1 = NetworkPopup->addAction(QStringLiteral("&Delete Network"));
  NetworkProperties = NetworkPopup->addAction(QStringLiteral("Properties..."));
  // A network has nothing to edit but its name, which is edited in place.
  NetworkProperties->setEnabled(false);
  ServerPopup = new QMenu(this);
  NewServer = ServerPopup->addAction(QStringLiteral("New..."));
  DeleteEntry1 = ServerPopup->addAction(QStringLiteral("&Delete Entry"));
  ServerProperties = ServerPopup->addAction(QStringLiteral("Properties..."));
  connect(NewNetwork, &QAction::triggered, this, guarded(&TNetworkExplorer::NewNetworkClick));
  connect(DeleteNetwork1, &QAction::triggered, this, guarded(&TNetworkExplorer::DeleteNetwork1Click));
  connect(NewServer, &QAction::triggered, this, guarded(&TNetworkExplorer::NewServerClick));
  connect(DeleteEntry1, &QAction::triggered, this, guarded(&TNetworkExplorer::DeleteEntry1Click));
  connect(ServerProperties, &QAction::triggered, this, guarded(&TNetworkExplorer::ServerPropertiesClick));
  connect(NetworkList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { NetworkPopup->popup(NetworkList->viewport()->mapToGlobal(At)); });
  connect(ServerList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ServerPopup->popup(ServerList->viewport()->mapToGlobal(At)); });
  // The order matters: NetworkListChanging must read the server pane while it still shows the
  // previous network, because NetworkListChange clears and refills it.
  connect(NetworkList, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* Current, QListWidgetItem* Previous) {
            GuardedCall([&] {
              NetworkListChanging(Previous);
              NetworkListChange(Current);
            });
          });
  // This signal comes for any change of item data, not just a rename by the user. Code that sets
  // texts or roles itself therefore blocks the list's signals or raises FUpdating first.
  connect(NetworkList, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* Item) { GuardedCall([&] { NetworkListEdited(Item); }); });
  connect(ServerList, &QTreeWidget::itemDoubleClicked, this, guarded(&TNetworkExplorer::ServerListDblClick));
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  // Drags are taken from the list itself only.
  NetworkList->OnDragOver = [this](QDropEvent* E) { return E->source() == NetworkList; };
  NetworkList->OnDrop = [this](QDropEvent*, int Row) { GuardedCall([&] { NetworkListDragDrop(Row); }); };
  ServerList->OnDragOver = [this](QDropEvent* E) { return E->source() == ServerList; };
  ServerList->OnDrop = [this](QDropEvent*, int Row) { GuardedCall([&] { ServerListDragDrop(Row); }); };

  // Comes last because loading selects the first network, and it is the connection made above that
  // then fills the server pane.
  GuardedCall([this] { FormCreate(); });
}

void TNetworkExplorer::FormCreate() {
  FCanSave = false;
  LoadNetworks();
}

void TNetworkExplorer::LoadNetworks() {
  // Keeps the handlers from acting on items that are being removed or are only half set up.
  FUpdating = true;
  NetworkList->clear();
  // The keys point to the items just deleted by clear(), so neither they nor FShownNetwork may
  // survive it.
  FKept.clear();
  FShownNetwork = nullptr;
  const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon);
  for (const std::string& name : ReadServerListNetworks()) {
    auto* item = new QListWidgetItem(icon, DisplayText(name), NetworkList);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(SectionRole, DisplayText(name));
    item->setData(CaptionRole, DisplayText(name));
  }
  FUpdating = false;
  // Done after FUpdating is lowered, so that the selection signal gets through and loads the
  // servers of the first network.
  if (NetworkList->count() > 0) NetworkList->setCurrentRow(0);
}

void TNetworkExplorer::FillServers(QListWidgetItem* Network) {
  ServerList->clear();
  // Set even for null, so that KeepShownServers does not store the emptied pane under the network
  // shown before.
  FShownNetwork = Network;
  if (!Network) return;
  // The kept list wins over the file because it may hold changes not yet written. The file is read
  // under the item's section, which can differ from its caption after a rename.
  auto kept = FKept.find(Network);
  const std::vector<TServerListEntry> entries =
      kept != FKept.end() ? kept->second : ReadServerListEntries(Section(Network));
  for (const TServerListEntry& e : entries) NewServerItem(e);
  // Marks the network as loaded: SaveServerList passes on servers only for networks found in
  // FKept.
  FKept[Network] = entries;
}

// Appends a row at the end of the pane. It does not touch FKept; the row gets there with the next
// KeepShownServers.
QTreeWidgetItem* TNetworkExplorer::NewServerItem(const TServerListEntry& Entry) {
  auto* item = new QTreeWidgetItem(ServerList, {DisplayText(Entry.Host), DisplayText(Entry.Ports)});
  item->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
  return item;
}

// For the network on display the rows of the pane are the truth, since edits go there first; for
// others it is FKept. An empty result can also mean that the row does not exist or that the
// network has not been loaded yet.
std::vector<TServerListEntry> TNetworkExplorer::Servers(int NetworkRow) const {
  const QListWidgetItem* item = NetworkList->item(NetworkRow);
  if (item && item == FShownNetwork) {
    std::vector<TServerListEntry> shown;
    for (int i = 0; i < ServerList->topLevelItemCount(); ++i)
      shown.push_back(EntryOf(ServerList->topLevelItem(i)));
    return shown;
  }
  auto kept = FKept.find(item);
  return kept != FKept.end() ? kept->second : std::vector<TServerListEntry>{};
}

void TNetworkExplorer::KeepShownServers() {
  if (FShownNetwork) FKept[FShownNetwork] = Servers(NetworkList->row(FShownNetwork));
}

void TNetworkExplorer::NetworkListChanging(QListWidgetItem* Previous) {
  // Saves only when the network being left is the one whose servers are in the pane; otherwise the
  // rows would be stored under the wrong network.
  if (FUpdating || !Previous || Previous != FShownNetwork) return;
  KeepShownServers();
  SaveServerList();
}

void TNetworkExplorer::NetworkListChange(QListWidgetItem* Item) {
  if (FUpdating) return;
  FCanSave = true;
  FillServers(Item);
}

bool TNetworkExplorer::SaveServerList() {
  // Having nothing to do counts as success.
  if (FUpdating || !FCanSave) return true;
  // Picks up edits, additions and deletions in the pane that have not reached FKept yet.
  KeepShownServers();
  TServerListChange change;
  // Works on a copy of FErase. The sections of renamed networks are added to the copy alone and
  // worked out anew on each attempt.
  change.Erase = FErase;
  change.WriteNetworks = true;
  change.RewriteNetworks = FRewriteNetworks;
  for (int i = 0; i < NetworkList->count(); ++i) {
    const QListWidgetItem* item = NetworkList->item(i);
    change.Networks.push_back(Caption(item));
    // A renamed network moves to a section of its new name.
    const std::string old = Section(item);
    // With section "Alpha" and caption "Beta", "Alpha" is erased and the kept servers are written
    // under "Beta". An empty section belongs to a network not saved so far and leaves nothing to
    // erase.
    if (!old.empty() && !SameText(old, Caption(item))) change.Erase.push_back(old);
    // A network never opened or renamed is not in FKept, and its servers are not known here, so no
    // list is passed for it rather than an empty one.
    if (FKept.count(item)) change.Servers.emplace_back(Caption(item), FKept[item]);
  }
  // A section still named by a network stays.
  std::erase_if(change.Erase, [&](const std::string& S) {
    return std::any_of(change.Networks.begin(), change.Networks.end(),
                       [&](const std::string& N) { return SameText(N, S); });
  });
  const TBackupSave saved = WriteServerList(change);
  if (!saved) {
    Prompts().MessageBox(saved.Error, "Network Explorer", MB_OK | MB_ICONERROR);
    return false;
  }
  // Cleared only after a successful write, so that a later save repeats the deletions of a failed
  // one.
  FErase.clear();
  FRewriteNetworks = false;
  // The captions are now the sections in the file, so each item's SectionRole follows its text.
  // The blocker keeps these setData calls from looking like renames to NetworkListEdited.
  const QSignalBlocker block(NetworkList);
  for (int i = 0; i < NetworkList->count(); ++i)
    NetworkList->item(i)->setData(SectionRole, NetworkList->item(i)->text());
  return true;
}

std::string TNetworkExplorer::UniqueNetworkName(const std::string& Base) const {
  auto taken = [this](const std::string& Name) {
    for (int i = 0; i < NetworkList->count(); ++i)
      if (SameText(Caption(NetworkList->item(i)), Name)) return true;
    return false;
  };
  std::string name = Base;
  // Numbering starts at 2: with "New" and "New 2" taken, the result is "New 3". The loop ends
  // because the list holds a finite number of names.
  for (int n = 2; taken(name); ++n) name = Base + " " + std::to_string(n);
  return name;
}

// Checks a finished in-place edit. The new name is only noted on the item here; the file follows
// with the next save, which compares caption and section.
void TNetworkExplorer::NetworkListEdited(QListWidgetItem* Item) {
  if (FUpdating) return;
  const std::string before = TypedText(Item->data(CaptionRole).toString());
  std::string name = TypedText(Item->text().trimmed());
  bool clash = false;
  // The item itself is skipped, so that a change of its own spelling does not count as a clash.
  for (int i = 0; i < NetworkList->count(); ++i)
    if (NetworkList->item(i) != Item && SameText(Caption(NetworkList->item(i)), name)) clash = true;
  // The setText and setData calls below would raise itemChanged again and re-enter this method.
  const QSignalBlocker block(NetworkList);
  if (clash || !IsServerListName(name)) {
    // A name the file cannot hold as a section of its own goes back.
    Item->setText(DisplayText(before));
    Prompts().Beep();
    return;
  }
  Item->setText(DisplayText(name));
  Item->setData(CaptionRole, DisplayText(name));
  // Its servers come along to the new name, shown or not.
  if (!FKept.count(Item) && !Section(Item).empty()) FKept[Item] = ReadServerListEntries(Section(Item));
  FCanSave = true;
}

void TNetworkExplorer::NewNetworkClick() {
  const std::string name = UniqueNetworkName("New");
  QListWidgetItem* item;
  {
    // Setting the flags and the role would otherwise run NetworkListEdited on an item that is not
    // complete.
    const QSignalBlocker block(NetworkList);
    item = new QListWidgetItem(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon),
                               DisplayText(name), NetworkList);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(CaptionRole, DisplayText(name));
  }
  // The empty list has to be in place before the selection below; FillServers then takes it and
  // does not look in the file for a network that has no section.
  FKept[item] = {};
  // Selecting runs the change handlers, which save the network left behind, with the new one
  // already in the list, and empty the server pane. In-place editing starts after that.
  NetworkList->setCurrentItem(item);
  NetworkList->editItem(item);
}

void TNetworkExplorer::DeleteNetwork1Click() {
  QListWidgetItem* item = NetworkList->currentItem();
  if (!item) return;
  // A network that was never saved has no section to remove.
  if (!Section(item).empty()) FErase.push_back(Section(item));
  FRewriteNetworks = true;
  FKept.erase(item);
  {
    // Deleting the item can move the selection and raise the change signal. The handlers must not
    // run then, since they would store the pane for the item that is going away.
    FUpdating = true;
    if (item == FShownNetwork) {
      // Reset before the delete, or the next KeepShownServers would use a dangling pointer as a
      // key.
      FShownNetwork = nullptr;
      ServerList->clear();
    }
    delete item;
    FUpdating = false;
  }
  FCanSave = true;
  SaveServerList();
  // The selection signal was ignored during the delete, so the pane is filled here for the network
  // that is current now.
  if (QListWidgetItem* now = NetworkList->currentItem(); now && now != FShownNetwork) FillServers(now);
}

void TNetworkExplorer::NetworkListDragDrop(int TargetRow) {
  const int from = NetworkList->currentRow();
  if (from < 0) return;
  // Taking the item out and selecting it again would otherwise save and refill the pane, though
  // the same network stays selected.
  FUpdating = true;
  QListWidgetItem* item = NetworkList->takeItem(from);
  // A negative row, or one beyond the shortened list, means the end.
  int to = TargetRow < 0 || TargetRow > NetworkList->count() ? NetworkList->count() : TargetRow;
  // Dragging row 0 onto row 2 gives 1, directly above the network dropped on; dragging row 3 onto
  // row 1 needs no correction and gives 1.
  if (TargetRow > from) --to;  // the row under the drop point moved up
  NetworkList->insertItem(to, item);
  NetworkList->setCurrentItem(item);
  FUpdating = false;
}

// Returns true only if the user confirmed and the host is acceptable. After a refused host, Entry
// already holds the typed values, so callers pass a copy and use it only on true.
bool TNetworkExplorer::EditServer(TServerListEntry& Entry) {
  TPropertiesDialog dialog(this);
  dialog.Edit1->setText(DisplayText(Entry.Host));
  dialog.Edit2->setText(DisplayText(Entry.Ports));
  if (dialog.exec() != QDialog::Accepted) return false;
  Entry.Host = TypedText(dialog.Edit1->text().trimmed());
  Entry.Ports = TypedText(dialog.Edit2->text().trimmed());
  // A host the file cannot keep as the first word of an entry is refused.
  if (Entry.Host.empty() || Entry.Host.find_first_of(" :") != std::string::npos ||
      !IsServerListName(Entry.Host)) {
    Prompts().Beep();
    return false;
  }
  return true;
}

void TNetworkExplorer::NewServerClick() {
  // Without a current network the new row would belong to none and could not be kept.
  if (!NetworkList->currentItem()) return;
  TServerListEntry entry;
  if (!EditServer(entry)) return;
  ServerList->setCurrentItem(NewServerItem(entry));
}

void TNetworkExplorer::ServerPropertiesClick() {
  QTreeWidgetItem* item = ServerList->currentItem();
  if (!item) return;
  TServerListEntry entry = EntryOf(item);
  // Offers the default ports for a row that has none. They reach the row only if the user
  // confirms; Cancel leaves it as it was.
  if (entry.Ports.empty()) entry.Ports = DefaultServerPorts;
  if (!EditServer(entry)) return;
  item->setText(0, DisplayText(entry.Host));
  item->setText(1, DisplayText(entry.Ports));
}

void TNetworkExplorer::ServerListDblClick() { ServerPropertiesClick(); }

void TNetworkExplorer::DeleteEntry1Click() {
  const QList<QTreeWidgetItem*> selected = ServerList->selectedItems();
  // Falls back to the current row when nothing is selected. With neither, item is null and the
  // delete does nothing; otherwise the item's destructor takes the row out of the pane.
  QTreeWidgetItem* item = selected.isEmpty() ? ServerList->currentItem() : selected.first();
  delete item;
}

void TNetworkExplorer::ServerListDragDrop(int TargetRow) {
  QTreeWidgetItem* moved = ServerList->currentItem();
  QTreeWidgetItem* target = TargetRow >= 0 ? ServerList->topLevelItem(TargetRow) : nullptr;
  // Dropping a row on itself must stop here, since target would be deleted along with moved.
  if (!moved || !target || moved == target) return;
  // The entry is copied before its row is deleted. The target is held as a pointer because its row
  // number may shift.
  const TServerListEntry entry = EntryOf(moved);
  delete moved;
  QTreeWidgetItem* copy = NewServerItem(entry);
  // NewServerItem appends, so the copy is taken out again and put in above the target. With rows
  // A, B, C and A dropped on C, the pane goes through B, C and B, C, A to B, A, C.
  ServerList->takeTopLevelItem(ServerList->indexOfTopLevelItem(copy));
  ServerList->insertTopLevelItem(ServerList->indexOfTopLevelItem(target), copy);
  ServerList->setCurrentItem(copy);
}

void TNetworkExplorer::ShowHint(QWidget* List) {
  // The tooltip doubles as the status text, so each pane's hint is set in one place.
  StatusPanel->setText(List->toolTip() + QStringLiteral("  "));
}

bool TNetworkExplorer::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseMove || Event->type() == QEvent::MouseButtonPress) {
    if (Watched == NetworkList->viewport()) ShowHint(NetworkList);
    if (Watched == ServerList->viewport()) ShowHint(ServerList);
  }
  // The event is passed on, so that the views still handle the mouse themselves.
  return QDialog::eventFilter(Watched, Event);
}

void TNetworkExplorer::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Arms done() again, so that a dialog shown once more gets its closing steps once more.
  FClosing = false;
  // A show event from the window system, such as after minimizing, does not move the window back.
  if (!Event->spontaneous()) GuardedCall([this] { FormShow(); });
}

void TNetworkExplorer::FormShow() { Placement1.RestorePlacement(); }

void TNetworkExplorer::FormCloseQuery() {
  SaveServerList();
  // Lowered after the save, so that SaveServerList writes nothing more until a network is
  // selected, renamed or deleted again.
  FCanSave = false;
  Placement1.SavePlacement();
}

void TNetworkExplorer::done(int Result) {
  // The closing steps run once per showing, even if done() is called again before the next show
  // event. They come before QDialog::done, so the placement is taken while the window is still
  // open.
  if (!FClosing) {
    FClosing = true;
    GuardedCall([this] { FormCloseQuery(); });
  }
  QDialog::done(Result);
}

}  // namespace vemba
