// The bio dialog through its real widgets, offscreen: the own page saved
// and read again, the viewer's list and first page, a larger memo growing
// the window, a damaged page refused, deleting, the photo's decoder, and
// the page printed to PDF.

#include "services/ui/bio_dialog.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <string>

namespace vemba::test {
namespace {

// Blocks until the program ends and returns what it wrote to standard output. A program that
// cannot start or runs past 20 seconds gives an empty string; the exit code is not looked at.
std::string RunTool(const QString& Program, const QStringList& Args) {
  QProcess p;
  p.start(Program, Args);
  if (!p.waitForFinished(20000)) return {};
  return p.readAllStandardOutput().toStdString();
}

// Steps over the six characters of "Pages:" and lets stoi skip the blanks before the number, so
// "Pages:   1" gives 1. Without the label, as when RunTool returned nothing, the result is -1,
// which no expected page count matches.
int PdfPages(const QString& File) {
  const std::string info = RunTool(QStringLiteral("pdfinfo"), {File});
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Goes through a real file so that the bytes are a complete BMP, header included, as the photo
// prompt and the page file need them. The temporary folder disappears on return, after the bytes
// have been read.
std::string BmpBytes(int W, int H) {
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(Qt::red);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("p.bmp"));
  image.save(file, "BMP");
  return ReadFileBytes(file.toStdString());
}

class BioDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { Folder = Pages.path().toStdString(); }
  // Writes a page with the same SaveBioFile the tests rely on elsewhere. A failed ASSERT_TRUE
  // leaves this helper but not the calling test, which then goes on without the page.
  void Page(const std::string& Name, std::vector<std::string> Lines, int MemoWidth = 300,
            int MemoHeight = 132, std::string Bitmap = {}) {
    TBioPage p;
    p.Lines = std::move(Lines);
    p.MemoWidth = MemoWidth;
    p.MemoHeight = MemoHeight;
    p.Bitmap = std::move(Bitmap);
    std::string error;
    ASSERT_TRUE(SaveBioFile(Folder + "/" + Name, p, error)) << error;
  }
  static std::string Text(TBioDialog& D) { return D.BioMemo->toPlainText().toStdString(); }

  TSettingsFolder Settings;
  ScriptedPrompts Prompts;
  QTemporaryDir Pages;
  std::string Folder;
};

// The inner block destroys the first dialog before the file is read back, so what the second
// dialog shows can come only from the saved page.
TEST_F(BioDialogTest, TheOwnPageStartsFromTheTemplateAndSavesUserBio) {
  {
    TBioDialog own(nullptr);
    EXPECT_FALSE(own.BioViewOnly);
    // QualifyFileName rewrites its second argument in place: the bare name goes in and the full
    // path comes out.
    std::string expected = "user.bio";
    QualifyFileName("", expected);
    EXPECT_EQ(own.BioFileName, expected);
    EXPECT_EQ(Text(own), "Real Name:\nAge:\nLocation:\nOccupation:\nAbout Me:");
    EXPECT_EQ(own.PhotoPanel->text().toStdString(), "Click to add photo");
    EXPECT_TRUE(own.FileListCombo->isHidden());
    EXPECT_TRUE(own.SaveBtn->isEnabled());
    EXPECT_FALSE(own.DelBtn->isEnabled());
    own.BioMemo->setPlainText(QStringLiteral("Real Name: Vem\nAge: 30"));
    const std::string bmp = Pages.filePath(QStringLiteral("me.bmp")).toStdString();
    WriteFileBytes(bmp, BmpBytes(40, 50));
    // The answer has to be queued before PhotoClick, which asks for a file and takes this one.
    Prompts.OpenAnswers.push_back({bmp});
    own.PhotoClick();
    EXPECT_FALSE(own.PhotoImage().isNull());
    own.SaveBtnClick();
  }
  TBioPage saved;
  std::string error;
  // Reading the page without the dialog checks what was saved apart from how the dialog loads it.
  ASSERT_TRUE(LoadBioFile(ProgramFolder() + "/user.bio", saved, error)) << error;
  EXPECT_EQ(saved.Lines, (std::vector<std::string>{"Real Name: Vem", "Age: 30"}));
  // A BMP file starts with "BM", so the page keeps the encoded picture and not decoded pixels.
  EXPECT_EQ(saved.Bitmap.substr(0, 2), "BM");
  TBioDialog again(nullptr);
  EXPECT_EQ(Text(again), "Real Name: Vem\nAge: 30");
  EXPECT_EQ(again.PhotoImage().size(), QSize(40, 50));
}

TEST_F(BioDialogTest, TheViewerWithoutANameShowsTheFirstPageInSortOrder) {
  // Written in reverse order, so ann.bio coming first shows sorting and not the order of creation.
  // The text file beside them must stay out of the list, which leaves a count of 2.
  Page("zed.bio", {"Real Name: Zed"});
  Page("ann.bio", {"Real Name: Ann"});
  WriteFileBytes(Folder + "/notes.txt", "not a page");
  TBioDialog viewer(nullptr, Folder, "");
  EXPECT_TRUE(viewer.BioViewOnly);
  EXPECT_FALSE(viewer.SaveBtn->isEnabled());
  EXPECT_TRUE(viewer.BioMemo->isReadOnly());
  EXPECT_EQ(viewer.FileListCombo->count(), 2);
  EXPECT_EQ(viewer.FileListCombo->currentText().toStdString(), "ann.bio");
  EXPECT_EQ(Text(viewer), "Real Name: Ann");
  EXPECT_EQ(viewer.PhotoPanel->text().toStdString(), "No Photo");
  viewer.FileListCombo->setCurrentText(QStringLiteral("zed.bio"));
  // Qt emits activated for a user's choice and not for setCurrentText, so the handler is called by
  // hand.
  viewer.FileListComboChange();
  EXPECT_EQ(Text(viewer), "Real Name: Zed");
}

TEST_F(BioDialogTest, AnEmptyFolderShowsTheTemplate) {
  TBioDialog viewer(nullptr, Folder, "");
  EXPECT_EQ(viewer.FileListCombo->count(), 0);
  EXPECT_EQ(Text(viewer), "Real Name:\nAge:\nLocation:\nOccupation:\nAbout Me:");
  // The viewer shares the template text with the own page but not the invitation to add a photo.
  EXPECT_EQ(viewer.PhotoPanel->text().toStdString(), "No Photo");
}

TEST_F(BioDialogTest, ALargerMemoGrowsTheWindow) {
  Page("big.bio", {"x"}, 700, 400);
  TBioDialog viewer(nullptr, Folder, Folder + "/big.bio");
  EXPECT_EQ(viewer.BioMemo->width(), 700);
  // The expected size starts from where the memo really sits, so moving the controls left of it or
  // above it does not break the test. What is fixed is the margin of 10 on the right and 15 + 32
  // below.
  EXPECT_EQ(viewer.width(), viewer.BioMemo->x() + 700 + 10);
  EXPECT_EQ(viewer.height(), viewer.BioMemo->y() + 400 + 15 + 32);
  EXPECT_EQ(viewer.FileListCombo->currentText().toStdString(), "big.bio");
}

TEST_F(BioDialogTest, ADamagedPageIsRefusedChangesNothingAndMayBeDeleted) {
  Page("ann.bio", {"Real Name: Ann"});
  // The literal is split after \x07 because a hex escape takes in every hex digit that follows,
  // and the B of BioMemo would be one.
  WriteFileBytes(Folder + "/bad.bio",
                 "TPF0\x05TMemo\x07"
                 "BioMemo\x05Lines\x63");
  // ann.bio sorts before bad.bio, so opening the viewer does not touch the damaged page and no box
  // appears yet.
  TBioDialog viewer(nullptr, Folder, "");
  ASSERT_EQ(Text(viewer), "Real Name: Ann");
  // Answering No keeps the file. The bare name is looked up in the viewer's folder, as the full
  // path in the question shows.
  Prompts.BoxAnswers = {IDNO};
  EXPECT_FALSE(viewer.LoadBio("bad.bio"));
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Error reading BIO file: " + Folder + "/bad.bio\rDelete this file?");
  EXPECT_EQ(Text(viewer), "Real Name: Ann");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(Folder + "/bad.bio")));
  Prompts.BoxAnswers = {IDYES};
  // The result is false after Yes too: it tells whether a page was loaded, not whether the file
  // was removed.
  EXPECT_FALSE(viewer.LoadBio("bad.bio"));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder + "/bad.bio")));
  EXPECT_EQ(Text(viewer), "Real Name: Ann");
}

TEST_F(BioDialogTest, DeletingTheLastPageLeavesItsTextAndAnEmptyList) {
  Page("ann.bio", {"Real Name: Ann"});
  TBioDialog viewer(nullptr, Folder, "");
  Prompts.BoxAnswers = {IDYES};
  viewer.DelBtnClick();
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Are you sure you want to delete " + Folder + "/ann.bio?");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder + "/ann.bio")));
  EXPECT_EQ(viewer.FileListCombo->count(), 0);
  // The memo is not cleared when the list runs empty, so the deleted page's text stays on view.
  EXPECT_EQ(Text(viewer), "Real Name: Ann");
}

TEST_F(BioDialogTest, TheOwnPagesDeleteTouchesNoFile) {
  WriteFileBytes(ProgramFolder() + "/keep.bio", "x");
  TBioDialog own(nullptr);
  // Calling the handler directly goes past the disabled button, so the handler itself must refuse,
  // and do so without a question.
  own.DelBtnClick();
  EXPECT_TRUE(Prompts.Boxes.empty());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(ProgramFolder() + "/keep.bio")));
  EXPECT_TRUE(QDir(QString::fromStdString(ProgramFolder())).exists());
}

TEST_F(BioDialogTest, AViewerOfTheProgramFolderNeverDeletesTheOwnPage) {
  TBioPage p;
  p.Lines = {"mine"};
  std::string own = "user.bio", error;
  QualifyFileName("", own);
  ASSERT_TRUE(SaveBioFile(own, p, error));
  // An empty folder name makes the viewer list the program folder, where the own page was just
  // saved.
  TBioDialog viewer(nullptr, "", "");
  ASSERT_EQ(viewer.FileListCombo->currentText().toStdString(), "user.bio");
  // Yes is queued so that a question, if one came, would lead to the deletion. The file surviving
  // with no box shown proves that the refusal comes before the question.
  Prompts.BoxAnswers = {IDYES};
  viewer.DelBtnClick();
  EXPECT_TRUE(Prompts.Boxes.empty());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(own)));
}

TEST(BioPhoto, OnlyBitmapsWithinTheLimitAreDecoded) {
  QImage image;
  EXPECT_TRUE(DecodeBioBitmap(BmpBytes(3, 4), image));
  EXPECT_EQ(image.size(), QSize(3, 4));
  // A header that claims 60000 x 60000 pixels with no data behind it.
  std::string huge = BmpBytes(2, 2);
  const int32_t side = 60000;
  // A BMP header holds the width at byte 18 and the height at byte 22. memcpy is used because
  // those offsets are not aligned for a 32-bit value. At 4 bytes a pixel the claimed picture would
  // need 14.4 GB, so it must be refused.
  std::memcpy(&huge[18], &side, 4);
  std::memcpy(&huge[22], &side, 4);
  EXPECT_FALSE(DecodeBioBitmap(huge, image));
  EXPECT_FALSE(DecodeBioBitmap("\xff\xd8\xff\xe0 not a bitmap", image));
  EXPECT_FALSE(DecodeBioBitmap("", image));
}

TEST_F(BioDialogTest, APagePrintsToPdfWithItsPhotoFrameAndLines) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "no pdfinfo";
  // The tab in the second line is expected to print as a gap that pdftotext gives back as one
  // space.
  Page("ann.bio", {"Real Name: Ann", "About Me:\tlikes tabs"}, 300, 132, BmpBytes(20, 30));
  TBioDialog viewer(nullptr, Folder, "");
  ASSERT_FALSE(viewer.PhotoImage().isNull());
  QPrinter printer(QPrinter::HighResolution);
  const QString file = Pages.filePath(QStringLiteral("bio.pdf"));
  // Format and file name are set before PrintClick, which gets the printer ready for use and
  // prints without a dialog here.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  ASSERT_TRUE(viewer.PrintClick(printer));
  EXPECT_EQ(PdfPages(file), 1);
  // The final "-" sends the text to standard output, which is what RunTool returns.
  const std::string text =
      RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
  EXPECT_NE(text.find("VEMBA BIO"), std::string::npos) << text;
  EXPECT_NE(text.find("ann.bio"), std::string::npos) << text;
  EXPECT_NE(text.find("About Me: likes tabs"), std::string::npos) << text;
  EXPECT_NE(text.find("Page: 1"), std::string::npos) << text;
}

TEST_F(BioDialogTest, ALongPageBreaksOntoMorePages) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "no pdfinfo";
  std::vector<std::string> lines;
  for (int i = 0; i < 150; ++i) lines.push_back("line " + std::to_string(i));
  Page("long.bio", lines);
  TBioDialog viewer(nullptr, Folder, "");
  QPrinter printer(QPrinter::HighResolution);
  const QString file = Pages.filePath(QStringLiteral("long.pdf"));
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  ASSERT_TRUE(viewer.PrintClick(printer));
  // Only a lower bound is checked, since the exact number of pages depends on the font and the
  // paper.
  EXPECT_GE(PdfPages(file), 2);
}

}  // namespace
}  // namespace vemba::test
