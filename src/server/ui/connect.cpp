/*
 * Edits the user section of a connection profile and, on Connect, saves it and tells the caller.
 * FProfileFile names the profile in force: LoadProfile fills the widgets from it, and UserSection
 * collects them again for saving. The network text decides which servers are offered. Each way of
 * closing ends in done(), which may refuse because of the email address, then runs FormClose, and
 * calls OnConnect last if the result was accepted. FCancelled carries the decision to skip the
 * address check from the closing handlers to FormCloseQuery.
 */
#include "server/ui/connect.h"

#include "server/ui/netexplorer.h"

#include "foundation/utils.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vemba {
namespace {

const char* const ProfileFilter = "All files (*.*)|*.*|Profiles (*.ini)|*.ini";
const char* const SaveProfileFilter = "Profiles (*.ini)|*.ini";

// Widget text goes to the settings through TypedText and comes back through DisplayText; a new
// field needs both conversions.
std::string Bytes(const QLineEdit* Edit) { return TypedText(Edit->text()); }
std::string Bytes(const QComboBox* Combo) { return TypedText(Combo->currentText()); }

QComboBox* NewEditableCombo(QWidget* Parent) {
  auto* c = new QComboBox(Parent);
  c->setEditable(true);
  // Otherwise pressing Enter would add the typed text to the list, which should hold only what was
  // read from the settings.
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

// A name typed without a folder lies in the program's folder.
std::string Qualified(std::string File) {
  QualifyFileName("", File);
  return File;
}

}  // namespace

// Replaces the list but keeps the text in the edit, even when no item matches it. The text must be
// read before clear() empties it, and adding the first item would otherwise make that item the
// current text. The combo's signals are blocked so that the refill does not look like a change.
void SetComboItems(QComboBox* Combo, const TStringList& Items) {
  const QString text = Combo->currentText();
  const QSignalBlocker block(Combo);
  Combo->clear();
  for (int i = 0; i < Items.Count(); ++i) Combo->addItem(DisplayText(Items[i]));
  Combo->setEditText(text);
}

TConnectionDialog::TConnectionDialog(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle(QStringLiteral("Server Connection"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setObjectName(QStringLiteral("ConnectionDialog"));

  NetworkCombo = NewEditableCombo(this);
  ConnectionCombo = NewEditableCombo(this);
  NameEdit = new QLineEdit(this);
  EmailEdit = new QLineEdit(this);
  NickEdit = new QLineEdit(this);
  // The limit applies to a nickname set from a profile as well as to a typed one.
  NickEdit->setMaxLength(NickEditLimit);
  NickEdit2 = new QLineEdit(this);
  NickEdit2->setMaxLength(NickEditLimit);
  Password = new QLineEdit(this);
  Password->setEchoMode(QLineEdit::Password);
  AutoConnect = new QCheckBox(QStringLiteral("Auto Connect"), this);
  ModeInvisible = new QCheckBox(QStringLiteral("Invisible on Server (+i)"), this);
  ModeServerMsg = new QCheckBox(QStringLiteral("Receive Server Messages (+s)"), this);
  ModeWallops = new QCheckBox(QStringLiteral("Wallops (+w)"), this);
  ProfileNameStatic = new QLabel(QStringLiteral("<Default>"), this);
  // Keeps "<Default>" and later file paths literal, since automatic detection could take angle
  // brackets for markup.
  ProfileNameStatic->setTextFormat(Qt::PlainText);
  EditServersBtn = new QPushButton(QStringLiteral("&Edit Server List"), this);
  SaveProfileBtn = new QPushButton(QStringLiteral("&Save Profile"), this);
  LoadBtn = new QPushButton(QStringLiteral("&Load Profile"), this);
  // What deleting a profile should remove is not settled; the button stays
  // without an action, and says so by being disabled.
  DeleteProfileBtn = new QPushButton(QStringLiteral("&Delete Profile"), this);
  DeleteProfileBtn->setEnabled(false);
  ConnectBtn = new QPushButton(QStringLiteral("&Connect"), this);
  ConnectBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);

  struct TNamed {
    QObject* Object;
    const char* Name;
  };
  // Only the first entry spells out TNamed: it fixes the element type of the list, which the bare
  // braces after it cannot do.
  for (const TNamed& n : {TNamed{NetworkCombo, "NetworkCombo"},
                          {ConnectionCombo, "ConnectionCombo"},
                          {NameEdit, "NameEdit"},
                          {EmailEdit, "EmailEdit"},
                          {NickEdit, "NickEdit"},
                          {NickEdit2, "NickEdit2"},
                          {Password, "Password"},
                          {AutoConnect, "AutoConnect"},
                          {ModeInvisible, "ModeInvisible"},
                          {ModeServerMsg, "ModeServerMsg"},
                          {ModeWallops, "ModeWallops"},
                          {ProfileNameStatic, "ProfileNameStatic"},
                          {EditServersBtn, "EditServersBtn"},
                          {SaveProfileBtn, "SaveProfileBtn"},
                          {LoadBtn, "LoadBtn"},
                          {DeleteProfileBtn, "DeleteProfileBtn"},
                          {ConnectBtn, "ConnectBtn"},
                          {CancelBtn, "CancelBtn"}})
    n.Object->setObjectName(QString::fromLatin1(n.Name));

  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("&Network"), NetworkCombo);
  fields->addRow(QStringLiteral("Se&rver"), ConnectionCombo);
  fields->addRow(QStringLiteral("&Full Name"), NameEdit);
  fields->addRow(QStringLiteral("E-&Mail"), EmailEdit);
  fields->addRow(QStringLiteral("N&ickname"), NickEdit);
  fields->addRow(QStringLiteral("&Alternate"), NickEdit2);
  fields->addRow(QStringLiteral("&Password"), Password);

  auto* modes = new QVBoxLayout;
  for (QCheckBox* b : {AutoConnect, ModeInvisible, ModeServerMsg, ModeWallops}) modes->addWidget(b);

  auto* profileButtons = new QHBoxLayout;
  for (QPushButton* b : {EditServersBtn, SaveProfileBtn, LoadBtn, DeleteProfileBtn})
    profileButtons->addWidget(b);
  auto* closeButtons = new QHBoxLayout;
  closeButtons->addStretch();
  closeButtons->addWidget(ConnectBtn);
  closeButtons->addWidget(CancelBtn);

  auto* top = new QVBoxLayout(this);
  top->addWidget(ProfileNameStatic);
  top->addLayout(fields);
  top->addLayout(modes);
  top->addLayout(profileButtons);
  top->addLayout(closeButtons);

  auto guarded = [this](void (TConnectionDialog::*Handler)()) {
    return [this, Handler] { GuardedCall([&] { (this->*Handler)(); }); };
  };
  connect(LoadBtn, &QPushButton::clicked, this, guarded(&TConnectionDialog::LoadBtnClick));
  connect(SaveProfileBtn, &QPushButton::clicked, this, guarded(&TConnectionDialog::SaveProfileBtnClick));
  connect(EditServersBtn, &QPushButton::clicked, this, guarded(&TConnectionDialog::EditServersBtnClick));
  connect(ConnectBtn, &QPushButton::clicked, this, guarded(&TConnectionDialog::ConnectBtnClick));
  connect(CancelBtn, &QPushButton::clicked, this, guarded(&TConnectionDialog::CancelBtnClick));
  // A change the user makes (a pick from the list or typing) reloads the
  // servers; text the dialog sets itself does not.
  connect(NetworkCombo, &QComboBox::activated, this, guarded(&TConnectionDialog::NetworkComboChange));
  // Fires for typing only, so each keystroke reloads the servers, while setEditText does not.
  connect(NetworkCombo->lineEdit(), &QLineEdit::textEdited, this,
          guarded(&TConnectionDialog::NetworkComboChange));

  // Comes last because loading the profile writes to nearly all the widgets created above.
  GuardedCall([this] { FormCreate(); });
}

bool TConnectionDialog::event(QEvent* Event) {
  if (Event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(Event);
}

void TConnectionDialog::ShowProfileName(const std::string& File) {
  // The path as the user picked it: folders and names keep their case.
  ProfileNameStatic->setText(DisplayText(File));
}

TUserSection TConnectionDialog::UserSection() const {
  TUserSection u;
  u.NetworkPref = Bytes(NetworkCombo);
  u.ServerPref = Bytes(ConnectionCombo);
  u.Name = Bytes(NameEdit);
  u.EMail = Bytes(EmailEdit);
  u.Nick1 = Bytes(NickEdit);
  u.Nick2 = Bytes(NickEdit2);
  u.Password = Bytes(Password);
  u.AutoConnect = AutoConnect->isChecked();
  u.ModeInvisible = ModeInvisible->isChecked();
  u.ModeServerMsg = ModeServerMsg->isChecked();
  u.ModeWallops = ModeWallops->isChecked();
  return u;
}

// The order of the first three steps matters. NetworkComboChange works from the network text just
// set and may put that network's first server in the server field; the stored server is set
// afterwards so that it wins. The explicit call is needed because setEditText does not trigger the
// handler.
void TConnectionDialog::SetUserSection(const TUserSection& User) {
  NetworkCombo->setEditText(DisplayText(User.NetworkPref));
  NetworkComboChange();
  ConnectionCombo->setEditText(DisplayText(User.ServerPref));
  NameEdit->setText(DisplayText(User.Name));
  EmailEdit->setText(DisplayText(User.EMail));
  NickEdit->setText(DisplayText(User.Nick1));
  NickEdit2->setText(DisplayText(User.Nick2));
  Password->setText(DisplayText(User.Password));
  AutoConnect->setChecked(User.AutoConnect);
  ModeInvisible->setChecked(User.ModeInvisible);
  ModeServerMsg->setChecked(User.ModeServerMsg);
  ModeWallops->setChecked(User.ModeWallops);
}

void TConnectionDialog::FormCreate() {
  // The file must be set before LoadProfile, which shows and reads the profile in force.
  FProfileFile = DefaultProfileFile();
  LoadProfile();
  FCancelled = false;
}

// Clears what an earlier Cancel left behind, so that a dialog shown again checks the email address
// on Connect.
void TConnectionDialog::FormActivate() { FCancelled = false; }

void TConnectionDialog::LoadProfile() {
  // The connection code loads a profile it names without a click on Load,
  // so the label follows the profile here.
  ShowProfileName(ProfileFile());
  // The user's values go in before the network list is filled. SetComboItems then keeps the loaded
  // network name, even one that is not in the list.
  SetUserSection(ReadUserSection(ProfileFile()));
  TStringList networks;
  ReadNetworkNames(networks);
  SetComboItems(NetworkCombo, networks);
  // Only a fallback: a profile that names a network keeps it, and one without gets the first known
  // name.
  if (NetworkCombo->currentText().isEmpty() && networks.Count() > 0)
    NetworkCombo->setEditText(DisplayText(networks[0]));
}

void TConnectionDialog::NetworkComboChange() {
  TStringList servers;
  ReadServerEntries(Bytes(NetworkCombo), servers);
  SetComboItems(ConnectionCombo, servers);
  // Preselects the first server of the new network. The server text stays as it was when the
  // network has no servers, or while the network list is still empty, as during the first load.
  if (NetworkCombo->count() > 0 && servers.Count() > 0) ConnectionCombo->setEditText(DisplayText(servers[0]));
}

// An empty problem text means the values can be stored. Otherwise the user is told why and the
// caller must stop before writing.
bool TConnectionDialog::CheckStorable(const TUserSection& User) {
  const std::string problem = CheckUserSection(User);
  if (problem.empty()) return true;
  Prompts().MessageBox(problem, "Error", MB_OK | MB_ICONEXCLAMATION);
  return false;
}

bool TConnectionDialog::CheckProfilePathFits(const std::string& File) {
  const std::string problem = CheckProfilePath(File);
  if (problem.empty()) return true;
  Prompts().MessageBox(problem, "Error", MB_OK | MB_ICONEXCLAMATION);
  return false;
}

bool TConnectionDialog::SaveProfile() {
  // Collected once, so the values that were checked are exactly the ones written. Both checks come
  // before the write, and a refusal leaves the file untouched.
  const TUserSection user = UserSection();
  if (!CheckProfilePathFits(ProfileFile()) || !CheckStorable(user)) return false;
  WriteUserSection(ProfileFile(), user);
  return true;
}

void TConnectionDialog::LoadBtnClick() {
  TFileDialogRequest request;
  request.Title = "Load profile";
  request.Filter = ProfileFilter;
  request.InitialDir = ProgramFolder();
  std::vector<std::string> files;
  // A cancelled dialog, an empty result and an empty name are all treated as no choice.
  if (!Prompts().OpenFileName(request, files) || files.empty() || files.front().empty()) return;
  const std::string file = Qualified(files.front());
  if (!CheckProfilePathFits(file)) return;
  // Assigned only after the path check, so a refused file leaves the present profile and its
  // fields alone, and before LoadProfile, which reads from the new file.
  FProfileFile = file;
  LoadProfile();
}

void TConnectionDialog::SaveProfileBtnClick() {
  const TUserSection user = UserSection();
  // Checked before the file dialog opens, so the user does not pick a name for values that cannot
  // be stored.
  if (!CheckStorable(user)) return;
  TFileDialogRequest request;
  request.Title = "Save profile as";
  request.Filter = SaveProfileFilter;
  request.FileName = ProfileFile();
  std::string chosen;
  if (!Prompts().SaveFileName(request, chosen) || chosen.empty()) return;
  const std::string file = Qualified(chosen);
  if (!CheckProfilePathFits(file)) return;
  // A failed copy raises before the dialog takes the new name.
  SaveProfileAs(ProfileFile(), file, user);
  ShowProfileName(file);
  FProfileFile = file;
}

void TConnectionDialog::EditServersBtnClick() {
  {
    // The inner scope destroys the editor before the lists are read again.
    TNetworkExplorer explorer(this);
    explorer.exec();
  }
  // The lists follow what the editor wrote; the texts the user sees stay.
  TStringList networks;
  ReadNetworkNames(networks);
  SetComboItems(NetworkCombo, networks);
  TStringList servers;
  // Does not go through NetworkComboChange, because that would replace the server text with the
  // first entry of the list.
  ReadServerEntries(Bytes(NetworkCombo), servers);
  SetComboItems(ConnectionCombo, servers);
}

void TConnectionDialog::ConnectBtnClick() {
  // When the profile cannot be saved, the reason has already been shown and the dialog stays open.
  if (!SaveProfile()) return;
  done(QDialog::Accepted);
}

void TConnectionDialog::CancelBtnClick() {
  FCancelled = true;
  done(QDialog::Rejected);
}

void TConnectionDialog::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  // A cancelled dialog may close with any address, even an empty or half-typed one.
  if (FCancelled) return;
  if (!IsValidEmail(Bytes(EmailEdit))) {
    Prompts().MessageBox("Invalid email address", "Error", MB_OK | MB_ICONINFORMATION);
    // Puts the user back in the field that has to be corrected, as the dialog stays open.
    EmailEdit->setFocus();
    CanClose = false;
  }
}

// Escape and the close box leave the way Cancel does: nothing is saved, so
// there is no address to check.
void TConnectionDialog::reject() { CancelBtnClick(); }

void TConnectionDialog::done(int Result) {
  // Any result but Accepted counts as a cancel, so the address check can hold back only an
  // accepted close.
  if (Result != QDialog::Accepted) FCancelled = true;
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) return;
  // Runs only once closing is certain, and before QDialog::done hides the dialog and stores the
  // result.
  FormClose();
  QDialog::done(Result);
  // OnConnect may be unset. It is called after the dialog has been hidden and receives the dialog
  // itself, so the handler can still read its fields.
  if (Result == QDialog::Accepted && OnConnect) OnConnect(*this);
}

}  // namespace vemba
