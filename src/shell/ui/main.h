#pragma once
// The MDI main window: the frame of every server and conversation window,
// the window tab bar, the Window menu, the status bar, the shared dialogs and
// the shared lists of the utility settings file, and the program's start.
//
// The tab bar and the window commands work by window identity on any widget
// that is hosted in the frame (AddMdiChild) or torn off from it.

#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/timers.h"
#include "shell/main_settings.h"
#include "server/ui/placemnt.h"
#include "server/window_kind.h"
#include "textview/print.h"

#include <QFont>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTabBar>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QStatusBar;
class QToolButton;

namespace vemba {

class TAnimated;
class TDdeServer;
class TMediaDevice;
class TMainForm;
class TServerWindow;
class TServerWindowForm;

// A list of windows with a text beside each (the torn-off windows). It
// forgets a window that is destroyed while listed.
class TFormList {
 public:
  TFormList();
  ~TFormList();
  TFormList(const TFormList&) = delete;
  TFormList& operator=(const TFormList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).Text; }
  QWidget* Objects(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).Form; }
  int IndexOfObject(const QWidget* Form) const;
  int AddObject(const std::string& Text, QWidget* Form);
  void Delete(int Index);
  void Clear() { FItems.clear(); }

 private:
  struct TItem {
    std::string Text;
    QPointer<QWidget> Form;
  };
  void Prune(const QObject* Gone = nullptr);
  std::vector<TItem> FItems;
  std::unique_ptr<QObject> FContext;
};

// How a tab's caption is drawn.
struct TTabTextStyle {
  bool Red = false;  // RGB 255, 0, 0
  bool Underline = false;
  bool WindowText = false;  // the window-text colour; otherwise the tab set's own
};
TTabTextStyle WindowTabTextStyle(bool Selected, bool Activity);

// The owner-drawn tab set at the bottom of the main window: one tab per
// listed window, in the order the windows added them.
class TWindowTabBar : public QTabBar {
 public:
  explicit TWindowTabBar(TMainForm* Owner);

  QWidget* TabObject(int Index) const;
  int IndexOfObject(const QWidget* Form) const;
  void AddTab(QWidget* Form, const QString& Caption);
  void DeleteTab(int Index);
  void SetTabCaption(int Index, const QString& Caption);
  // Tabs added while messages are handled join the bar together once
  // control is back in the event loop (before anything is painted): the bar
  // lays out all its tabs on each insert. These see the added tabs at once.
  int count() const;
  QString tabText(int Index) const;
  QRect tabRect(int Index) const;
  int tabAt(const QPoint& At) const;
  // The selected tab; -1 when none is selected.
  int TabIndex() const { return FTabIndex; }
  void SetTabIndex(int Index);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  // The tab bar lays out every tab whenever one is added; each tab keeps
  // its measured size (until its caption, the font or the style changes),
  // so that a layout measures no caption again.
  QSize tabSizeHint(int Index) const override;
  // The same: the bar would measure each tab's caption elided again on
  // every layout, to the size the tab keeps anyway.
  QSize minimumTabSizeHint(int Index) const override;
  void changeEvent(QEvent* Event) override;

 private:
  mutable std::vector<QSize> FTabSizes;  // by tab; invalid until measured
  // The captions of the last tabs of FObjects, not in the bar yet.
  std::vector<QString> FPending;
  void FlushTabs(bool Painting = false);
  TMainForm* FOwner;
  std::vector<QPointer<QWidget>> FObjects;
  // Each listed window's tab, so that selecting, renaming and marking a tab
  // costs the same however many there are.
  std::unordered_map<const QObject*, int> FIndexes;
  int FTabIndex = -1;
};

class TMainForm : public QMainWindow {
 public:
  explicit TMainForm(QWidget* Parent = nullptr);
  ~TMainForm() override;

  QMdiArea* MdiArea() const { return FMdiArea; }
  HWND Handle() const { return FHandle; }
  // A later start's link file, which arrives at the application's window,
  // goes on to this window (InstallMainWindow); the destruction ends it.
  void HookApplicationMessages();

  // --- The lists and shared objects other windows use -------------------
  TFormList TornOffWindows;
  TStringList EventSets;
  TStringList AliasSets;
  TStringList ExtMapList;
  TStringList UrlHistory;
  // The web-address prefixes the text views mark.
  TStringList UrlPrefixList;
  std::uint32_t DdeInstance = 0;  // 1 while the DDE service is offered
  std::shared_ptr<TDdeServer> DdeServer;
  TFileDialogRequest OpenDialog;
  TFileDialogRequest SaveDialog;
  int OpenDialogFilterIndex = 2;
  QFont FontDialog1;
  TTimer TimeOutTimer;
  TPlacement Placement1;
  QStatusBar* HintStatusBar = nullptr;
  // Desktop: layout 0 none, 1 tiled, 2 centred; the wallpaper's file name
  // ("default": the built-in picture); the toolbar's button style
  // (main_desktop.cpp).
  std::int32_t DeskColor = clAppWorkSpace;
  int DesktopLayout = 1;
  std::string DesktopBitmapName = "default";
  QPixmap DesktopPicture;
  int ToolbarStyle = 0;
  QPixmap MenuLogo;  // drawn when the IRC menu is first shown

  // --- Components ------------------------------------------------------------
  TWindowTabBar* WindowTabs = nullptr;
  QWidget* ToolbarPanel = nullptr;
  QFrame* MenuDivider = nullptr;  // the thin line under the menu while the toolbar is hidden
  // The speed buttons, in toolbar order; each runs its menu item's command.
  QToolButton* LoginBtn = nullptr;
  QToolButton* WWWBtn = nullptr;
  QToolButton* MediaBtn = nullptr;
  QToolButton* FavoritesBtn = nullptr;
  QToolButton* AliasBtn = nullptr;
  QToolButton* EventsBtn = nullptr;
  QToolButton* Popupsbtn = nullptr;
  QToolButton* FingerBtn = nullptr;
  QToolButton* DCCSendBtn = nullptr;
  QToolButton* DccChatBtn = nullptr;
  QToolButton* OptionsBtn = nullptr;
  TAnimated* Animated1 = nullptr;
  QMenu* LogoPopupMenu = nullptr;
  QAction* LiveChatEventSchedule1 = nullptr;
  QAction* UpdateIRCServerListing1 = nullptr;
  QMenu* IRC1 = nullptr;
  QAction* Connect1 = nullptr;
  QAction* ServerList1 = nullptr;
  QAction* AutoConnectSetup1 = nullptr;
  QAction* ProxySetup1 = nullptr;
  QAction* PrinterSetup1 = nullptr;
  QAction* Print1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* Tools1 = nullptr;  // the subsystems add their tool windows' items
  QAction* FavoriteChannels1 = nullptr;
  QAction* Whiteboard1 = nullptr;
  QMenu* Options1 = nullptr;
  QAction* Preferences1 = nullptr;
  QAction* Colors1 = nullptr;
  QAction* AutoexecCommands1 = nullptr;
  QAction* DesktopOptions1 = nullptr;
  QMenu* Window1 = nullptr;
  QAction* Cascade1 = nullptr;
  QAction* Tile1 = nullptr;
  QAction* ArrangeIcons1 = nullptr;
  QAction* MinimizeAll1 = nullptr;
  QAction* Close1 = nullptr;

  // --- What later windows plug in ---------------------------------------------
  // The start message (the start-up connections) and a handed-over link file.
  std::function<void()> OnStartup;
  std::function<void(const std::string& FileName)> OnOpenLinkFile;
  // Creates a conversation window owned by a server window.
  std::function<QWidget*(QWidget* Server, const std::string& Target, TWindowKind Kind, Qt::WindowState State)>
      MessageWindowFactory;
  // Which windows show unseen activity and which are DCC chats.
  std::function<bool(QWidget* Form)> WindowHasActivity;
  std::function<bool(QWidget* Form)> IsDccChatWindow;
  // After a tab click: the media player follows the current window.
  std::function<void()> OnCurrentWindowChanged;
  std::function<void()> OnAutoexecCommands;  // the active child's connection's auto-exec editor
  // The print dialog over Printer: pages 1 to MaxPage, the selection when
  // there is one; Range receives the choice. False when cancelled. By
  // default the platform's dialog.
  std::function<bool(QPrinter& Printer, TPrintRange& Range, int MaxPage, bool HasSelection)> PrintDialog;
  // The printer both print commands use.
  QPrinter& Printer();
  // Every tick of TimeOutTimer: the acceptance and idle time-outs.
  std::function<void()> OnTimeOut;

  // --- Window tabs --------------------------------------------------------------
  void AddWindowTab(QWidget* Form, const std::string& Caption);
  void RemoveWindowTab(QWidget* Form);
  void RenameWindowTab(QWidget* Form, const std::string& Caption);
  void SelectWindowTab(QWidget* Form);
  QWidget* CurrentTabWindow() const;
  // A window's activity changed: its tab is drawn again.
  void RefreshWindowTab(QWidget* Form);
  bool HasNewActivity(QWidget* Form) const;

  QWidget* NewMessageWindow(QWidget* Server, const std::string& Target, TWindowKind Kind, bool Tile,
                            Qt::WindowState State);
  void SetWindowCaption(const std::string& Text);
  void SetBusy(bool Busy);
  bool Busy() const;

  // --- The frame -------------------------------------------------------------------
  // Hosts Form as an MDI child of the frame.
  QMdiSubWindow* AddMdiChild(QWidget* Form);
  // Activate runs whenever Form's sub-window becomes the active one, by the
  // form, not the sub-window: a window torn off and put back sits in a new
  // one. One look-up per activation, however many windows there are.
  void SetActivateHandler(QWidget* Form, std::function<void()> Activate);
  // The hosted windows, oldest first.
  std::vector<QWidget*> MdiChildren() const;
  QMdiSubWindow* SubWindowOf(const QWidget* Form) const;
  // Form is one of the windows of this main window: hosted in the frame (in
  // the frame or torn off) or given a tab, and not gone. Form may name a
  // window that is gone: it is looked up, not read.
  bool IsOwnWindow(const QObject* Form) const { return FOwnWindows.count(Form) > 0; }
  // Takes Form out of the frame into a stay-on-top window of its own, at
  // the same place on the screen, listed in TornOffWindows with Text.
  void TearOff(QWidget* Form, const std::string& Text);
  // Puts a torn-off window back into the frame where it was.
  void ReturnToFrame(QWidget* Form);
  bool IsTornOff(const QWidget* Form) const { return TornOffWindows.IndexOfObject(Form) >= 0; }
  void BringWindowToFront(QWidget* Form);
  // Asks the window to close as the user would (its frame's close button).
  void CloseWindow(QWidget* Form);
  bool IsWindowMinimized(const QWidget* Form) const;
  void RestoreWindow(QWidget* Form);

  // --- Handlers ------------------------------------------------------------------------
  void WindowTabsClick(int Index);
  void CascadeClick();
  void TileClick();
  void ArrangeIconsClick();
  void MinimizeAllClick();
  void ExitClick();
  // The options dialog for the active child's connection; OK applies it.
  void PreferencesClick();
  void UpdateMenuItems();
  void CloseChatWindows();
  void TimeOutTimerTimer();
  // The menu commands that open another unit's dialog (main_menus.cpp).
  void Connect1Click();
  void ServerList1Click();
  void AutoConnectSetup1Click();
  void ProxySetup1Click();
  void PrinterSetup1Click();
  // Prints the current window's text view (main_menus.cpp).
  void Print1Click();
  void Colors1Click();
  // The toolbar's "Chat": a DCC chat offer to a nick the user types, for
  // the active child's connection (main_toolbar.cpp).
  void DccChatBtnClick();
  // Panel 2 shows how many bytes the program has allocated.
  void HintStatusBarClick();
  // The subsystems have added their menu items: the menus take their
  // order and each toolbar button follows its item's enabled state.
  void FinishMenus();
  // The eleven speed buttons in toolbar order.
  std::vector<QToolButton*> ToolbarButtons() const;

  // The text of status bar panel 1..3.
  QString StatusPanelText(int Panel) const;
  void SetStatusPanelText(int Panel, const QString& Text);

  void SetToolbarStyle(int Style);

  // --- The desktop (main_desktop.cpp) -------------------------------------------
  // The colour, the visibility of toolbar, divider, tab bar and status bar,
  // the layout, the wallpaper's name and the toolbar style of Settings.
  void ApplySettings(const TMainSettings& Settings);
  // Loads the picture file Path as the desktop picture; false (the picture
  // kept) when it cannot be read as a picture.
  bool LoadDesktopPictureFile(const std::string& Path);
  // The desktop drawn again, as after a palette change.
  void RepaintDesktop();
  // Where a centred picture of Size sits on the desktop.
  QPoint CentredDesktopPicturePosition(const QSize& Size) const;
  // The picture "default" stands for.
  static QPixmap BuiltInDesktopPicture();
  // Options > Desktop Options...: the desktop dialog (desktop_options.cpp).
  void DesktopOptions1Click();

  // --- Sounds (main_sound.cpp) ----------------------------------------------------
  // Plays a sound file without waiting and without queueing behind the one
  // that plays, which stops; with Server given and its NoSoundOverlap option
  // set, a sound that plays is not interrupted and FileName is dropped.
  void PlayWaveFile(TServerWindow* Server, const std::string& FileName);
  // What the wave player plays or last played, whether it still plays, and
  // whether the device reached the end of it.
  const std::string& WavePlayerFile() const { return FWaveFile; }
  bool WavePlayerPlaying() const;
  bool WavePlayerReachedEnd() const { return FWaveReachedEnd; }

  // Set by the program start: closing the main window ends the program.
  void SetQuitOnClose(bool Quit) { FQuitOnClose = Quit; }
  // With it, runs as the close that ends the program begins (true), and
  // again (false) should the close be refused: the program start holds
  // the settings written from there to the end, one rewrite per file.
  std::function<void(bool Begins)> OnQuitClose;

  LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam);

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  void FormCloseQuery(bool& CanClose);
  void FormDestroy();
  void CreateComponents();
  void CreateMenus();
  void CreateToolbar(QWidget* Parent);
  void BindToolbarButtons();
  void ArrangeMenus();
  void LogoMouseDown(const QPoint& At);
  void LoadDesktopPicture();
  bool ApplicationMessage(UINT Msg, WPARAM wParam, LPARAM lParam);
  void CloseChatWindowsIn(const std::function<std::vector<QWidget*>()>& Windows);

  // Seams of the settings that other units load with the main window.
  void LoadPopupFiles();
  void LoadFetchOptions();
  void LoadSpeechSettings();
  void StartDdeServer();
  void StopDdeServer();
  void FreePopupDefinitions();
  void FreeEventSets();
  void InstallDesktopProcedure();
  void InsertMenuLogo();

  std::unique_ptr<QPrinter> FPrinter;
  QMdiArea* FMdiArea = nullptr;
  QObject* FDesktopProcedure = nullptr;       // gone before the members it reads
  std::unique_ptr<TMediaDevice> FWavePlayer;  // opened on the first sound
  std::string FWaveFile;
  bool FWaveReachedEnd = false;
  QLabel* FPanels[3] = {nullptr, nullptr, nullptr};
  HWND FHandle = NullWindow;
  bool FQuitOnClose = false;
  bool FDestroyed = false;
  std::vector<QMetaObject::Connection> FActiveFormHooks;
  std::map<const QWidget*, QRect> FSavedBounds;
  std::unordered_map<const QWidget*, std::function<void()>> FActivateHandlers;
  bool FActivateHooked = false;
  void KeepOwnWindow(QWidget* Form);
  std::unordered_set<const QObject*> FOwnWindows;
  // The menu item each speed button runs, in toolbar order, once known.
  std::vector<QPointer<QAction>> FToolbarCommands;
};

// The one main window; none before it is created and after it is gone.
extern TMainForm* MainForm;

// --- Server windows in the main window (main_servwin.cpp) ---------------------

// A server window form for ProfileFile, created and initialised as an MDI
// child of Main's frame, with its tab. This is what the connection code
// calls to make a server window.
TServerWindowForm* CreateServerWindowForm(TMainForm& Main, const std::string& ProfileFile);
// The main window's side of every server window form and connection: tabs,
// activity marks, the busy logo. Installed by InstallMainWindow, removed by
// the main window's destruction.
void InstallServerWindows(TMainForm& Main);
void RemoveServerWindows(TMainForm& Main);
// Hosts Form in Main's frame and shows it in State; Activate runs whenever
// its sub-window becomes the active one.
QMdiSubWindow* ShowInFrame(TMainForm& Main, QWidget* Form, std::function<void()> Activate,
                           Qt::WindowStates State = Qt::WindowNoState);
// A server window form with unseen text.
bool ServerWindowHasActivity(const QWidget* Form);
// The sub-window a server window form sits in within the frame; none for
// other windows.
QMdiSubWindow* NewServerSubWindow(QWidget* Form);

// Every window of Main: the frame's children, then the torn-off windows
// (main_convwin.cpp).
std::vector<QWidget*> AllWindows(TMainForm& Main);
// Closes every server window as the user would, in the frame and torn off:
// a registered connection says QUIT with its quit message, and the logs are
// closed with their closing line. The program's end runs it.
void CloseServerWindows(TMainForm& Main);

// --- Conversation windows in the main window (main_convwin.cpp) ---------------

// The main window's side of the conversation windows: the connections'
// message router makes them as forms in Main's frame (a JOIN, an incoming
// private message), each with its tab from creation to close, renamed with
// its target and marked while it holds unseen text.
void InstallConversationWindows(TMainForm& Main);
void RemoveConversationWindows(TMainForm& Main);
// Frees every conversation window of Main, in the frame and torn off: the
// main window's destruction does so before the server windows go, whose
// state a conversation window reads up to its end.
void FreeConversationWindows(TMainForm& Main);
// A conversation window form of Server's connection, created as an MDI
// child of Main's frame with its tab.
QWidget* CreateMessageWindowForm(TMainForm& Main, TServerWindowForm& Server, const std::string& Target,
                                 TWindowKind Kind, Qt::WindowStates State);
// The server window form of the current child window's connection: the
// window itself, or the server window of a conversation window; none else.
TServerWindowForm* ActiveConnectionForm(TMainForm& Main);

// Fills the text views' list of web-address prefixes from Prefixes.
void SetViewUrlPrefixes(const TStringList& Prefixes);

// What the running instance does with a name a later start handed over:
// the main window comes to the front, and a name goes as WM_OPENLINKFILE to
// the application's window.
void AcceptHandedOverLinkFile(TMainForm& Form, const std::string& Name);

// The main window's own process-wide wiring, which the composition root
// installs first: the server window forms' frame and host
// (InstallServerWindows) and the application window's messages.
void InstallMainWindow(TMainForm& Main);

// The connections of the program in Form: the server-window registry (the
// connection dialog, link files, the auto-connect list) making server
// window forms in the frame, and the conversation windows they open.
void InstallProgramWindows(TMainForm& Form);

}  // namespace vemba
