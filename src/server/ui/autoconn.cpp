/*
 * Lets the user edit the list of profiles loaded at startup. The constructor builds the widgets
 * and then loads the list file into the list box. Add and Remove change only the list box and set
 * FChanged; the file is written in one place, FormCloseQuery, when done() asks whether the dialog
 * may close and the user answers Yes.
 */
#include "server/ui/autoconn.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "server/autoconn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vemba {

TAutoConnSetupForm::TAutoConnSetupForm(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("AutoConnSetupForm"));
  setWindowTitle(QStringLiteral("Auto-Connections Setup"));
  setModal(true);

  Label1 = new QLabel(QStringLiteral("Auto load profiles on startup"), this);
  ProfileListBox = new QListWidget(this);
  ProfileListBox->setObjectName(QStringLiteral("ProfileListBox"));
  Addbtn = new QPushButton(QStringLiteral("Add"), this);
  Addbtn->setObjectName(QStringLiteral("Addbtn"));
  DelBtn = new QPushButton(QStringLiteral("Remove"), this);
  DelBtn->setObjectName(QStringLiteral("DelBtn"));
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  // In a QDialog push buttons are auto-default unless told otherwise, so Enter in the list could
  // press one of them.
  for (QPushButton* b : {Addbtn, DelBtn, CloseBtn}) b->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {Addbtn, DelBtn}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(CloseBtn);
  auto* top = new QVBoxLayout(this);
  top->addWidget(Label1);
  top->addWidget(ProfileListBox);
  top->addLayout(buttons);

  // The returned lambda holds copies of this and Handler, because it runs on clicks long after
  // this local helper is gone.
  auto guarded = [this](void (TAutoConnSetupForm::*Handler)()) {
    return [this, Handler] { GuardedCall([&] { (this->*Handler)(); }); };
  };
  connect(Addbtn, &QPushButton::clicked, this, guarded(&TAutoConnSetupForm::AddbtnClick));
  connect(DelBtn, &QPushButton::clicked, this, guarded(&TAutoConnSetupForm::DelBtnClick));
  connect(CloseBtn, &QPushButton::clicked, this, guarded(&TAutoConnSetupForm::CloseBtnClick));

  // Comes last because loading fills ProfileListBox, which must exist by then.
  GuardedCall([this] { FormCreate(); });
}

// item() gives null for an index outside the list, so such an index yields an empty string.
std::string TAutoConnSetupForm::Entry(int Index) const {
  const QListWidgetItem* item = ProfileListBox->item(Index);
  if (!item) return {};
  return item->data(Qt::UserRole).toByteArray().toStdString();
}

// Giving the list box as parent appends the item and makes the list its owner. FChanged is left to
// the caller, so loading does not count as a change.
void TAutoConnSetupForm::AddEntry(const std::string& Name) {
  auto* item = new QListWidgetItem(DisplayText(Name), ProfileListBox);
  // The shown text is decoded for the eye; the file gets the bytes back.
  item->setData(Qt::UserRole, QByteArray::fromStdString(Name));
}

// Appends without clearing the list box, so it is meant to run once per dialog.
void TAutoConnSetupForm::FormCreate() {
  FFileName = AutoConnFileName();
  FChanged = false;
  TStringList lines;
  ReadAutoConnList(FFileName, lines);
  for (int i = 0; i < lines.Count(); ++i) AddEntry(lines[i]);
}

void TAutoConnSetupForm::AddbtnClick() {
  TFileDialogRequest request;
  request.Title = "Add profile to startup";
  request.Filter = "All files (*.*)|*.*|Profiles (*.ini)|*.ini";
  request.InitialDir = ProgramFolder();
  std::vector<std::string> files;
  if (!Prompts().OpenFileName(request, files) || files.empty()) return;
  // The name as picked: on this system folders and names differ by case.
  const std::string& name = files.front();
  if (!IsListableProfileName(name)) {
    Prompts().MessageBox("This file name cannot be listed: it holds a line break", "Error",
                         MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  AddEntry(name);
  FChanged = true;
}

void TAutoConnSetupForm::DelBtnClick() {
  const int row = ProfileListBox->currentRow();
  // The current row can be unselected, and then nothing is removed.
  if (row < 0 || !ProfileListBox->currentItem() || !ProfileListBox->currentItem()->isSelected()) return;
  // takeItem hands ownership back to the caller, so the item must be deleted here.
  delete ProfileListBox->takeItem(row);
  FChanged = true;
}

void TAutoConnSetupForm::CloseBtnClick() { close(); }

// Without changes it agrees at once and the file is not touched. Yes and No leave FChanged set, so
// Changed() still tells the owner of edits after closing.
void TAutoConnSetupForm::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  if (!FChanged) return;
  switch (Prompts().MessageBox("Save startup connection settings?", "Confirm",
                               MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: {
      TStringList lines;
      // Collects the stored bytes in row order, not the decoded text on show.
      for (int i = 0; i < ProfileListBox->count(); ++i) lines.Add(Entry(i));
      try {
        WriteAutoConnList(FFileName, lines);
      } catch (...) {
        // Reported as every file error is; the editor stays open with the list.
        HandleException(std::current_exception());
        CanClose = false;
      }
      break;
    }
    case IDNO:
      break;
    // Cancel, or any answer other than Yes or No, keeps the dialog open with its edits.
    default:
      CanClose = false;
  }
}

// Escape, the title bar and close() all arrive here through reject(), so the question cannot be
// bypassed by them. Skipping QDialog::done leaves the dialog visible and its modal loop running.
void TAutoConnSetupForm::done(int Result) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose) QDialog::done(Result);
}

}  // namespace vemba
