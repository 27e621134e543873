/*
 * Runs the file server behind a single window that is made on demand and deletes itself when
 * closed. The form owns the server object, which reports back through two callbacks: one adds a
 * line to the log, the other refills the user list. The buttons act on the selected nicks, which
 * are the only link between a list row and a session. StartFileServerSession creates the form,
 * places it through the callbacks kept in Place and then passes the offer to the server. The
 * options dialog edits the server's record by reference, while the status dialog shows a copy of
 * one session's values.
 */
#include "services/ui/fserver_window.h"

#include "platform/messages.h"
#include "platform/prompts.h"
#include "textview/ui/txtscrol.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vemba {
namespace {

// A QPointer turns null by itself when the form is deleted on close, so the next session finds no
// window and makes a new one.
QPointer<TFileServerForm> Window;
// Read when the form is created and again when it is destroyed, so it has to be set before the
// first session starts. Empty callbacks are allowed.
TFileServerPlace Place;

QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

TFileServerForm::TFileServerForm(QWidget* Parent)
    : QWidget(Parent),
      FServer(TFileServer::TEvents{[this](const std::string& Line) { TextScroller1->Add(Line); },
                                   [this] { FillUserList(); }}) {
  setObjectName(QStringLiteral("FileServer"));
  setWindowTitle(QStringLiteral("File Server"));
  // Closing frees the form and FServer with it, so no pointer to the form may be kept across a
  // close except through Window.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(560, 320);
  auto* layout = new QHBoxLayout(this);
  TextScroller1 = new TTextScroller(this);
  TextScroller1->SetShowGlyphs(true);
  TextScroller1->SetMaxLines(256);
  layout->addWidget(TextScroller1, 1);
  auto* side = new QVBoxLayout;
  UsersLabel = new QLabel(QStringLiteral("Active Users"), this);
  UserList = new QListWidget(this);
  UserList->setObjectName(QStringLiteral("UserList"));
  // Sorting means that a row number says nothing about a session's position in Users(); rows are
  // matched to sessions by nick.
  UserList->setSortingEnabled(true);
  UserList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  UserStatusBtn = new QPushButton(QStringLiteral("User Status"), this);
  DisconnectBtn = new QPushButton(QStringLiteral("Disconnect User"), this);
  ShutDownBtn = new QPushButton(QStringLiteral("Server Shut Down"), this);
  ServerOptionsBtn = new QPushButton(QStringLiteral("Server Setup"), this);
  side->addWidget(UsersLabel);
  side->addWidget(UserList, 1);
  for (QPushButton* b : {UserStatusBtn, DisconnectBtn, ShutDownBtn, ServerOptionsBtn}) side->addWidget(b);
  layout->addLayout(side);
  connect(UserList, &QListWidget::itemSelectionChanged, this, [this] { UserListClick(); });
  connect(UserStatusBtn, &QPushButton::clicked, this,
          [this] { GuardedCall([this] { UserStatusBtnClick(); }); });
  connect(DisconnectBtn, &QPushButton::clicked, this,
          [this] { GuardedCall([this] { DisconnectBtnClick(); }); });
  connect(ShutDownBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { ShutDownBtnClick(); }); });
  connect(ServerOptionsBtn, &QPushButton::clicked, this,
          [this] { GuardedCall([this] { ServerOptionsBtnClick(); }); });
  // Nothing is selected yet, so this disables the two buttons that need a user.
  UserListClick();
  // Opened last because the server's callbacks write to TextScroller1 and UserList, which must
  // exist by then.
  FServer.Open();
}

// Remove is called from the destructor body, while the form's members and child widgets still
// exist. It runs however the form is destroyed, not just after a close.
TFileServerForm::~TFileServerForm() {
  if (Place.Remove) Place.Remove(this);
}

// Shuts the server down unless that was already done with the button, and saves the placement
// before the base class lets the close go on and the form is deleted.
void TFileServerForm::closeEvent(QCloseEvent* Event) {
  if (!FServer.IsShutDown()) FServer.ShutDownServer();
  Placement1.SavePlacement();
  QWidget::closeEvent(Event);
}

// A refill drops the selection, so the closing call to UserListClick disables the user buttons
// until a nick is selected again.
void TFileServerForm::FillUserList() {
  UserList->clear();
  for (const TConnectionObject* s : FServer.Users()) UserList->addItem(Q(s->Nick));
  UserListClick();
}

void TFileServerForm::UserListClick() {
  const bool any = !UserList->selectedItems().isEmpty();
  UserStatusBtn->setEnabled(any);
  DisconnectBtn->setEnabled(any);
}

void TFileServerForm::UserStatusBtnClick() {
  for (QListWidgetItem* item : UserList->selectedItems()) {
    const TConnectionObject* s = FServer.FindSession(item->text().toStdString());
    if (!s) continue;
    TFServerUserInfoForm dialog(*s, this);
    dialog.exec();
  }
}

// Works in two passes: the nicks are copied first, because a refill of UserList during a
// disconnect would delete the items that the loop is reading.
void TFileServerForm::DisconnectBtnClick() {
  std::vector<std::string> nicks;
  for (QListWidgetItem* item : UserList->selectedItems()) nicks.push_back(item->text().toStdString());
  for (const std::string& nick : nicks) FServer.DisconnectUser(nick);
}

void TFileServerForm::ShutDownBtnClick() { FServer.ShutDownServer(); }

void TFileServerForm::ServerOptionsBtnClick() { ShowFileServerOptions(FServer.Options(), this); }

// --- Options ----------------------------------------------------------------------

TFServerOptions::TFServerOptions(FileServerOptionsRec& Rec, QWidget* Parent) : QDialog(Parent), FRec(Rec) {
  setObjectName(QStringLiteral("FServerOptions"));
  setWindowTitle(QStringLiteral("File Server Options"));
  auto* form = new QFormLayout(this);
  HomeDirEdit = new QLineEdit(Q(Rec.DefaultHomedir), this);
  form->addRow(QStringLiteral("Default Home Dir"), HomeDirEdit);
  IdleSpin = new QSpinBox(this);
  // The spin box clamps what it is given to 0 to 1440. A stored value of 2000 would show as 1440,
  // and OK would then write 1440 back.
  IdleSpin->setRange(0, 24 * 60);
  IdleSpin->setValue(Rec.IdleTimeout);
  form->addRow(QStringLiteral("Idle Disconnect"), IdleSpin);
  auto* signon = new QHBoxLayout;
  SignonEdit = new QLineEdit(Q(Rec.SignonFile), this);
  SignonBtn = new QPushButton(QStringLiteral("..."), this);
  signon->addWidget(SignonEdit, 1);
  signon->addWidget(SignonBtn);
  form->addRow(QStringLiteral("Sign-on Msg File"), signon);
  MaxGetsSpin = new QSpinBox(this);
  // Clamped like the idle time: a stored -1 would show as 0 and be saved as 0 on OK.
  MaxGetsSpin->setRange(0, 1000000);
  MaxGetsSpin->setValue(Rec.DefaultMaxGets);
  form->addRow(QStringLiteral("Default Max Gets"), MaxGetsSpin);
  ForceDnsBox = new QCheckBox(QStringLiteral("Force reverse DNS resolution"), this);
  ForceDnsBox->setChecked(Rec.ForceDNS);
  // This box and the next only show their values. They can't be changed here, and Apply leaves
  // both fields of the record as they are.
  ForceDnsBox->setEnabled(false);
  OneConnectionBox = new QCheckBox(QStringLiteral("One connection per user"), this);
  OneConnectionBox->setChecked(Rec.OneConnection);
  OneConnectionBox->setEnabled(false);
  form->addRow(ForceDnsBox);
  form->addRow(OneConnectionBox);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  // Apply runs before accept, so the record is already updated and saved when exec() returns
  // Accepted. Cancel goes straight to reject and changes nothing.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Apply();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(SignonBtn, &QPushButton::clicked, this, [this] {
    TFileDialogRequest request;
    request.Title = "Load sign-on file";
    request.Filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
    request.FileName = SignonEdit->text().toStdString();
    std::vector<std::string> files;
    // The edit keeps its text when the prompt is cancelled or returns no file; of several files
    // only the first is taken.
    if (Prompts().OpenFileName(request, files) && !files.empty()) SignonEdit->setText(Q(files.front()));
  });
}

// Writes through the reference to the caller's record, which must therefore outlive the dialog,
// and then saves the whole record, including the two fields that the dialog does not change.
void TFServerOptions::Apply() {
  FRec.DefaultHomedir = HomeDirEdit->text().toStdString();
  FRec.IdleTimeout = IdleSpin->value();
  FRec.SignonFile = SignonEdit->text().toStdString();
  FRec.DefaultMaxGets = MaxGetsSpin->value();
  SaveFileServerOptions(FRec);
}

bool ShowFileServerOptions(FileServerOptionsRec& Rec, QWidget* Parent) {
  TFServerOptions dialog(Rec, Parent);
  return dialog.exec() == QDialog::Accepted;
}

// --- User status ---------------------------------------------------------------------

TFServerUserInfoForm::TFServerUserInfoForm(const TConnectionObject& Session, QWidget* Parent)
    : QDialog(Parent) {
  setObjectName(QStringLiteral("FServerUserInfoForm"));
  setWindowTitle(QStringLiteral("User Status"));
  // The values are copied as text here, so the dialog does not follow later changes and does not
  // need the session after construction.
  Fields = {{"Nickname:", Session.Nick},
            {"IP Address:", Session.Address},
            {"Home Dir:", Session.HomeDir},
            {"Current Dir:", Session.CurrentDir},
            {"IRC Network:", Session.NetworkName},
            {"Max Gets:", std::to_string(Session.MaxGets)},
            {"Get Count:", std::to_string(Session.GetCount)}};
  auto* form = new QFormLayout(this);
  for (const auto& [label, value] : Fields) form->addRow(Q(label), new QLabel(Q(value), this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

// --- The one window ------------------------------------------------------------------

void SetFileServerPlace(TFileServerPlace P) { Place = std::move(P); }

TFileServerForm* FileServerWindow() { return Window.data(); }

void StartFileServerSession(TServerWindow* Server, const std::string& Nick, const std::string& NetworkName,
                            const std::string& Home, const std::string& MaxGets) {
  // An existing window is reused as it stands; hosting and placement happen just once, on
  // creation.
  if (!Window) {
    Window = new TFileServerForm;
    if (Place.Host)
      Place.Host(Window);
    else
      Window->show();
    // Host may have put the form into an MDI frame. The frame is then what has to be moved and
    // measured, so it becomes the placement's owner before the placement is restored.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(Window->parentWidget()))
      Window->Placement1.SetOwner(frame);
    Window->Placement1.RestorePlacement();
  }
  // Without a server or a nick the call only makes sure that the window exists.
  if (Server && !Nick.empty()) Window->Server().OfferFileServer(*Server, Nick, NetworkName, Home, MaxGets);
}

}  // namespace vemba
