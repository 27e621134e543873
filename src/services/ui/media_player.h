#pragma once
// TIrcMediaPlayer ("Media Player"): the always-on-top tool window that plays
// the media files of sound requests and of the user's own plays, shows what
// plays (remaining time, tracks, file, requester) on LED panels, and offers
// a picker of the sound folder's files to play locally or to send as a
// sound request to the conversation window in front. It lives for the
// whole run and is only shown and hidden.
//
// Wave files go to the program's wave player (PlayWaveFile), beside it.
//
// The volume slider runs from 0 (bottom, silent) to 32767 (top, loudest);
// the device volume is position / 32767, and each channel's 16-bit volume
// is twice the position.

#include "platform/media_device.h"
#include "platform/timers.h"
#include "platform/ui/trackbar.h"
#include "server/ui/placemnt.h"
#include "server/ui/winroller.h"
#include "server/utility_ini.h"
#include "services/ui/dccfile_window.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;

namespace vemba {

class TDigitalPanel;
class TMessageWindow;

// The picker's file list. A drag of its file is a DCC offer onto a names
// list, and onto a conversation window's text the player's sound request.
class TMediaFileListBox final : public TDccFileListBox {
 public:
  using TDccFileListBox::TDccFileListBox;

 protected:
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QListWidgetItem*>& Items) const override;
};

class TIrcMediaPlayer : public QWidget {
 public:
  static constexpr int StatusHeight = 115;
  static constexpr int PickerHeight = 205;
  static constexpr int VolumeMax = 32767;

  explicit TIrcMediaPlayer(QWidget* Parent = nullptr, std::string IniFileName = UtilityIniName);
  ~TIrcMediaPlayer() override;

  void PlayFile(const std::string& Nick, const std::string& FileName, bool NoOverlap);
  void SetSoundDir(const std::string& Dir);
  const std::string& SoundDir() const { return FSoundDir; }
  void UpdatePlayTarget();
  // The sound request for the selected file to Window, or "" when Window
  // is not a conversation window or no file is selected.
  std::string GetSoundCommand(QWidget* Window);
  std::string GetSoundCommand(TMessageWindow& Window);

  // The window whose tab is current (the main window's); null: none.
  std::function<QWidget*()> CurrentWindow;

  // The device's mode as the mode texts number it (0 not ready ... 6 open).
  int Mode() const;
  static const char* ModeText(int Mode);
  // The two channels' 16-bit volumes.
  unsigned LeftVolume() const { return FLeftVolume; }
  unsigned RightVolume() const { return FRightVolume; }
  int VolumeSelStart() const;
  // The folder the file list shows.
  const std::string& ListFolder() const { return FListFolder; }

  // Handlers.
  void FormShow();
  void FormActivate();
  void SpeedButton1Click();
  void BackBtnClick();
  void RefreshBtnClick();
  void RandomBtnClick();
  void OkBtnClick();
  void PlayLocalBtnClick();
  void FileListBoxChange();
  void PathComboChange();
  void FilterComboBox1Change();
  void Renamefile1Click();
  void Deletefile1Click();
  void VolumeControlValueChange();
  void Timer1Timer();
  void MediaPlayerNotify();
  void MediaPlayerPostClick();

  // Status face. The device opens on the first play, so a run that plays
  // nothing never loads the media engine nor reaches the sound server;
  // without an engine it stays null and the status says " Not Ready ".
  QWidget* MediaPanel = nullptr;
  std::unique_ptr<TMediaDevice> Device;
  bool OpenDevice();
  QToolButton *PlayBtn = nullptr, *PauseBtn = nullptr, *StopBtn = nullptr, *RewindBtn = nullptr;
  TDigitalPanel *TimePanel = nullptr, *TimePanel2 = nullptr, *TrackPanel = nullptr, *TrackPos = nullptr;
  TDigitalPanel *FileNamePanel = nullptr, *SendersNickPanel = nullptr;
  QLabel* StatusLabel = nullptr;
  TTrackBar* VolumeControl = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  // Picker face.
  QWidget* PickerPanel = nullptr;
  QComboBox* PathCombo = nullptr;
  TMediaFileListBox* FileListBox = nullptr;
  QComboBox* FilterComboBox1 = nullptr;
  QLineEdit* Message = nullptr;
  QPushButton *OkBtn = nullptr, *PlayLocalBtn = nullptr, *RandomBtn = nullptr, *RefreshBtn = nullptr,
              *BackBtn = nullptr;
  QMenu* FilePopupMenu = nullptr;
  QAction *Renamefile1 = nullptr, *Deletefile1 = nullptr;
  TTimer Timer1;
  TPlacement Placement1;
  TWinRoller WinRoller1;

 protected:
  void showEvent(QShowEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void BuildStatusFace();
  void BuildPickerFace();
  void RebuildPathCombo();
  void AddFolders(const std::string& Folder, int Depth);
  void ShowFolder(const std::string& Folder);
  std::string SelectedFile() const;
  void SetClientHeight(int Height);
  void ShowTracks();

  std::string FSoundDir, FListFolder;
  bool PlacementRestored = false;
  unsigned FLeftVolume = 2 * VolumeMax, FRightVolume = 2 * VolumeMax;
};

// The one player of the run; null before it is built.
TIrcMediaPlayer* IrcMediaPlayer();
// Builds it (once) as a tool window of Main; it takes the sound folder the
// connections gave meanwhile.
void CreateIrcMediaPlayer(QWidget* Main, std::function<QWidget*()> CurrentWindow);
// The player, built first when there is none yet (by the program's builder,
// else on its own).
TIrcMediaPlayer* TheIrcMediaPlayer();
// The sound folder a connection gave, kept for a player built later.
void KeepSoundDir(const std::string& Dir);
// "&Media Control Panel...": shows the player and brings it to the front.
void ShowIrcMediaPlayer();

}  // namespace vemba
