#pragma once
// The finger and name look-up window: an address combo with its history,
// the "Finger", "DNS" and "Clear" buttons, the state label and its own text
// view. It owns the program's one finger session, which /FINGER and /DNS
// use too. Built on first use and only shown and hidden after that.

#include "services/finger.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QToolButton;

namespace vemba {

class TTextScroller;

class TFingerClient : public QWidget {
 public:
  explicit TFingerClient(QWidget* Parent = nullptr);
  ~TFingerClient() override;

  QWidget* CmdLineEditPanel = nullptr;
  QToolButton* FingerBtn = nullptr;
  QToolButton* DnsBtn = nullptr;
  QToolButton* ClearBtn = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* SocketInfoLabel = nullptr;
  QComboBox* FingerAddressCombo = nullptr;
  TTextScroller* TextScroller1 = nullptr;

  TFingerSession& Session() { return FSession; }
  // The view's Add, as long as the view lives.
  TFingerView OwnView();

  // Shown or hidden: the main window adds or removes the window's tab.
  std::function<void(bool Shown)> OnShownChanged;

  void FingerBtnClick();
  void DnsBtnClick();
  void ClearBtnClick();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void SessionChanged();

  TFingerSession FSession;
};

// The program's one finger window; none before it is created.
extern TFingerClient* FingerClient;
// Creates it (once) as a tool window of Parent.
TFingerClient* CreateFingerClient(QWidget* Parent);
// The window, built first when there is none yet (by the program's builder,
// else on its own).
TFingerClient* TheFingerClient();
// The menu's "&Finger Client...": shows it, creating it on first use.
void ShowFingerClient();

}  // namespace vemba
