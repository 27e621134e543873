// The names list of a channel form: its popup menu, the operator control
// panel's buttons, and the captions that follow the selected members. What
// the items do is the window's (childwin_ops.cpp); this file wires widgets.

#include "channels/ui/childwin_form.h"
#include "server/ui/user_popup_menu.h"

#include "channels/ui/names_model.h"
#include "channels/ui/names_view.h"

#include "platform/messages.h"
#include "platform/text.h"
#include "textview/ui/txtscrol.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace vemba {

// Creates the popup menu and connects the operator buttons for every window, then wires the names
// list for channels only. NamesList must already have its model, because the selection model used
// here belongs to it.
void TMessageWindowForm::BuildNamesControls() {
  TMessageWindow& w = *FWindow;
  // Wraps a handler that takes the window into a slot without arguments. FWindow is read when the
  // slot runs, not when it is connected, and the handler is copied into the slot because the
  // original is gone by then.
  auto run = [this](auto Handler) {
    return [this, Handler] { GuardedCall([this, Handler] { Handler(*FWindow); }); };
  };
  auto item = [&](QMenu* Menu, const char* Caption, auto Handler) {
    QAction* a = Menu->addAction(QString::fromUtf8(Caption));
    connect(a, &QAction::triggered, this, run(Handler));
    return a;
  };
  using K = TMessageWindow::TOptionListKind;
  // Returns a handler with Kind stored inside it, so the four list items differ only in the value
  // passed.
  auto addTo = [](K Kind) { return [Kind](TMessageWindow& W) { W.AddToOptionList(Kind); }; };
  // The two flags are independent: true, false kicks, false, true bans, and true, true does both.
  auto kickBan = [](bool Kick, bool Ban) {
    return [Kick, Ban](TMessageWindow& W) { W.KickBanClick(Kick, Ban); };
  };

  ListBoxPopupMenu = new QMenu(this);
  ListBoxPopupMenu->setObjectName("ListBoxPopupMenu");
  Whois1 = item(ListBoxPopupMenu, "Whois", [](TMessageWindow& W) { W.WhoisSelected(); });
  Query1 = item(ListBoxPopupMenu, "Query...", [](TMessageWindow& W) { W.QuerySelected(); });
  User1 = ListBoxPopupMenu->addMenu("User");
  IgnoreUser1 = item(User1, "Ignore User...", addTo(K::Ignore));
  ProtectUser1 = item(User1, "Protect User...", addTo(K::Protect));
  AutoOpUser1 = item(User1, "Add to Auto Ops List...", addTo(K::AutoOp));
  NotifyUser1 = item(User1, "Add to Notify List", addTo(K::Notify));
  Addtouserlist1 = User1->addAction(QStringLiteral("Add to User List..."));
  // Connected by hand because the handler is a method of the form, while item() passes the
  // TMessageWindow. It needs the form to run its dialogs.
  connect(Addtouserlist1, &QAction::triggered, this,
          [this] { GuardedCall([this] { Addtouserlist1Click(); }); });
  LookupUserIP = item(User1, "Lookup User IP", [](TMessageWindow& W) { W.LookupUserIP(); });
  Control1 = ListBoxPopupMenu->addMenu("Control");
  KickMenuItem = item(Control1, "Kick", kickBan(true, false));
  BanMenuItem = item(Control1, "Ban", kickBan(false, true));
  KickBanMenuItem = item(Control1, "Kick/Ban", kickBan(true, true));
  OpMenuItem = item(Control1, "Give Ops", [](TMessageWindow& W) { W.OpBtnClick(); });
  SetVoiceMenuItem = item(Control1, "Give Voice", [](TMessageWindow& W) { W.SetVoiceClick(); });
  Ctcp1 = ListBoxPopupMenu->addMenu("CTCP");
  // The caption is what the user reads and Request is what is sent: "Client Version" sends
  // VERSION.
  static constexpr struct {
    const char *Caption, *Request;
  } requests[] = {{"Ping", "PING"},
                  {"User Info", "USERINFO"},
                  {"Client Info", "CLIENTINFO"},
                  {"Client Version", "VERSION"},
                  {"Finger", "FINGER"},
                  {"Time", "TIME"}};
  for (const auto& r : requests) {
    // A copy of its own for each item, which the handler keeps after the loop has moved on.
    const std::string request = r.Request;
    item(Ctcp1, r.Caption, [request](TMessageWindow& W) { W.CtcpSelected(request); });
  }
  Dcc1 = ListBoxPopupMenu->addMenu("&DCC");
  Send1 = item(Dcc1, "&Send...", [](TMessageWindow& W) { W.SendSelected(false); });
  // The doubled ampersand shows as one; a single one would mark a shortcut letter.
  DragDropSender1 = item(Dcc1, "&Drag && Drop Sender...", [](TMessageWindow& W) { W.SendSelected(true); });
  Chat1 = item(Dcc1, "&Chat...", [](TMessageWindow& W) { W.ChatSelected(); });

  // The buttons call the same window methods as the menu items, so a change to either action
  // reaches both places.
  connect(OpBtn, &QPushButton::clicked, this, run([](TMessageWindow& W) { W.OpBtnClick(); }));
  connect(KickBtn, &QPushButton::clicked, this, run(kickBan(true, false)));
  connect(KickBanBtn, &QPushButton::clicked, this, run(kickBan(true, true)));

  // Chat windows stop here: the rest follows the selection and model of a channel's names list.
  if (!w.IsChannel()) return;
  NamesList->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area Qt reports the position in viewport coordinates, so the viewport has to do
  // the mapping. Using NamesList itself would be off by its frame.
  connect(NamesList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ListBoxPopupMenu->popup(NamesList->viewport()->mapToGlobal(At)); });
  // Tied to the current selection model. Giving the view another model later would replace that
  // object, and the captions would stop following the selection.
  connect(NamesList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateSelectionControls(); });
  connect(NamesList, &QAbstractItemView::clicked, this, [this] { NamesListClick(); });
  connect(NamesList, &QAbstractItemView::doubleClicked, this,
          run([](TMessageWindow& W) { W.QuerySelected(); }));
  // A selected member's new status changes the captions.
  connect(NamesModel, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& At) {
    if (NamesList->selectionModel()->isSelected(At)) UpdateSelectionControls();
  });
  // A model reset empties the selection. This pair of handlers carries it across, the first while
  // the old rows can still be read and the second once the new ones are in place.
  connect(NamesModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { NamesResetting(); });
  connect(NamesModel, &QAbstractItemModel::modelReset, this, [this] { NamesReset(); });
  // Sets the captions and enabled states for the start, when no signal has arrived yet.
  UpdateSelectionControls();
}

// Brings the buttons and menu items in line with the selection and the user's operator status. It
// runs on selection changes, status changes of a selected member, resets and clicks, and does
// nothing while the button or menu item is missing.
void TMessageWindowForm::UpdateSelectionControls() {
  if (!OpBtn || !OpMenuItem) return;
  // The operator items show only while the user is a channel operator.
  SetFixedItemVisible(Control1->menuAction(), FWindow->FOwnOp);
  const TMessageWindow::TSelectionCaptions c = FWindow->SelectionCaptions();
  // These actions need at least one selected member, so with an empty selection they are greyed
  // out but keep their place.
  for (QPushButton* b : {KickBtn, KickBanBtn}) b->setEnabled(c.Any);
  for (QAction* a : {KickMenuItem, BanMenuItem, KickBanMenuItem}) a->setEnabled(c.Any);
  OpBtn->setText(DisplayText(c.OpCaption));
  OpBtn->setEnabled(c.Any);
  // Taken from the button rather than from c, so the two cannot show different captions.
  OpMenuItem->setText(OpBtn->text());
  OpMenuItem->setEnabled(OpBtn->isEnabled());
  SetVoiceMenuItem->setText(DisplayText(c.VoiceCaption));
  SetVoiceMenuItem->setEnabled(c.Any);
}

// Remembers the selection by nick because a reset may move the rows: a member at row 2 may be at
// row 5 afterwards. BareNick gives the form that FindNick is asked for in NamesReset.
void TMessageWindowForm::NamesResetting() {
  FSelectedBeforeReset.clear();
  for (int row : SelectedNames())
    FSelectedBeforeReset.push_back(FWindow->BareNick(FWindow->NamesList.Item(row).Text));
}

// Selects the remembered nicks again at their new rows. FindNick's negative result marks a member
// who is no longer listed, and that nick is dropped.
void TMessageWindowForm::NamesReset() {
  QItemSelection selection;
  for (const std::string& nick : FSelectedBeforeReset)
    if (int row = FWindow->FindNick(nick); row >= 0)
      selection.select(NamesModel->index(row), NamesModel->index(row));
  FSelectedBeforeReset.clear();
  if (!selection.isEmpty()) NamesList->selectionModel()->select(selection, QItemSelectionModel::Select);
  // Needed even when nothing was selected again: a selection model resets without emitting
  // selectionChanged, so the captions would still describe the old selection.
  UpdateSelectionControls();
}

// Hands the keyboard back after a click, so the user can go on typing. setFocus on a hidden input
// line would not do that, hence the text pane in its place.
void TMessageWindowForm::NamesListClick() {
  UpdateSelectionControls();
  if (CmdLineEdit->isVisible())
    CmdLineEdit->setFocus();
  else
    TextScroller1->setFocus();
}

}  // namespace vemba
