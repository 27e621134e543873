/*
 * Keeps a two-level tree of networks and nicks, and turns a menu choice on a nick into a command
 * line for that network's server window. Reports come in through the TNotifyWindowDisplay that
 * InstallNotifyWindow registers; the first added branch has the window built, while updates and
 * removals that come before it are dropped. Commands go the other way: the selected item gives the
 * nick, its top item the network name, and FindServerByName the connection that runs the line.
 * PopupTag ties both together: while it is not 0, updates leave the tree alone, and Reactivate
 * clears it.
 */
#include "server/ui/notify_window.h"

#include "platform/messages.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/ui/form_builders.h"
#include "server/mainconn.h"
#include "server/servwin.h"
#include "server/utility_ini.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vemba {

TNotifyWindow* NotifyWindow = nullptr;

TNotifyWindow::TNotifyWindow(QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint), Placement1(this, UtilityIniName, "NotifyWindow") {
  setObjectName(QStringLiteral("NotifyWindow"));
  setWindowTitle(QStringLiteral("Notifies"));
  resize(180, 260);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  NotifyOutline = new QTreeWidget(this);
  NotifyOutline->setObjectName(QStringLiteral("NotifyOutline"));
  NotifyOutline->setHeaderHidden(true);
  NotifyOutline->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(NotifyOutline);

  NotifyListPopupMenu = new QMenu(this);
  NotifyListPopupMenu->setObjectName(QStringLiteral("NotifyListPopupMenu"));
  // Binds a menu entry to a member function; GuardedCall keeps an exception of the handler from
  // passing through Qt's signal code.
  auto item = [this](QMenu* Menu, const char* Name, const char* Caption, void (TNotifyWindow::*Handler)()) {
    QAction* action = Menu->addAction(QString::fromLatin1(Caption));
    action->setObjectName(QString::fromLatin1(Name));
    connect(action, &QAction::triggered, this,
            [this, Handler] { GuardedCall([this, Handler] { (this->*Handler)(); }); });
    return action;
  };
  Query1 = item(NotifyListPopupMenu, "Query1", "Query", &TNotifyWindow::Query1Click);
  Whois1 = item(NotifyListPopupMenu, "Whois1", "Whois", &TNotifyWindow::Whois1Click);
  QMenu* dcc = NotifyListPopupMenu->addMenu(QStringLiteral("DCC"));
  // The action that stands for the submenu in its parent menu. Disabling it, as
  // NotifyListPopupMenuPopup does, puts the whole submenu out of reach.
  DCC1 = dcc->menuAction();
  DCC1->setObjectName(QStringLiteral("DCC1"));
  Chat1 = item(dcc, "Chat1", "Chat", &TNotifyWindow::Send);
  QMenu* ctcp = NotifyListPopupMenu->addMenu(QStringLiteral("CTCP"));
  CTCP1 = ctcp->menuAction();
  CTCP1->setObjectName(QStringLiteral("CTCP1"));
  Ping1 = item(ctcp, "Ping1", "Ping", &TNotifyWindow::Ping1Click);
  UserInfo1 = item(ctcp, "UserInfo1", "User Info", &TNotifyWindow::UserInfo1Click);
  ClientInfo1 = item(ctcp, "ClientInfo1", "Client Info", &TNotifyWindow::ClientInfo1Click);
  Version1 = item(ctcp, "Version1", "Version", &TNotifyWindow::Version1Click);
  NotifyListPopupMenu->addSeparator();
  Update1 = item(NotifyListPopupMenu, "Update1", "Update", &TNotifyWindow::Update1Click);

  connect(NotifyOutline, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& Pos) { GuardedCall([this, Pos] { ShowPopup(Pos); }); });
  connect(NotifyOutline, &QTreeWidget::itemDoubleClicked, this,
          [this] { GuardedCall([this] { NotifyOutlineDblClick(); }); });
  connect(NotifyOutline, &QTreeWidget::itemClicked, this, [this] { Reactivate(); });
  connect(NotifyListPopupMenu, &QMenu::aboutToShow, this, [this] { NotifyListPopupMenuPopup(); });
  // Without this, PopupTag would stay 1 after the menu closes and hold back updates until some
  // other event cleared it.
  connect(NotifyListPopupMenu, &QMenu::aboutToHide, this, [this] { Reactivate(); });
}

TNotifyWindow::~TNotifyWindow() {
  // The server windows outlive the frame that owned this window.
  if (&NotifyDisplay() == this) SetNotifyDisplay(nullptr);
  // A window made directly by the constructor need not be the global one, hence the test. Once the
  // pointer is null, CreateNotifyWindow can build a new window.
  if (NotifyWindow == this) NotifyWindow = nullptr;
}

// --- The branches -------------------------------------------------------------------------

int TNotifyWindow::FindNetworkItem(const std::string& Network) const {
  for (int i = 0; i < NotifyOutline->topLevelItemCount(); ++i)
    if (SameText(TypedText(NotifyOutline->topLevelItem(i)->text(0)), Network)) return i;
  return -1;
}

// Appends and does not look for duplicates: adding "ann" twice for one network shows her twice,
// which is why UpdateNetworkLines clears the branch first. An empty Lines still creates the
// network's item.
void TNotifyWindow::AddNetworkLines(const std::string& Network, const std::vector<std::string>& Lines) {
  const std::string name = AsciiUpperCase(Network);
  const int index = FindNetworkItem(name);
  QTreeWidgetItem* top = index >= 0 ? NotifyOutline->topLevelItem(index) : nullptr;
  if (!top) {
    top = new QTreeWidgetItem(QStringList(DisplayText(name)));
    NotifyOutline->addTopLevelItem(top);
  }
  for (const std::string& line : Lines) top->addChild(new QTreeWidgetItem(QStringList(DisplayText(line))));
  NotifyOutline->expandAll();
}

// Keeps the top item, so the network holds its place in the tree. takeChild hands the item over to
// the caller, which therefore deletes it.
void TNotifyWindow::ClearNetworkNicks(const std::string& Network) {
  const int index = FindNetworkItem(Network);
  if (index < 0) return;
  QTreeWidgetItem* top = NotifyOutline->topLevelItem(index);
  while (top->childCount() > 0) delete top->takeChild(0);
}

// Replaces the nicks of a branch that exists; an update for an unknown network does not create
// one.
void TNotifyWindow::UpdateNetworkLines(const std::string& Network, const std::vector<std::string>& Lines) {
  // An open menu acts on the selected nick: the next check brings the
  // outline up to date.
  if (PopupTag != 0 || FindNetworkItem(Network) < 0) return;
  ClearNetworkNicks(Network);
  AddNetworkLines(Network, Lines);
  // The current item may have been one of the nicks just deleted. A nick selected before the
  // update is not selected again.
  if (NotifyOutline->topLevelItemCount() > 0) NotifyOutline->setCurrentItem(NotifyOutline->topLevelItem(0));
}

void TNotifyWindow::RemoveNetwork(const std::string& Network) {
  const int index = FindNetworkItem(Network);
  if (index >= 0) delete NotifyOutline->takeTopLevelItem(index);
}

std::vector<std::string> TNotifyWindow::NetworkNicks(const std::string& Network) const {
  std::vector<std::string> nicks;
  const int index = FindNetworkItem(Network);
  if (index < 0) return nicks;
  const QTreeWidgetItem* top = NotifyOutline->topLevelItem(index);
  for (int i = 0; i < top->childCount(); ++i) nicks.push_back(TypedText(top->child(i)->text(0)));
  return nicks;
}

// --- Commands -------------------------------------------------------------------------------

QTreeWidgetItem* TNotifyWindow::SelectedItem() const {
  // Qt keeps the current item apart from the selection: an item can be current without being
  // selected, and then no command may act on it.
  QTreeWidgetItem* item = NotifyOutline->currentItem();
  return item && item->isSelected() ? item : nullptr;
}

// Works from a nick or from the network's own item, since the tree has just two levels. When no
// server window bears the network's name, nothing is sent.
void TNotifyWindow::RunForSelectedNetwork(const std::string& Command) {
  QTreeWidgetItem* item = SelectedItem();
  if (!item) return;
  QTreeWidgetItem* top = item->parent() ? item->parent() : item;
  if (TServerWindow* server = FindServerByName(TypedText(top->text(0))))
    server->ProcessCommand(server, Command);
  Reactivate();
}

// With "ann" selected, "/WHOIS" becomes "/WHOIS ann". The item is not tested for being a nick; the
// menu and the double click do that beforehand, or a network's name would be sent as a nick.
void TNotifyWindow::CommandForSelectedNick(const std::string& Word) {
  QTreeWidgetItem* item = SelectedItem();
  if (item) RunForSelectedNetwork(Word + " " + TypedText(item->text(0)));
}

void TNotifyWindow::CTCPForSelectedNick(const std::string& Word) {
  QTreeWidgetItem* item = SelectedItem();
  if (item) RunForSelectedNetwork("/CTCP " + TypedText(item->text(0)) + " " + Word);
}

void TNotifyWindow::NotifyOutlineDblClick() {
  // A network's item has no one to talk to.
  QTreeWidgetItem* item = SelectedItem();
  if (item && item->parent()) CommandForSelectedNick("/QUERY");
}

// Only the entries of the top level are switched; those inside DCC and CTCP follow their submenu.
// "Update" needs a nick as well, though it runs for the whole network.
void TNotifyWindow::NotifyListPopupMenuPopup() {
  QTreeWidgetItem* item = SelectedItem();
  const bool nick = item && item->childCount() == 0 && item->parent();
  for (QAction* action : NotifyListPopupMenu->actions())
    if (!action->isSeparator()) action->setEnabled(nick);
  PopupTag = 1;
}

// A click beside the items keeps the earlier selection. popup() returns at once, so the time the
// menu is open is tracked by its aboutToShow and aboutToHide signals, not by this call.
void TNotifyWindow::ShowPopup(const QPoint& Pos) {
  if (QTreeWidgetItem* item = NotifyOutline->itemAt(Pos)) {
    NotifyOutline->setCurrentItem(item);
    item->setSelected(true);
  }
  NotifyListPopupMenu->popup(NotifyOutline->viewport()->mapToGlobal(Pos));
}

// --- The window -----------------------------------------------------------------------------

void TNotifyWindow::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Runs at each show, while only closeEvent saves: a window moved and then merely hidden comes
  // back at the place last saved.
  Placement1.RestorePlacement();
  Reactivate();
}

void TNotifyWindow::closeEvent(QCloseEvent* Event) {
  Placement1.SavePlacement();
  PopupTag = 0;
  QWidget::closeEvent(Event);
}

void TNotifyWindow::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::ActivationChange) Reactivate();
  QWidget::changeEvent(Event);
}

void TNotifyWindow::hideEvent(QHideEvent* Event) {
  Reactivate();
  QWidget::hideEvent(Event);
}

// Parent counts only for the call that builds the window; later calls return the existing one
// under its first parent.
TNotifyWindow* CreateNotifyWindow(QWidget* Parent) {
  if (!NotifyWindow) NotifyWindow = new TNotifyWindow(Parent);
  return NotifyWindow;
}

// When the program's builder made no window, the second line makes one without a parent, so the
// result is not null.
TNotifyWindow* TheNotifyWindow() {
  if (!NotifyWindow) BuildForm("NotifyWindow");
  return CreateNotifyWindow(nullptr);
}

namespace {

// What the server windows report to: a branch to add has the program build
// the window (none once the program's main window is gone); the rest
// concerns branches only a built window has.
class TNotifyWindowDisplay final : public TNotifyDisplay {
 public:
  void AddNetworkLines(const std::string& Network, const std::vector<std::string>& Lines) override {
    if (!NotifyWindow) BuildForm("NotifyWindow");
    if (NotifyWindow) NotifyWindow->AddNetworkLines(Network, Lines);
  }
  void UpdateNetworkLines(const std::string& Network, const std::vector<std::string>& Lines) override {
    if (NotifyWindow) NotifyWindow->UpdateNetworkLines(Network, Lines);
  }
  void RemoveNetwork(const std::string& Network) override {
    if (NotifyWindow) NotifyWindow->RemoveNetwork(Network);
  }
};

}  // namespace

void ShowNotifyWindow() {
  TNotifyWindow* window = TheNotifyWindow();
  window->show();
  window->raise();
}

void InstallNotifyWindow(QMenu* Tools) {
  // The display is registered by address and must outlive each window, hence static. Registration
  // comes before the test of Tools, so that reports arrive even without a menu.
  static TNotifyWindowDisplay display;
  SetNotifyDisplay(&display);
  if (!Tools) return;
  QAction* show = Tools->addAction(QStringLiteral("&Notify Window..."));
  show->setObjectName(QStringLiteral("NotifyWindow1"));
  show->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+N")));
  QObject::connect(show, &QAction::triggered, show, [] { GuardedCall(ShowNotifyWindow); });
}

}  // namespace vemba
