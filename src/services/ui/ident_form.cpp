/*
 * Gives the ident server a tool window whose check box starts and stops it. The settings fill the
 * edits on construction and are written back on destruction, so the edits hold the current values
 * in between. Each start copies them into the server, and the server's log lines come back to the
 * scroller through a callback. One global pointer holds the program's form; the functions at the
 * end create it when needed.
 */
#include "services/ui/ident_form.h"

#include "platform/prompts.h"
#include "platform/ui/form_builders.h"
#include "server/utility_ini.h"
#include "textview/ui/txtscrol.h"
#include "textview/line_codes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vemba {

TIdentServerForm* IdentServerForm = nullptr;

TIdentServerForm::TIdentServerForm(QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      Placement1(this, UtilityIniName, "IdentServerForm"),
      WinRoller1(this) {
  setObjectName(QStringLiteral("IdentServerForm"));
  setWindowTitle(QStringLiteral("Ident Server"));
  resize(300, 260);
  auto* grid = new QGridLayout(this);
  IdentEdit = new QLineEdit(this);
  SystemEdit = new QLineEdit(this);
  PortEdit = new QLineEdit(this);
  ActiveChkBox = new QCheckBox(QStringLiteral("Active"), this);
  TextScroller1 = new TTextScroller(this);
  grid->addWidget(new QLabel(QStringLiteral("Ident"), this), 0, 0);
  grid->addWidget(IdentEdit, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("System"), this), 1, 0);
  grid->addWidget(SystemEdit, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Port"), this), 2, 0);
  grid->addWidget(PortEdit, 2, 1);
  grid->addWidget(ActiveChkBox, 3, 1);
  grid->addWidget(TextScroller1, 4, 0, 1, 2);
  grid->setRowStretch(4, 1);
  // Made after the scroller its callback writes to and before FormCreate, which may already start
  // listening.
  FServer = std::make_unique<TIdentServer>([this](const std::string& Line) { TextScroller1->Add(Line); });
  // Connected before FormCreate on purpose: when the settings say enabled, checking the box there
  // emits toggled, and that is what starts the server.
  connect(ActiveChkBox, &QCheckBox::toggled, this, [this] { ActiveChkBoxClick(); });
  FormCreate();
}

TIdentServerForm::~TIdentServerForm() {
  FormDestroy();
  // Cleared only if it points to this form, so destroying another instance leaves the program's
  // one in place.
  if (IdentServerForm == this) IdentServerForm = nullptr;
}

void TIdentServerForm::FormCreate() {
  TextScroller1->SetShowGlyphs(true);
  TextScroller1->SetTextFont(font());
  const TIdentSettings settings = ReadIdentSettings();
  IdentEdit->setText(QString::fromStdString(settings.Ident));
  SystemEdit->setText(QString::fromStdString(settings.System));
  PortEdit->setText(QString::fromStdString(settings.Port));
  // Set even when the server is not started, so that ListeningPort can tell which port it would
  // use.
  FPort = IdentListenPort(settings.Port);
  if (settings.Enabled) ActiveChkBox->setChecked(true);
}

// Called from the destructor body, since it reads the child widgets, which the base class deletes
// later. The server is stopped before the settings are collected.
void TIdentServerForm::FormDestroy() {
  FServer->StopListening();
  TIdentSettings settings;
  // This saves the state of the box, not whether the server really listens: after a failed start
  // the box is still checked, and Enabled is saved as true.
  settings.Enabled = ActiveChkBox->isChecked();
  settings.System = SystemEdit->text().toStdString();
  settings.Port = PortEdit->text().toStdString();
  settings.Ident = IdentEdit->text().toStdString();
  WriteIdentSettings(settings);
  WinRoller1.SetRoller(false);
  Placement1.SavePlacement();
}

void TIdentServerForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  Placement1.RestorePlacement();
}

void TIdentServerForm::ActiveChkBoxClick() {
  if (ActiveChkBox->isChecked())
    IdentStartListening();
  else
    IdentStopListening();
}

// The edits are locked while the box is checked because their values are read only at the start; a
// later change would not reach the running server.
void TIdentServerForm::SetEditsEnabled(bool Enabled) {
  IdentEdit->setEnabled(Enabled);
  SystemEdit->setEnabled(Enabled);
  PortEdit->setEnabled(Enabled);
}

// A failure leaves the box checked and the edits disabled until the box is
// unchecked.
void TIdentServerForm::IdentStartListening() {
  SetEditsEnabled(false);
  FServer->Ident = IdentEdit->text().toStdString();
  FServer->System = SystemEdit->text().toStdString();
  // Stored before the attempt, so the error line below names the port that was tried.
  FPort = IdentListenPort(PortEdit->text().toStdString());
  try {
    FServer->StartListening(FPort);
  } catch (const std::exception& e) {
    TextScroller1->Add(TypeTag(mtError) + "Unable to start Ident Server on port " + std::to_string(FPort) +
                       ": " + e.what());
    Prompts().ShowMessage(std::string("Unable to start Ident Server\r") + e.what());
  }
}

void TIdentServerForm::IdentStopListening() {
  SetEditsEnabled(true);
  FServer->StopListening();
}

// Parent counts only on the first call; later calls return the existing form unchanged.
TIdentServerForm* CreateIdentServerForm(QWidget* Parent) {
  if (!IdentServerForm) IdentServerForm = new TIdentServerForm(Parent);
  return IdentServerForm;
}

// The registered builder gets the first try. If it leaves the pointer null, the last line creates
// a form without a parent; otherwise that line just returns the form.
TIdentServerForm* TheIdentServerForm() {
  if (!IdentServerForm) BuildForm("IdentServerForm");
  return CreateIdentServerForm(nullptr);
}

void ShowIdentServerForm() {
  TIdentServerForm* form = TheIdentServerForm();
  form->show();
  form->raise();
}

}  // namespace vemba
