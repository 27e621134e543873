/*
 * Edits the speech program's path, DDE service and topic, and item format. TexttoSpeech1Click
 * fills a modal dialog from the shared Speech() object through SetSettings and reads it back
 * through Settings only after "OK". The line edits are the sole working copy, so a cancelled
 * dialog takes its edits with it. Text passes through DisplayText on the way into a field and
 * TypedText on the way out.
 */
#include "services/ui/speech_dialog.h"

#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/ui/dialog_buttons.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vemba {

TSpeechOptionsDialog::TSpeechOptionsDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("SpeechOptionsDialog"));
  setWindowTitle(QStringLiteral("Text To Speech Options"));
  auto* column = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Text to Speech"), this);
  auto* form = new QFormLayout(group);
  SpeechAppName = new QLineEdit(group);
  SpeechAppName->setObjectName(QStringLiteral("SpeechAppName"));
  // A program path keeps its case: the file system tells names apart by it.
  LookupBrowser = new QToolButton(group);
  LookupBrowser->setObjectName(QStringLiteral("LookupBrowser"));
  LookupBrowser->setText(QStringLiteral("..."));
  connect(LookupBrowser, &QToolButton::clicked, this, [this] { LookupBrowserClick(); });
  auto* appRow = new QHBoxLayout;
  appRow->addWidget(SpeechAppName);
  appRow->addWidget(LookupBrowser);
  form->addRow(QStringLiteral("Text to Speech Application"), appRow);
  SpeechServiceTopic = new QLineEdit(group);
  SpeechServiceTopic->setObjectName(QStringLiteral("SpeechServiceTopic"));
  SpeechServiceTopic->setPlaceholderText(QStringLiteral("MONOLOG | TALK"));
  form->addRow(QStringLiteral("Service/Topic"), SpeechServiceTopic);
  SpeechDDEFormat = new QLineEdit(group);
  SpeechDDEFormat->setObjectName(QStringLiteral("SpeechDDEFormat"));
  form->addRow(QStringLiteral("DDE Item Format"), SpeechDDEFormat);
  column->addWidget(group);
  const TDialogButtons buttons = AddDialogButtons(this, column);
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  HelpBtn->setText(QStringLiteral("&Help"));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TSpeechOptionsDialog::SetSettings(const TSpeechSettings& S) {
  SpeechAppName->setText(DisplayText(S.SpeechAppName));
  SpeechServiceTopic->setText(DisplayText(S.SpeechServiceTopic));
  SpeechDDEFormat->setText(DisplayText(S.SpeechDDEFormat));
}

// Builds a fresh value from the fields, so a setting added to TSpeechSettings must be copied here
// and in SetSettings, or "OK" puts it back to its default.
TSpeechSettings TSpeechOptionsDialog::Settings() const {
  TSpeechSettings s;
  s.SpeechAppName = TypedText(SpeechAppName->text());
  s.SpeechServiceTopic = TypedText(SpeechServiceTopic->text());
  s.SpeechDDEFormat = TypedText(SpeechDDEFormat->text());
  return s;
}

// The typed path goes to the file prompt as its starting name. Cancelling, or an answer without
// files, leaves the field alone; of several files the first is taken.
void TSpeechOptionsDialog::LookupBrowserClick() {
  TFileDialogRequest request;
  request.Title = "Locate Text to Speech";
  request.Filter = "Programs|*|All files|*";
  request.FileName = TypedText(SpeechAppName->text());
  std::vector<std::string> files;
  if (Prompts().OpenFileName(request, files) && !files.empty())
    SpeechAppName->setText(DisplayText(files.front()));
}

void TexttoSpeech1Click(QWidget* Main) {
  TSpeechOptionsDialog dialog(Main);
  // A reference, not a copy: the assignment after "OK" changes the program's own settings.
  TSpeech& speech = Speech();
  dialog.SetSettings(speech.Settings);
  if (dialog.exec() != QDialog::Accepted) return;
  // The new settings are in place before the link is closed, so a link opened afterwards finds
  // them.
  speech.Settings = dialog.Settings();
  LoadSpeechSettings(speech.Settings, true);
  speech.CloseLink();
}

}  // namespace vemba
