// The desktop dialog through its real widgets: what its OK does with the
// wallpaper name, the layout, the colour and the bars, what it writes to
// the utility settings, its browse and colour buttons, and the way in from
// the Options menu.

#include "shell/ui/desktop_options.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "shell/ui/main.h"

#include "shell/main_windows_fixture.h"
#include "support/modal_answer.h"
#include "support/settings_folder.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

namespace vemba {
namespace {

using test::ScriptedPrompts;

std::string IniValue(const std::string& Key) {
  ResetProfileCache();
  return TIniFile(UtilityIniName).ReadString("General", Key, "<none>");
}

// A picture file of Size in one colour, as the user would pick it.
void WritePicture(const std::string& Path, QSize Size, QColor Color) {
  // The format is named in the save call, so the file is a bitmap whatever the case of its
  // extension. A failed ASSERT leaves only this helper, and the calling test runs on.
  QPixmap picture(Size);
  picture.fill(Color);
  ASSERT_TRUE(picture.save(QString::fromStdString(Path), "BMP")) << Path;
}

class DesktopOptionsTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // The form is made here and not by the base, after the members below exist, so it starts with
    // this test's folder and prompts.
    CreateForm();
  }
  // Joins without a separator, so it relies on ProgramFolder ending in one.
  std::string Program(const std::string& Name) const { return ProgramFolder() + Name; }

  test::TSettingsFolder Folder;  // made before the form: the program's folder is this test's own
  ScriptedPrompts Prompts;
};

TEST_F(DesktopOptionsTest, OkTakesTheLayoutAndWallpaperAsTheyAreFound) {
  QTemporaryDir elsewhere;
  const std::string pics = elsewhere.path().toStdString() + "/Pics";
  // Saving a picture does not create folders, so Pics has to exist first.
  QDir().mkpath(QString::fromStdString(pics));
  WritePicture(Program("tile.bmp"), {30, 20}, Qt::red);
  WritePicture(pics + "/Sky.BMP", {17, 11}, Qt::green);
  // The temporary stream closes at the end of this statement, so the text is in the file before a
  // dialog reads it.
  std::ofstream(Program("broken.bmp")) << "no picture in here";
  // Taken before the first case, while the form still shows the picture it started with.
  const QSize builtIn = Form->DesktopPicture.size();

  // The rows share one form and depend on their order. Sky.BMP, loaded by the third row, is still
  // the 17 by 11 picture expected in the three rows after it, and the "n/a" row finds the name
  // "Default" that the row before it stored.
  struct {
    const char* Name;
    int Layout;
    std::string Edit;
    int WantLayout;
    std::string WantBitmap;
    QSize WantPicture;
    size_t WantBoxes;
  } cases[] = {
      {"a missing file gives layout 0", 1, "nothere.bmp", 0, Program("nothere.bmp"), builtIn, 0},
      {"a bare name lives in the program's folder", 2, "tile.bmp", 2, Program("tile.bmp"), {30, 20}, 0},
      {"a path elsewhere keeps its folder and case", 1, pics + "/Sky.BMP", 1, pics + "/Sky.BMP", {17, 11}, 0},
      {"\"default\" keeps the picture shown", 1, "Default", 1, "Default", {17, 11}, 0},
      {"layout n/a keeps the name it had", 0, "tile.bmp", 0, "Default", {17, 11}, 0},
      {"a file that is no picture gives layout 0 and says so",
       2,
       "broken.bmp",
       0,
       Program("broken.bmp"),
       {17, 11},
       1},
  };
  for (const auto& c : cases) {
    // Emptied for each row, so the count below is that of this row alone. A missing file is passed
    // over silently; only the broken one brings up a box.
    Prompts.Boxes.clear();
    // A new dialog for each row, filled from the form as the previous row left it.
    TDesktopOptionsForm dialog(*Form);
    // The index of a button is the layout number it stands for.
    dialog.LayoutButtons[c.Layout]->setChecked(true);
    dialog.WallpaperEdit->setText(QString::fromStdString(c.Edit));
    dialog.OKBtn->click();
    // OK closes the dialog even when the wallpaper could not be loaded; the failure shows in the
    // layout, which falls to 0.
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.Name;
    EXPECT_EQ(Form->DesktopLayout, c.WantLayout) << c.Name;
    EXPECT_EQ(Form->DesktopBitmapName, c.WantBitmap) << c.Name;
    EXPECT_EQ(Form->DesktopPicture.size(), c.WantPicture) << c.Name;
    EXPECT_EQ(Prompts.Boxes.size(), c.WantBoxes) << c.Name;
    EXPECT_EQ(IniValue("wplayout"), std::to_string(c.WantLayout)) << c.Name;
    EXPECT_EQ(IniValue("Bitmap"), c.WantBitmap) << c.Name;
  }
}

TEST_F(DesktopOptionsTest, OkAppliesTheBarsColourAndStyleAndWritesEveryKey) {
  {
    // The dialog refers to the form, so it lives in a block of its own and is gone before the form
    // is reset below.
    TDesktopOptionsForm dialog(*Form);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Desktop Options"));
    EXPECT_TRUE(dialog.ShowToolbar->isChecked());
    EXPECT_TRUE(dialog.ShowWindowTabs->isChecked());
    EXPECT_TRUE(dialog.ShowHintBar->isChecked());
    EXPECT_TRUE(dialog.LayoutButtons[1]->isChecked());
    EXPECT_TRUE(dialog.ToolbarButtons[0]->isChecked());
    EXPECT_EQ(dialog.WallpaperEdit->text(), QStringLiteral("default"));
    EXPECT_TRUE(Form->MenuDivider->isHidden());

    dialog.ShowToolbar->setChecked(false);
    dialog.ShowWindowTabs->setChecked(false);
    dialog.ShowHintBar->setChecked(false);
    dialog.ToolbarButtons[1]->setChecked(true);
    // The colour value holds red in its lowest byte: 0x00336699 is red 0x99, green 0x66 and blue
    // 0x33, the order QColor takes in the checks.
    Prompts.ColorAnswers.push_back(0x00336699);
    dialog.ColorBtn->click();
    EXPECT_EQ(dialog.ColorPanel->palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
    dialog.OKBtn->click();

    // isHidden tells the widget's own state, so these checks do not depend on the main window
    // being on the screen.
    EXPECT_TRUE(Form->ToolbarPanel->isHidden());
    EXPECT_FALSE(Form->MenuDivider->isHidden()) << "the divider stands in for the hidden toolbar";
    EXPECT_TRUE(Form->WindowTabs->isHidden());
    EXPECT_TRUE(Form->HintStatusBar->isHidden());
    EXPECT_EQ(Form->ToolbarStyle, 1);
    EXPECT_EQ(Form->ToolbarPanel->height(), 40);
    EXPECT_EQ(Form->DeskColor, 0x00336699);
    EXPECT_EQ(Form->MdiArea()->background().color(), QColor(0x99, 0x66, 0x33));
    // The colour is written in decimal, here 3368601.
    EXPECT_EQ(IniValue("deskcolor"), std::to_string(0x00336699));
    EXPECT_EQ(IniValue("wplayout"), "1");
    // The wallpaper was not touched, yet OK writes its key too, with the name as it was.
    EXPECT_EQ(IniValue("Bitmap"), "default");
    EXPECT_EQ(IniValue("toolbar"), "0");
    EXPECT_EQ(IniValue("toolbarprefs"), "1");
    EXPECT_EQ(IniValue("WindowTabs"), "0");
    EXPECT_EQ(IniValue("hintbar"), "0");
  }

  // The next start reads back what was written.
  Form.reset();
  // The second form gets nothing from the first but the saved settings.
  CreateForm();
  EXPECT_TRUE(Form->ToolbarPanel->isHidden());
  EXPECT_FALSE(Form->MenuDivider->isHidden());
  EXPECT_EQ(Form->ToolbarStyle, 1);
  EXPECT_EQ(Form->DeskColor, 0x00336699);

  // Shown again: the divider goes.
  TDesktopOptionsForm again(*Form);
  EXPECT_FALSE(again.ShowToolbar->isChecked());
  again.ShowToolbar->setChecked(true);
  again.OKBtn->click();
  EXPECT_FALSE(Form->ToolbarPanel->isHidden());
  EXPECT_TRUE(Form->MenuDivider->isHidden());
}

TEST_F(DesktopOptionsTest, BrowseAsksForABitmapAndPreviewsIt) {
  QTemporaryDir dir;
  const std::string picked = dir.path().toStdString() + "/Blue Tile.bmp";
  WritePicture(picked, {12, 8}, Qt::blue);
  TDesktopOptionsForm dialog(*Form);
  dialog.BrowseBtn->click();  // cancelled: nothing changes
  EXPECT_EQ(dialog.WallpaperEdit->text(), QStringLiteral("default"));
  // The click before this had no answer queued, which counts as a cancel. Its request was recorded
  // all the same, so the one that matters below is the second.
  Prompts.OpenAnswers.push_back({picked});
  dialog.BrowseBtn->click();
  ASSERT_EQ(Prompts.OpenRequests.size(), 2u);
  EXPECT_EQ(Prompts.OpenRequests[1].Title, "Load Desktop Image");
  EXPECT_EQ(Prompts.OpenRequests[1].Filter, "Bitmap (*.bmp)|*.bmp");
  EXPECT_EQ(dialog.WallpaperEdit->text().toStdString(), picked);
  EXPECT_EQ(dialog.Preview->pixmap().size(), QSize(12, 8));
  EXPECT_EQ(dialog.Preview->pixmap().toImage().pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_TRUE(dialog.grab().save(QStringLiteral(VEMBA32_BINARY_DIR "/desktop_options_dialog.png")));
  // A cancelled colour dialog keeps the colour; it starts at what the desktop shows.
  dialog.ColorBtn->click();
  ASSERT_EQ(Prompts.ColorStarts.size(), 1u);
  const QColor shown = Form->MdiArea()->background().color();
  // Builds the number from the colour on the screen, with red lowest and blue highest, as the
  // colour dialog is given it.
  EXPECT_EQ(Prompts.ColorStarts[0], shown.red() | shown.green() << 8 | shown.blue() << 16);
  dialog.LayoutButtons[2]->setChecked(true);
  dialog.OKBtn->click();
  EXPECT_EQ(Form->DesktopBitmapName, picked);
  EXPECT_EQ(Form->DesktopLayout, 2);
  // Still the system colour's own constant: the cancelled dialog started at the plain RGB value,
  // but that value was not stored in its place.
  EXPECT_EQ(Form->DeskColor, clAppWorkSpace);
  EXPECT_EQ(Form->DesktopPicture.size(), QSize(12, 8));
}

TEST_F(DesktopOptionsTest, CancelChangesNothing) {
  TDesktopOptionsForm dialog(*Form);
  dialog.ShowToolbar->setChecked(false);
  // The form starts with layout 1, so a choice that got through would show.
  dialog.LayoutButtons[0]->setChecked(true);
  dialog.CancelBtn->click();
  EXPECT_FALSE(Form->ToolbarPanel->isHidden());
  EXPECT_EQ(Form->DesktopLayout, 1);
  // The key is absent altogether, so Cancel did not even write the old value back.
  EXPECT_EQ(IniValue("toolbar"), "<none>");
}

TEST_F(DesktopOptionsTest, TheOptionsMenuOpensTheDialogAndItsOkTakesEffect) {
  QAction* item = nullptr;
  for (QAction* a : Form->Options1->actions())
    if (a->text() == QStringLiteral("&Desktop Options...")) item = a;
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item, Form->DesktopOptions1);
  WritePicture(Program("tiles.bmp"), {25, 25}, Qt::yellow);
  bool answered = false;
  // Set up before the trigger, because the modal dialog holds up the call that opens it until
  // something answers.
  test::AnswerModal<TDesktopOptionsForm>([&](TDesktopOptionsForm& Dialog) {
    answered = true;
    Dialog.ShowHintBar->setChecked(false);
    Dialog.WallpaperEdit->setText(QStringLiteral("tiles.bmp"));
    Dialog.LayoutButtons[2]->setChecked(true);
    Dialog.OKBtn->click();
  });
  item->trigger();
  // Without this flag, a dialog that never opened would show up only as failed settings further
  // down.
  EXPECT_TRUE(answered);
  EXPECT_TRUE(Form->HintStatusBar->isHidden());
  EXPECT_EQ(Form->DesktopLayout, 2);
  EXPECT_EQ(Form->DesktopBitmapName, Program("tiles.bmp"));
  EXPECT_EQ(IniValue("hintbar"), "0");
  EXPECT_EQ(IniValue("Bitmap"), Program("tiles.bmp"));
  // The picture is drawn centred on the desktop at once.
  const QImage shown = Form->MdiArea()->viewport()->grab().toImage();
  // The picture covers offsets 0 to 24 each way, so 12 is its middle pixel.
  const QPoint at = Form->CentredDesktopPicturePosition({25, 25}) + QPoint(12, 12);
  EXPECT_EQ(shown.pixelColor(at), QColor(Qt::yellow));
}

}  // namespace
}  // namespace vemba
