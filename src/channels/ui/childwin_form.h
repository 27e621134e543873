#pragma once
// The form of a conversation window: the text view, the input line and,
// for a channel, the names pane with its operator control panel. The form
// shows a TMessageWindow and turns the user's keys and clicks into its
// operations.

#include "channels/childwin.h"

#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace vemba {

class TNamesModel;
class TNamesView;
class TTextScroller;
class TMessageWindowForm;

// The frame around the conversation window forms: the main window's tab
// bar (renamed with the target, selected on activation, drawn marked while
// the window has unseen text). Every default does nothing, so a form works
// in any MDI area or on its own.
class TMessageFormFrame {
 public:
  virtual ~TMessageFormFrame() = default;
  virtual void TabRenamed(TMessageWindowForm& Form, const std::string& Text) { (void)Form, (void)Text; }
  virtual void FormActivated(TMessageWindowForm& Form) { (void)Form; }
  virtual void ActivityChanged(TMessageWindowForm& Form) { (void)Form; }
  // Keep on top: the frame takes the form out into a stay-on-top window of
  // its own, listed as torn off with Text, and puts it back where it was.
  // False when the frame does not host the form; the form then moves itself.
  virtual bool TearOff(TMessageWindowForm& Form, const std::string& Text) {
    return (void)Form, (void)Text, false;
  }
  virtual bool ReturnToFrame(TMessageWindowForm& Form) { return (void)Form, false; }
  // The form is being destroyed: it is no longer listed as torn off.
  virtual void FormDestroyed(TMessageWindowForm& Form) { (void)Form; }
};
void SetMessageFormFrame(TMessageFormFrame* Frame);  // null: the default
TMessageFormFrame& MessageFormFrame();

class TMessageWindowForm final : public QWidget, public TMessageView {
 public:
  // CreateWindow (kinds 0 to 3) and CreateDisplay (kind 4).
  static TMessageWindowForm* CreateWindow(QWidget* Owner, TServerWindow& Server, const std::string& Target,
                                          TWindowKind Kind,
                                          Qt::WindowStates InitialState = Qt::WindowNoState);
  static TMessageWindowForm* CreateDisplay(QWidget* Owner, TServerWindow& Server, const std::string& Target);
  ~TMessageWindowForm() override;

  TMessageWindow& Window() { return *FWindow; }

  // Components.
  QLabel* HeaderPanel = nullptr;
  QWidget* MainWindowPanel = nullptr;
  TTextScroller* TextScroller1 = nullptr;
  QPlainTextEdit* CmdLineEdit = nullptr;
  QWidget* ChannelPane = nullptr;
  QWidget* OpControlPanel = nullptr;
  QPushButton *TopicBtn = nullptr, *OpBtn = nullptr, *KickBtn = nullptr, *KickBanBtn = nullptr;
  TNamesView* NamesList = nullptr;  // over NamesModel
  QSplitter* Splitter = nullptr;

  // Menus (childwin_form_menus.cpp). The text pane's popup:
  QMenu* TextPanePopupMenu = nullptr;
  QAction *KeeponTop1 = nullptr, *SetFont1 = nullptr, *SavesAsDefSize = nullptr,
          *MultiLineInputEditor1 = nullptr, *ClearWindow1 = nullptr, *Rewraptextinwindow1 = nullptr,
          *ShowWindowTag = nullptr, *EditNotes1 = nullptr;
  QMenu* ChannelOptions1 = nullptr;
  QAction* ChannelOptionsSeparator = nullptr;
  QAction *SetChannelTopic1 = nullptr, *SetChannelMode1 = nullptr, *OpenBanlist1 = nullptr,
          *MoveChannelPane1 = nullptr, *ShowOpControlPanel1 = nullptr;
  // The window's menu bar with its "&Channel" menu:
  QMenuBar* MainMenu1 = nullptr;
  QMenu* ThisChannel1 = nullptr;
  QAction *PartThisChannel1 = nullptr, *LogToFile = nullptr, *ViewLogFile1 = nullptr, *ShowBanlist1 = nullptr,
          *SetChannelTopic2 = nullptr, *SetChannelMode2 = nullptr, *KeeponTop2 = nullptr;
  // The input line's popup:
  QMenu* CmdLineEditMenu = nullptr;
  QAction *MultiLineEditorInput1 = nullptr, *Bold = nullptr, *Underlined = nullptr, *Italics = nullptr,
          *Color1 = nullptr, *ColorOff1 = nullptr, *SymbolFont = nullptr, *FixedPitchFont1 = nullptr,
          *Paste1 = nullptr, *Pageup1 = nullptr;
  // The names list's popup menu and the operator controls
  // (childwin_form_names.cpp).
  QMenu* ListBoxPopupMenu = nullptr;
  QAction *Whois1 = nullptr, *Query1 = nullptr;
  QMenu* User1 = nullptr;
  QAction *IgnoreUser1 = nullptr, *ProtectUser1 = nullptr, *AutoOpUser1 = nullptr, *NotifyUser1 = nullptr,
          *Addtouserlist1 = nullptr, *LookupUserIP = nullptr;
  QMenu* Control1 = nullptr;
  QAction *KickMenuItem = nullptr, *BanMenuItem = nullptr, *KickBanMenuItem = nullptr, *OpMenuItem = nullptr,
          *SetVoiceMenuItem = nullptr;
  QMenu* Ctcp1 = nullptr;
  QMenu* Dcc1 = nullptr;
  QAction *Send1 = nullptr, *DragDropSender1 = nullptr, *Chat1 = nullptr;
  // A change of the selection: captions and enabled states of the
  // operator controls, then the focus back to the input line.
  void NamesListClick();
  void UpdateSelectionControls();
  // The model of the window's names list; a new names reply keeps the
  // members selected before selected, whatever their status now.
  TNamesModel* NamesModel = nullptr;

  void Setfont1Click();
  void MultiLineInputEditor1Click();
  // A style code from the input line's menu: around the selection, or at
  // the caret; Replace puts it in place of the selection (the colour codes).
  void InsertStyleCode(char Code, bool Replace);

  // The channel dialogs (childwin_form_menus.cpp).
  void TopicBtnClick();          // "Topic", "Set Channel Topic..."
  void SetChannelTopic2Click();  // "Set Channel &Topic": only off +t or as operator
  void SetChannelMode2Click();
  // "Add to User List...": the add-user dialog for every selected member.
  void Addtouserlist1Click();

  void ArrangeLayout();
  // The form becomes the active one: the input line (else the text view)
  // takes the focus and the unseen-text mark goes.
  void FormActivate();
  void SetShowWindowTag(bool On);
  void SetMultiLine(bool On);  // "MutiLine Input Editor"
  void KeeponTop1Click();
  void MoveChannelPaneClick();
  // Channels: the names pane takes Width pixels when it differs.
  void SetListWidth(int Width);
  void SavesAsDefSizeClick();
  // Channel and non-dedicated windows keep their place inside the frame in
  // "vembawin.ini": taken at creation, written when the window goes and
  // only when it has changed (a window never moved from where the frame
  // put it leaves nothing to keep).
  void LoadWindowPosition();
  void SaveWindowPosition();
  bool TornOff() const { return FTornOff; }
  int TextLineCount() const;  // the lines the text view holds
  // The Enter, Tab and navigation keys of the input line; true when used.
  bool CmdLineEditKey(int Key, Qt::KeyboardModifiers Modifiers);
  // The keys shared with the server window's command line (HandleInputKey);
  // true when the memo's own handling of the key is not wanted.
  bool CmdLineEditKeyDown(int Key, Qt::KeyboardModifiers Modifiers);

  // --- TMessageView
  void AddLine(const std::string& Line, bool PChar) override;
  void CaptionChanged() override;
  void OpControlsChanged() override;
  void HeaderChanged() override;
  void TabRenamed() override;
  void TabsChanged() override;
  bool IsActiveForm() const override;
  bool ApplicationActive() const override;
  void CloseLater() override;
  void PostBanListEnd(TMessageWindow& Window) override;
  void SetInputText(const std::string& Text) override;
  void LoggingChanged() override;
  std::vector<int> SelectedNames() const override;
  void UserPopupsChanged() override;
  void ShowBanListDialog(const std::vector<std::string>& Masks) override;
  void ShowChannelModeDialog() override { SetChannelMode2Click(); }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // A drag over the names list; false when it carries no DCC offer.
  bool NamesListDrag(QDropEvent* Event);
  void closeEvent(QCloseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  TMessageWindowForm(QWidget* Owner, TServerWindow& Server, const std::string& Target, TWindowKind Kind);
  void FormCreate(Qt::WindowStates InitialState);
  void SetEditHeightFromFont();
  void BuildMenus();
  void BuildNamesControls();
  void NamesResetting();
  void NamesReset();
  std::vector<std::string> FSelectedBeforeReset;
  // Runs a channel dialog modally, centred on the screen: true when it was
  // confirmed and this form and its server window are still there.
  bool RunDialog(QDialog& Dialog);

  // Saved positions: the frame is the MDI sub-window when the form sits in
  // one, else the form itself.
  bool KeepsPosition() const;
  QWidget* Frame();
  void ApplyWindowPosition();
  void PositionEvent(QObject* Watched, QEvent* Event);

  std::unique_ptr<TMessageWindow> FWindow;
  QObject* FPositionWatcher = nullptr;  // sees the form's and its frame's moves
  std::optional<QRect> FLoadedPosition;
  std::optional<QRect> FPlacedPosition;  // where the frame first put a window with no saved place
  QRect FPosition;                       // the last normal bounds inside the frame
  bool FHostedInFrame = false;
  bool FPositionShown = false;
  bool FLeftPane = false;
  bool FTornOff = false;
  QRect FSavedBounds;
};

}  // namespace vemba
