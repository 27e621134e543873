// The desktop behind the MDI windows as it is drawn: the wallpaper tiled
// from the top-left corner, centred on the main window, or the plain
// colour, read from the pixels of the grabbed desktop.

#include "shell/ui/main.h"

#include "platform/paths.h"

#include "shell/main_windows_fixture.h"
#include "support/settings_folder.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace vemba {
namespace {

const QColor Desk(0, 0, 255);  // deskcolor 0x00FF0000
const QColor Fill(255, 0, 0);  // the picture's body
const QColor Mark(0, 255, 0);  // its top-left 2 x 2 pixels

// A Width x Height picture, red with a green top-left corner: every copy
// of it shows where it starts.
QPixmap MarkedPicture(int Width, int Height) {
  QPixmap picture(Width, Height);
  picture.fill(Fill);
  QPainter p(&picture);
  p.fillRect(0, 0, 2, 2, Mark);
  return picture;
}

class MainDesktopTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    test::WriteUtilityIni("[General]\ndeskcolor=" + std::to_string(0x00FF0000) + "\n");
    CreateForm();
  }
  QImage Desktop() { return Form->MdiArea()->viewport()->grab().toImage(); }
  QSize DesktopSize() { return Form->MdiArea()->viewport()->size(); }

  test::TSettingsFolder Folder;
};

TEST_F(MainDesktopTest, TiledCopiesStartAtTheTopLeftAndCoverTheDesktop) {
  Form->DesktopPicture = MarkedPicture(30, 20);
  Form->DesktopLayout = 1;
  const QImage shown = Desktop();
  const QSize size = DesktopSize();
  ASSERT_GT(size.width(), 60);
  ASSERT_GT(size.height(), 40);
  int copies = 0;
  for (int y = 0; y < size.height(); y += 20)
    for (int x = 0; x < size.width(); x += 30) {
      EXPECT_EQ(shown.pixelColor(x, y), Mark) << x << "," << y;
      if (x + 15 < size.width() && y + 10 < size.height()) {
        EXPECT_EQ(shown.pixelColor(x + 15, y + 10), Fill);
      }
      ++copies;
    }
  EXPECT_EQ(copies, (size.width() + 29) / 30 * ((size.height() + 19) / 20));
  // The last partial copies reach the far corner: no desk colour shows.
  EXPECT_NE(shown.pixelColor(size.width() - 1, size.height() - 1), Desk);
}

// The threads of this process, from the kernel's list.
int ThreadCount() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST_F(MainDesktopTest, TiledDesktopShowsEveryPixelOfItsTileAndStartsNoThread) {
  Form->resize(1000, 800);
  Form->DesktopLayout = 1;
  // The built-in tile, and a picture taller than the rows one fill covers.
  QPixmap tall(30, 150);
  tall.fill(Fill);
  {
    QPainter p(&tall);
    for (int y = 0; y < 150; y += 7) p.fillRect(y % 30, y, 3, 2, Mark);
  }
  for (const QPixmap& picture : {TMainForm::BuiltInDesktopPicture(), tall}) {
    Form->DesktopPicture = picture;
    const QImage tile = picture.toImage();
    const int threads = ThreadCount();
    const QImage shown = Desktop();
    // A big fill would have started Qt's painting thread pool.
    EXPECT_EQ(ThreadCount(), threads);
    const QSize size = DesktopSize();
    ASSERT_GT(size.height(), 400);
    int wrong = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        if (shown.pixel(x, y) != tile.pixel(x % tile.width(), y % tile.height()) && ++wrong < 5)
          ADD_FAILURE() << picture.size().width() << "x" << picture.size().height() << " at " << x << ","
                        << y;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(MainDesktopTest, CentredSitsInTheMiddleOfWhatTheBarsLeaveOnTheDeskColour) {
  struct {
    const char* Name;
    bool Toolbar, Tabs, StatusBar;
  } cases[] = {
      {"every bar shown", true, true, true},
      {"no toolbar", false, true, true},
      {"no bars", false, false, false},
  };
  for (const auto& c : cases) {
    TMainSettings s;
    s.DeskColor = 0x00FF0000;
    s.Toolbar = c.Toolbar;
    s.WindowTabs = c.Tabs;
    s.HintBar = c.StatusBar;
    s.WallpaperLayout = 2;
    Form->ApplySettings(s);
    Form->DesktopPicture = MarkedPicture(40, 30);
    QApplication::processEvents();
    int bars = Form->menuBar()->height();
    if (c.Toolbar) bars += Form->ToolbarPanel->height();
    if (c.Tabs) bars += Form->WindowTabs->height();
    if (c.StatusBar) bars += Form->HintStatusBar->height();
    const int x = Form->width() / 2 - 20;
    const int y = (Form->height() - bars) / 2 - 15;
    const QImage shown = Desktop();
    EXPECT_EQ(shown.pixelColor(x, y), Mark) << c.Name;
    EXPECT_EQ(shown.pixelColor(x + 20, y + 15), Fill) << c.Name;
    EXPECT_EQ(shown.pixelColor(x + 39, y + 29), Fill) << c.Name;
    EXPECT_EQ(shown.pixelColor(x - 1, y + 15), Desk) << c.Name;
    EXPECT_EQ(shown.pixelColor(x + 40, y + 15), Desk) << c.Name;
    EXPECT_EQ(shown.pixelColor(x + 20, y + 30), Desk) << c.Name;
    EXPECT_EQ(shown.pixelColor(0, 0), Desk) << c.Name;
  }
}

TEST_F(MainDesktopTest, LayoutZeroAndAnEmptyPictureShowThePlainColour) {
  Form->DesktopPicture = MarkedPicture(30, 20);
  Form->DesktopLayout = 0;
  EXPECT_EQ(Desktop().pixelColor(0, 0), Desk);
  EXPECT_EQ(Desktop().pixelColor(15, 10), Desk);
  Form->DesktopPicture = QPixmap();
  Form->DesktopLayout = 1;
  EXPECT_EQ(Desktop().pixelColor(15, 10), Desk);
  EXPECT_EQ(Form->DesktopLayout, 0) << "an empty picture sets the layout to none";
}

TEST_F(MainDesktopTest, APaletteChangeRepaintsTheDesktop) {
  QApplication::processEvents();
  struct TCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* E) override {
      if (E->type() == QEvent::Paint) ++Paints;
      return false;
    }
  } counter;
  Form->MdiArea()->viewport()->installEventFilter(&counter);
  QApplication::processEvents();
  counter.Paints = 0;
  QEvent change(QEvent::PaletteChange);
  QApplication::sendEvent(Form.get(), &change);
  QApplication::processEvents();
  EXPECT_GT(counter.Paints, 0);
}

TEST_F(MainDesktopTest, StartUpTilesTheBuiltInPictureOrTheNamedFile) {
  // No wallpaper named: "default", the built-in picture, tiled.
  EXPECT_EQ(Form->DesktopBitmapName, "default");
  EXPECT_EQ(Form->DesktopLayout, 1);
  const QImage tile = TMainForm::BuiltInDesktopPicture().toImage();
  ASSERT_FALSE(tile.isNull());
  EXPECT_EQ(Form->DesktopPicture.toImage(), tile);
  const QImage shown = Desktop();
  for (QPoint at : {QPoint(0, 0), QPoint(5, 9), QPoint(31, 32)}) {
    EXPECT_EQ(shown.pixelColor(at), tile.pixelColor(at));
    EXPECT_EQ(shown.pixelColor(at + QPoint(tile.width(), tile.height())), tile.pixelColor(at));
  }

  // A bare name in the settings is a file in the program's folder.
  ASSERT_TRUE(MarkedPicture(16, 12).save(QString::fromStdString(ProgramFolder() + "Mine.bmp"), "BMP"));
  Form.reset();
  test::WriteUtilityIni("[General]\nwplayout=2\nBitmap=Mine.bmp\n");
  CreateForm();
  EXPECT_EQ(Form->DesktopPicture.size(), QSize(16, 12));
  EXPECT_EQ(Form->DesktopLayout, 2);

  // A named file that is missing leaves the built-in picture.
  Form.reset();
  test::WriteUtilityIni("[General]\nBitmap=gone.bmp\n");
  CreateForm();
  EXPECT_EQ(Form->DesktopPicture.toImage(), tile);
}

TEST_F(MainDesktopTest, ScreenshotOfTheMainWindowWithItsTiledDesktop) {
  Form.reset();
  test::RemoveUtilityIni();
  CreateForm();
  Form->resize(800, 560);
  Form->SetToolbarStyle(2);
  test::TestWindow* status = Open("Status: irc.example.net");
  test::TestWindow* channel = Open("#vemba");
  Form->SubWindowOf(status)->setGeometry(16, 16, 300, 180);
  Form->SubWindowOf(channel)->setGeometry(260, 140, 320, 200);
  QApplication::processEvents();
  const QImage shot = Form->grab().toImage();
  EXPECT_TRUE(shot.save(QStringLiteral(VEMBA32_BINARY_DIR "/main_window_desktop.png")));
  // The desktop around the windows shows the built-in tile.
  const QImage tile = TMainForm::BuiltInDesktopPicture().toImage();
  const QPoint desktop = Form->MdiArea()->viewport()->mapTo(Form.get(), QPoint(0, 0));
  const QPoint corner(Form->MdiArea()->viewport()->width() - 1, Form->MdiArea()->viewport()->height() - 1);
  const QPoint at = desktop + corner;
  EXPECT_EQ(shot.pixelColor(at), tile.pixelColor(corner.x() % tile.width(), corner.y() % tile.height()));
}

}  // namespace
}  // namespace vemba
