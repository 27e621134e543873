// The server window's form: components, command line, menus and the life
// cycle from creation to close. Everything it does for the connection goes
// through its TServerWindow.

#include "server/ui/servwin_form.h"
#include "server/ui/user_popup_menu.h"
#include "server/url_browser.h"

#include "server/ui/autoexec.h"
#include "textview/line_codes.h"

#include "foundation/usermode_dialog.h"
#include "foundation/utils.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/ui/mdi.h"
#include "server/inputkeys.h"
#include "server/ui/servwin_form_view.h"
#include "server/ui/chanlist_form.h"
#include "server/chanlist.h"
#include "server/dcc_sender.h"
#include "platform/ui/fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace vemba {

namespace {

// Runs a handler of a component so that no exception reaches Qt.
template <typename F>
auto Guarded(F Fn) {
  // Fn is kept by value, because the connection outlives the lambda passed in. The wrapper takes
  // no arguments, so it fits clicked(bool) and triggered(bool) alike: Qt drops the surplus
  // argument.
  return [Fn]() { GuardedCall(Fn); };
}

// The server queries of the "&Server" menu.
struct TServerQuery {
  const char* Caption;
  const char* Command;
};
// BuildMenus makes one action of each entry, in this order; a further query needs only another
// line here.
constexpr TServerQuery ServerQueries[] = {
    {"Get Server Administration Info", "/ADMIN"},
    {"Get Message of the Day (MOTD)", "/MOTD"},
    {"Get Server Information", "/INFO"},
    {"Get Server Links Information", "/LINKS"},
    {"Get Server Map Information", "/MAP"},
    {"Get List of Valid Server Commands", "/HELP"},
    {"Get Server Time", "/TIME"},
    {"Get Server Version", "/VERSION"},
    {"Get List of All Users", "/LUSERS"},
};

// A null Form counts as not busy, so a sub-window without a form is deleted without delay.
bool CommandDepthBusy(TServerWindowForm* Form) { return Form && Form->Server().CommandDepth() > 0; }

// Stands in while no frame is set. CurrentFrame is therefore not null, and ServerFormFrame can
// return a reference that its callers use without a test.
TServerFormFrame DefaultFrame;
TServerFormFrame* CurrentFrame = &DefaultFrame;

}  // namespace

// Only the pointer is kept: a frame must be replaced here, with null for the default one, before
// it is destroyed.
void SetServerFormFrame(TServerFormFrame* Frame) { CurrentFrame = Frame ? Frame : &DefaultFrame; }
TServerFormFrame& ServerFormFrame() { return *CurrentFrame; }

TServerWindowForm* ServerWindowFormOf(const TServerWindow& Server) {
  // The form is the connection's view; a connection shown otherwise has none.
  auto* form = dynamic_cast<TServerWindowForm*>(Server.View());
  // The form must also name this very connection as its own, or a caller would get a window that
  // belongs to another one.
  return form && &form->Server() == &Server ? form : nullptr;
}

// --- Creation ------------------------------------------------------------------------

TServerWindowForm::TServerWindowForm(const std::string& ProfileFile, QWidget* Parent)
    : QWidget(Parent),
      Placement1(this, {}, "ServerWindow"),
      FServer(std::make_unique<TServerWindow>(ProfileFile, this)) {
  // The widgets come first. The connection already has this form as its view, and view calls such
  // as AddLine and StateChanged use the widgets without testing them.
  FormCreate();
  FServer->InitServerWindow();
  statusview::SetUseTimeStamps(TextScroller1, FServer->RuntimeOptions().Usetimestamps);
  FServer->LoadServerScripts(false);
  statusview::RefreshColors(TextScroller1, FServer->FProfileFile);
  // Remembered before the frame hears of the form, so that the StateChanged below finds the
  // caption unchanged and does not report it a second time.
  FTabCaption = FServer->Caption;
  ServerFormFrame().FormCreated(*this, FTabCaption);
  StateChanged();
}

TServerWindowForm::~TServerWindowForm() { FormDestroy(); }

// Puts a new form into a sub-window of Area. The sub-window owns the form from setWidget on, and
// the returned pointer is valid only as long as that window lives.
TServerWindowForm* TServerWindowForm::CreateServerWindow(QMdiArea* Area, const std::string& ProfileFile) {
  auto* form = new TServerWindowForm(ProfileFile);
  auto* sub = new TServerSubWindow;
  sub->setWindowFlags(MdiSubWindowFlags);
  sub->setWidget(form);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // Lets the sub-window ask for the connection's command depth before it lets itself be deleted.
  sub->Form = form;
  // FormCreate sets this attribute for a form that is a window of its own. Here the sub-window is
  // what gets deleted on close, and it takes the form with it as its child.
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  AddMdiSubWindow(Area, sub, sub->windowFlags());
  // By the form, not the sub-window: a window torn off and put back sits in
  // a new one.
  QObject::connect(Area, &QMdiArea::subWindowActivated, form, [form](QMdiSubWindow* w) {
    // Qt reports a null window when none is active any more. With the form as context object, the
    // connection ends when the form does.
    if (w && w->widget() == form) GuardedCall([form] { form->FormActivate(); });
  });
  sub->show();
  return form;
}

void TServerWindowForm::FormCreate() {
  setAttribute(Qt::WA_DeleteOnClose);
  // Goes before BuildMenus, which fills MainMenu1 and connects "Paste" to CmdLineEdit.
  BuildComponents();
  BuildMenus();
  BuildChannelList();
  resize(640, 420);
  // The frame that will host the form does not exist yet, and would place
  // its new window itself: the saved placement is applied when the window
  // first shows (event()).
  Placement1.SetIniFileName(FServer->FProfileFile);
  setWindowTitle(DisplayText(FServer->Caption));
  statusview::RefreshColors(TextScroller1, FServer->FProfileFile);
}

void TServerWindowForm::BuildComponents() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  MainMenu1 = new QMenuBar(this);
  outer->setMenuBar(MainMenu1);

  CommandBarPanel = new QWidget(this);
  CommandBarPanel->setObjectName("CommandBarPanel");
  auto* bar = new QHBoxLayout(CommandBarPanel);
  bar->setContentsMargins(2, 2, 2, 2);
  ConnectBtn = new QPushButton("Connect", CommandBarPanel);
  DisconnectBtn = new QPushButton("Disconnect", CommandBarPanel);
  ListBtn = new QPushButton("Channels", CommandBarPanel);
  ModeBtn = new QToolButton(CommandBarPanel);
  ModeBtn->setText("Mode");
  SocketInfoPanel = new QLabel("Inactive", CommandBarPanel);
  NetworkCombo = new QComboBox(CommandBarPanel);
  NetworkCombo->setEditable(true);
  ConnectionCombo = new QComboBox(CommandBarPanel);
  ConnectionCombo->setEditable(true);
  ConnectionCombo->setToolTip("Select a server connection");
  for (QWidget* w : std::initializer_list<QWidget*>{ConnectBtn, DisconnectBtn, ListBtn, ModeBtn,
                                                    SocketInfoPanel, NetworkCombo, ConnectionCombo})
    bar->addWidget(w);
  outer->addWidget(CommandBarPanel);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  ServerMessagePanel = new QWidget(Splitter1);
  auto* msg = new QVBoxLayout(ServerMessagePanel);
  msg->setContentsMargins(0, 0, 0, 0);
  msg->setSpacing(0);
  ServerMsgHeaderPanel = new QLabel("Server Information", ServerMessagePanel);
  TextScroller1 = statusview::Create(ServerMessagePanel);
  msg->addWidget(ServerMsgHeaderPanel);
  msg->addWidget(statusview::Widget(TextScroller1), 1);

  ChannelListPanel = new QWidget(Splitter1);
  auto* list = new QVBoxLayout(ChannelListPanel);
  list->setContentsMargins(0, 0, 0, 0);
  ChannelsHeaderPane = new QLabel("List of Channels", ChannelListPanel);
  ChannelList = new QListView(ChannelListPanel);
  ChannelListModel = new TChannelListModel(FServer->ChannelListItems, ChannelList);
  ChannelList->setModel(ChannelListModel);
  ChannelList->setItemDelegate(new TChannelListDelegate(ChannelList));
  // The view measures one row and takes its size for the others, which keeps a long channel list
  // quick; the delegate must give each row the same height.
  ChannelList->setUniformItemSizes(true);
  ChannelList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ChannelList->setSelectionMode(QAbstractItemView::SingleSelection);
  ChannelList->setDragEnabled(true);
  ProgressPanel = new QWidget(ChannelListPanel);
  auto* progress = new QHBoxLayout(ProgressPanel);
  progress->setContentsMargins(0, 0, 0, 0);
  ProgressGauge = new QProgressBar(ProgressPanel);
  progress->addWidget(ProgressGauge);
  list->addWidget(ChannelsHeaderPane);
  list->addWidget(ChannelList, 1);
  list->addWidget(ProgressPanel);
  ProgressPanel->hide();
  ChannelListPanel->hide();
  Splitter1->addWidget(ServerMessagePanel);
  Splitter1->addWidget(ChannelListPanel);
  Splitter1->setHandleWidth(6);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  outer->addWidget(Splitter1, 1);

  CmdLinePanel = new QWidget(this);
  auto* cmd = new QHBoxLayout(CmdLinePanel);
  cmd->setContentsMargins(0, 0, 0, 0);
  CmdLineEdit = new QPlainTextEdit(CmdLinePanel);
  CmdLineEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  CmdLineEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CmdLineEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CmdLineEdit->setContextMenuPolicy(Qt::CustomContextMenu);
  // Key presses reach eventFilter before the edit sees them; otherwise Enter would add a line
  // break instead of running the line.
  CmdLineEdit->installEventFilter(this);
  connect(CmdLineEdit, &QPlainTextEdit::textChanged, this, [this] {
    // The command line holds at most 512 characters.
    const QString text = CmdLineEdit->toPlainText();
    if (text.size() <= 512) return;
    // setPlainText would otherwise emit textChanged and enter this handler again. A paste of 600
    // characters leaves the first 512, with the cursor behind them.
    const QSignalBlocker block(CmdLineEdit);
    CmdLineEdit->setPlainText(text.left(512));
    CmdLineEdit->moveCursor(QTextCursor::End);
  });
  cmd->addWidget(CmdLineEdit);
  outer->addWidget(CmdLinePanel);

  connect(ConnectBtn, &QPushButton::clicked, this, Guarded([this] { FServer->ConnectBtnClick(); }));
  connect(DisconnectBtn, &QPushButton::clicked, this, Guarded([this] { FServer->DisconnectBtnClick(); }));
  connect(ListBtn, &QPushButton::clicked, this, Guarded([this] { FServer->ListBtnClick(); }));
  connect(ModeBtn, &QToolButton::clicked, this, Guarded([this] { ModeBtnClick(); }));
  // Each change of the text is kept in the connection, not just a choice from the list.
  // StateChanged must block this signal while it refills the combo.
  connect(ConnectionCombo, &QComboBox::editTextChanged, this,
          [this](const QString& Text) { FServer->ConnectionText = TypedText(Text); });
  // The combo is editable, so this runs while a name is being typed too, and each change reads the
  // server list file again.
  connect(NetworkCombo, &QComboBox::currentTextChanged, this, Guarded([this] { NetworkComboChange(); }));
  QWidget* view = statusview::Widget(TextScroller1);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this,
          [this, view](const QPoint& At) { ServerControlMenu->popup(view->mapToGlobal(At)); });
  connect(CmdLineEdit, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { CmdLineEditMenu->popup(CmdLineEdit->mapToGlobal(At)); });
  statusview::OnResize(TextScroller1, [this] { TextScroller1Resize(); });
  statusview::OnURLClick(TextScroller1,
                         [this](const std::string& Url, const std::vector<std::string>* Aliases) {
                           TextScroller1URLClick(Url, Aliases);
                         });
}

void TServerWindowForm::BuildMenus() {
  QMenu* server = MainMenu1->addMenu("&Server");
  ServerCommands1 = server;
  for (const TServerQuery& q : ServerQueries) {
    std::string command = q.Command;
    connect(server->addAction(q.Caption), &QAction::triggered, this, Guarded([this, command] {
              // ExecuteCommand gets a fresh copy on each click, so whatever it does to the string,
              // the next click starts from the full command.
              std::string line = command;
              FServer->ExecuteCommand(FServer.get(), line);
            }));
  }
  server->addSeparator();
  Logservertofile1 = server->addAction("Log server to file");
  Logservertofile1->setCheckable(true);
  connect(Logservertofile1, &QAction::triggered, this, Guarded([this] {
            // The click has already flipped the check mark. StateChanged then sets it from
            // FLogging, so that it shows whether the log really runs, even if it could not be
            // started.
            FServer->Logservertofile1Click();
            StateChanged();
          }));
  ChannelCommands1 = MainMenu1->addMenu("&Channel");

  ServerControlMenu = new QMenu(this);
  QMenu* away = ServerControlMenu->addMenu("Away");
  SetAway1 = away->addAction("Set Away");
  SetBack1 = away->addAction("Cancel Away");
  DCCSender1 = ServerControlMenu->addAction("DCC File Sender...");
  ShowCommandBar1 = ServerControlMenu->addAction("Show Command Bar");
  ShowCommandBar1->setCheckable(true);
  ShowCommandBar1->setChecked(true);
  DisableCTCP = ServerControlMenu->addAction("Disable CTCP");
  DisableCTCP->setCheckable(true);
  Rewrapwindowtext1 = ServerControlMenu->addAction("Rewrap window text");
  ServerControlMenu->addSeparator();
  Disconnect1 = ServerControlMenu->addAction("Disconnect");
  connect(SetAway1, &QAction::triggered, this, Guarded([this] { SetAway1Click(); }));
  connect(SetBack1, &QAction::triggered, this, Guarded([this] { SetBack1Click(); }));
  connect(DCCSender1, &QAction::triggered, this, Guarded([this] { DCCSender1Click(); }));
  connect(ShowCommandBar1, &QAction::triggered, this, Guarded([this] { ShowCommandBar1Click(); }));
  connect(DisableCTCP, &QAction::triggered, this,
          Guarded([this] { FServer->DisableCTCPChecked = DisableCTCP->isChecked(); }));
  connect(Rewrapwindowtext1, &QAction::triggered, this,
          Guarded([this] { statusview::Rewrap(TextScroller1); }));
  connect(Disconnect1, &QAction::triggered, this, Guarded([this] { FServer->DisconnectBtnClick(); }));

  CmdLineEditMenu = new QMenu(this);
  Paste1 = CmdLineEditMenu->addAction("Paste");
  Bold1 = CmdLineEditMenu->addAction("Bold");
  Bold1->setCheckable(true);
  Underlined1 = CmdLineEditMenu->addAction("Underlined");
  Underlined1->setCheckable(true);
  connect(Paste1, &QAction::triggered, CmdLineEdit, &QPlainTextEdit::paste);
  // 0x02 and 0x1F are the control characters that IRC clients use for bold and underline; they go
  // into the typed text itself.
  connect(Bold1, &QAction::triggered, this, [this] { InsertCmdLineText('\x02', Bold1); });
  connect(Underlined1, &QAction::triggered, this, [this] { InsertCmdLineText('\x1f', Underlined1); });
}

void TServerWindowForm::ShowAutoExecDialog() { TAutoExecForm::CreateWithFile(this, FServer->FProfileFile); }

// The form only shows the user's entries. A chosen one comes back as its tag, and the connection
// acts on it.
void TServerWindowForm::UserPopupChanged() {
  ApplyUserPopup(ServerControlMenu, FServer->FPopupMenu,
                 [this](int Tag) { GuardedCall([this, Tag] { FServer->UserPopupClick(Tag); }); });
}

// Loads the servers listed for the chosen network into the connection and has StateChanged show
// them.
void TServerWindowForm::NetworkComboChange() {
  FServer->NetworkText = TypedText(NetworkCombo->currentText());
  TStringList servers;
  std::string file = "SERVERS.INI";
  QualifyFileName("", file);
  ReadIniList(file, FServer->NetworkText, servers);
  FServer->ConnectionItems.clear();
  for (int i = 0; i < servers.Count(); ++i) FServer->ConnectionItems.push_back(servers[i]);
  const auto& items = FServer->ConnectionItems;
  // A server that the new network lists too stays chosen, otherwise the first one is taken: with
  // "b" and "c" listed, "a" becomes "b". An empty list leaves the text as it was, so a server
  // typed by hand survives a network that is not in the file.
  if (!items.empty() && std::find(items.begin(), items.end(), FServer->ConnectionText) == items.end())
    FServer->ConnectionText = items.front();
  StateChanged();
}

void TServerWindowForm::ApplyViewOptions() {
  const OptionsRecord& o = FServer->RuntimeOptions();
  TFontDesc desc;
  try {
    ParseFontString(o.ServerFont, desc);
  } catch (const std::exception&) {
    // A font setting that cannot be parsed must not stop the window: it gets size 9 with whatever
    // name and style desc holds by then.
    desc.Size = 9;
  }
  const QFont font = StyledFont(QApplication::font(), desc.Name, desc.Size, desc.Style);
  statusview::SetOptions(TextScroller1, o.EnhEvents, o.ScrollBufSz, font);
  CmdLineEdit->setFont(font);
  // Measures the font of the command line, so it has to follow setFont.
  AdjustEditHeight();
}

void TServerWindowForm::AdjustEditHeight() {
  const int h = QFontMetrics(CmdLineEdit->font()).height();
  const int s = QFontMetrics(QApplication::font()).height();
  CmdLinePanel->setFixedHeight(SetEditHeight(&FServer->RuntimeOptions(), h, s, 1));
}

// --- Life cycle ---------------------------------------------------------------------

QWidget* TServerWindowForm::Frame() {
  // Looked up at each call, because a window torn off or put back changes its parent. A kept
  // pointer could name a sub-window that is gone.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
  return this;
}

// Reached from the area's subWindowActivated for a hosted form, and from changeEvent for one that
// is a window of its own.
void TServerWindowForm::FormActivate() {
  CmdLineEdit->setFocus();
  ServerFormFrame().FormActivated(*this);
  if (FServer->FActivity) {
    // Cleared before the report, so that a frame that looks at the flag finds it already down.
    FServer->FActivity = false;
    ActivityChanged();
  }
}

// False keeps the window open, but not without effects: by then the network has been released, the
// channel windows closed and the placement saved. During a connect attempt the first close only
// cancels the attempt, and the user has to close again.
bool TServerWindowForm::FormCloseQuery() {
  FServer->ReleaseNetwork();
  FServer->CloseChannelWindows();
  // Whether the window goes or stays, its place is kept for the next one.
  Placement1.SetOwner(Frame());
  Placement1.SavePlacement();
  if (FServer->FConnecting || FServer->FSocksPending) {
    // A connect attempt runs: closing cancels it and keeps the window.
    FServer->CloseConnection();
    return false;
  }
  ServerFormFrame().FormClosing(*this);
  return true;
}

void TServerWindowForm::FormClose() {
  // Set before the disconnect, whose handlers may call back into the form: from here on closeEvent
  // accepts at once, StateChanged reports no caption to the frame, and RunCommandLine runs no
  // further line.
  FClosed = true;
  FServer->FWindowClosed = true;
  if (FServer->FRegistered) {
    // Say goodbye before the socket goes: the QUIT leaves at once instead
    // of waiting for the pacing timer that the close stops.
    FServer->NoFloodTimer.SetEnabled(false);
    FServer->DisconnectBtnClick();
    FServer->CloseConnection();
  }
  FServer->MaintainLog(false);
}

// Takes the view away first, so that a connection being torn down no longer calls a form that is
// going too. FServer is null afterwards, which StateChanged, TextScroller1Resize and event() test
// for; a second call does nothing.
void TServerWindowForm::FormDestroy() {
  if (!FServer) return;
  FServer->SetView(nullptr);
  FServer->MaintainLog(false);
  FServer.reset();
}

void TServerWindowForm::closeEvent(QCloseEvent* Event) {
  if (FClosed) {
    Event->accept();
    return;
  }
  // Stays false when FormCloseQuery throws, and the window stays open. If FormClose throws, it is
  // already true and the close goes through.
  bool accept = false;
  GuardedCall([&] {
    accept = FormCloseQuery();
    if (accept) FormClose();
  });
  if (accept)
    Event->accept();
  else
    Event->ignore();
}

bool TServerWindowForm::event(QEvent* Event) {
  // The saved placement goes to the window as it first shows: by then a
  // frame has placed its new window and leaves it where it is put.
  if (Event->type() == QEvent::Show && !FPlaced) {
    // Once only: a window that is hidden and shown again stays where the user has moved it.
    FPlaced = true;
    Placement1.SetOwner(Frame());
    Placement1.RestorePlacement();
  }
  // A form closed by one of its own commands stays until that command has
  // returned. The deletion is posted again only then: posted at once, a
  // nested loop (a prompt) would deliver it on every pass and spin.
  if (Event->type() == QEvent::DeferredDelete && FServer && FServer->CommandDepth() > 0) {
    // Returning true marks the deletion as handled, so Qt drops it; CommandsReturned posts a new
    // one.
    FDeleteHeld = true;
    return true;
  }
  return QWidget::event(Event);
}

// Must run with the command depth back at zero, or event() would hold the deletions again. The
// flags are cleared as they are read, so each held deletion is posted once. The form and its
// sub-window may both have one waiting.
void TServerWindowForm::CommandsReturned() {
  if (std::exchange(FDeleteHeld, false)) deleteLater();
  auto* sub = dynamic_cast<TServerSubWindow*>(parentWidget());
  if (sub && std::exchange(sub->DeleteHeld, false)) sub->deleteLater();
}

// The sub-window owns the form, so its deletion would take the form away under a running command,
// even with the form's own deletion held.
bool TServerSubWindow::event(QEvent* Event) {
  if (Event->type() == QEvent::DeferredDelete && CommandDepthBusy(Form)) {
    DeleteHeld = true;
    return true;
  }
  return QMdiSubWindow::event(Event);
}

void TServerWindowForm::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // Only for a form that is its own window. In a sub-window the main window's activation would
  // reach each hosted form, active or not.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow() && Frame() == this)
    GuardedCall([this] { FormActivate(); });
}

// --- Command line -------------------------------------------------------------------

bool TServerWindowForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == CmdLineEdit && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    // Stays false when a handler throws, and the edit then treats the key as usual.
    bool taken = false;
    GuardedCall(
        [&] { taken = CmdLineEditKeyDown(key->key(), key->modifiers()) || CmdLineEditKeyPress(key->key()); });
    return taken;
  }
  if (Watched == CmdLineEdit && Event->type() == QEvent::KeyRelease) return false;
  return QWidget::eventFilter(Watched, Event);
}

bool TServerWindowForm::CmdLineEditKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  // What the shared key handling may do to this window: put a text into the command line, with the
  // cursor at its end, and scroll the status view by a page. The history it walks through is the
  // one RunCommandLine adds to.
  const TInputKeyWidgets widgets{[this](const std::string& Text) {
                                   CmdLineEdit->setPlainText(DisplayText(Text));
                                   CmdLineEdit->moveCursor(QTextCursor::End);
                                 },
                                 [this](bool Up) { statusview::ScrollPage(TextScroller1, Up); }};
  // The command line has no multi-line editor.
  TServerWindow& server = *FServer;
  return HandleInputKey(server, nullptr, widgets, false, Modifiers, Key, server.FHistoryIndex,
                        &server.FCmdHistory);
}

// Qt reports the main key as Key_Return and the one on the number pad as Key_Enter. The format
// marks are taken back because the next line starts without any codes.
bool TServerWindowForm::CmdLineEditKeyPress(int Key) {
  if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return false;
  Bold1->setChecked(false);
  Underlined1->setChecked(false);
  RunCommandLine();
  return true;
}

// Runs the typed text line by line, as a paste can bring several. Lines that begin with '/' or '?'
// are commands; other text is reported as invalid, unless FVerbose is set. So "/MOTD" followed by
// a line "hello" runs the first and reports the second.
void TServerWindowForm::RunCommandLine() {
  // The memo is emptied first: a command may pump messages or close the
  // window, and nothing typed meanwhile must run twice.
  const QStringList lines = CmdLineEdit->toPlainText().split('\n');
  CmdLineEdit->clear();
  // Watches the form, while guard watches the connection and FClosed tells of a form that is
  // closed but not deleted yet. All three are tested after each command, since the next line would
  // use both objects again.
  QPointer<TServerWindowForm> self(this);
  for (const QString& typed : lines) {
    std::string text = TypedText(typed);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    if (!text.empty() && (text[0] == '/' || text[0] == '?')) {
      // Entered before the command runs, so one that fails can be recalled and corrected.
      AddInputHistory(&FServer->FCmdHistory, text.substr(0, 512));
      FServer->FHistoryIndex = -1;
      auto guard = FServer->LifeGuard();
      try {
        FServer->ProcessCommand(FServer.get(), text);
      } catch (const std::exception& e) {
        // The command may have thrown after its connection had gone, and then there is nowhere to
        // show the message.
        if (!guard.expired()) FServer->DisplayMessage(std::string(TypeTag(mtError)) + e.what());
      }
      if (!self || guard.expired() || FClosed) return;
    } else if (!text.empty() && !FServer->FVerbose) {
      FServer->DisplayMessage(TypeTag(mtError) + "-Invalid Command- " + text);
    }
  }
}

void TServerWindowForm::InsertCmdLineText(char Code, QAction* Check) {
  Check->setChecked(Check->isChecked());
  // Goes in whether the mark was just set or taken back, because the same character starts a
  // format and ends it.
  CmdLineEdit->insertPlainText(QString(QChar(Code)));
}

// --- Status view --------------------------------------------------------------------

void TServerWindowForm::AddLine(const std::string& Text) { statusview::Add(TextScroller1, Text); }
void TServerWindowForm::AddPCharLine(const std::string& Text) { statusview::AddLine(TextScroller1, Text); }

void TServerWindowForm::TextScroller1Resize() {
  // While the form is being destroyed, its child widgets outlive the connection, and a late resize
  // finds none.
  if (!FServer) return;
  if (FServer->RuntimeOptions().AutoWrap) statusview::Rewrap(TextScroller1);
  // A resize moves the end of the view: it is followed again, or new lines
  // would come in below the visible rows.
  statusview::ScrollToEnd(TextScroller1);
}

void TServerWindowForm::TextScroller1URLClick(const std::string& Url,
                                              const std::vector<std::string>* AliasList) {
  GuardedCall([&] {
    // With alias lines the click runs them on this connection, the address being their variable
    // "1"; a null list sends it to the browser.
    if (AliasList) {
      TCommandVariables vars{{"1", Url}};
      FServer->RunAliasLines(FServer.get(), *AliasList, FServer->FServerHost, vars);
    } else {
      BrowseUrlFromView(Url);
    }
  });
}

// --- Menu items ----------------------------------------------------------------------

void TServerWindowForm::SetAway1Click() {
  std::string text;
  TServerWindow& s = *FServer;
  // Taken before the prompt, because s may refer to a connection that is gone when the prompt
  // returns; it must not be touched before ClosedMeanwhile has been asked.
  auto guard = s.LifeGuard();
  bool ok = false;
  {
    // The prompt's loop runs the connection's handlers: a window closed
    // meanwhile goes only after the prompt.
    TCommandDepth depth(s);
    ok = Prompts().InputQuery("Set Away",
                              "Enter a message to be delivered to any users that send you messages while you "
                              "are away from your computer.",
                              text);
  }
  if (!ok || TServerWindow::ClosedMeanwhile(guard)) return;
  s.ProcessCommand(&s, "/AWAY " + text);
}

// In IRC an AWAY without a message ends the away state, so this is the command of SetAway1Click
// with no text.
void TServerWindowForm::SetBack1Click() {
  std::string line = "/AWAY";
  FServer->ExecuteCommand(FServer.get(), line);
}

void TServerWindowForm::DCCSender1Click() {
  OpenDccSender(*FServer, FServer.get(), "", TDccSenderMode::StatusView);
}

void TServerWindowForm::ModeBtnClick() {
  // Lives on the stack although it is a child of the form. Were the form deleted while the dialog
  // runs, it would delete the dialog as well; the raised command depth below prevents that.
  TUserModeDialog dialog(this);
  TServerWindow& s = *FServer;
  dialog.ModeInvisible->setChecked(s.FModeInvisible);
  dialog.ModeServerMsg->setChecked(s.FModeServerMsg);
  dialog.ModeWallops->setChecked(s.FModeWallops);
  auto guard = s.LifeGuard();
  bool ok = false;
  {
    // The dialog's loop runs the connection's handlers: a window closed
    // meanwhile goes only after the dialog.
    TCommandDepth depth(s);
    ok = dialog.exec() == QDialog::Accepted;
  }
  if (!ok || TServerWindow::ClosedMeanwhile(guard)) return;
  // The flags come before the command, since EncodeUserMode has no other way to learn the new
  // choice. A cancelled dialog leaves them and the server alone.
  s.FModeInvisible = dialog.ModeInvisible->isChecked();
  s.FModeServerMsg = dialog.ModeServerMsg->isChecked();
  s.FModeWallops = dialog.ModeWallops->isChecked();
  s.ProcessCommand(&s, "/MODE " + s.FNick + " " + s.EncodeUserMode());
}

void TServerWindowForm::ShowCommandBar1Click() { CommandBarPanel->setVisible(ShowCommandBar1->isChecked()); }

// --- TServerView ------------------------------------------------------------------------

void TServerWindowForm::StateChanged() {
  // Copies the connection's state to the widgets. It may be called at any time and as often as
  // needed.
  if (!FServer) return;
  const TServerWindow& s = *FServer;
  setWindowTitle(DisplayText(s.Caption));
  // The frame hears of real changes only, and of none once the window is closed.
  if (s.Caption != FTabCaption && !FClosed) {
    FTabCaption = s.Caption;
    ServerFormFrame().CaptionChanged(*this, FTabCaption);
  }
  ConnectBtn->setText(DisplayText(s.ConnectBtnCaption));
  ConnectBtn->setEnabled(s.ConnectBtnEnabled);
  DisconnectBtn->setEnabled(s.DisconnectBtnEnabled);
  ListBtn->setEnabled(s.ListBtnEnabled);
  ModeBtn->setEnabled(s.ModeBtnEnabled);
  SocketInfoPanel->setText(DisplayText(s.SocketInfoText));
  // An attempt counts as connected, so one that fails ends the connection too. Only the step from
  // true to false brings the command bar back: a bar hidden while offline stays hidden through
  // later calls.
  const bool connected = s.FRegistered || s.FConnecting || s.FSocksPending;
  if (FWasConnected && !connected) {
    // The connection ended: the command bar comes back for the next connect,
    // and no channel listing is in progress any more.
    ShowCommandBar1->setChecked(true);
    // setChecked does not emit triggered, so ShowCommandBar1Click will not run and the panel has
    // to be shown here.
    CommandBarPanel->setVisible(true);
    ProgressPanel->hide();
  }
  FWasConnected = connected;
  Logservertofile1->setChecked(s.FLogging);
  // clear() and addItem() change the edit text, and the handler of editTextChanged would write
  // that into ConnectionText, losing the value still to be shown below.
  const QSignalBlocker block(ConnectionCombo);
  ConnectionCombo->clear();
  for (const std::string& item : s.ConnectionItems) ConnectionCombo->addItem(DisplayText(item));
  // Comes last, because an empty combo makes the first item added its current text.
  ConnectionCombo->setEditText(DisplayText(s.ConnectionText));
}

void TServerWindowForm::FocusCommandLine() { CmdLineEdit->setFocus(); }

// A sub-window passes the close on to the form it holds, so closeEvent decides in both cases and
// may refuse.
void TServerWindowForm::CloseWindow() { Frame()->close(); }

// 1 minimizes, 2 maximizes and any other value restores the normal size. It acts on the frame,
// since a hosted form has no window state of its own to show.
void TServerWindowForm::SetWindowState(int State) {
  QWidget* frame = Frame();
  switch (State) {
    case 1:
      frame->showMinimized();
      break;
    case 2:
      frame->showMaximized();
      break;
    default:
      frame->showNormal();
      break;
  }
}

void TServerWindowForm::ClearView() { statusview::Clear(TextScroller1); }

bool TServerWindowForm::IsActiveWindow() const {
  // A sub-window that sits in no area counts as not active.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
  return isActiveWindow();
}

void TServerWindowForm::ActivityChanged() { ServerFormFrame().ActivityChanged(*this); }

}  // namespace vemba
