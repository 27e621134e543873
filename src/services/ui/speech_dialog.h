#pragma once
// TSpeechOptionsDialog ("Text To Speech Options"): the speech program, its
// DDE service and topic, and the item that takes the text.

#include "services/speech.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace vemba {

class TSpeechOptionsDialog final : public QDialog {
 public:
  explicit TSpeechOptionsDialog(QWidget* Parent = nullptr);

  void SetSettings(const TSpeechSettings& Settings);
  TSpeechSettings Settings() const;
  void LookupBrowserClick();

  QLineEdit *SpeechAppName, *SpeechServiceTopic, *SpeechDDEFormat;
  QToolButton* LookupBrowser;
  QPushButton *OKBtn, *CancelBtn, *HelpBtn;
};

// "&Text to Speech...": the dialog on the program's settings; on "OK" they
// are written and the open conversation is closed, so the next text opens
// the new one.
void TexttoSpeech1Click(QWidget* Main);

}  // namespace vemba
