#pragma once
// The server window's form: the MDI child that shows one connection. The
// connection's state and protocol logic live in the widget-free
// TServerWindow that the form owns and shows through the TServerView seam;
// the form holds the components and their handlers.

#include "server/servwin.h"
#include "server/ui/placemnt.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QListView;
class QMdiArea;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;

namespace vemba {

class TTextScroller;
class TChannelListModel;
class TServerWindowForm;

// The frame around the server window forms: the main window's tab bar
// (a tab by window identity from creation to close, renamed with the
// caption, selected on activation, drawn marked while the window has
// activity). Every default does nothing, so a form works in any MDI area
// or on its own.
class TServerFormFrame {
 public:
  virtual ~TServerFormFrame() = default;
  virtual void FormCreated(TServerWindowForm& Form, const std::string& Caption) { (void)Form, (void)Caption; }
  virtual void CaptionChanged(TServerWindowForm& Form, const std::string& Caption) {
    (void)Form, (void)Caption;
  }
  virtual void FormActivated(TServerWindowForm& Form) { (void)Form; }
  virtual void FormClosing(TServerWindowForm& Form) { (void)Form; }
  virtual void ActivityChanged(TServerWindowForm& Form) { (void)Form; }
};
void SetServerFormFrame(TServerFormFrame* Frame);  // null: the default
TServerFormFrame& ServerFormFrame();

// The form that shows Server, or null (a window of its own, as in tests).
TServerWindowForm* ServerWindowFormOf(const TServerWindow& Server);

class TServerWindowForm final : public QWidget, public TServerView {
 public:
  // Create: the form with its components (FormCreate), then the window's
  // initialisation (InitServerWindow).
  explicit TServerWindowForm(const std::string& ProfileFile, QWidget* Parent = nullptr);
  ~TServerWindowForm() override;

  // A server window as an MDI child of Area; the sub-window goes with it.
  static TServerWindowForm* CreateServerWindow(QMdiArea* Area, const std::string& ProfileFile);

  TServerWindow& Server() { return *FServer; }
  const TServerWindow& Server() const { return *FServer; }

  // --- Components -----------------------------------------------------------
  QWidget* CommandBarPanel;
  QPushButton* ConnectBtn;
  QPushButton* DisconnectBtn;
  QPushButton* ListBtn;
  QToolButton* ModeBtn;
  QLabel* SocketInfoPanel;
  QComboBox* NetworkCombo;
  QComboBox* ConnectionCombo;
  QWidget* CmdLinePanel;
  QPlainTextEdit* CmdLineEdit;
  QWidget* ServerMessagePanel;
  QLabel* ServerMsgHeaderPanel;
  TTextScroller* TextScroller1;
  QWidget* ChannelListPanel;
  QLabel* ChannelsHeaderPane;
  QListView* ChannelList;
  TChannelListModel* ChannelListModel;
  QWidget* ProgressPanel;
  QProgressBar* ProgressGauge;
  QSplitter* Splitter1;
  QMenu* ChannelListMenu;
  QAction* ZoomChannelList1;
  QAction* JoinChannel1;
  QMenuBar* MainMenu1;
  QMenu* ServerCommands1;
  QMenu* ChannelCommands1;
  QAction* Logservertofile1;
  QMenu* ServerControlMenu;
  QAction* SetAway1;
  QAction* SetBack1;
  QAction* DCCSender1;
  QAction* ShowCommandBar1;
  QAction* DisableCTCP;
  QAction* Rewrapwindowtext1;
  QAction* Disconnect1;
  QMenu* CmdLineEditMenu;
  QAction* Paste1;
  QAction* Bold1;
  QAction* Underlined1;
  // The window's position in section "ServerWindow" of the profile file.
  TPlacement Placement1;

  // --- Handlers ----------------------------------------------------------------
  void FormCreate();
  void FormActivate();
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  // The keys shared with the conversation windows' input line
  // (HandleInputKey); true when the memo's own handling is not wanted.
  bool CmdLineEditKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
  // Enter runs the command line; true when the key was taken.
  bool CmdLineEditKeyPress(int Key);
  void AdjustEditHeight();
  void TextScroller1Resize();
  void TextScroller1URLClick(const std::string& Url, const std::vector<std::string>* AliasList);
  void SetAway1Click();
  void SetBack1Click();
  void DCCSender1Click();
  void ShowCommandBar1Click();
  // The user-mode dialog; OK sets the modes on the server.
  void ModeBtnClick();
  void InsertCmdLineText(char Code, QAction* Check);
  void ApplyViewOptions();
  // Fills ConnectionCombo with the servers of the chosen network.
  void NetworkComboChange();
  // The channel list panel (the commands on the selection go to the window).
  int ChannelListSelection() const;  // -1: none
  void ChannelListClick();
  void ZoomChannelListClick();

  // --- TServerView ---------------------------------------------------------------
  void AddLine(const std::string& Text) override;
  void AddPCharLine(const std::string& Text) override;
  void StateChanged() override;
  void FocusCommandLine() override;
  void CloseWindow() override;
  void SetWindowState(int State) override;
  void ClearView() override;
  bool IsActiveWindow() const override;
  void ActivityChanged() override;
  void ApplyOptions() override { ApplyViewOptions(); }
  void UserPopupChanged() override;
  void ChannelListProgress(int Position, int Maximum) override;
  void ChannelListChanged(bool Show) override;
  void CommandsReturned() override;
  bool ShowLinkWindow(const std::deque<std::string>& Lines) override;
  // The auto-exec editor of this window's profile, owned by the window.
  void ShowAutoExecDialog();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  void BuildComponents();
  void BuildMenus();
  void BuildChannelList();
  void RunCommandLine();
  QWidget* Frame();  // the MDI sub-window, or the form itself
  std::unique_ptr<TServerWindow> FServer;
  bool FClosed = false;
  std::string FTabCaption;     // the caption the frame last heard
  bool FWasConnected = false;  // a connection or an attempt was under way
  bool FPlaced = false;        // the saved placement was applied
  bool FDeleteHeld = false;    // a deletion waits for the running command
};

// The MDI sub-window of a server window: it is deleted only when no command
// of its window is running, so a window closed from inside one of its own
// commands outlives that command.
class TServerSubWindow final : public QMdiSubWindow {
 public:
  explicit TServerSubWindow(QWidget* Parent = nullptr) : QMdiSubWindow(Parent) {}
  QPointer<TServerWindowForm> Form;
  bool DeleteHeld = false;  // a deletion waits for the form's running command

 protected:
  bool event(QEvent* Event) override;
};

}  // namespace vemba
