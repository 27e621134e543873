// The DCC file sender window through its widgets: browsing and masks, the
// send list and its total, the nick history in [DCCSentTo], the popup's
// rename and delete, and the two forms.

#include "services/ui/dccfile_window.h"

#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/programs.h"
#include "server/utility_ini.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <memory>

namespace vemba::test {
namespace {

class DccFileWindowTest : public ::testing::Test {
 protected:
  // The sizes 5, 3 and 1 give totals that tell the files apart. The upper case in Two.TXT tests
  // sorting and masks, and the folder sub must not appear among the files. The window is created
  // last, once the folder is filled.
  void SetUp() override {
    Dir = Folder.path().toStdString();
    WriteFileBytes(P("one.txt"), "12345");
    WriteFileBytes(P("Two.TXT"), "123");
    WriteFileBytes(P("three.bin"), "1");
    std::filesystem::create_directory(P("sub"));
    WriteFileBytes(P("sub/inner.txt"), "in");
    W = std::make_unique<TDCCFileWindow>();
    W->SetDirectory(Dir);
  }
  std::string P(const std::string& Name) const { return Dir + "/" + Name; }
  // Returns the names in row order, so comparing the result checks the sorting as well as the
  // contents.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (int i = 0; i < W->FileListBox->count(); ++i)
      out.push_back(W->FileListBox->item(i)->text().toStdString());
    return out;
  }
  void Select(const std::string& Name) {
    const auto found = W->FileListBox->findItems(QString::fromStdString(Name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << Name;
    W->FileListBox->setCurrentItem(found.front());
  }
  // Setting the text does not move the focus, so the handler for leaving the field is called
  // directly.
  void Mask(const std::string& Text) {
    W->Maskedit->setText(QString::fromStdString(Text));
    W->MaskeditExit();
  }

  TSettingsFolder Settings;
  ScriptedPrompts Prompts;
  QTemporaryDir Folder;
  std::string Dir;
  // Declared last and so destroyed first, while the folder and the settings are still there.
  std::unique_ptr<TDCCFileWindow> W;
};

TEST_F(DccFileWindowTest, TheBrowserListsTheFolderAndFollowsTheMask) {
  EXPECT_EQ(W->windowTitle(), "DCC Send");
  EXPECT_EQ(W->DirLabel->text().toStdString(), Dir);
  // Sorted without regard to case: by character codes the capital T would put Two.TXT first.
  EXPECT_EQ(Files(), (std::vector<std::string>{"one.txt", "three.bin", "Two.TXT"}));
  Mask("*.txt");
  // The mask ignores case as well, since "*.txt" keeps Two.TXT.
  EXPECT_EQ(Files(), (std::vector<std::string>{"one.txt", "Two.TXT"}));
  // A folder typed without a trailing "/" goes there and resets the mask.
  Mask(P("sub"));
  EXPECT_EQ(W->Directory(), P("sub"));
  EXPECT_EQ(W->Maskedit->text(), "*.*");
  EXPECT_EQ(Files(), std::vector<std::string>{"inner.txt"});
  // A path whose last part is a mask: its folder, and the mask.
  Mask(Dir + "/*.bin");
  EXPECT_EQ(W->Directory(), Dir);
  EXPECT_EQ(W->Maskedit->text(), "*.bin");
  EXPECT_EQ(Files(), std::vector<std::string>{"three.bin"});
  Mask("");
  EXPECT_EQ(W->Maskedit->text(), "*.*");
  // The folder list enters a folder and comes back up.
  auto sub = W->DirectoryListBox1->findItems("sub", Qt::MatchExactly);
  ASSERT_EQ(sub.size(), 1);
  // The signal is emitted by hand in place of a double click or Enter on the row.
  emit W->DirectoryListBox1->itemActivated(sub.front());
  EXPECT_EQ(W->Directory(), P("sub"));
  auto up = W->DirectoryListBox1->findItems("..", Qt::MatchExactly);
  ASSERT_EQ(up.size(), 1);
  emit W->DirectoryListBox1->itemActivated(up.front());
  EXPECT_EQ(W->Directory(), Dir);
}

TEST_F(DccFileWindowTest, TheSendListKeepsEachFileOnceAndItsTotal) {
  EXPECT_FALSE(W->AddBtn->isEnabled());
  EXPECT_FALSE(W->RemoveBtn->isEnabled());
  Select("one.txt");
  EXPECT_TRUE(W->AddBtn->isEnabled());
  EXPECT_EQ(W->FileSizeLabel->text(), "5 bytes");
  W->AddBtn->click();
  Select("Two.TXT");
  // A double click on a file adds it just as the button does, which brings the total to 5 + 3 = 8.
  emit W->FileListBox->itemDoubleClicked(W->FileListBox->currentItem());
  EXPECT_EQ(W->SendFiles(), (std::vector<std::string>{P("one.txt"), P("Two.TXT")}));
  EXPECT_EQ(W->TotalSizeLabel->text(), "8");
  // Two.TXT is still the current file, so this asks for a path that the list already holds.
  W->AddBtn->click();  // again: a beep, no change
  EXPECT_EQ(Prompts.Beeps, 1);
  EXPECT_EQ(W->SendFiles().size(), 2u);
  // Removing takes the file's size as it is now.
  WriteFileBytes(P("one.txt"), std::string(20, 'x'));
  W->SendFileList->setCurrentRow(0);
  EXPECT_TRUE(W->RemoveBtn->isEnabled());
  W->RemoveBtn->click();
  // one.txt counted 5 when it was added and has 20 bytes now: 8 - 20 = -12. The total is not
  // worked out again from the files left.
  EXPECT_EQ(W->TotalSizeLabel->text(), "-12");
  W->ClearBtn->click();
  EXPECT_TRUE(W->SendFiles().empty());
  EXPECT_EQ(W->TotalSizeLabel->text(), "0");
}

// A nick is recorded on Send even though no file was chosen. With 26 nicks and room for 25, the
// oldest, nick1, drops out, which leaves nick26 at index 0 and nick2 at index 24.
TEST_F(DccFileWindowTest, TheNickHistoryKeeps25TheLastFirst) {
  for (int i = 1; i <= 26; ++i) {
    W->TargetName->setCurrentText(QString::fromStdString("nick" + std::to_string(i)));
    W->SendBtn->click();
  }
  ASSERT_EQ(W->TargetName->count(), 25);
  EXPECT_EQ(W->TargetName->itemText(0), "nick26");
  EXPECT_EQ(W->TargetName->itemText(24), "nick2");
  // This nick is already in the list, so it moves to the front and nothing else drops out.
  W->TargetName->setCurrentText("nick10");
  W->SendBtn->click();
  EXPECT_EQ(W->TargetName->count(), 25);
  EXPECT_EQ(W->TargetName->itemText(0), "nick10");
  EXPECT_EQ(W->TargetName->findText("nick10"), 0);
  // Kept in [DCCSentTo] and read by the next window.
  ResetProfileCache();
  TStringList saved;
  ReadNumberedIniList(UtilityIniName, "DCCSentTo", "Name", saved, TListGaps::Skip);
  ASSERT_EQ(saved.Count(), 25);
  EXPECT_EQ(saved[0], "nick10");
  // The first window is still open, so the history must have been written on Send and not when the
  // window closed.
  TDCCFileWindow next;
  EXPECT_EQ(next.TargetName->count(), 25);
  EXPECT_EQ(next.TargetName->itemText(1), "nick26");
}

TEST_F(DccFileWindowTest, RenameAndDeleteActOnTheSelectedFile) {
  Select("one.txt");
  // The new name is queued before the trigger, because the rename asks for it while the action
  // runs.
  Prompts.SaveAnswers = {P("renamed.txt")};
  W->Renamefile1->trigger();
  EXPECT_TRUE(std::filesystem::exists(P("renamed.txt")));
  EXPECT_FALSE(std::filesystem::exists(P("one.txt")));
  EXPECT_NE(W->FileListBox->findItems("renamed.txt", Qt::MatchExactly).size(), 0);
  Select("renamed.txt");
  // The target lies in another folder. The rename is refused with a message, and the file keeps
  // its place.
  Prompts.SaveAnswers = {P("sub/moved.txt")};
  W->Renamefile1->trigger();
  ASSERT_FALSE(Prompts.Boxes.empty());
  EXPECT_EQ(Prompts.Boxes.back().Text, "Can not rename across directories");
  EXPECT_TRUE(std::filesystem::exists(P("renamed.txt")));

  Select("renamed.txt");
  // The first round cancels and the second confirms, so the file's disappearance follows from the
  // answer alone.
  Prompts.BoxAnswers = {IDCANCEL};
  W->DeleteFile1->trigger();
  EXPECT_EQ(Prompts.Boxes.back().Text, "Are you sure you want to delete " + P("renamed.txt"));
  EXPECT_TRUE(std::filesystem::exists(P("renamed.txt")));
  Select("renamed.txt");
  Prompts.BoxAnswers = {IDOK};
  W->DeleteFile1->trigger();
  EXPECT_FALSE(std::filesystem::exists(P("renamed.txt")));
  EXPECT_TRUE(W->FileListBox->findItems("renamed.txt", Qt::MatchExactly).isEmpty());
}

TEST_F(DccFileWindowTest, ExecuteOpensTheSelectedFileAndReportsAFailure) {
  std::vector<TProgramStart> starts;
  int answer = 2;
  // The starter captures answer by reference, so changing the variable later changes the result of
  // the next start.
  SetProgramStarterForTests([&](const TProgramStart& What) {
    starts.push_back(What);
    return answer;
  });
  Select("Two.TXT");
  W->Execute1->trigger();
  ASSERT_EQ(starts.size(), 1u);
  // The file is passed as the document with no program named, which leaves the choice of program
  // to the starter.
  EXPECT_EQ(starts[0].Document, P("Two.TXT"));
  EXPECT_TRUE(starts[0].Program.empty());
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Unable to execute file. Error 2");
  // 2 was reported as an error, while 33 counts as a successful start: the second run adds a start
  // but no box.
  answer = 33;
  W->Execute1->trigger();
  EXPECT_EQ(starts.size(), 2u);
  EXPECT_EQ(Prompts.Boxes.size(), 1u);
  // The starter refers to this test's local variables, so it must be removed before they go out of
  // scope.
  SetProgramStarterForTests(nullptr);
}

TEST_F(DccFileWindowTest, TheDragAndDropFormShowsOnlyTheBrowser) {
  W->SetDragDropMode(true);
  EXPECT_TRUE(W->SendtoPanel->isHidden());
  EXPECT_TRUE(W->FileMovePanel->isHidden());
  // Widths are compared with each other and not with fixed numbers, so a change of layout does not
  // break the test.
  const int narrow = W->width();
  W->SetDragDropMode(false);
  EXPECT_FALSE(W->SendtoPanel->isHidden());
  EXPECT_GT(W->width(), narrow);
}

TEST_F(DccFileWindowTest, ADragFromTheFileListCarriesThePathAndTheOfferWord) {
  Select("Two.TXT");
  // Checked before the data is built, because the word is stored in the drag at that moment.
  W->UseTDCC->setChecked(true);
  std::unique_ptr<QMimeData> data(
      static_cast<QAbstractItemView*>(W->FileListBox)->model()->mimeData({W->FileListBox->currentIndex()}));
  ASSERT_TRUE(data);
  ASSERT_EQ(data->urls().size(), 1);
  EXPECT_EQ(data->urls().front().toLocalFile().toStdString(), P("Two.TXT"));
  // This extra data type is what a drop target reads to learn how to offer the file; the path
  // itself travels as an ordinary file URL.
  EXPECT_EQ(data->data(DccOfferMimeType), "TSEND");
}

}  // namespace
}  // namespace vemba::test
