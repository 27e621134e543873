#pragma once
// The colour scheme at the widget boundary: platform colour values as
// QColor, the scheme's load and save for a view, and the colour setup
// dialog with its live preview.

#include "textview/colors.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <string>

class QButtonGroup;
class QListWidget;
class QPushButton;

namespace vemba {

class TTextScroller;

// A platform colour value as shown: RGB values as they are, system colours
// from the application's palette.
QColor ColorToQColor(TColor Color);

// Reads the scheme from the profile file and gives it to View.
void LoadColors(TTextScroller& View, const std::string& ProfileFile);
// Writes View's scheme to the profile file.
void SaveColors(const TTextScroller& View, const std::string& ProfileFile);

// A column of the 16 colours of ColorPalette, in ColorPalette's order (the
// ^C numbers 0..15), one of which may be selected.
class TColorGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TColorGrid(QWidget* Parent = nullptr);
  int Selected() const { return FSelected; }
  // -1 selects none (a colour the grid does not hold).
  void SetSelected(int Index);
  QRect CellRect(int Index) const;
  std::function<void(int Index)> OnChange;  // a cell chosen with the mouse
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  int FSelected = -1;
};

// The form "Color Setup".
class TColorSetupDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TColorSetupDialog(QWidget* Parent = nullptr);
  // Shows Scheme in the preview and the controls.
  void LoadScheme(const TColorScheme& Scheme);
  // The edited scheme, read back from the preview.
  TColorScheme Scheme() const;

  QListWidget* ColorLabelList = nullptr;
  TColorGrid* ColorGrid1 = nullptr;
  QButtonGroup* IgnoreOptions = nullptr;
  TTextScroller* ColorSelector = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 private:
  void ColorLabelListClick();
  void ColorGrid1Change(int Index);
  void IgnoreOptionsClick(int Index);
};

// Runs the dialog on a copy of Scheme; OK writes the edited scheme back and
// gives true, Cancel leaves Scheme as it was.
bool ExecuteColorSetup(TColorScheme& Scheme, QWidget* Parent = nullptr);

}  // namespace vemba
