// The extension map editor and its entry dialog through their widgets.

#include "services/ui/extmap_form.h"

#include "support/modal_answer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace vemba::test {
namespace {

// Drives the extension map editor and its entry dialog by setting fields and clicking buttons,
// then checks the TStringList that ShowExtMapEditor was given. Both dialogs are modal, so the code
// that answers one is handed to AnswerModal before the call or click that opens it, and an entry
// dialog's answer is set up inside the editor's. File and folder pickers take their answers from
// Prompts.
class ExtMapFormTest : public ::testing::Test {
 protected:
  TSettingsFolder Settings;
  ScriptedPrompts Prompts;
};

TEST_F(ExtMapFormTest, AddEditAndDeleteChangeTheListOnlyOnOk) {
  TStringList map;
  map.Add("zip arj;lzh|/Archive|");
  map.Add("wav|/Sounds|/usr/bin/player");
  AnswerModal<TDCCExtMapForm>([](TDCCExtMapForm& F) {
    EXPECT_EQ(F.windowTitle(), "Download Extension Map");
    EXPECT_EQ(F.ExtList->headerItem()->text(0), "File Extensions");
    EXPECT_EQ(F.TabStops(), "37, 83");
    ASSERT_EQ(F.ExtList->topLevelItemCount(), 2);
    EXPECT_EQ(F.ExtList->topLevelItem(1)->text(2), "/usr/bin/player");
    F.ExtList->setCurrentItem(F.ExtList->topLevelItem(0));
    F.DeleteBtn->click();
    // Set up before AddBtn is clicked, because that click does not return until the entry dialog
    // has closed.
    AnswerModal<TExtMapEntryDlg>([&F](TExtMapEntryDlg& D) {
      EXPECT_TRUE(D.SaveToDisk->isChecked());
      EXPECT_FALSE(D.HelperGroup->isEnabled());
      D.ExtEdit->setText("png gif");
      D.DirEdit->setText("/Pictures");
      D.ExecuteHelper->click();
      EXPECT_TRUE(D.HelperGroup->isEnabled());
      D.AppEdit->setText("/usr/bin/Viewer");
      D.OkBtn->click();
    });
    F.AddBtn->click();
    F.OkBtn->click();
  });
  ASSERT_TRUE(ShowExtMapEditor(map));
  ASSERT_EQ(map.Count(), 2);
  // Deleting row 0 moves the wav entry up to index 0, and the added one goes to the end. The
  // dialog's three fields are joined with "|" as extensions, folder, program.
  EXPECT_EQ(map[0], "wav|/Sounds|/usr/bin/player");
  EXPECT_EQ(map[1], "png gif|/Pictures|/usr/bin/Viewer");

  AnswerModal<TDCCExtMapForm>([](TDCCExtMapForm& F) {
    F.ExtList->setCurrentItem(F.ExtList->topLevelItem(0));
    AnswerModal<TExtMapEntryDlg>([](TExtMapEntryDlg& D) {
      EXPECT_TRUE(D.ExecuteHelper->isChecked());
      EXPECT_EQ(D.AppEdit->text(), "/usr/bin/player");
      D.SaveToDisk->click();  // clears the program
      EXPECT_TRUE(D.AppEdit->text().isEmpty());
      D.OkBtn->click();
    });
    F.EditBtn->click();
    // The editor's row changes as soon as the entry dialog is accepted. The caller's map still
    // holds the old program after Cancel, which the last check shows.
    EXPECT_EQ(F.ExtList->topLevelItem(0)->text(2), "");
    F.CancelBtn->click();
  });
  EXPECT_FALSE(ShowExtMapEditor(map));
  EXPECT_EQ(map[0], "wav|/Sounds|/usr/bin/player");
}

TEST_F(ExtMapFormTest, TheFolderButtonPicksADirectoryAndTheBrowseButtonAProgram) {
  TExtMapEntryDlg d;
  d.DirEdit->setText("/start");
  Prompts.FolderAnswers = {"/Picked/Folder"};
  d.DirBtn->click();
  ASSERT_EQ(Prompts.FolderStarts.size(), 1u);
  EXPECT_EQ(Prompts.FolderStarts[0], "/start");
  EXPECT_EQ(d.DirEdit->text(), "/Picked/Folder");  // its case kept
  d.ExecuteHelper->click();
  // The outer list has one element per dialog, the inner one the names chosen in it. This single
  // answer is used up by the next click, so the later BrowseBtn click counts as cancelled.
  Prompts.OpenAnswers = {{"/opt/Player/bin/play"}};
  d.BrowseBtn->click();
  EXPECT_EQ(d.AppEdit->text(), "/opt/Player/bin/play");
  // Cancelled pickers change nothing.
  d.DirBtn->click();
  d.BrowseBtn->click();
  EXPECT_EQ(d.DirEdit->text(), "/Picked/Folder");
  EXPECT_EQ(d.AppEdit->text(), "/opt/Player/bin/play");
}

TEST_F(ExtMapFormTest, TheTabStopsFollowTheHeadings) {
  TDCCExtMapForm f;
  // "37, 83" is what the untouched columns give in the first test, so a wider first column has to
  // change the string.
  f.ExtList->header()->resizeSection(0, 300);
  EXPECT_NE(f.TabStops(), "37, 83");
}

}  // namespace
}  // namespace vemba::test
