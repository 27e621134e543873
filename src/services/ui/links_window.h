#pragma once
// "Links": the modal choice of the next address to fetch for a channel's
// MOTD panel, from the page's links, the fetch history or the URL
// catcher's list (the bookmarks). The caller reads the address from
// httplabel after OK.

#include "platform/strings.h"
#include "server/ui/placemnt.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vemba {

class TZorLinkWindow : public QDialog {
 public:
  explicit TZorLinkWindow(QWidget* Parent = nullptr);
  ~TZorLinkWindow() override;

  // The page's links: titles (each with its GetUrlFileKind as Data) and
  // addresses, index for index.
  TStringList PageNames;
  TStringList PageUrls;
  // The fetch history; may be none.
  const TStringList* History = nullptr;

  QListWidget* ListBox1 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* Button1 = nullptr;  // "&Back": the result Retry
  QPushButton* CancelBtn = nullptr;
  QGroupBox* ShowListRadioBtn = nullptr;
  QButtonGroup* ShowListGroup = nullptr;
  QLabel* httplabel = nullptr;
  TPlacement Placement1;

  // Results of exec(): QDialog::Accepted (OK), Rejected (Cancel) or this.
  static constexpr int Retry = 4;

  // 0 "Page Links", 1 "History", 2 "Bookmarks".
  int ShowListIndex() const;
  void SetShowListIndex(int Index);
  void ShowList();
  void ShowListRadioBtnClick() { ShowList(); }
  void BmpListBox1Click();
  // The list the radio buttons choose: the page's link texts (Addresses:
  // their addresses), the history or the caught addresses; null for none.
  const TStringList* ShownList(bool Addresses) const;
  void BmpListBox1DblClick();
  // The chosen address: the text of httplabel without a catcher's mark.
  std::string ChosenUrl() const;

 protected:
  void showEvent(QShowEvent* Event) override;
};

}  // namespace vemba
