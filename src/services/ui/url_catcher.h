#pragma once
// "WWW Links": the URL catcher's tool window. It lives for the whole run
// and is only shown and hidden; its list and options are read when it is
// created and written when it is destroyed.

#include "server/ui/placemnt.h"
#include "server/ui/winroller.h"
#include "server/utility_ini.h"
#include "services/url.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

namespace vemba {

class TUrlCatcher : public QWidget {
 public:
  // IniFileName: where [URLOptions] and [URLList] are kept.
  explicit TUrlCatcher(QWidget* Parent = nullptr, std::string IniFileName = UtilityIniName);
  ~TUrlCatcher() override;

  TUrlCatcherModel Model;

  QListWidget* UrlListBox = nullptr;
  QWidget* Panel2 = nullptr;
  QPushButton* GotoBtn = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* EditBtn = nullptr;
  QPushButton* RemoveBtn = nullptr;
  QPushButton* OptionsBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QWidget* OptionPanel = nullptr;
  QLineEdit* BrowserName = nullptr;
  QToolButton* LookupBrowser = nullptr;
  QCheckBox* EnableCatcher = nullptr;
  QCheckBox* EnablePurge = nullptr;
  QComboBox* BrowserCombo = nullptr;
  QLabel* ServiceLabel = nullptr;
  QLineEdit* ServiceTopicEdit = nullptr;
  QLabel* DDELabel = nullptr;
  QLineEdit* DDEFormatEdit = nullptr;
  QMenu* PopupMenu1 = nullptr;
  TPlacement Placement1;
  TWinRoller WinRoller1;
  static constexpr int HelpContext = 90;

  // The text of the selected entry (the alias identifier URL); empty when
  // none is selected.
  std::string SelectedUrl() const;

  void UrlListBoxClick();
  void UrlListBoxDblClick();  // also GotoBtn and "Load URL in web browser"
  void AddBtnClick();
  void EditBtnClick();
  void RemoveBtnClick();
  void OptionsBtnClick();
  void LookupBrowserClick();
  void BrowserComboChange();
  void BrowserNameChange();
  // Program end: the placement and the list are saved.
  void FormDestroy();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void ShowList();
  // The option controls into the model, and back.
  void TakeOptions();
  void ShowOptions();
  std::string FIniFileName;
  bool FLoading = true;
  bool FDestroyed = false;
};

}  // namespace vemba
