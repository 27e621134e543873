// The main window's life: its components, FormCreate in the order the
// program has always followed, the close and the tear-down.

#include "shell/ui/main.h"
#include "automation/popups.h"

#include "foundation/proxy.h"
#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/font_setup.h"
#include "platform/instance.h"
#include "platform/media_device.h"
#include "platform/ui/mdi.h"
#include "shell/ui/components/animate.h"

#include <QPrinter>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdlib>
#include <ctime>

namespace vemba {

// Builds the main window, routes its messages and events, and takes it down again. The constructor
// publishes the global pointer, makes the message handle and the widgets, and only then runs
// FormCreate, which reads the settings and applies them to those widgets. A close goes through
// closeEvent to FormCloseQuery, which saves the placement and closes the child windows.
// FormDestroy runs from the destructor, whether or not a close came first, and releases the lists,
// hooks and handle.
TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* Parent) : QMainWindow(Parent), Placement1(this, UtilityIniName, "MainForm") {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("VEMBA32"));
  // Set before the components are made, so that code called from CreateComponents or FormCreate
  // can already reach the window through the global.
  MainForm = this;
  FHandle = AllocateHWnd([this](UINT Msg, WPARAM w, LPARAM l) { return WndProc(Msg, w, l); });
  resize(800, 600);
  CreateComponents();
  FormCreate();
}

TMainForm::~TMainForm() {
  FormDestroy();
  // Cleared only if it still names this window; a main window made later keeps its own entry.
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::CreateComponents() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  MenuDivider = new QFrame(central);
  MenuDivider->setObjectName(QStringLiteral("MenuDivider"));
  MenuDivider->setFrameShape(QFrame::HLine);
  MenuDivider->setFrameShadow(QFrame::Sunken);
  MenuDivider->hide();
  column->addWidget(MenuDivider);

  CreateToolbar(central);
  column->addWidget(ToolbarPanel);

  FMdiArea = new QMdiArea(central);
  FMdiArea->setObjectName(QStringLiteral("MdiArea"));
  TuneMdiArea(FMdiArea);
  // The stretch of 1 gives the MDI area the spare height; the bars around it keep their own.
  column->addWidget(FMdiArea, 1);

  WindowTabs = new TWindowTabBar(this);
  WindowTabs->setParent(central);
  WindowTabs->setObjectName(QStringLiteral("WindowTabs"));
  column->addWidget(WindowTabs);
  setCentralWidget(central);

  CreateMenus();
  BindToolbarButtons();

  // The status bar lays out the first text: the fonts are needed from here.
  WaitForFontSetup();
  HintStatusBar = new QStatusBar(this);
  HintStatusBar->setObjectName(QStringLiteral("HintStatusBar"));
  HintStatusBar->setSizeGripEnabled(false);
  const int widths[3] = {160, 80, 50};
  // Only the third panel (index 2) has a stretch factor, so it takes the width the other two
  // leave, while 160, 80 and 50 are just minimums.
  for (int i = 0; i < 3; ++i) {
    FPanels[i] = new QLabel(HintStatusBar);
    FPanels[i]->setMinimumWidth(widths[i]);
    FPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    HintStatusBar->addWidget(FPanels[i], i == 2 ? 1 : 0);
  }
  setStatusBar(HintStatusBar);

  OpenDialog.Title = "Load Profile";
  OpenDialog.Filter = "All files (*.*)|*.*|Profiles (*.ini)|*.ini";
  OpenDialog.DefaultExt = "ini";
  // Filters count from one here: the filter string has two pairs, and 2 picks the profiles.
  OpenDialogFilterIndex = 2;
  SaveDialog.Title = "Save Profile As";
  SaveDialog.Filter = "Profiles (*.ini)|*.ini";
  SaveDialog.DefaultExt = "ini";
  FontDialog1 = QFont(QStringLiteral("System"));
  FontDialog1.setPixelSize(13);

  TimeOutTimer.SetInterval(10000);
  TimeOutTimer.SetOnTimer([this] { TimeOutTimerTimer(); });
}

// Needs the finished components, since the settings are applied to them. The menu items are
// updated last, when the lists, settings and services are in place.
void TMainForm::FormCreate() {
  SetBusy(false);
  InsertMenuLogo();
  InstallDesktopProcedure();
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  // On the application object the filter sees the events of every widget in the program, which is
  // why eventFilter compares window() with this.
  qApp->installEventFilter(this);
  // The connections are kept so that FormDestroy can cut them itself. Qt would drop them only in
  // the base destructor, after the members UpdateMenuItems may read are gone.
  FActiveFormHooks.push_back(
      connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { UpdateMenuItems(); }));
  FActiveFormHooks.push_back(
      connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) { UpdateMenuItems(); }));

  TornOffWindows.Clear();
  EventSets.Clear();
  AliasSets.Clear();

  TMainSettings settings;
  ReadMainSettings(UtilityIniName, settings);
  ApplySettings(settings);
  ExtMapList = settings.ExtMap;
  UrlPrefixList = settings.UrlPrefixes;
  SetViewUrlPrefixes(UrlPrefixList);

  LoadPopupFiles();
  LoadFetchOptions();
  LoadSocksSettings();
  LoadDesktopPicture();
  Placement1.RestorePlacement();

  const auto& args = CommandLineArguments();
  if (!args.empty()) SetStatusPanelText(1, DisplayText(args.front()));
  SetApplicationHelpFile(ProgramHelpFile());
  LoadSpeechSettings();
  UrlHistory.Clear();
  DdeInstance = 0;
  StartDdeServer();
  UpdateMenuItems();
}

// The placement is saved first, while the window still stands as the user left it. Chat windows
// close before the server windows they depend on.
void TMainForm::FormCloseQuery(bool& CanClose) {
  Placement1.SavePlacement();
  CanClose = true;
  CloseChatWindows();
  CloseServerWindows(*this);
  TimeOutTimer.SetEnabled(false);
}

// A close that ends the program is announced with OnQuitClose(true) before anything is saved. If
// it is refused, OnQuitClose(false) takes that back and the window stays open; if accepted, there
// is no second call, so what began with the announcement lasts beyond this method.
void TMainForm::closeEvent(QCloseEvent* Event) {
  bool canClose = true;
  const bool quits = FQuitOnClose && OnQuitClose;
  if (quits) OnQuitClose(true);
  {
    TProfileBatch batch;  // what the closing windows save: one rewrite per file
    GuardedCall([&] { FormCloseQuery(canClose); });
  }
  if (!canClose) {
    if (quits) OnQuitClose(false);
    Event->ignore();
    return;
  }
  Event->accept();
  // This only asks the event loop to end. The window's members are released later, in FormDestroy.
  if (FQuitOnClose) QCoreApplication::quit();
}

// Runs in the destructor's body, while the members and child widgets still exist; the base class
// deletes the children afterwards. The application object must still exist too, because its event
// filter is removed here.
void TMainForm::FormDestroy() {
  FDestroyed = true;
  // It reads members of this window, so it goes before any of them are emptied.
  delete FDesktopProcedure;
  FDesktopProcedure = nullptr;
  TProfileBatch batch;
  // Destroyed without a close, the frame would free the server windows
  // first: the conversation windows go before them.
  FreeConversationWindows(*this);
  RemoveServerWindows(*this);
  FreePopupDefinitions();
  StopDdeServer();
  MenuLogo = QPixmap();
  ExtMapList.Clear();
  UrlHistory.Clear();
  for (auto& c : FActiveFormHooks) disconnect(c);
  FActiveFormHooks.clear();
  qApp->removeEventFilter(this);
  // The hook's lambda holds this, so it must not outlive the window.
  SetApplicationMessageHook(nullptr);
  TornOffWindows.Clear();
  FreeEventSets();
  AliasSets.Clear();
  DeallocateHWnd(FHandle);
  FHandle = NullWindow;
}

LRESULT TMainForm::WndProc(UINT Msg, WPARAM wParam, LPARAM) {
  switch (Msg) {
    case WM_STARTUP:
      if (OnStartup) OnStartup();
      return 0;
    case WM_OPENLINKFILE: {
      std::string name;
      // The name is taken before the handler is tested, so a handed-over name is used up even when
      // nothing is plugged in.
      if (TakeHandedOverName(wParam, name) && OnOpenLinkFile) OnOpenLinkFile(name);
      return 0;
    }
    default:
      return 0;
  }
}

void TMainForm::HookApplicationMessages() {
  SetApplicationMessageHook([this](UINT Msg, WPARAM w, LPARAM l) { return ApplicationMessage(Msg, w, l); });
}

// The link file a second start hands over arrives at the application's own
// window; the main window's handler is the one that acts on it.
bool TMainForm::ApplicationMessage(UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Other messages are declined with false. The link message goes on with wParam unchanged,
  // because WndProc needs it to fetch the name.
  if (Msg != WM_OPENLINKFILE) return false;
  SendMessage(FHandle, Msg, wParam, lParam);
  return true;
}

// The hint of whatever the mouse is over goes to status bar panel 3; the
// toolbar keeps its logo at its right end.
bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::Enter:
      // Windows with a frame of their own, such as dialogs, fail the window() test and leave the
      // panel alone.
      if (auto* w = qobject_cast<QWidget*>(Watched); w && w->window() == this && !w->toolTip().isEmpty())
        SetStatusPanelText(3, w->toolTip());
      break;
    case QEvent::Leave:
      // Only a widget with a tool tip clears the panel, so leaving a plain one does not wipe a
      // hint shown by another.
      if (auto* w = qobject_cast<QWidget*>(Watched); w && w->window() == this && !w->toolTip().isEmpty())
        SetStatusPanelText(3, QString());
      break;
    case QEvent::StatusTip:
      if (auto* w = qobject_cast<QWidget*>(Watched); w && w->window() == this)
        SetStatusPanelText(3, static_cast<QStatusTipEvent*>(Event)->tip());
      break;
    case QEvent::MouseButtonPress:
      if (Watched == Animated1)
        LogoMouseDown(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
      else if (Watched == HintStatusBar)
        HintStatusBarClick();
      break;
    case QEvent::Resize:
      // Keeps a gap of 10 pixels to the right edge: with a panel 800 wide and a logo 60 wide, x
      // becomes 730.
      if (Watched == ToolbarPanel && !ToolbarPanel->isHidden())
        Animated1->move(ToolbarPanel->width() - Animated1->width() - 10, Animated1->y());
      break;
    default:
      break;
  }
  // The cases above only watch; the event still goes on to the base class, so none is swallowed
  // here.
  return QMainWindow::eventFilter(Watched, Event);
}

QString TMainForm::StatusPanelText(int Panel) const {
  // Panels count from 1 but the array from 0, so panel 3 is FPanels[2]. Other numbers give an
  // empty text here and are ignored by SetStatusPanelText.
  if (Panel < 1 || Panel > 3) return {};
  return FPanels[Panel - 1]->text();
}

void TMainForm::SetStatusPanelText(int Panel, const QString& Text) {
  if (Panel < 1 || Panel > 3) return;
  FPanels[Panel - 1]->setText(Text);
}

void TMainForm::TimeOutTimerTimer() {
  if (OnTimeOut) OnTimeOut();
}

// --- What other units bring to the main window's creation and end -----------
// Each is filled by the unit that owns the settings or the service.

void TMainForm::LoadPopupFiles() { ::vemba::LoadPopupFiles(); }
void TMainForm::LoadFetchOptions() {}
void TMainForm::LoadSpeechSettings() {}
void TMainForm::FreePopupDefinitions() { FreePopupFiles(); }
void TMainForm::FreeEventSets() { EventSets.Clear(); }

}  // namespace vemba
