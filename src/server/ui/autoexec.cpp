/*
 * Edits a profile's command list as plain text, one command per line. Loading turns each stored
 * line into display text and joins them for the memo; saving splits the memo and converts back, so
 * the two paths must stay mirror images. Save closes the window only if the lines passed their
 * check, while Cancel and Escape close it without writing. The button handlers and the first load
 * run inside GuardedCall.
 */
#include "server/ui/autoexec.h"

#include "platform/help.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "server/autoexec.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vemba {

TAutoExecForm* TAutoExecForm::CreateWithFile(QWidget* Owner, const std::string& FileName) {
  auto* form = new TAutoExecForm(Owner, FileName);
  form->show();
  return form;
}

TAutoExecForm::TAutoExecForm(QWidget* Owner, const std::string& FileName)
    : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint), FFileName(FileName) {
  setObjectName(QStringLiteral("AutoExecForm"));
  setWindowTitle(QStringLiteral("IRC Autoexec"));
  // Closing the form also deletes it, so a pointer kept from CreateWithFile must not be used after
  // that.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(312, 172);
  // Needs the size set just above: for 312 by 172 the subtracted centre is (155, 85). Without a
  // primary screen the position is left to the window system.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  SaveBtn = new QPushButton(QStringLiteral("&Save"), this);
  SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  HelpBtn = new QPushButton(QStringLiteral("Help"), this);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {SaveBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
  auto* top = new QVBoxLayout(this);
  top->addWidget(Memo);
  top->addLayout(buttons);

  auto guarded = [this](void (TAutoExecForm::*Handler)()) {
    return [this, Handler] { GuardedCall([&] { (this->*Handler)(); }); };
  };
  connect(SaveBtn, &QPushButton::clicked, this, guarded(&TAutoExecForm::SaveBtnClick));
  connect(CancelBtn, &QPushButton::clicked, this, guarded(&TAutoExecForm::CancelBtnClick));
  connect(HelpBtn, &QPushButton::clicked, this, guarded(&TAutoExecForm::HelpBtnClick));

  GuardedCall([this] { FormCreate(); });
}

void TAutoExecForm::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    CancelBtn->click();
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TAutoExecForm::LoadSettings() {
  TStringList lines;
  LoadAutoExec(FFileName, lines);
  QStringList shown;
  for (int i = 0; i < lines.Count(); ++i) shown << DisplayText(lines[i]);
  Memo->setPlainText(shown.join(QLatin1Char('\n')));
}

bool TAutoExecForm::SaveSettings() {
  TStringList lines;
  // An empty memo still gives one empty line, and text that ends in a newline gives an empty last
  // line.
  for (const QString& line : Memo->toPlainText().split(QLatin1Char('\n'))) lines.Add(TypedText(line));
  const std::string problem = CheckProfileLines(lines);
  if (!problem.empty()) {
    Prompts().MessageBox(problem, "Error", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  SaveAutoExec(FFileName, lines);
  return true;
}

void TAutoExecForm::FormCreate() { LoadSettings(); }

void TAutoExecForm::SaveBtnClick() {
  // A refused save leaves the window open with the typed text intact, so the user can correct it.
  if (SaveSettings()) close();
}

void TAutoExecForm::CancelBtnClick() { close(); }

void TAutoExecForm::HelpBtnClick() { ShowHelpContext(HelpContext); }

}  // namespace vemba
