/*
 * Runs the channel list filter dialog and applies its result to the server window's list.
 * EditChannelListFilter fills the selection fields, runs the dialog modally, and on OK copies the
 * fields back and rebuilds the list. The hiding settings take another path: the dialog loads them
 * when it is built and OK writes them, before the rebuild reads them again. A key, if set, is
 * asked for before the advanced group opens, and a changed key must be confirmed before the group
 * closes or OK goes through.
 */
#include "server/ui/chanlist_dialog.h"

#include "foundation/utils.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/ui/dialog_buttons.h"
#include "server/servwin.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vemba {

TPassword::TPassword(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("Password"));
  setWindowTitle(QStringLiteral("Password"));
  Prompt = new QLabel(QStringLiteral("Enter your password:"), this);
  Password = new QLineEdit(this);
  Password->setEchoMode(QLineEdit::Password);
  auto* top = new QVBoxLayout(this);
  top->addWidget(Prompt);
  top->addWidget(Password);
  const TDialogButtons buttons = AddDialogButtons(this, top, TDialogHelp::Without);
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  // OK only ends the prompt; comparing the text with a key is left to the code that opened it.
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TChannelListDialog::TChannelListDialog(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("ChannelListDialog"));
  setWindowTitle(QStringLiteral("Filter Channel List"));
  ChannelMask = new QLineEdit(this);
  TopicMask = new QLineEdit(this);
  MinEdit = new QLineEdit(this);
  MaxEdit = new QLineEdit(this);
  const TDialogButtons standard = MakeDialogButtons(this);
  OKBtn = standard.OK;
  CancelBtn = standard.Cancel;
  HelpBtn = standard.Help;
  HelpBtn->setText(QStringLiteral("&Help"));
  // The help window comes with the program's help text; until then the
  // button has no action and says so by being disabled.
  HelpBtn->setEnabled(false);
  AdvancedBtn = new QPushButton(QStringLiteral("&Advanced >>"), this);
  AdvancedGroup = new QGroupBox(QStringLiteral("Advanced Options"), this);
  FilteredWords = new QLineEdit(AdvancedGroup);
  ChanListKey = new QLineEdit(AdvancedGroup);
  ChanListKey->setEchoMode(QLineEdit::Password);
  ChanListKey->setMaxLength(MaxChannelListKeyLength);
  SaveChanList = new QCheckBox(QStringLiteral("Always save channel list"), AdvancedGroup);
  HideNonAlpha =
      new QCheckBox(QStringLiteral("Hide channels starting with non alphanumeric characters"), AdvancedGroup);

  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("Channel Filter"), ChannelMask);
  fields->addRow(QStringLiteral("Topic Filter"), TopicMask);
  fields->addRow(QStringLiteral("Min. Members"), MinEdit);
  fields->addRow(QStringLiteral("Max. Members"), MaxEdit);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn, AdvancedBtn}) buttons->addWidget(b);
  buttons->addStretch();
  auto* upper = new QHBoxLayout;
  upper->addLayout(fields, 1);
  upper->addLayout(buttons);
  auto* advanced = new QVBoxLayout(AdvancedGroup);
  advanced->addWidget(
      new QLabel(QStringLiteral("Hide channels containing the following words"), AdvancedGroup));
  advanced->addWidget(FilteredWords);
  auto* key = new QFormLayout;
  key->addRow(QStringLiteral("Password Protect"), ChanListKey);
  advanced->addLayout(key);
  advanced->addWidget(SaveChanList);
  advanced->addWidget(HideNonAlpha);
  auto* top = new QVBoxLayout(this);
  // The dialog follows its layout's size hint, so it grows and shrinks as the advanced group is
  // shown and hidden.
  top->setSizeConstraint(QLayout::SetFixedSize);
  top->addLayout(upper);
  top->addWidget(AdvancedGroup);

  auto guarded = [this](void (TChannelListDialog::*Handler)()) {
    return [this, Handler] { GuardedCall([&] { (this->*Handler)(); }); };
  };
  connect(AdvancedBtn, &QPushButton::clicked, this, guarded(&TChannelListDialog::AdvancedBtnClick));
  connect(OKBtn, &QPushButton::clicked, this, guarded(&TChannelListDialog::OKBtnClick));
  // textEdited fires for the user's edits but not for clear(), so emptying the field in
  // CheckListPassword does not count as a new key.
  connect(ChanListKey, &QLineEdit::textEdited, this, [this] { FKeyEdited = true; });
  GuardedCall([this] { FormCreate(); });
}

void TChannelListDialog::FormCreate() {
  SetAdvancedOpen(false);
  LoadSettings();
}

void TChannelListDialog::SetAdvancedOpen(bool Open) {
  FAdvancedOpen = Open;
  AdvancedGroup->setVisible(Open);
  AdvancedGroup->setEnabled(Open);
  AdvancedBtn->setText(Open ? QStringLiteral("&Advanced <<") : QStringLiteral("&Advanced >>"));
}

void TChannelListDialog::LoadSettings() {
  const TChannelListSettings s = ReadChannelListSettings();
  FListKey = s.Key;
  FilteredWords->setText(DisplayText(s.FilteredOut));
  SaveChanList->setChecked(s.SaveChanList);
  HideNonAlpha->setChecked(s.HideNonAlpha);
}

// Also correct when the advanced group was never opened: its hidden widgets still hold what
// LoadSettings put there, and the key comes from FListKey, not from the edit.
bool TChannelListDialog::SaveSettings() {
  TChannelListSettings s;
  s.Key = FListKey;
  s.FilteredOut = TypedText(FilteredWords->text());
  s.SaveChanList = SaveChanList->isChecked();
  s.HideNonAlpha = HideNonAlpha->isChecked();
  return WriteChannelListSettings(s);
}

bool TChannelListDialog::AskKey(const char* PromptText, std::string& Key) {
  TPassword prompt(this);
  prompt.Prompt->setText(QString::fromLatin1(PromptText));
  if (prompt.exec() != QDialog::Accepted) return false;
  // Lower-casing makes the comparison ignore ASCII case: "Secret" and "SECRET" both become
  // "secret". Key is left untouched when the prompt is cancelled.
  Key = AsciiLowerCase(TypedText(prompt.Password->text()));
  return true;
}

// Without a key there is no prompt. A cancelled prompt and a wrong key give the same false, and
// AdvancedBtnClick beeps for both.
bool TChannelListDialog::AskListPassword() {
  if (FListKey.empty()) return true;
  std::string key;
  return AskKey("Enter your password:", key) && key == FListKey;
}

bool TChannelListDialog::CheckListPassword() {
  const std::string typed = AsciiLowerCase(TypedText(ChanListKey->text()));
  // Nothing is asked when the field was not edited or repeats the key in force. A field that was
  // edited and then emptied is a new, empty key: once confirmed with an empty prompt, it removes
  // the protection.
  if (!FKeyEdited || typed == FListKey) return true;
  std::string key;
  // On a cancel or a mismatch the old key stays in force, and the edit keeps its text and its
  // edited flag, so the next attempt asks again.
  if (!AskKey("Confirm new password:", key) || key != typed) return false;
  FListKey = typed;
  // The new key is in force; the edit keeps no copy of it.
  ChanListKey->clear();
  FKeyEdited = false;
  return true;
}

void TChannelListDialog::AdvancedBtnClick() {
  if (!FAdvancedOpen) {
    if (AskListPassword())
      SetAdvancedOpen(true);
    else
      Prompts().Beep();
  } else {
    if (CheckListPassword())
      SetAdvancedOpen(false);
    else
      Prompts().Beep();
  }
}

void TChannelListDialog::OKBtnClick() {
  if (!CheckListPassword()) return;
  // A failed write is reported but does not hold the dialog open, so the selection fields are
  // still applied.
  if (!SaveSettings())
    Prompts().MessageBox("Unable to save the channel list settings", "Error", MB_OK | MB_ICONERROR);
  accept();
}

bool EditChannelListFilter(TServerWindow& Server, int32_t& MinMembers, int32_t& MaxMembers,
                           std::string& ChannelMask, std::string& TopicMask, QWidget* Owner) {
  TChannelListDialog dialog(Owner);
  // A negative count stands for no limit and is shown as an empty field.
  if (MinMembers > -1) dialog.MinEdit->setText(QString::number(MinMembers));
  if (MaxMembers > -1) dialog.MaxEdit->setText(QString::number(MaxMembers));
  dialog.ChannelMask->setText(DisplayText(ChannelMask));
  dialog.TopicMask->setText(DisplayText(TopicMask));
  // Taken before the dialog's loop starts, because the server window can be closed while that loop
  // runs. The check after exec() must come before any use of Server or of the reference
  // parameters, which may be fields of that window.
  const auto guard = Server.LifeGuard();
  int result;
  {
    // The dialog's loop lets the connection's messages run.
    TCommandDepth depth(Server);
    result = dialog.exec();
  }
  if (result != QDialog::Accepted || TServerWindow::ClosedMeanwhile(guard)) return false;
  // Both counts fall back to -1 and change only when their text parses, so " 25 " in the first
  // field and a refused text in the second give 25 and -1.
  MinMembers = -1;
  MaxMembers = -1;
  ChannelMask = TypedText(dialog.ChannelMask->text());
  TopicMask = TypedText(dialog.TopicMask->text());
  int32_t n = 0;
  if (StrToIntStrict(TypedText(dialog.MinEdit->text().trimmed()), n)) MinMembers = n;
  if (StrToIntStrict(TypedText(dialog.MaxEdit->text().trimmed()), n)) MaxMembers = n;
  TChannelListHiding hiding;
  // The hiding rules are not taken from the dialog's widgets, so this depends on OKBtnClick having
  // saved them before it accepted.
  ReadChannelListFilter(hiding);
  const TChannelListSelection selection{MinMembers, MaxMembers, ChannelMask, TopicMask};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The rebuild works on a copy, so an exception leaves the window's list as it was.
    std::vector<std::string> entries = Server.ChannelListItems;
    RebuildChannelListEntries(entries, hiding, selection);
    Server.ChannelListItems = std::move(entries);
  } catch (...) {
    // Override cursors stack, so each one set must be restored once, on the failing path as well
    // as on the normal one.
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  Server.ChannelListHeader = std::to_string(Server.ChannelListItems.size()) + " Channels";
  return true;
}

}  // namespace vemba
