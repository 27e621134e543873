// The MDI desktop behind the windows: its colour and wallpaper, drawn tiled
// from the top-left corner or centred on the main window, and the bars
// around it that the desktop settings show and hide.

#include "foundation/utils.h"
#include "shell/ui/main.h"

#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QStatusBar>

namespace vemba {

namespace {

// Showing a child lays its parent out at once: only a change is applied.
void SetShown(QWidget* W, bool Visible) {
  if (W->isHidden() == Visible) W->setVisible(Visible);
}

int VisibleHeight(const QWidget* W) { return W && !W->isHidden() ? W->height() : 0; }

// Copies from the top-left corner, in tiled fills of a band of rows each:
// Qt's raster engine hands a fill of more than about 90 spans (a span per
// row and clip rectangle) to its thread pool, whose start, a thread per
// processor, costs the first paint more than the whole fill.
void DrawTiled(QPainter& Painter, const QRect& Dirty, int Width, const QPixmap& Picture) {
  constexpr int Band = 32;
  const int height = Picture.height();
  for (int y = Dirty.top() / Band * Band; y <= Dirty.bottom(); y += Band)
    Painter.drawTiledPixmap(QRect(0, y, Width, Band), Picture, QPointF(0, y % height));
}

// Sits in front of the MDI area's own painting, as a subclassed window
// procedure does: the wallpaper layouts are drawn here, everything else
// goes on to the area. On the main window it only watches for a palette
// change.
class TDesktopProcedure final : public QObject {
 public:
  explicit TDesktopProcedure(TMainForm& Main) : QObject(&Main), FMain(Main) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == &FMain) {
      if (Event->type() == QEvent::PaletteChange || Event->type() == QEvent::ApplicationPaletteChange)
        FMain.RepaintDesktop();
      return false;
    }
    const QPixmap& picture = FMain.DesktopPicture;
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) FMain.DesktopLayout = 0;
    if (Event->type() != QEvent::Paint || FMain.DesktopLayout == 0) return false;
    auto* viewport = static_cast<QWidget*>(Watched);
    QPainter painter(viewport);
    if (FMain.DesktopLayout == 1) {
      DrawTiled(painter, static_cast<QPaintEvent*>(Event)->rect(), viewport->width(), picture);
      return true;
    }
    painter.fillRect(static_cast<QPaintEvent*>(Event)->rect(), FMain.MdiArea()->background());
    painter.drawPixmap(FMain.CentredDesktopPicturePosition(picture.size()), picture);
    return true;
  }

 private:
  TMainForm& FMain;
};

}  // namespace

void TMainForm::InstallDesktopProcedure() {
  DesktopPicture = BuiltInDesktopPicture();
  FDesktopProcedure = new TDesktopProcedure(*this);
  FMdiArea->viewport()->installEventFilter(FDesktopProcedure);
  installEventFilter(FDesktopProcedure);
}

void TMainForm::ApplySettings(const TMainSettings& Settings) {
  SetShown(ToolbarPanel, Settings.Toolbar);
  SetShown(MenuDivider, !Settings.Toolbar);
  DeskColor = Settings.DeskColor;
  int r = 0, g = 0, b = 0;
  if (ColorRefToRgb(DeskColor, r, g, b)) FMdiArea->setBackground(QColor(r, g, b));
  DesktopLayout = Settings.WallpaperLayout;
  DesktopBitmapName = Settings.Bitmap;
  SetShown(WindowTabs, Settings.WindowTabs);
  SetShown(HintStatusBar, Settings.HintBar);
  SetToolbarStyle(Settings.ToolbarPrefs);
}

// At the start a missing or unreadable file leaves the built-in picture.
void TMainForm::LoadDesktopPicture() {
  if (IsDefaultDesktopPicture(DesktopBitmapName)) return;
  std::string path = DesktopBitmapName;
  QualifyFileName("", path);
  if (QFileInfo(QString::fromLocal8Bit(path.c_str())).isFile()) LoadDesktopPictureFile(path);
}

bool TMainForm::LoadDesktopPictureFile(const std::string& Path) {
  QPixmap picture;
  if (!picture.load(QString::fromLocal8Bit(Path.c_str())) || picture.isNull()) return false;
  DesktopPicture = picture;
  return true;
}

void TMainForm::RepaintDesktop() {
  update();
  FMdiArea->viewport()->update();
}

// Halfway across the main window's client area, and halfway down what the
// visible toolbar, tab bar and status bar leave of it.
QPoint TMainForm::CentredDesktopPicturePosition(const QSize& Size) const {
  const QMenuBar* menu = menuBar();
  const int clientHeight = height() - VisibleHeight(menu);
  const int free =
      clientHeight - VisibleHeight(ToolbarPanel) - VisibleHeight(WindowTabs) - VisibleHeight(HintStatusBar);
  return {width() / 2 - Size.width() / 2, free / 2 - Size.height() / 2};
}

// A quiet tile that repeats without seams: a dark teal ground with a
// lattice of lighter diamonds and a dot where the lines cross.
QPixmap TMainForm::BuiltInDesktopPicture() {
  constexpr int side = 64;
  QPixmap tile(side, side);
  tile.fill(QColor(0, 88, 104));
  QPainter p(&tile);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(24, 120, 136), 2));
  const int h = side / 2;
  p.drawLine(0, h, h, 0);
  p.drawLine(h, 0, side, h);
  p.drawLine(side, h, h, side);
  p.drawLine(h, side, 0, h);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(64, 160, 176));
  for (QPoint at : {QPoint(0, h), QPoint(h, 0), QPoint(side, h), QPoint(h, side)}) p.drawEllipse(at, 3, 3);
  p.setBrush(QColor(16, 104, 120));
  p.drawEllipse(QPoint(h, h), 5, 5);
  return tile;
}

}  // namespace vemba
