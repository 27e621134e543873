#pragma once
// The "SOCKS & Proxies" dialog: edits the SOCKS settings and saves them on OK.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemba {

class TProxiesWindow : public QDialog {
 public:
  explicit TProxiesWindow(QWidget* Parent = nullptr);

  static constexpr int ProxyHelpContext = 65;
  int HelpContext() const { return FHelpContext; }

  // Components, by the names the form gives them.
  QLabel* InfoLabel;
  QGroupBox* SocksGroup;
  QLineEdit* SocksUseridEdit;
  QLineEdit* SocksPasswordEdit;
  QCheckBox* Enabled;
  QLineEdit* SocksHostEdit;
  QLineEdit* SocksPortEdit;
  QCheckBox* SocksFetchChk;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

  void FormCreate();
  void OKBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();

 protected:
  bool event(QEvent* E) override;
  // F1 opens the dialog's help topic.
  void keyPressEvent(QKeyEvent* E) override;

 private:
  int FHelpContext = 0;
};

}  // namespace vemba
