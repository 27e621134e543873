/*
 * Shows a listing of linked servers as a tree and sends commands about the selected server through
 * the server window that owns the dialog. ShowLinkWindow creates the window, has BuildLinkTree
 * fill the outline, shows it and selects the first top-level node. Each change of the current node
 * runs LinkOutlineClick, which splits the node's stored information text over the two labels. The
 * server commands meet in SendLinkCommand, while AddServerBtnClick writes to the server list and
 * then has the owner refresh its entries. Placement is restored when the window is shown and saved
 * from the destructor.
 */
#include "server/ui/linktree.h"

#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "server/server_list.h"
#include "server/ui/servwin_form.h"
#include "server/utility_ini.h"
#include "textview/line_codes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <vector>

namespace vemba {
namespace {

// Item data role under which BuildLinkTree stores a node's information text for LinkOutlineClick
// to read back.
constexpr int InfoRole = Qt::UserRole;

// A command of the window's buttons and menu: a failure is told in a box and
// leaves the window open.
template <typename F>
void Attempt(const char* Failure, F&& Fn) {
  // Only exceptions derived from std::exception are turned into the box, and the user sees
  // Failure, not the exception's own text.
  try {
    Fn();
  } catch (const std::exception&) {
    Prompts().ShowMessage(Failure);
  }
}

}  // namespace

TLinkWindow::TLinkWindow(TServerWindowForm& Owner)
    : QDialog(&Owner), Placement1(this, UtilityIniName, "LinkWindow"), FOwner(&Owner) {
  setObjectName(QStringLiteral("LinkWindow"));
  setWindowTitle(QStringLiteral("Network Links"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // Closing deletes the window, so it must be created with new, and a pointer to it must not be
  // used after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(380, 340);

  LinkOutline = new QTreeWidget(this);
  LinkOutline->setObjectName(QStringLiteral("LinkOutline"));
  LinkOutline->setHeaderHidden(true);
  LinkOutline->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* hopCaption = new QLabel(QStringLiteral("Hop Count:"), this);
  HopCountLabel = new QLabel(QStringLiteral("0"), this);
  HopCountLabel->setObjectName(QStringLiteral("HopCountLabel"));
  ServerInfoLabel = new QLabel(QStringLiteral("Info:"), this);
  ServerInfoLabel->setObjectName(QStringLiteral("ServerInfoLabel"));
  // The description and hop count come out of the listing. Plain text keeps QLabel from reading
  // markup into them.
  ServerInfoLabel->setTextFormat(Qt::PlainText);
  HopCountLabel->setTextFormat(Qt::PlainText);
  ConnectBtn = new QPushButton(QStringLiteral("Connect"), this);
  AddServerBtn = new QPushButton(QStringLiteral("Add Server to List"), this);
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  PopupMenu1 = new QMenu(this);
  Version1 = PopupMenu1->addAction(QStringLiteral("Server Version"));
  ServerMOTD1 = PopupMenu1->addAction(QStringLiteral("Server MOTD"));
  Trace1 = PopupMenu1->addAction(QStringLiteral("Trace"));

  auto* hop = new QHBoxLayout;
  hop->addWidget(hopCaption);
  hop->addWidget(HopCountLabel, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ConnectBtn);
  buttons->addWidget(AddServerBtn);
  buttons->addStretch();
  buttons->addWidget(CloseBtn);
  auto* top = new QVBoxLayout(this);
  top->addWidget(LinkOutline, 1);
  top->addLayout(hop);
  top->addWidget(ServerInfoLabel);
  top->addLayout(buttons);

  // Wraps a member handler as a slot without arguments. The returned lambda copies Handler because
  // it outlives this constructor; the inner one may take it by reference, as it is used within the
  // same call.
  auto guarded = [this](void (TLinkWindow::*Handler)()) {
    return [this, Handler] { GuardedCall([&] { (this->*Handler)(); }); };
  };
  connect(ConnectBtn, &QPushButton::clicked, this, guarded(&TLinkWindow::ConnectBtnClick));
  connect(AddServerBtn, &QPushButton::clicked, this, guarded(&TLinkWindow::AddServerBtnClick));
  connect(CloseBtn, &QPushButton::clicked, this, guarded(&TLinkWindow::CloseBtnClick));
  connect(Version1, &QAction::triggered, this, guarded(&TLinkWindow::Version1Click));
  connect(ServerMOTD1, &QAction::triggered, this, guarded(&TLinkWindow::ServerMOTD1Click));
  connect(Trace1, &QAction::triggered, this, guarded(&TLinkWindow::Trace1Click));
  // The signal's two items are dropped; the handler asks the outline for its current item instead.
  connect(LinkOutline, &QTreeWidget::currentItemChanged, this, guarded(&TLinkWindow::LinkOutlineClick));
  connect(LinkOutline, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu1->popup(LinkOutline->viewport()->mapToGlobal(At)); });
}

TLinkWindow::~TLinkWindow() {
  // The destructor body runs before the members and the QDialog base are destroyed, so Placement1
  // and the window can still be used for saving here.
  GuardedCall([this] { FormDestroy(); });
}

void TLinkWindow::BuildLinkTree(const std::deque<std::string>& Lines) {
  // The qualified name picks the free function that parses the listing; unqualified, it would find
  // this method.
  const TLinkTree tree = vemba::BuildLinkTree(Lines);
  LinkOutline->clear();
  // Maps a node's id to its tree item. A node with Parent 1 is created under items[1], so that
  // slot must already be filled when its turn comes.
  std::vector<QTreeWidgetItem*> items(tree.Nodes().size(), nullptr);
  // Parents come before their children in display order.
  for (int id : tree.DisplayOrder()) {
    const TLinkNode& node = tree.Nodes()[size_t(id)];
    auto* item =
        node.Parent < 0 ? new QTreeWidgetItem(LinkOutline) : new QTreeWidgetItem(items[size_t(node.Parent)]);
    item->setText(0, DisplayText(node.Name));
    // A node without information gets no data, which LinkOutlineClick later reads as an empty
    // string.
    if (node.HasInfo) item->setData(0, InfoRole, DisplayText(node.Info));
    items[size_t(id)] = item;
  }
  LinkOutline->expandAll();
}

std::string TLinkWindow::SelectedServer() const {
  const QTreeWidgetItem* item = LinkOutline->currentItem();
  return item ? TypedText(item->text(0)) : std::string();
}

void TLinkWindow::LinkOutlineClick() {
  const QTreeWidgetItem* item = LinkOutline->currentItem();
  if (!item) return;
  // The first blank divides the text: "2 Main hub" gives hop count "2" and description "Main hub".
  // Without a blank, substr takes the whole text as the hop count and the description is cleared;
  // an empty text blanks both labels.
  const std::string info = TypedText(item->data(0, InfoRole).toString());
  const size_t blank = info.find(' ');
  HopCountLabel->setText(DisplayText(info.substr(0, blank)));
  ServerInfoLabel->setText(blank == std::string::npos ? QString() : DisplayText(info.substr(blank + 1)));
}

void TLinkWindow::ConnectBtnClick() { SendLinkCommand("/SERVER"); }

void TLinkWindow::SendLinkCommand(const std::string& Command) {
  const std::string server = SelectedServer();
  // FOwner is a QPointer and turns null once the server window is destroyed. Then, or with nothing
  // selected, no command is sent.
  if (server.empty() || !FOwner) return;
  Attempt("Unable to complete process", [&] {
    TServerWindow& owner = FOwner->Server();
    // Command carries its slash but no trailing blank, so "/TRACE" and a server "hub" become
    // "/TRACE hub".
    owner.ProcessCommand(&owner, Command + " " + server);
  });
}

void TLinkWindow::AddServerBtnClick() {
  // The name is cut to 120 characters before the port is added, so the entry passed on has at most
  // 125.
  const std::string server = SelectedServer().substr(0, 120);
  // A missing server or owner is expressed as a failed save, so it ends in the same message as a
  // failure to write the list.
  const TBackupSave saved = server.empty() || !FOwner
                                ? TBackupSave{false, false, "no server"}
                                : AddServerToNetwork(FOwner->Server().FNetworkName, server + ":6667");
  if (!saved) {
    Prompts().ShowMessage("Unable to update server list");
    return;
  }
  // The window's server entries follow the list.
  FOwner->NetworkComboChange();
}

void TLinkWindow::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Spontaneous show events come from the window system, for instance after minimizing. Restoring
  // on those would undo a move the user has made since.
  if (!Event->spontaneous()) GuardedCall([this] { FormShow(); });
}

void TLinkWindow::FormShow() { Placement1.RestorePlacement(); }

void TLinkWindow::FormDestroy() { Placement1.SavePlacement(); }

TLinkWindow* ShowLinkWindow(TServerWindowForm& Owner, const std::deque<std::string>& Lines) {
  if (Lines.empty()) {
    Owner.Server().DisplayMessageBreak(TypeTag(mtInfo) + "Link list is empty");
    return nullptr;
  }
  auto* window = new TLinkWindow(Owner);
  // Until this block is through, the new window is owned by this function alone in practice: a
  // failure deletes it and the caller gets null, never a half-filled window.
  try {
    window->BuildLinkTree(Lines);
    window->show();
    if (QTreeWidgetItem* first = window->LinkOutline->topLevelItem(0))
      window->LinkOutline->setCurrentItem(first);
    // Fills the labels even if setCurrentItem changed nothing and so raised no signal. With an
    // empty outline it returns at once.
    window->LinkOutlineClick();
  } catch (const std::exception&) {
    delete window;
    Prompts().ShowMessage("Unable to process links");
    return nullptr;
  }
  return window;
}

// The global qualification is needed because this method hides the free function of the same name.
// The result is true for an empty listing too, since the free function has then told the user
// itself.
bool TServerWindowForm::ShowLinkWindow(const std::deque<std::string>& Lines) {
  ::vemba::ShowLinkWindow(*this, Lines);
  return true;
}

}  // namespace vemba
