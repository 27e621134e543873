#pragma once
// The channel list filter dialog: the selection that marks entries (member
// counts, channel and topic masks) and, behind "Advanced", the hiding
// settings, guarded by an optional key. The key prompt is TPassword.

#include "server/chanlist_filter.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemba {

class TServerWindow;

class TPassword : public QDialog {
 public:
  explicit TPassword(QWidget* Owner = nullptr);
  QLabel* Prompt;  // "Enter your password:"
  QLineEdit* Password;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

class TChannelListDialog : public QDialog {
 public:
  explicit TChannelListDialog(QWidget* Owner = nullptr);

  QLineEdit* ChannelMask;
  QLineEdit* TopicMask;
  QLineEdit* MinEdit;
  QLineEdit* MaxEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
  QPushButton* AdvancedBtn;
  QGroupBox* AdvancedGroup;
  QLineEdit* FilteredWords;
  // Starts empty: the key in force is never put into a widget. Left as it
  // is, the key stays; a new text is a new key, confirmed before it counts.
  QLineEdit* ChanListKey;
  QCheckBox* SaveChanList;
  QCheckBox* HideNonAlpha;

  // The key in force, lower case ("" = none).
  std::string FListKey;
  bool FKeyEdited = false;

  void FormCreate();
  void LoadSettings();
  bool SaveSettings();
  void AdvancedBtnClick();
  void OKBtnClick();
  // The key asked before the advanced group opens, and a changed key
  // confirmed before it closes or the dialog is left with OK.
  bool AskListPassword();
  bool CheckListPassword();
  bool AdvancedOpen() const { return FAdvancedOpen; }

 private:
  // The prompt's text when OK closed it; false when it was cancelled.
  bool AskKey(const char* PromptText, std::string& Key);
  void SetAdvancedOpen(bool Open);
  bool FAdvancedOpen = false;
};

// The server window's "Channel List Filter..." item: the dialog over the
// window's selection fields; on OK the fields take the new selection and
// the window's channel list is rebuilt (hidden entries dropped, selected
// ones marked, the rest unmarked, sorted). A count that is no number stops
// the rebuild with its error and leaves the list as it was. True when the
// list was rebuilt (the caller shows it again).
bool EditChannelListFilter(TServerWindow& Server, int32_t& MinMembers, int32_t& MaxMembers,
                           std::string& ChannelMask, std::string& TopicMask, QWidget* Owner = nullptr);

}  // namespace vemba
