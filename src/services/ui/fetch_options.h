#pragma once
// "Fetch Options": the connect time-out, minimised fetch windows and the
// MOTD panel's scroll settings. OK takes the fields and writes [Fetch].

#include "services/fetch.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vemba {

class TFetchOptions : public QDialog {
 public:
  explicit TFetchOptions(QWidget* Parent = nullptr);

  QLineEdit* FetchTimeoutEdit = nullptr;
  QCheckBox* FetchMinChk = nullptr;
  QGroupBox* ScrollOptionsBox = nullptr;
  QCheckBox* SmoothScroll = nullptr;
  QCheckBox* AutoPause = nullptr;
  QLineEdit* FetchScrollDelayEdit = nullptr;
  QLineEdit* ScrollStepRate = nullptr;
  QComboBox* ThreadPriority = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void SmoothScrollClick();
  // False (with the conversion error shown) when a number field holds no
  // whole number; the dialog then stays open.
  bool OkBtnClick();
};

}  // namespace vemba
