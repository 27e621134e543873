/*
 * Edits folders of favourite channels held in an ini file, with the folders in one list and the
 * current folder's channels in a tree beside it. The tree holds the shown folder's live channels;
 * lists of other folders already read wait in FKept, keyed by list item. Switching folders saves
 * first and refills the tree second, and that order must be kept. Deletions and moves into unread
 * folders queue in FErase and FAppend until SaveFolders succeeds. FLoading silences the change
 * handlers while the folder list is altered by code.
 */
#include "channels/ui/favourites.h"

#include "foundation/utils.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "server/chanlist.h"
#include "server/servwin.h"
#include "server/ui/chanlist_form.h"
#include "server/ui/netexplorer_properties.h"
#include "server/utility_ini.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace vemba {
namespace {

// The section a folder item was read from (empty for a new one), and its
// caption before the latest in-place edit.
constexpr int SectionRole = Qt::UserRole;
// Needed because itemChanged arrives after the text has been replaced, when the item itself no
// longer knows its former name.
constexpr int CaptionRole = Qt::UserRole + 1;

std::string Caption(const QListWidgetItem* Item) { return TypedText(Item->text()); }
std::string Section(const QListWidgetItem* Item) { return TypedText(Item->data(SectionRole).toString()); }

TFavouriteChannel ChannelOf(const QTreeWidgetItem* Item) {
  return {TypedText(Item->text(0)), TypedText(Item->text(1))};
}

// The window deletes itself on close, which resets this pointer to null, and the next
// ShowFavouriteChannels creates a new one.
QPointer<TChannelsFolderWindow> TheWindow;

}  // namespace

// The connection that the current window belongs to. Callers must be ready for null.
TServerWindow* CurrentConnection() {
  TMessageRouter& router = MessageRouter();
  return router.WindowKind(router.CurrentWindow()).Server;
}

TChannelsFolderWindow::TChannelsFolderWindow(QWidget* Owner, const std::string& IniFileName)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Placement1(this, UtilityIniName, "ChannelsFolderWindow"),
      WinRoller1(this),
      FIniFileName(IniFileName) {
  QualifyFileName("", FIniFileName);
  setObjectName(QStringLiteral("ChannelsFolderWindow"));
  setWindowTitle(QStringLiteral("Favorite Places"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(523, 242);

  ChannelGroups = new TDropListWidget(this);
  ChannelGroups->setObjectName(QStringLiteral("ChannelGroups"));
  ChannelGroups->setSortingEnabled(true);
  ChannelGroups->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  Channels = new TDropTreeWidget(this);
  Channels->setObjectName(QStringLiteral("Channels"));
  Channels->setHeaderLabels({QStringLiteral("Channel Name"), QStringLiteral("Description")});
  Channels->setColumnWidth(0, 100);
  Channels->setColumnWidth(1, 270);
  Channels->setRootIsDecorated(false);
  Channels->setSortingEnabled(true);
  Channels->sortByColumn(0, Qt::AscendingOrder);
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(ChannelGroups), static_cast<QAbstractItemView*>(Channels)}) {
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter records which list last had the focus, which decides what Add, Edit and Delete
    // act on.
    view->installEventFilter(this);
  }
  Splitter1 = new QSplitter(this);
  Splitter1->addWidget(ChannelGroups);
  Splitter1->addWidget(Channels);
  // The two widths add up to the window's initial 523.
  Splitter1->setSizes({150, 373});

  auto button = [this](const char* Caption, const char* Name) {
    auto* b = new QPushButton(QString::fromLatin1(Caption), this);
    b->setObjectName(QString::fromLatin1(Name));
    // The buttons leave the focus with the list they act on.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  JoinBtn = button("&Join", "JoinBtn");
  WhoBtn = button("&Who", "WhoBtn");
  SpeedButton1 = button("&Add", "SpeedButton1");
  EditBtn = button("&Edit", "EditBtn");
  DelBtn = button("&Delete", "DelBtn");
  CloseBtn = button("&Close", "CloseBtn");
  HelpBtn = button("Help", "HelpBtn");
  auto* bottom = new QHBoxLayout;
  for (QPushButton* b : {JoinBtn, WhoBtn, SpeedButton1, EditBtn, DelBtn}) bottom->addWidget(b);
  bottom->addStretch();
  bottom->addWidget(CloseBtn);
  bottom->addWidget(HelpBtn);
  auto* top = new QVBoxLayout(this);
  top->addWidget(Splitter1, 1);
  top->addLayout(bottom);

  GroupPopuMenu = new QMenu(this);
  NewGroup1 = GroupPopuMenu->addAction(QStringLiteral("New..."));
  EditGroup1 = GroupPopuMenu->addAction(QStringLiteral("Edit"));
  DeleteGroup1 = GroupPopuMenu->addAction(QStringLiteral("Delete..."));
  ChannelsPopupmenu = new QMenu(this);
  NewChannel1 = ChannelsPopupmenu->addAction(QStringLiteral("New Channel..."));
  DeleteChannel1 = ChannelsPopupmenu->addAction(QStringLiteral("Delete"));
  ChannelProperties1 = ChannelsPopupmenu->addAction(QStringLiteral("Properties..."));

  // Turns a method without arguments into a slot that runs under GuardedCall. Qt's signal
  // arguments are dropped, so one method can serve a button, a menu item and an item signal.
  auto guarded = [this](void (TChannelsFolderWindow::*Handler)()) {
    return [this, Handler] { GuardedCall([&] { (this->*Handler)(); }); };
  };
  connect(NewGroup1, &QAction::triggered, this, guarded(&TChannelsFolderWindow::NewGroupClick));
  connect(EditGroup1, &QAction::triggered, this, guarded(&TChannelsFolderWindow::EditGroupClick));
  connect(DeleteGroup1, &QAction::triggered, this, guarded(&TChannelsFolderWindow::DeleteGroupClick));
  connect(NewChannel1, &QAction::triggered, this, guarded(&TChannelsFolderWindow::NewChannelClick));
  connect(DeleteChannel1, &QAction::triggered, this, guarded(&TChannelsFolderWindow::DeleteChannelClick));
  connect(ChannelProperties1, &QAction::triggered, this,
          guarded(&TChannelsFolderWindow::ChannelPropertiesClick));
  connect(JoinBtn, &QPushButton::clicked, this, guarded(&TChannelsFolderWindow::JoinBtnClick));
  connect(WhoBtn, &QPushButton::clicked, this, guarded(&TChannelsFolderWindow::WhoBtnClick));
  connect(SpeedButton1, &QPushButton::clicked, this, guarded(&TChannelsFolderWindow::AddBtnClick));
  connect(EditBtn, &QPushButton::clicked, this, guarded(&TChannelsFolderWindow::EditBtnClick));
  connect(DelBtn, &QPushButton::clicked, this, guarded(&TChannelsFolderWindow::DelBtnClick));
  connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
  connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(hcFavouriteChannels); });
  connect(ChannelGroups, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { GroupPopuMenu->popup(ChannelGroups->viewport()->mapToGlobal(At)); });
  connect(Channels, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ChannelsPopupmenu->popup(Channels->viewport()->mapToGlobal(At)); });
  connect(ChannelGroups, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* Current, QListWidgetItem* Previous) {
            GuardedCall([&] {
              // The former folder is saved while the tree still shows its channels.
              // ChannelGroupsChange clears the tree, so the reverse order would lose the edits.
              ChannelGroupsChanging(Previous);
              ChannelGroupsChange(Current);
            });
          });
  connect(ChannelGroups, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* Item) { GuardedCall([&] { ChannelGroupsEdited(Item); }); });
  connect(Channels, &QTreeWidget::currentItemChanged, this, guarded(&TChannelsFolderWindow::ChannelsClick));
  connect(Channels, &QTreeWidget::itemDoubleClicked, this,
          guarded(&TChannelsFolderWindow::ChannelPropertiesClick));

  // Channels come from a server window's channel list, or move to another
  // folder from this window's own list.
  Channels->OnDragOver = [this](QDropEvent* E) {
    // A drag from this tree back onto itself is refused; it would only add a second copy of the
    // channel.
    return E->source() != Channels && E->mimeData()->hasFormat(ChannelListEntryMime);
  };
  Channels->OnDrop = [this](QDropEvent* E, int) {
    const QByteArray entry = E->mimeData()->data(ChannelListEntryMime);
    GuardedCall([&] { ChannelsDropEntry(entry.toStdString()); });
  };
  ChannelGroups->OnDragOver = [this](QDropEvent* E) {
    // Only this window's own channels can be dropped on a folder, because the drop handler moves
    // the tree's current item and ignores the dragged data.
    if (E->source() == Channels) return true;
    return false;
  };
  ChannelGroups->OnDrop = [this](QDropEvent*, int Row) {
    GuardedCall([&] { ChannelGroupsDropChannel(Row); });
  };

  // Comes last because loading selects a folder, and that runs the handlers connected above.
  GuardedCall([this] {
    LoadFolders();
    Placement1.RestorePlacement();
  });
}

TChannelsFolderWindow::~TChannelsFolderWindow() = default;

// The item gets its flags and caption before it joins the list, so these settings do not reach
// ChannelGroupsEdited. SectionRole stays empty, which marks the folder as not yet in the file;
// LoadFolders fills it in for those that are.
QListWidgetItem* TChannelsFolderWindow::NewFolderItem(const std::string& Name) {
  auto* item =
      new QListWidgetItem(QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon), DisplayText(Name));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setData(CaptionRole, DisplayText(Name));
  ChannelGroups->addItem(item);
  return item;
}

// Reads only the folder names; a folder's channels are read when it is first shown or renamed.
// FKept and FShownFolder refer to list items, so they are reset together with the list.
void TChannelsFolderWindow::LoadFolders() {
  FLoading = true;
  ChannelGroups->clear();
  FKept.clear();
  FShownFolder = nullptr;
  QListWidgetItem* first = nullptr;
  for (const std::string& name : ReadFavouriteFolders(FIniFileName)) {
    QListWidgetItem* item = NewFolderItem(name);
    item->setData(SectionRole, DisplayText(name));
    if (!first) first = item;
  }
  // Must be cleared before the first folder is made current, or the handler that fills the tree
  // would return at once.
  FLoading = false;
  if (first) {
    ChannelGroups->setCurrentItem(first);
    ChannelGroups->setFocus();
    FFocusedList = ChannelGroups;
  }
  // With no folders there is no selection signal, so the buttons are set here.
  ChannelsClick();
}

void TChannelsFolderWindow::AddChannelItem(const TFavouriteChannel& Channel) {
  new QTreeWidgetItem(Channels, {DisplayText(Channel.Name), DisplayText(Channel.Description)});
}

// Shows a folder's channels in the tree and moves the open-folder icon to it. Null leaves the tree
// empty with no folder shown. Channels in the tree are discarded, so they must have been stored by
// KeepShownChannels beforehand.
void TChannelsFolderWindow::FillChannels(QListWidgetItem* Folder) {
  if (FShownFolder) FShownFolder->setIcon(QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon));
  Channels->clear();
  FShownFolder = Folder;
  if (Folder) {
    Folder->setIcon(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon));
    // The held list wins over the file because it may contain changes not written yet.
    auto kept = FKept.find(Folder);
    const std::vector<TFavouriteChannel> channels =
        kept != FKept.end() ? kept->second : ReadFavouriteChannels(FIniFileName, Section(Folder));
    for (const TFavouriteChannel& c : channels) AddChannelItem(c);
    FKept[Folder] = channels;
  }
  ChannelsClick();
}

// For the shown folder the tree is the truth, since edits there reach FKept only through
// KeepShownChannels. The rows are taken in the order displayed, so the sorting chosen by the user
// is also the order passed on for saving. A folder not read so far yields an empty list.
std::vector<TFavouriteChannel> TChannelsFolderWindow::FolderChannels(int Row) const {
  const QListWidgetItem* item = ChannelGroups->item(Row);
  if (item && item == FShownFolder) {
    std::vector<TFavouriteChannel> shown;
    for (int i = 0; i < Channels->topLevelItemCount(); ++i)
      shown.push_back(ChannelOf(Channels->topLevelItem(i)));
    return shown;
  }
  auto kept = FKept.find(item);
  return kept != FKept.end() ? kept->second : std::vector<TFavouriteChannel>{};
}

void TChannelsFolderWindow::KeepShownChannels() {
  if (FShownFolder) FKept[FShownFolder] = FolderChannels(ChannelGroups->row(FShownFolder));
}

std::string TChannelsFolderWindow::SelectedFolder() const {
  const QListWidgetItem* item = ChannelGroups->currentItem();
  return item ? Caption(item) : std::string();
}

std::string TChannelsFolderWindow::SelectedChannel() const {
  const QTreeWidgetItem* item = Channels->currentItem();
  return item ? TypedText(item->text(0)) : std::string();
}

// Saves only when the folder being left is the one in the tree, so a change of current item that
// never filled the tree writes nothing.
void TChannelsFolderWindow::ChannelGroupsChanging(QListWidgetItem* Previous) {
  if (FLoading || !Previous || Previous != FShownFolder) return;
  SaveFolders();
}

void TChannelsFolderWindow::ChannelGroupsChange(QListWidgetItem* Item) {
  if (FLoading) return;
  FShown = true;
  FillChannels(Item);
}

// Collects the whole state into one TFavouritesChange and writes it. Returns true when the write
// succeeded or there was nothing to do, and false after telling the user about a failure.
bool TChannelsFolderWindow::SaveFolders() {
  // FShown becomes true once a folder has been shown, added, renamed or deleted; until then the
  // file is left alone.
  if (FLoading || !FShown) return true;
  KeepShownChannels();
  if (FShownFolder && FolderChannels(ChannelGroups->row(FShownFolder)).empty()) Prompts().Beep();
  TFavouritesChange change;
  change.Erase = FErase;
  change.WriteGroups = true;
  change.Append = FAppend;
  for (int i = 0; i < ChannelGroups->count(); ++i) {
    const QListWidgetItem* item = ChannelGroups->item(i);
    change.Groups.push_back(Caption(item));
    // A renamed folder moves to a section of its new name.
    const std::string old = Section(item);
    if (!old.empty() && !SameText(old, Caption(item))) change.Erase.push_back(old);
    // Folders never read are passed by name alone, without a channel list. Passing an empty list
    // for them would claim that they have no channels.
    if (FKept.count(item)) change.Channels.emplace_back(Caption(item), FKept[item]);
  }
  // A name in use again must not be erased. If B was renamed to C and then A to B before one save,
  // Erase collects B and A while Groups holds B and C, so only A stays in Erase.
  std::erase_if(change.Erase, [&](const std::string& S) {
    return std::any_of(change.Groups.begin(), change.Groups.end(),
                       [&](const std::string& G) { return SameText(G, S); });
  });
  const TBackupSave saved = WriteFavourites(FIniFileName, change);
  // On failure FErase, FAppend and the section names stay as they are, so the next save tries the
  // same changes again.
  if (!saved) {
    Prompts().MessageBox(saved.Error, "Favorite Places", MB_OK | MB_ICONERROR);
    return false;
  }
  FErase.clear();
  FAppend.clear();
  // Setting the role emits itemChanged, which would send each folder through ChannelGroupsEdited.
  // From here on, each section name equals its caption.
  const QSignalBlocker block(ChannelGroups);
  for (int i = 0; i < ChannelGroups->count(); ++i)
    ChannelGroups->item(i)->setData(SectionRole, ChannelGroups->item(i)->text());
  return true;
}

// Accepts or undoes an in-place rename. A name that another folder has or that
// IsFavouriteFolderName refuses is put back from CaptionRole with a beep; an accepted one is
// trimmed and becomes the new fallback. The file itself changes at the next SaveFolders.
void TChannelsFolderWindow::ChannelGroupsEdited(QListWidgetItem* Item) {
  if (FLoading) return;
  const std::string before = TypedText(Item->data(CaptionRole).toString());
  const std::string name = TypedText(Item->text().trimmed());
  bool clash = false;
  for (int i = 0; i < ChannelGroups->count(); ++i)
    if (ChannelGroups->item(i) != Item && SameText(Caption(ChannelGroups->item(i)), name)) clash = true;
  // The setText and setData calls below would otherwise re-enter this handler.
  const QSignalBlocker block(ChannelGroups);
  if (clash || !IsFavouriteFolderName(name)) {
    Item->setText(DisplayText(before));
    Prompts().Beep();
    return;
  }
  Item->setText(DisplayText(name));
  Item->setData(CaptionRole, DisplayText(name));
  // Its channels come along to the new name, shown or not.
  if (!FKept.count(Item) && !Section(Item).empty())
    FKept[Item] = ReadFavouriteChannels(FIniFileName, Section(Item));
  FShown = true;
}

// Adds a folder under a free name and opens it for renaming. Selecting it may save the folder left
// behind, and the new one is written along with it as "New"; if the user then types "Games", the
// next save lists "New" for erasing.
void TChannelsFolderWindow::NewGroupClick() {
  std::string name = "New";
  auto taken = [this](const std::string& N) {
    for (int i = 0; i < ChannelGroups->count(); ++i)
      if (SameText(Caption(ChannelGroups->item(i)), N)) return true;
    return false;
  };
  // With "New" and "New 2" taken, the loop tries them in turn and stops at "New 3".
  for (int n = 2; taken(name); ++n) name = "New " + std::to_string(n);
  QListWidgetItem* item;
  {
    const QSignalBlocker block(ChannelGroups);
    item = NewFolderItem(name);
  }
  // Must precede the selection: the empty entry keeps FillChannels from reading the file for a
  // folder that has no section.
  FKept[item] = {};
  FShown = true;
  ChannelGroups->setCurrentItem(item);
  ChannelGroups->editItem(item);
}

void TChannelsFolderWindow::EditGroupClick() {
  if (QListWidgetItem* item = ChannelGroups->currentItem()) ChannelGroups->editItem(item);
}

// Deletes the current folder and saves at once, without asking first. The queues are updated
// before the item is deleted, as both need its names.
void TChannelsFolderWindow::DeleteGroupClick() {
  QListWidgetItem* item = ChannelGroups->currentItem();
  if (!item) return;
  KeepShownChannels();
  // A folder that was never written has no section to erase.
  if (!Section(item).empty()) FErase.push_back(Section(item));
  // The key is the item's address, so the entry must go with the item; a later item could be given
  // the same address.
  FKept.erase(item);
  std::erase_if(FAppend, [&](const auto& A) { return SameText(A.first, Caption(item)); });
  // Deleting the current item makes Qt pick another and emit currentItemChanged. FLoading keeps
  // the handlers from saving or filling in the middle of the deletion.
  FLoading = true;
  if (item == FShownFolder) {
    FShownFolder = nullptr;
    Channels->clear();
  }
  delete item;
  FLoading = false;
  FShown = true;
  SaveFolders();
  // The handlers were silenced during the deletion, so the folder Qt picked is shown by hand.
  if (QListWidgetItem* now = ChannelGroups->currentItem(); now && now != FShownFolder) FillChannels(now);
}

// Writes to Channel only when the dialog was accepted and the values pass, so callers can keep
// using their old values on false.
bool TChannelsFolderWindow::EditChannel(TFavouriteChannel& Channel) {
  TPropertiesDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Channel Properties"));
  dialog.Label1->setText(QStringLiteral("Channel"));
  dialog.Label2->setText(QStringLiteral("Desc"));
  dialog.Edit1->setText(DisplayText(Channel.Name));
  dialog.Edit2->setText(DisplayText(Channel.Description));
  if (dialog.exec() != QDialog::Accepted) return false;
  TFavouriteChannel edited{TypedText(dialog.Edit1->text().trimmed()), TypedText(dialog.Edit2->text())};
  // A name a line cannot keep as its first word is refused.
  if (!IsFavouriteChannelName(edited.Name) || edited.Description.find_first_of("\r\n") != std::string::npos) {
    Prompts().Beep();
    return false;
  }
  Channel = edited;
  return true;
}

// Needs a current folder to belong to. The new channel lives only in the tree until the next
// SaveFolders, which comes with a folder switch, a folder deletion, a move or the close.
void TChannelsFolderWindow::NewChannelClick() {
  if (!ChannelGroups->currentItem()) return;
  TFavouriteChannel channel;
  if (EditChannel(channel)) AddChannelItem(channel);
}

void TChannelsFolderWindow::ChannelPropertiesClick() {
  QTreeWidgetItem* item = Channels->currentItem();
  if (!item) return;
  TFavouriteChannel channel = ChannelOf(item);
  if (!EditChannel(channel)) return;
  item->setText(0, DisplayText(channel.Name));
  item->setText(1, DisplayText(channel.Description));
}

// Deleting null does nothing, so no test for a selection is needed.
void TChannelsFolderWindow::DeleteChannelClick() {
  delete Channels->currentItem();
  ChannelsClick();
}

void TChannelsFolderWindow::ChannelsClick() {
  const bool selected = Channels->currentItem() != nullptr;
  JoinBtn->setEnabled(selected);
  WhoBtn->setEnabled(selected);
}

// The name is appended directly to Command, so a caller must include the space: "/JOIN " gives
// "/JOIN #chat". Without a selected channel or a connection nothing is sent.
void TChannelsFolderWindow::SendChannelCommand(const std::string& Command) {
  const std::string channel = SelectedChannel();
  TServerWindow* server = CurrentConnection();
  if (channel.empty() || !server) return;
  server->ProcessCommand(server, Command + channel);
}

// Works on the list that last had the focus. The buttons never take the focus themselves, so
// clicking one does not change that choice; before either list had it, the user hears a beep.
void TChannelsFolderWindow::AddBtnClick() {
  if (FFocusedList == Channels)
    NewChannelClick();
  else if (FFocusedList == ChannelGroups)
    NewGroupClick();
  else
    Prompts().Beep();
}

void TChannelsFolderWindow::EditBtnClick() {
  if (FFocusedList == Channels)
    ChannelPropertiesClick();
  else if (FFocusedList == ChannelGroups)
    EditGroupClick();
  else
    Prompts().Beep();
}

void TChannelsFolderWindow::DelBtnClick() {
  if (FFocusedList == Channels)
    DeleteChannelClick();
  else if (FFocusedList == ChannelGroups)
    DeleteGroupClick();
  else
    Prompts().Beep();
}

// Adds a channel dragged from a server's channel list to the current folder, using its topic as
// the description. Entries without a usable channel name are ignored.
void TChannelsFolderWindow::ChannelsDropEntry(const std::string& Entry) {
  if (!ChannelGroups->currentItem()) return;
  std::string name;
  if (!ChannelNameOfEntry(Entry, name) || !IsFavouriteChannelName(name)) return;
  std::string description = SplitChannelListEntry(Entry).Topic;
  // A description has to fit on one line. Breaks are removed here, where EditChannel refuses them,
  // because the user did not type this text: "a\r\nb" becomes "ab".
  description.erase(
      std::remove_if(description.begin(), description.end(), [](char c) { return c == '\r' || c == '\n'; }),
      description.end());
  AddChannelItem({name, description});
}

// Moves the tree's current channel to the folder at Row. A drop beside the folders finds no item,
// and a drop on the shown folder would change nothing; both are ignored.
void TChannelsFolderWindow::ChannelGroupsDropChannel(int Row) {
  QListWidgetItem* target = ChannelGroups->item(Row);
  QTreeWidgetItem* channel = Channels->currentItem();
  if (!target || !channel || target == FShownFolder) return;
  const TFavouriteChannel moved = ChannelOf(channel);
  // Into the target's lines as the window holds them, or appended to its
  // section when it was never shown.
  if (FKept.count(target))
    FKept[target].push_back(moved);
  else
    FAppend.emplace_back(Caption(target), moved);
  // Must come before SaveFolders, which reads the shown folder from the tree and would otherwise
  // keep the channel in both folders.
  delete channel;
  ChannelsClick();
  SaveFolders();
}

void TChannelsFolderWindow::FormCloseQuery() {
  SaveFolders();
  WinRoller1.SetRoller(false);
  Placement1.SavePlacement();
}

// FClosed lets the closing work run once, even if further close events arrive before the window is
// deleted.
void TChannelsFolderWindow::closeEvent(QCloseEvent* Event) {
  if (!FClosed) {
    FClosed = true;
    GuardedCall([this] { FormCloseQuery(); });
  }
  QWidget::closeEvent(Event);
}

// Only observes: the event is passed on, so the lists handle their focus as usual. Focus going
// elsewhere leaves FFocusedList at the last list used.
bool TChannelsFolderWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::FocusIn) {
    if (Watched == ChannelGroups) FFocusedList = ChannelGroups;
    if (Watched == Channels) FFocusedList = Channels;
  }
  return QWidget::eventFilter(Watched, Event);
}

// Owner matters only when the window is created; an open window is brought to the front and keeps
// its first owner.
TChannelsFolderWindow* ShowFavouriteChannels(QWidget* Owner) {
  if (!TheWindow) TheWindow = TChannelsFolderWindow::CreateWithFile(Owner, FavouritesFile());
  TheWindow->show();
  TheWindow->raise();
  TheWindow->activateWindow();
  return TheWindow;
}

TChannelsFolderWindow* FavouriteChannelsWindow() { return TheWindow; }

}  // namespace vemba
