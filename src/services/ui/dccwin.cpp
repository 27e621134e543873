/*
 * Puts DCC file transfers on screen: a modal question for an incoming offer, then one window for
 * each running session. InstallDccWindows hands a front end to the DCC code, which calls it to ask
 * about an offer or to show a session. A transfer window holds a plain pointer to its session and
 * hooks the session's OnChanged and OnClose; changes start a short timer whose timeout copies the
 * session's figures into the labels. Closing the window passes through Detach, which unhooks the
 * callbacks before telling the session that its window is gone.
 */
#include "services/ui/dccwin.h"

#include "platform/prompts.h"
#include "services/dcc_commands.h"
#include "services/dccget.h"
#include "services/dccsend.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vemba {
namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Only '/' counts as a separator: "/dl/a.txt" gives "a.txt", a path without a slash comes back
// whole, and one ending in a slash gives an empty name.
std::string FileNamePart(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

class TWindowFrontEnd final : public TDccFrontEnd {
 public:
  // Blocks in a modal loop until the user answers. Target goes to the dialog by reference, so a
  // rename made there is already in the caller's string on return. The result is 1 to accept, 4 to
  // resume and 2 to cancel.
  int ConfirmOffer(const std::string& Nick, std::string& Target) override {
    TDCCConfirmWindow dialog(nullptr, Nick, Target);
    dialog.exec();
    return dialog.Result();
  }
  void ShowGet(TDccGet& Session) override { Show(Session, Session.Offer().AutoMin); }
  void ShowSend(TDccSend& Session) override { Show(Session, false); }

 private:
  static void Show(TDccTransfer& Session, bool Minimized) {
    // No pointer to the window is kept here: it has no parent and deletes itself on close, through
    // the attribute its constructor sets.
    auto* w = new TDCCTransferWindow(Session);
    // A transfer can start while the user is typing elsewhere, so the new window must not take the
    // keyboard focus.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    if (Minimized)
      w->showMinimized();
    else
      w->show();
  }
};
// Has static storage because SetDccFrontEnd is given its address; a local object would leave that
// pointer dangling.
TWindowFrontEnd WindowFrontEnd;

}  // namespace

// Splits the path to preset the dialog: "/dl/a.txt" opens in "/dl" with "a.txt" filled in. A
// cancelled dialog and an empty choice both return 2 and leave FileName as it was.
int AskRenameTarget(std::string& FileName) {
  TFileDialogRequest r;
  r.Title = "Rename target file";
  r.Filter = "All Files (*.*)|*.*";
  const size_t slash = FileName.find_last_of('/');
  r.InitialDir = slash == std::string::npos ? std::string() : FileName.substr(0, slash);
  r.FileName = FileNamePart(FileName);
  std::string chosen;
  if (!Prompts().SaveFileName(r, chosen) || chosen.empty()) return 2;
  FileName = chosen;
  return 1;
}

void InstallDccWindows() {
  InstallDccSubsystem();
  SetDccFrontEnd(&WindowFrontEnd);
}

// --- TDCCConfirmWindow ------------------------------------------------------------

TDCCConfirmWindow::TDCCConfirmWindow(QWidget* Owner, const std::string& Nick, std::string& FileName)
    : QDialog(Owner), FFileName(FileName) {
  // FFileName is a reference to the caller's string, which must therefore outlive the dialog.
  setWindowTitle("Confirm DCC Transaction");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  NameLabel = new QLabel(Q(Nick + " is attempting to transfer the following file..."), this);
  FileNameLabel = new QLabel(this);
  QFont bold = FileNameLabel->font();
  bold.setBold(true);
  FileNameLabel->setFont(bold);
  FileNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(NameLabel);
  layout->addWidget(FileNameLabel);
  ExistingGroup = new QGroupBox("Existing File Information", this);
  auto* form = new QFormLayout(ExistingGroup);
  ExistingName = new QLabel(ExistingGroup);
  ExistingSize = new QLabel(ExistingGroup);
  ExistingDate = new QLabel(ExistingGroup);
  form->addRow(ExistingName);
  form->addRow("Size:", ExistingSize);
  form->addRow("Date:", ExistingDate);
  layout->addWidget(ExistingGroup);
  auto* buttons = new QHBoxLayout;
  AcceptBtn = new QPushButton("&Accept", this);
  ResumeBtn = new QPushButton("&Resume", this);
  RenameBtn = new QPushButton("Re&name", this);
  CancelBtn = new QPushButton("Cancel", this);
  for (QPushButton* b : {AcceptBtn, ResumeBtn, RenameBtn, CancelBtn}) buttons->addWidget(b);
  layout->addLayout(buttons);
  AcceptBtn->setDefault(true);
  connect(AcceptBtn, &QPushButton::clicked, this, [this] {
    FResult = 1;  // IDOK
    accept();
  });
  // Resume also ends with accept(), so the QDialog result cannot tell it from Accept; callers have
  // to read Result(). Dismissing the dialog with Escape sets nothing and leaves FResult at its
  // initial 2, a cancel.
  connect(ResumeBtn, &QPushButton::clicked, this, [this] {
    FResult = 4;  // IDRETRY
    accept();
  });
  connect(RenameBtn, &QPushButton::clicked, this, [this] { RenameBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    FResult = 2;
    reject();
  });
  ShowTarget();
}

// Runs at construction and again after each rename, since whether a file exists depends on the
// current target. Resume is enabled only when a regular file is there; a missing path or a
// directory disables it and hides the details.
void TDCCConfirmWindow::ShowTarget() {
  // The whole target path: the user sees where the file lands.
  FileNameLabel->setText(Q(FFileName));
  const QFileInfo info(Q(FFileName));
  const bool exists = info.isFile();
  ResumeBtn->setEnabled(exists);
  ExistingGroup->setVisible(exists);
  if (exists) {
    ExistingName->setText(Q(FFileName));
    ExistingSize->setText(QString::number(info.size()));
    const QLocale locale;
    ExistingDate->setText(locale.toString(info.lastModified().date(), QLocale::ShortFormat) + " " +
                          locale.toString(info.lastModified().time(), QLocale::LongFormat));
  }
  // Showing or hiding the group changes the height needed, so the dialog is fitted again.
  adjustSize();
}

// The dialog stays open after a rename. The new path is written through to the caller's string at
// once, not when the dialog is accepted.
void TDCCConfirmWindow::RenameBtnClick() {
  std::string name = FFileName;
  if (AskRenameTarget(name) != 1) return;
  FFileName = name;
  ShowTarget();
}

// --- TDCCTransferWindow -------------------------------------------------------------

TDCCTransferWindow::TDCCTransferWindow(TDccTransfer& Session) : QWidget(nullptr), FSession(&Session) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  const bool send = dynamic_cast<TDccSend*>(&Session) != nullptr;
  auto* layout = new QVBoxLayout(this);
  auto* peer = new QFormLayout;
  SenderName = new QLabel(this);
  PeerIpLabel = new QLabel("n/a", this);
  PeerPortLabel = new QLabel("n/a", this);
  StatusLabel = new QLabel("Waiting...", this);
  peer->addRow(send ? "Receiver" : "Sender:", SenderName);
  peer->addRow("IP Addr:", PeerIpLabel);
  peer->addRow("Port:", PeerPortLabel);
  peer->addRow("Status:", StatusLabel);
  layout->addLayout(peer);
  auto* file = new QFormLayout;
  FileNameLabel = new QLabel(this);
  FileSizeLabel = new QLabel(this);
  BytesLabel = new QLabel("0", this);
  AckLabel = new QLabel("Acknowledged", this);
  BytesAcknowledgedLabel = new QLabel("0", this);
  TransferRateLabel = new QLabel("0", this);
  TimeRemaining = new QLabel("0:00:00", this);
  file->addRow("File Name", FileNameLabel);
  file->addRow("File Size", FileSizeLabel);
  file->addRow(send ? "Bytes Sent" : "Received", BytesLabel);
  file->addRow(AckLabel, BytesAcknowledgedLabel);
  auto* rate = new QHBoxLayout;
  rate->addWidget(TransferRateLabel);
  rate->addWidget(new QLabel("cps", this));
  file->addRow("Avg Transfer Rate:", rate);
  file->addRow("", TimeRemaining);
  layout->addLayout(file);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setRange(0, 100);
  layout->addWidget(ProgressBar);
  CancelBtn = new QPushButton("Cancel Transfer", this);
  layout->addWidget(CancelBtn);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  auto* get = dynamic_cast<TDccGet*>(&Session);
  auto* snd = dynamic_cast<TDccSend*>(&Session);
  const bool acks = get || (snd && !snd->NoAck());
  // The acknowledged row appears only for a send that expects acknowledgements; a receive and a
  // NoAck send both hide it.
  AckLabel->setVisible(send && acks);
  BytesAcknowledgedLabel->setVisible(send && acks);
  // A receive without a positive file size has no total to measure against, so its bar is hidden.
  // This is decided once, here; Refresh does not revisit it.
  ProgressBar->setVisible(!get || get->FileSize() > 0);
  // Sessions change with every block: the labels follow a few times a
  // second, not thousands.
  FRefreshTimer.setSingleShot(true);
  FRefreshTimer.setInterval(100);
  connect(&FRefreshTimer, &QTimer::timeout, this, [this] { Refresh(); });
  // The first change starts the 100 ms timer and later ones within that time are absorbed, giving
  // at most about ten refreshes a second. Restarting a running timer instead would keep postponing
  // the timeout while blocks arrive quickly, and the labels would stand still.
  Session.OnChanged = [this] {
    if (!FRefreshTimer.isActive()) FRefreshTimer.start();
  };
  Session.OnClose = [this] {
    Detach();
    close();
  };
  // Fills the labels from the session's present state, without waiting for its next change.
  Refresh();
}

// Covers a window destroyed without being closed; after a normal close, Detach finds no session
// and returns.
TDCCTransferWindow::~TDCCTransferWindow() { Detach(); }

// May be called repeatedly: FSession is cleared first, so later calls do nothing. Both callbacks
// are removed before CloseWindow, so whatever that call triggers in the session cannot come back
// into this window.
void TDCCTransferWindow::Detach() {
  if (!FSession) return;
  TDccTransfer* s = FSession;
  FSession = nullptr;
  s->OnChanged = nullptr;
  s->OnClose = nullptr;
  s->CloseWindow();
}

void TDCCTransferWindow::Refresh() {
  // The timer is not stopped by Detach, so a pending timeout can still arrive after the session is
  // gone.
  if (!FSession) return;
  StatusLabel->setText(Q(FSession->Status));
  if (auto* g = dynamic_cast<TDccGet*>(FSession)) {
    SenderName->setText(Q(g->Offer().Nick));
    PeerIpLabel->setText(Q(g->SenderIp));
    PeerPortLabel->setText(QString::number(g->SenderPort));
    FileNameLabel->setText(Q(g->Offer().Target));
    FileSizeLabel->setText(QString::number(g->FileSize()));
    BytesLabel->setText(QString::number(g->Received()));
    TransferRateLabel->setText(QString::number(g->Rate()));
    TimeRemaining->setText(Q(g->TimeRemaining));
    ProgressBar->setValue(g->Percent());
  } else if (auto* s = dynamic_cast<TDccSend*>(FSession)) {
    SenderName->setText(Q(s->Nick()));
    PeerIpLabel->setText(Q(s->PeerIp));
    // A send shows "n/a" while its peer port is still 0.
    PeerPortLabel->setText(s->PeerPort ? QString::number(s->PeerPort) : QString("n/a"));
    FileNameLabel->setText(Q(s->FileName()));
    FileSizeLabel->setText(QString::number(s->FileSize()));
    BytesLabel->setText(QString::number(s->Sent()));
    BytesAcknowledgedLabel->setText(QString::number(s->Acked()));
    TransferRateLabel->setText(QString::number(s->Rate()));
    TimeRemaining->setText(Q(s->TimeRemaining));
    ProgressBar->setValue(s->Percent());
  }
  UpdateCaption();
}

void TDCCTransferWindow::UpdateCaption() {
  if (!FSession) return;
  if (isMinimized()) {
    // Minimized, the title carries the progress, such as "45% of a.txt from Nick". The two names
    // are filled in by a single arg call, so a "%3" inside a file name is not taken for a
    // placeholder.
    if (auto* g = dynamic_cast<TDccGet*>(FSession))
      setWindowTitle(QString("%1% of %2 from %3")
                         .arg(g->Percent())
                         .arg(Q(FileNamePart(g->Offer().Target)), Q(g->Offer().Nick)));
    else if (auto* s = dynamic_cast<TDccSend*>(FSession))
      setWindowTitle(QString("%1% of %2 to %3").arg(s->Percent()).arg(Q(s->FileName()), Q(s->Nick())));
  } else {
    setWindowTitle(Q(FSession->Caption));
  }
}

// Cancelling is just closing: closeEvent runs Detach, and the session learns of it through
// CloseWindow.
void TDCCTransferWindow::CancelBtnClick() { close(); }

void TDCCTransferWindow::closeEvent(QCloseEvent* Event) {
  Detach();
  Event->accept();
}

void TDCCTransferWindow::changeEvent(QEvent* Event) {
  // Minimizing or restoring switches the title form at once, even if the session reports no
  // further change.
  if (Event->type() == QEvent::WindowStateChange) {
    UpdateCaption();
  }
  QWidget::changeEvent(Event);
}

}  // namespace vemba
