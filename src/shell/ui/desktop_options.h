#pragma once
// TDesktopOptionsForm ("Desktop Options"): which of the main window's bars
// show, the desktop's wallpaper, colour and layout, and the toolbar's
// button style. Its OK applies the choice to the main window and writes it
// to the utility settings.

#include "shell/main_settings.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vemba {

class TMainForm;

class TDesktopOptionsForm : public QDialog {
 public:
  explicit TDesktopOptionsForm(TMainForm& Main);

  // The dialog's fields from the main window's state, and back as settings
  // (Bitmap is the edit's text as it stands).
  void LoadFromMain();
  TMainSettings Choice() const;

  void BrowseBtnClick();
  void ColorBtnClick();
  void OKBtnClick();

  QCheckBox *ShowToolbar, *ShowWindowTabs, *ShowHintBar;
  QLineEdit* WallpaperEdit;
  QToolButton* BrowseBtn;
  QLabel* Preview;
  QLabel* ColorPanel;
  QToolButton* ColorBtn;
  std::array<QRadioButton*, 3> LayoutButtons{};   // "n/a", "Tiled", "Centered"
  std::array<QRadioButton*, 3> ToolbarButtons{};  // "Text Only", "Icons Only", "Text and Icons"
  QPushButton *OKBtn, *CancelBtn, *HelpBtn;

 private:
  void ShowColor();
  void ShowPreview(const QPixmap& Picture);

  TMainForm& FMain;
  std::int32_t FColor = clAppWorkSpace;
};

// What OK does with Chosen on Main: the layout and wallpaper (a bare name
// lives in the program's folder; a missing file gives layout 0; "default"
// keeps the picture shown), the colour, bars and toolbar style, the keys of
// [General] in FileName, and the desktop drawn again.
void ApplyDesktopOptions(TMainForm& Main, TMainSettings Chosen, const std::string& FileName);

}  // namespace vemba
