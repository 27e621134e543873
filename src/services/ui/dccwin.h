#pragma once
// The DCC transfer windows: the receive and send windows that show a
// session, the confirmation of a file offer, and the rename question.

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <string>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vemba {

class TDccTransfer;

// Registers the DCC command and offers (InstallDccSubsystem) and shows
// their sessions and questions in these windows.
void InstallDccWindows();

// The save dialog "Rename target file" for FileName: 1 and the chosen path
// in FileName when confirmed, 2 when cancelled.
int AskRenameTarget(std::string& FileName);

// "Confirm DCC Transaction": accept (QDialog::Accepted, IDOK), resume
// (IDRETRY), rename (stays open; FileName follows) or cancel.
class TDCCConfirmWindow : public QDialog {
 public:
  TDCCConfirmWindow(QWidget* Owner, const std::string& Nick, std::string& FileName);
  void RenameBtnClick();
  // The dialog's answer as a message box result.
  int Result() const { return FResult; }

  QLabel* NameLabel;
  QLabel* FileNameLabel;
  QPushButton* AcceptBtn;
  QPushButton* ResumeBtn;
  QPushButton* RenameBtn;
  QPushButton* CancelBtn;
  QGroupBox* ExistingGroup;
  QLabel* ExistingName;
  QLabel* ExistingSize;
  QLabel* ExistingDate;

 private:
  void ShowTarget();
  std::string& FFileName;
  int FResult = 2;  // IDCANCEL
};

// The window of one receive or send: sender or receiver, addresses, the
// file, counts, rate and progress, and "Cancel Transfer".
class TDCCTransferWindow : public QWidget {
 public:
  explicit TDCCTransferWindow(TDccTransfer& Session);
  ~TDCCTransferWindow() override;
  void CancelBtnClick();
  void UpdateCaption();

  QLabel* SenderName;
  QLabel* PeerIpLabel;
  QLabel* PeerPortLabel;
  QLabel* StatusLabel;
  QLabel* FileNameLabel;
  QLabel* FileSizeLabel;
  QLabel* BytesLabel;  // "Received" or "Bytes Sent"
  QLabel* AckLabel;
  QLabel* BytesAcknowledgedLabel;
  QLabel* TransferRateLabel;
  QLabel* TimeRemaining;
  QProgressBar* ProgressBar;
  QPushButton* CancelBtn;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void Refresh();
  void Detach();
  TDccTransfer* FSession;
  QTimer FRefreshTimer;
};

}  // namespace vemba
