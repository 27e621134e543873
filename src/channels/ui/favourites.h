#pragma once
// The "Favorite Places" window: the favourite channels in folders, kept in
// "channels.ini", joined or listed on the connection of the current window.
// One window at a time, a stay-on-top tool window. Channels come in by hand,
// dragged from a server window's channel list, or moved between folders by
// dragging. The channels of every folder shown are kept while the window
// is open, so a rewrite that fails loses none of the edits.

#include "channels/favourites.h"
#include "server/ui/netexplorer_lists.h"
#include "server/ui/placemnt.h"
#include "server/ui/winroller.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QMenu;
class QPushButton;
class QSplitter;

namespace vemba {

class TServerWindow;

class TChannelsFolderWindow : public QWidget {
 public:
  // The window over the folder file IniFileName; the folders are loaded.
  TChannelsFolderWindow(QWidget* Owner, const std::string& IniFileName);
  ~TChannelsFolderWindow() override;
  static TChannelsFolderWindow* CreateWithFile(QWidget* Owner, const std::string& IniFileName) {
    return new TChannelsFolderWindow(Owner, IniFileName);
  }

  // --- Components ------------------------------------------------------------
  TDropListWidget* ChannelGroups;
  QMenu* GroupPopuMenu;
  QAction* NewGroup1;
  QAction* EditGroup1;
  QAction* DeleteGroup1;
  TDropTreeWidget* Channels;  // "Channel Name", "Description"
  QMenu* ChannelsPopupmenu;
  QAction* NewChannel1;
  QAction* DeleteChannel1;
  QAction* ChannelProperties1;
  QSplitter* Splitter1;
  QPushButton* JoinBtn;
  QPushButton* WhoBtn;
  QPushButton* SpeedButton1;  // "&Add"
  QPushButton* EditBtn;
  QPushButton* DelBtn;
  QPushButton* CloseBtn;
  QPushButton* HelpBtn;
  TPlacement Placement1;
  TWinRoller WinRoller1;

  // --- Fields ----------------------------------------------------------------
  std::string FIniFileName;
  bool FLoading = false;  // the folder list is being filled, or a drag is under way
  bool FShown = false;    // a folder's channels have been shown

  // Writes the folder list and the channels of every folder shown; false
  // (after a message box with the reason) when the file could not be written.
  bool SaveFolders();
  // The folder and channel selected (empty when none).
  std::string SelectedFolder() const;
  std::string SelectedChannel() const;
  // The channels of a folder row as the window holds them.
  std::vector<TFavouriteChannel> FolderChannels(int Row) const;
  // The list the "&Add", "&Edit" and "&Delete" buttons act on.
  QWidget* FocusedList() const { return FFocusedList; }

  // --- Event handlers --------------------------------------------------------
  void ChannelGroupsChanging(QListWidgetItem* Previous);
  void ChannelGroupsChange(QListWidgetItem* Item);
  void ChannelGroupsEdited(QListWidgetItem* Item);
  void NewGroupClick();
  void EditGroupClick();
  void DeleteGroupClick();
  void NewChannelClick();
  void ChannelPropertiesClick();
  void DeleteChannelClick();
  void JoinBtnClick() { SendChannelCommand("/JOIN "); }
  void WhoBtnClick() { SendChannelCommand("/WHO "); }
  void AddBtnClick();
  void EditBtnClick();
  void DelBtnClick();
  void ChannelsClick();
  // A channel list entry dropped onto Channels ("#name (count) topic").
  void ChannelsDropEntry(const std::string& Entry);
  // The selected channel dropped onto the folder at Row.
  void ChannelGroupsDropChannel(int Row);
  void FormCloseQuery();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void LoadFolders();
  void FillChannels(QListWidgetItem* Folder);
  void KeepShownChannels();
  void AddChannelItem(const TFavouriteChannel& Channel);
  bool EditChannel(TFavouriteChannel& Channel);
  void SendChannelCommand(const std::string& Command);
  QListWidgetItem* NewFolderItem(const std::string& Name);

  QListWidgetItem* FShownFolder = nullptr;
  std::map<const QListWidgetItem*, std::vector<TFavouriteChannel>> FKept;
  std::vector<std::string> FErase;
  std::vector<std::pair<std::string, TFavouriteChannel>> FAppend;
  QWidget* FFocusedList = nullptr;
  bool FClosed = false;
};

// The "Favorite Channels" command: shows and raises the one window, making
// it on first use over "channels.ini" in the program's folder.
TChannelsFolderWindow* ShowFavouriteChannels(QWidget* Owner);
// The window while it is open, else null.
TChannelsFolderWindow* FavouriteChannelsWindow();

// The connection the window's commands go to: the current tab's server
// window, or the server window of the current conversation window.
TServerWindow* CurrentConnection();

}  // namespace vemba
