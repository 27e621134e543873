// The main window's life: its components, FormCreate in the order the
// program has always followed, the close and the tear-down.

#include "shell/ui/main.h"
#include "automation/popups.h"
#include "channels/ui/favourites.h"

#include "foundation/proxy.h"
#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/instance.h"
#include "shell/ui/components/animate.h"

#include <QPrinter>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace vemba {

TMainForm* MainForm = nullptr;

namespace {

// The toolbar styles: toolbar height, and the logo's frames, size and top.
struct TToolbarStyleRow {
  int ToolbarHeight;
  int ButtonHeight;
  int LogoFrames;
  int LogoWidth;
  int LogoHeight;
  int LogoTop;
};
constexpr TToolbarStyleRow ToolbarStyles[] = {
    {22, 20, 14, 19, 20, 1},
    {40, 38, 23, 32, 35, 2},
    {54, 52, 23, 32, 52, 1},
};

constexpr int LogoInterval = 125;
constexpr int Silver = 0xC0C0C0;

// The busy logo: a ring of dots whose bright dot goes round, one position
// per frame, on the silver that the logo shows transparent.
QPixmap DrawLogoStrip(int Frames, int Width, int Height) {
  QPixmap strip(Frames * Width, Height);
  strip.fill(QColor(0xC0, 0xC0, 0xC0));
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing, false);
  const double radius = std::min(Width, Height) * 0.35;
  const int dot = std::max(2, std::min(Width, Height) / 6);
  const int dots = 8;
  for (int f = 0; f < Frames; ++f) {
    QPointF centre(f * Width + Width / 2.0, Height / 2.0);
    int lit = f % dots;
    for (int d = 0; d < dots; ++d) {
      double a = 2 * M_PI * d / dots;
      QPointF at = centre + QPointF(radius * std::cos(a), radius * std::sin(a));
      p.setPen(Qt::NoPen);
      p.setBrush(d == lit ? QColor(0, 0, 160) : QColor(64, 64, 64));
      p.drawEllipse(at, dot / 2.0, dot / 2.0);
    }
  }
  return strip;
}

}  // namespace

TMainForm::TMainForm(QWidget* Parent) : QMainWindow(Parent), Placement1(this, UtilityIniName, "MainForm") {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("VEMBA32"));
  MainForm = this;
  FHandle = AllocateHWnd([this](UINT Msg, WPARAM w, LPARAM l) { return WndProc(Msg, w, l); });
  resize(800, 600);
  CreateComponents();
  FormCreate();
}

TMainForm::~TMainForm() {
  FormDestroy();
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

  ToolbarPanel = new QWidget(central);
  ToolbarPanel->setObjectName(QStringLiteral("ToolbarPanel"));
  auto* buttons = new QHBoxLayout(ToolbarPanel);
  buttons->setContentsMargins(2, 1, 2, 1);
  buttons->setSpacing(1);
  LoginBtn = new QToolButton(ToolbarPanel);
  LoginBtn->setObjectName(QStringLiteral("LoginBtn"));
  LoginBtn->setText(QStringLiteral("Login"));
  LoginBtn->setToolTip(QStringLiteral("Connect to a server"));
  LoginBtn->setAutoRaise(true);
  buttons->addWidget(LoginBtn);
  connect(LoginBtn, &QToolButton::clicked, this, [this] { GuardedCall([this] { Connect1Click(); }); });
  OptionsBtn = new QToolButton(ToolbarPanel);
  OptionsBtn->setObjectName(QStringLiteral("OptionsBtn"));
  OptionsBtn->setText(QStringLiteral("Prefs"));
  OptionsBtn->setToolTip(QStringLiteral("Set options"));
  OptionsBtn->setAutoRaise(true);
  buttons->addWidget(OptionsBtn);
  buttons->addStretch(1);
  Animated1 = new TAnimated(ToolbarPanel);
  Animated1->setObjectName(QStringLiteral("Animated1"));
  Animated1->SetInterval(LogoInterval);
  Animated1->SetTransparentColor(Silver);
  Animated1->SetLoop(true);
  connect(OptionsBtn, &QToolButton::clicked, this, [this] { GuardedCall([this] { PreferencesClick(); }); });
  column->addWidget(ToolbarPanel);

  FMdiArea = new QMdiArea(central);
  FMdiArea->setObjectName(QStringLiteral("MdiArea"));
  column->addWidget(FMdiArea, 1);

  WindowTabs = new TWindowTabBar(this);
  WindowTabs->setParent(central);
  WindowTabs->setObjectName(QStringLiteral("WindowTabs"));
  column->addWidget(WindowTabs);
  setCentralWidget(central);

  HintStatusBar = new QStatusBar(this);
  HintStatusBar->setObjectName(QStringLiteral("HintStatusBar"));
  HintStatusBar->setSizeGripEnabled(false);
  const int widths[3] = {160, 80, 50};
  for (int i = 0; i < 3; ++i) {
    FPanels[i] = new QLabel(HintStatusBar);
    FPanels[i]->setMinimumWidth(widths[i]);
    FPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    HintStatusBar->addWidget(FPanels[i], i == 2 ? 1 : 0);
  }
  setStatusBar(HintStatusBar);

  CreateMenus();

  OpenDialog.Title = "Load Profile";
  OpenDialog.Filter = "All files (*.*)|*.*|Profiles (*.ini)|*.ini";
  OpenDialog.DefaultExt = "ini";
  OpenDialogFilterIndex = 2;
  SaveDialog.Title = "Save Profile As";
  SaveDialog.Filter = "Profiles (*.ini)|*.ini";
  SaveDialog.DefaultExt = "ini";
  FontDialog1 = QFont(QStringLiteral("System"));
  FontDialog1.setPixelSize(13);

  TimeOutTimer.SetInterval(10000);
  TimeOutTimer.SetOnTimer([this] { TimeOutTimerTimer(); });
}

void TMainForm::CreateMenus() {
  IRC1 = menuBar()->addMenu(QStringLiteral("&IRC"));
  Connect1 = IRC1->addAction(QStringLiteral("&New IRC Server Connection..."));
  connect(Connect1, &QAction::triggered, this, [this] { GuardedCall([this] { Connect1Click(); }); });
  ServerList1 = IRC1->addAction(QStringLiteral("Server List..."));
  connect(ServerList1, &QAction::triggered, this, [this] { GuardedCall([this] { ServerList1Click(); }); });
  AutoConnectSetup1 = IRC1->addAction(QStringLiteral("&Auto Connect Setup..."));
  connect(AutoConnectSetup1, &QAction::triggered, this,
          [this] { GuardedCall([this] { AutoConnectSetup1Click(); }); });
  ProxySetup1 = IRC1->addAction(QStringLiteral("P&roxy Setup..."));
  connect(ProxySetup1, &QAction::triggered, this, [this] { GuardedCall([this] { ProxySetup1Click(); }); });
  PrinterSetup1 = IRC1->addAction(QStringLiteral("Printer &Setup..."));
  connect(PrinterSetup1, &QAction::triggered, this,
          [this] { GuardedCall([this] { PrinterSetup1Click(); }); });
  Print1 = IRC1->addAction(QStringLiteral("&Print..."));
  connect(Print1, &QAction::triggered, this, [this] { GuardedCall([this] { Print1Click(); }); });
  IRC1->addSeparator();
  Exit1 = IRC1->addAction(QStringLiteral("E&xit"));
  connect(Exit1, &QAction::triggered, this, [this] { ExitClick(); });

  Tools1 = menuBar()->addMenu(QStringLiteral("&Tools"));
  FavoriteChannels1 = Tools1->addAction(QStringLiteral("&Favorite Channels..."));
  connect(FavoriteChannels1, &QAction::triggered, this,
          [this] { GuardedCall([this] { ShowFavouriteChannels(this); }); });

  Options1 = menuBar()->addMenu(QStringLiteral("&Options"));
  Preferences1 = Options1->addAction(QStringLiteral("&Preferences..."));
  Preferences1->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+O")));
  connect(Preferences1, &QAction::triggered, this, [this] { GuardedCall([this] { PreferencesClick(); }); });

  Colors1 = Options1->addAction(QStringLiteral("&Colors..."));
  Colors1->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+C")));
  connect(Colors1, &QAction::triggered, this, [this] { GuardedCall([this] { Colors1Click(); }); });
  AutoexecCommands1 = Options1->addAction(QStringLiteral("&Autoexec Commands..."));
  connect(AutoexecCommands1, &QAction::triggered, this, [this] {
    if (OnAutoexecCommands) GuardedCall(OnAutoexecCommands);
  });
  DesktopOptions1 = Options1->addAction(QStringLiteral("&Desktop Options..."));
  connect(DesktopOptions1, &QAction::triggered, this,
          [this] { GuardedCall([this] { DesktopOptions1Click(); }); });

  Window1 = menuBar()->addMenu(QStringLiteral("&Window"));
  Cascade1 = Window1->addAction(QStringLiteral("&Cascade"));
  Tile1 = Window1->addAction(QStringLiteral("&Tile"));
  ArrangeIcons1 = Window1->addAction(QStringLiteral("&Arrange Icons"));
  MinimizeAll1 = Window1->addAction(QStringLiteral("&Minimize All"));
  Close1 = Window1->addAction(QStringLiteral("&Close"));
  connect(Cascade1, &QAction::triggered, this, [this] { CascadeClick(); });
  connect(Tile1, &QAction::triggered, this, [this] { TileClick(); });
  connect(ArrangeIcons1, &QAction::triggered, this, [this] { ArrangeIconsClick(); });
  connect(MinimizeAll1, &QAction::triggered, this, [this] { MinimizeAllClick(); });
}

void TMainForm::FormCreate() {
  SetBusy(false);
  InsertMenuLogo();
  InstallDesktopProcedure();
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  qApp->installEventFilter(this);
  SetApplicationMessageHook([this](UINT Msg, WPARAM w, LPARAM l) { return ApplicationMessage(Msg, w, l); });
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
  InstallServerWindows(*this);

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

void TMainForm::SetToolbarStyle(int Style) {
  if (Style < 0 || Style > 2) Style = 0;
  ToolbarStyle = Style;
  const TToolbarStyleRow& row = ToolbarStyles[Style];
  ToolbarPanel->setFixedHeight(row.ToolbarHeight);
  LoginBtn->setFixedHeight(row.ButtonHeight);
  OptionsBtn->setFixedHeight(row.ButtonHeight);
  bool playing = Animated1->Play();
  Animated1->SetPlay(false);
  Animated1->SetFrame(0);
  Animated1->SetFrameCount(row.LogoFrames);
  Animated1->resize(row.LogoWidth, row.LogoHeight);
  Animated1->SetBitMap(DrawLogoStrip(row.LogoFrames, row.LogoWidth, row.LogoHeight));
  Animated1->move(ToolbarPanel->width() - (Animated1->width() + 10), row.LogoTop);
  Animated1->SetPlay(playing);
}

void TMainForm::FormCloseQuery(bool& CanClose) {
  Placement1.SavePlacement();
  CanClose = true;
  CloseChatWindows();
  CloseServerWindows(*this);
  TimeOutTimer.SetEnabled(false);
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  bool canClose = true;
  {
    TProfileBatch batch;  // what the closing windows save: one rewrite per file
    GuardedCall([&] { FormCloseQuery(canClose); });
  }
  if (!canClose) {
    Event->ignore();
    return;
  }
  Event->accept();
  if (FQuitOnClose) QCoreApplication::quit();
}

void TMainForm::FormDestroy() {
  FDestroyed = true;
  delete FDesktopProcedure;
  FDesktopProcedure = nullptr;
  TProfileBatch batch;
  RemoveServerWindows(*this);
  FreePopupDefinitions();
  StopDdeServer();
  MenuLogo = QPixmap();
  ExtMapList.Clear();
  UrlHistory.Clear();
  for (auto& c : FActiveFormHooks) disconnect(c);
  FActiveFormHooks.clear();
  qApp->removeEventFilter(this);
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
      if (TakeHandedOverName(wParam, name) && OnOpenLinkFile) OnOpenLinkFile(name);
      return 0;
    }
    default:
      return 0;
  }
}

// The link file a second start hands over arrives at the application's own
// window; the main window's handler is the one that acts on it.
bool TMainForm::ApplicationMessage(UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg != WM_OPENLINKFILE) return false;
  SendMessage(FHandle, Msg, wParam, lParam);
  return true;
}

// The hint of whatever the mouse is over goes to status bar panel 3; the
// toolbar keeps its logo at its right end.
bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::Enter:
      if (auto* w = qobject_cast<QWidget*>(Watched); w && w->window() == this && !w->toolTip().isEmpty())
        SetStatusPanelText(3, w->toolTip());
      break;
    case QEvent::Leave:
      if (auto* w = qobject_cast<QWidget*>(Watched); w && w->window() == this && !w->toolTip().isEmpty())
        SetStatusPanelText(3, QString());
      break;
    case QEvent::StatusTip:
      if (auto* w = qobject_cast<QWidget*>(Watched); w && w->window() == this)
        SetStatusPanelText(3, static_cast<QStatusTipEvent*>(Event)->tip());
      break;
    case QEvent::Resize:
      if (Watched == ToolbarPanel && !ToolbarPanel->isHidden())
        Animated1->move(ToolbarPanel->width() - Animated1->width() - 10, Animated1->y());
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(Watched, Event);
}

QString TMainForm::StatusPanelText(int Panel) const {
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

void TMainForm::InsertMenuLogo() {}
void TMainForm::LoadPopupFiles() { ::vemba::LoadPopupFiles(); }
void TMainForm::LoadFetchOptions() {}
void TMainForm::LoadSpeechSettings() {}
void TMainForm::FreePopupDefinitions() { FreePopupFiles(); }
void TMainForm::FreeEventSets() { EventSets.Clear(); }

}  // namespace vemba
