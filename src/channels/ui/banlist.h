#pragma once
// The ban list of a channel as the server sent it, one entry a line, with
// Unban for the selected entries. It keeps the server window and channel
// it was made for; Unban sends through that server window and closes.

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace vemba {

class TServerWindow;

class TBanlistForm : public QDialog {
 public:
  // At most this many masks go in one MODE line.
  static constexpr size_t MasksPerLine = 3;

  TBanlistForm(TServerWindow& Server, std::string Channel, QWidget* Parent = nullptr);

  QListWidget* BanListBox;
  QPushButton* UnbanBtn;
  QPushButton* CloseBtn;

  void SetEntries(const std::vector<std::string>& Lines);
  const std::string& Channel() const { return FChannel; }
  void UnbanBtnClick();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void UpdateUnbanBtn();
  TServerWindow& FServer;
  std::string FChannel;
};

// The MODE command lines that lift the bans of Masks on Channel, at most
// MasksPerLine masks each, every mask followed by a blank.
std::vector<std::string> UnbanCommands(const std::string& Channel, const std::vector<std::string>& Masks);

}  // namespace vemba
