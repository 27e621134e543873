#pragma once
// The channel mode dialog: a check box per mode, the key and the member
// limit with its spinner. It takes a window's modes and gives back the
// user's choice; the window sends it and changes its own flags only when
// the server confirms.

#include "channels/childwin.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vemba {

// Up and down arrows beside the limit field.
class TLimitSpinner : public QWidget {
 public:
  explicit TLimitSpinner(QWidget* Parent);
  QToolButton* UpButton;
  QToolButton* DownButton;
};

class TChannelModeDialog : public QDialog {
 public:
  static constexpr int MaxLimit = 125;
  static constexpr int MinLimit = 1;
  static constexpr const char* DefaultLimit = "20";

  explicit TChannelModeDialog(QWidget* Parent = nullptr);

  QCheckBox *InviteOnly, *NoExternalMsg, *OpTopicsOnly, *Moderated, *PrivateChannel, *Secret, *Keyed, *Limit;
  QLabel* KeyLabel;
  QLineEdit* ChannelKey;
  QLineEdit* ChannelLimit;
  TLimitSpinner* LimitSpinner;
  QLabel* members;
  QPushButton *OKBtn, *CancelBtn, *HelpBtn;

  // The boxes, the key and the limit take Modes; the key and limit fields
  // are enabled exactly when their mode is set.
  void SetModes(const TChannelModes& Modes);
  TChannelModes Modes() const;
  // The mode text OK sends: with the minus part.
  std::string ModeText() const { return ComposeModeString(Modes(), true); }

  void KeyedClick();
  void LimitClick();
  // One step of the spinner: up to MaxLimit, down to MinLimit; a text that
  // is no number becomes DefaultLimit.
  void LimitSpinnerClick(bool Up);
};

}  // namespace vemba
