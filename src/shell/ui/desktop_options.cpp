/*
 * Builds the desktop options dialog and carries its choice to the main window and the settings
 * file. LoadFromMain fills the controls from the main window, Choice reads them back into a
 * TMainSettings, and OK passes that to ApplyDesktopOptions. Until then the main window is only
 * read, so cancelling has nothing to undo. The colour lives in FColor rather than in a control;
 * the panel merely shows it. ApplyDesktopOptions does not need the dialog and may adjust the
 * choice before using it.
 */
#include "shell/ui/desktop_options.h"

#include "foundation/utils.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/ui/dialog_buttons.h"
#include "shell/ui/main.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace vemba {

namespace {

constexpr int PreviewSide = 96;

// A titled group of radio buttons in a row, one per (caption, object name).
void AddRadioGroup(QWidget* Parent, QBoxLayout* Column, const char* Title, const char* Name,
                   const std::array<std::pair<const char*, const char*>, 3>& Items,
                   std::array<QRadioButton*, 3>& Buttons) {
  auto* group = new QGroupBox(QString::fromLatin1(Title), Parent);
  group->setObjectName(QString::fromLatin1(Name));
  auto* row = new QHBoxLayout(group);
  for (std::size_t i = 0; i < Items.size(); ++i) {
    // Radio buttons exclude each other within one parent, so giving them the group box as parent
    // keeps the layout and toolbar choices independent.
    Buttons[i] = new QRadioButton(QString::fromLatin1(Items[i].first), group);
    Buttons[i]->setObjectName(QString::fromLatin1(Items[i].second));
    row->addWidget(Buttons[i]);
  }
  Column->addWidget(group);
}

QCheckBox* AddCheck(QWidget* Parent, QBoxLayout* Column, const char* Caption, const char* Name) {
  auto* check = new QCheckBox(QString::fromLatin1(Caption), Parent);
  check->setObjectName(QString::fromLatin1(Name));
  Column->addWidget(check);
  return check;
}

// Falls back to 0 when no button is checked, the same default LoadFromMain uses for values out of
// range.
int CheckedIndex(const std::array<QRadioButton*, 3>& Buttons) {
  for (int i = 0; i < 3; ++i)
    if (Buttons[i]->isChecked()) return i;
  return 0;
}

// Decodes the path's bytes the way Qt decodes file names; Choice goes the other way with
// encodeName, so a path survives the trip through the edit.
QString PathText(const std::string& Path) { return QFile::decodeName(QByteArray::fromStdString(Path)); }

}  // namespace

TDesktopOptionsForm::TDesktopOptionsForm(TMainForm& Main) : QDialog(&Main), FMain(Main) {
  setObjectName(QStringLiteral("DesktopOptionsForm"));
  setWindowTitle(QStringLiteral("Desktop Options"));
  auto* column = new QVBoxLayout(this);

  ShowToolbar = AddCheck(this, column, "Show Toolbar", "ShowToolbar");
  ShowWindowTabs = AddCheck(this, column, "Show Window Tabs", "ShowWindowTabs");
  ShowHintBar = AddCheck(this, column, "Show Hint/Status Bar", "ShowHintBar");

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Wallpaper:"), this), 0, 0);
  WallpaperEdit = new QLineEdit(this);
  WallpaperEdit->setObjectName(QStringLiteral("WallpaperEdit"));
  WallpaperEdit->setMinimumWidth(220);
  grid->addWidget(WallpaperEdit, 0, 1);
  BrowseBtn = new QToolButton(this);
  BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
  BrowseBtn->setText(QStringLiteral("..."));
  grid->addWidget(BrowseBtn, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 1, 0);
  ColorPanel = new QLabel(this);
  ColorPanel->setObjectName(QStringLiteral("ColorPanel"));
  ColorPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  ColorPanel->setAutoFillBackground(true);
  ColorPanel->setMinimumHeight(20);
  grid->addWidget(ColorPanel, 1, 1);
  ColorBtn = new QToolButton(this);
  ColorBtn->setObjectName(QStringLiteral("ColorBtn"));
  ColorBtn->setText(QStringLiteral("..."));
  grid->addWidget(ColorBtn, 1, 2);
  Preview = new QLabel(this);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Preview->setFixedSize(PreviewSide, PreviewSide);
  Preview->setAlignment(Qt::AlignCenter);
  // The preview spans three rows in the fourth column, beside the wallpaper and colour rows.
  grid->addWidget(Preview, 0, 3, 3, 1);
  column->addLayout(grid);

  AddRadioGroup(this, column, "Layout", "LayoutGroup",
                {{{"n/a", "LayoutNone"}, {"Tiled", "LayoutTiled"}, {"Centered", "LayoutCentered"}}},
                LayoutButtons);
  AddRadioGroup(
      this, column, "Toolbar Properties", "ToolbarGroup",
      {{{"Text Only", "TextOnly"}, {"Icons Only", "IconsOnly"}, {"Text and Icons", "TextAndIcons"}}},
      ToolbarButtons);

  const TDialogButtons buttons = AddDialogButtons(this, column);
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  HelpBtn->hide();  // the help text has no page of its own for the desktop

  connect(BrowseBtn, &QToolButton::clicked, this, [this] { GuardedCall([this] { BrowseBtnClick(); }); });
  connect(ColorBtn, &QToolButton::clicked, this, [this] { GuardedCall([this] { ColorBtnClick(); }); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { OKBtnClick(); }); });
  // Must come last, since it writes to the controls created above.
  LoadFromMain();
}

void TDesktopOptionsForm::LoadFromMain() {
  // isHidden tells whether the bar itself was hidden. isVisible would also be false while the main
  // window is not on screen, and the box would then come up unchecked.
  ShowToolbar->setChecked(!FMain.ToolbarPanel->isHidden());
  ShowWindowTabs->setChecked(!FMain.WindowTabs->isHidden());
  ShowHintBar->setChecked(!FMain.HintStatusBar->isHidden());
  WallpaperEdit->setText(PathText(FMain.DesktopBitmapName));
  FColor = FMain.DeskColor;
  ShowColor();
  // A stored layout outside 0..2, such as 5, selects the first button instead of indexing past the
  // array. The toolbar style below is treated alike.
  LayoutButtons[FMain.DesktopLayout >= 0 && FMain.DesktopLayout <= 2 ? FMain.DesktopLayout : 0]->setChecked(
      true);
  ToolbarButtons[FMain.ToolbarStyle >= 0 && FMain.ToolbarStyle <= 2 ? FMain.ToolbarStyle : 0]->setChecked(
      true);
  ShowPreview(FMain.DesktopPicture);
}

TMainSettings TDesktopOptionsForm::Choice() const {
  TMainSettings s;
  s.Toolbar = ShowToolbar->isChecked();
  s.WindowTabs = ShowWindowTabs->isChecked();
  s.HintBar = ShowHintBar->isChecked();
  s.Bitmap = QFile::encodeName(WallpaperEdit->text()).toStdString();
  // Taken from FColor and not from the panel, so a system colour stays one unless the user picks
  // another.
  s.DeskColor = FColor;
  s.WallpaperLayout = CheckedIndex(LayoutButtons);
  s.ToolbarPrefs = CheckedIndex(ToolbarButtons);
  return s;
}

// The name keeps its case: folders and files are told apart by it here.
void TDesktopOptionsForm::BrowseBtnClick() {
  // Works on a copy, so the title, filter and name set here do not stay behind in the main
  // window's own request.
  TFileDialogRequest request = FMain.OpenDialog;
  request.Title = "Load Desktop Image";
  request.Filter = "Bitmap (*.bmp)|*.bmp";
  request.DefaultExt = "bmp";
  request.FileName = Choice().Bitmap;
  std::vector<std::string> files;
  // Cancelling leaves both the edit and the preview as they were.
  if (!Prompts().OpenFileName(request, files) || files.empty()) return;
  WallpaperEdit->setText(PathText(files.front()));
  // A file that cannot be read as a picture gives a null pixmap, which clears the preview; the
  // name stays in the edit and is checked on OK.
  ShowPreview(QPixmap(PathText(files.front())));
}

void TDesktopOptionsForm::ColorBtnClick() {
  std::int32_t color = FColor;
  int r = 0, g = 0, b = 0;
  if (!ColorRefToRgb(color, r, g, b)) {
    // A system colour starts the dialog at what the desktop shows for it.
    const QColor shown = FMain.MdiArea()->background().color();
    // Red sits in the lowest byte: red 16, green 32 and blue 48 give 0x302010.
    color = shown.red() | shown.green() << 8 | shown.blue() << 16;
  }
  // The dialog edits the local value, so cancelling keeps FColor, including a system colour that
  // was replaced only to start the dialog.
  if (!Prompts().ChooseColor(color)) return;
  FColor = color;
  ShowColor();
}

void TDesktopOptionsForm::OKBtnClick() {
  // The dialog closes only after the choice has been applied; an exception on the way would skip
  // accept and leave it open.
  ApplyDesktopOptions(FMain, Choice(), UtilityIniName);
  accept();
}

void TDesktopOptionsForm::ShowColor() {
  int r = 0, g = 0, b = 0;
  QPalette palette = ColorPanel->palette();
  palette.setColor(QPalette::Window,
                   ColorRefToRgb(FColor, r, g, b) ? QColor(r, g, b) : FMain.MdiArea()->background().color());
  ColorPanel->setPalette(palette);
}

void TDesktopOptionsForm::ShowPreview(const QPixmap& Picture) {
  if (Picture.isNull()) {
    Preview->clear();
    return;
  }
  // Pictures are only ever shrunk: 192 by 48 becomes 96 by 24, while 40 by 40 is shown at its own
  // size.
  Preview->setPixmap(
      Picture.width() > PreviewSide || Picture.height() > PreviewSide
          ? Picture.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
          : Picture);
}

// Chosen is taken by value because the checks below change it, and the changed copy is what gets
// both applied and saved.
void ApplyDesktopOptions(TMainForm& Main, TMainSettings Chosen, const std::string& FileName) {
  if (Chosen.WallpaperLayout == 0) {
    // Layout 0 ignores the name in the edit and keeps the main window's current one.
    Chosen.Bitmap = Main.DesktopBitmapName;
  } else if (!Chosen.Bitmap.empty() && !IsDefaultDesktopPicture(Chosen.Bitmap)) {
    // The name must be completed before the test, or a bare name would be looked for in the
    // current directory. An empty name and the default picture skip these checks.
    QualifyFileName("", Chosen.Bitmap);
    if (!QFileInfo(PathText(Chosen.Bitmap)).isFile()) {
      // A missing file falls back to layout 0 silently, while one that exists but does not load
      // also brings a message. In both cases the chosen name stays in Bitmap.
      Chosen.WallpaperLayout = 0;
    } else if (!Main.LoadDesktopPictureFile(Chosen.Bitmap)) {
      Chosen.WallpaperLayout = 0;
      Prompts().ShowMessage("Unable to load the desktop image " + Chosen.Bitmap + ".");
    }
  }
  Main.ApplySettings(Chosen);
  // Written from the same adjusted values that were just applied, so the file and the window
  // agree.
  WriteDesktopSettings(FileName, Chosen);
  Main.RepaintDesktop();
}

void TMainForm::DesktopOptions1Click() {
  TDesktopOptionsForm dialog(*this);
  dialog.exec();
}

}  // namespace vemba
