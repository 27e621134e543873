#pragma once
// The options dialog: every option of one connection profile on fourteen
// pages. It is filled from a record; OK writes what its controls hold to
// the profile it was made for, and the caller then copies the same values
// into the live record and has the server window apply them.

#include "platform/help.h"
#include "server/option32.h"

#include <QDialog>
#include <QLabel>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vemba {

// A sample text in a font of the options; a click asks for another font.
// It keeps the font's own terms, so a face such as "system" survives a
// round trip unchanged.
class TFontSamplePanel : public QLabel {
 public:
  TFontSamplePanel(const QString& Caption, QWidget* Parent);
  const TFontDesc& Desc() const { return FDesc; }
  void SetDesc(const TFontDesc& Desc);
  // The font dialog, set to this panel's font; OK takes face, size and style.
  void ChooseFont();

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  TFontDesc FDesc;
};

// A numbered radio group: ItemIndex is the checked button's number, -1
// when none.
class TRadioGroup : public QWidget {
 public:
  TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent);
  int ItemIndex() const;
  void SetItemIndex(int Index);
  QRadioButton* Button(int Index) const { return FButtons.at(Index); }

 private:
  QList<QRadioButton*> FButtons;
};

// One of the five user lists with its Add, Edit and Remove buttons; Add
// and Edit ask for the text with Prompt.
class TEntryListPanel : public QWidget {
 public:
  TEntryListPanel(const QString& Caption, const std::string& Prompt, QWidget* Parent);
  QListWidget* List;
  QPushButton* AddBtn;
  QPushButton* EditBtn;
  QPushButton* RemoveBtn;
  const std::string& Prompt() const { return FPrompt; }

  void AddBtnClick();
  void EditBtnClick();
  void RemoveBtnClick();

 private:
  std::string FPrompt;
};

class TOptionsDialog : public QDialog {
 public:
  // Keeps FileName (the profile the dialog writes) and shows it at the foot.
  static TOptionsDialog* CreateWithFile(QWidget* Owner, const std::string& FileName);
  TOptionsDialog(QWidget* Owner, const std::string& FileName);

  const std::string& FileName() const { return FFileName; }

  QTabWidget* PageControl;
  QLabel* ProfileNamePanel;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

  // General
  TRadioGroup* PrivateNoticeDest;
  QCheckBox *AutoMinNewMsgs, *UseDedicatedMsgWins, *NoMsgInterrupts, *BeepOnNotices, *BeepOnInactive,
      *AutoReconnect;
  QLineEdit *ScrollBufferSize, *ConnectTimeout;
  // Ops
  QLineEdit* DefaultKickMsg;
  QComboBox* DefaultBanMethod;
  QCheckBox *PromptForKickMsg, *ConfirmKicks, *UseOpControlPanel, *DeopOnBan;
  // Media
  QCheckBox *EnableSounds, *NoSoundOverlap, *SndFileNotFound, *SndShowBlanks;
  QLineEdit* SoundPath;
  QPushButton* SoundPathBtn;
  // DCC
  QCheckBox *AutoAcceptDCCFiles, *AutoAcceptDCCChat, *AutoMinDcc, *AutoCloseDcc, *KeepDccLog,
      *UseDCCDragNDrop, *UseLFNSupport, *FillSpaces;
  QLineEdit *DCCBufferSize, *DCCChatTimeOut, *DccFileTimeOut;
  QLineEdit *DefaultDCCGetPath, *DefaultDCCSendPath, *DefaultBioGetPath;
  QPushButton *DCCGetPathBtn, *DCCSendPathBtn, *BioGetPathBtn;
  // CTCP
  QLineEdit *CTCPFinger, *CTCPUserInfo;
  // Fonts
  TFontSamplePanel *DefaultServerFontPanel, *DefaultChannelFontPanel, *DefaultMessageFontPanel,
      *DefaultDccChatFontPanel;
  // Flood
  QCheckBox *EnableFloodControl, *EnableCTCPControl;
  QLineEdit *FloodDelayRate, *FloodLimit, *CTCPFloodRate;
  // Logs
  QCheckBox *LogChannels, *LogPrivMsg, *LogServerMsg, *LogDCCChats;
  QLineEdit* LogDirectory;
  QPushButton* LogDirectoryBtn;
  TRadioGroup* AutoResetLogs;  // shown only, never stored
  // Hilight, Notify, Ignore, Auto Op, Protect
  TEntryListPanel *HighlightPanel, *NotifyPanel, *IgnorePanel, *AutoopPanel, *ProtectPanel;
  QListWidget *HighlightList, *NotifyList, *IgnoreList, *AutoopList, *ProtectList;
  QCheckBox *HiliteOwnMsg, *HiliteBeep, *EnableNotify, *NotifyToActiveWin, *IgnoreEnabled, *EnableAutoOp,
      *EnableProtect, *EnableBanProtect;
  // Misc
  QCheckBox *HideServerPingPong, *EnhancedEvents, *AutoJoin, *AutoRejoin, *HideOwnNick, *AutoTile,
      *AutoWhoisOnMsg, *AutoWrap, *HideJoinsParts, *MultiLineEditors, *WideNickList, *UseWindowTags,
      *LeftNickList, *UseTimestamps;
  QLineEdit *LogOffMessage, *EditHeightAdj;

  // Number fields that are no whole number take their fallback and those
  // outside their range the nearest bound; the edits show the values used,
  // and one message names every field so changed. False when none was.
  bool CheckNumberFields();

  // Writes the controls to the profile (after CheckNumberFields), then
  // closes the dialog with OK.
  void OKBtnClick();
  void HelpBtnClick();
  // The help topic the Help button opens.
  static constexpr int HelpContext = hcPreferences;

 private:
  void BuildGeneralPage();
  void BuildOpsPage();
  void BuildMediaPage();
  void BuildDccPage();
  void BuildCtcpPage();
  void BuildFontsPage();
  void BuildFloodPage();
  void BuildLogsPage();
  void BuildListPages();
  void BuildMiscPage();
  std::string FFileName;
};

// Every control from the record. A font string that cannot be read raises
// EConvertError.
void OptionsToDialog(TOptionsDialog& Dialog, const OptionsRecord& Options);
// The record from the controls: number fields that are no whole number or
// out of range give their fallback or nearest bound, the kick message and
// CTCP answers are cut to 80 bytes, the fonts come from their sample
// panels, and each list becomes a new list with a copy of its lines.
void DialogToOptions(const TOptionsDialog& Dialog, OptionsRecord& Options);

}  // namespace vemba
