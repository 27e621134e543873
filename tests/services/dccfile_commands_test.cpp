// FILECOPY, FILEMOVE and FILEDEL through the interpreter of a logged-on
// server window, on files of a private folder.

#include "services/dccfile_commands.h"

#include "server/servwin_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

namespace vemba::test {
namespace {

// Types slash commands into a logged-on server window and checks both the disk and the lines
// shown. SetUp registers the handlers and logs on before it clears the view, so View.Lines starts
// out with only the test's own output. Run passes one line to the interpreter, P makes absolute
// paths inside the temporary folder, and Prompts holds the scripted answers to message boxes and
// records the boxes asked.
class FileCommandsTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    RegisterFileCommands();
    LogOn();
    View.Lines.clear();
    Dir = Folder.path().toStdString();
  }
  void TearDown() override {
    // The registrations live outside the fixture object and would outlast the test, so each of the
    // three names gets a null handler before the base fixture goes down.
    for (const char* w : {"FILECOPY", "FILEMOVE", "FILEDEL"}) RegisterCommandHandler(w, nullptr);
    ServerWindowTest::TearDown();
  }
  void Run(const std::string& Line) {
    std::string line = Line;
    Win->ExecuteCommand(Win.get(), line);
  }
  std::string P(const std::string& Name) const { return Dir + "/" + Name; }
  static bool Exists(const std::string& Path) { return std::filesystem::exists(Path); }

  QTemporaryDir Folder;
  std::string Dir;
};

TEST_F(FileCommandsTest, CopyAndMoveReportWhatTheyDid) {
  WriteFileBytes(P("a.txt"), "alpha");
  Run("/filecopy " + P("a.txt") + " " + P("b.txt"));
  EXPECT_EQ(ReadFileBytes(P("b.txt")), "alpha");
  // The literal is split after the escape because a hex escape swallows each hex digit that
  // follows, and the F of File is one.
  EXPECT_TRUE(
      View.Has("\x10"
               "File " +
               P("a.txt") + " successfully copied to " + P("b.txt")));
  // A lone dash closes the report of a transfer that was tried.
  EXPECT_EQ(View.Lines.back(), "-");
  Run("/FILEMOVE " + P("b.txt") + " " + P("C.TXT"));
  EXPECT_FALSE(Exists(P("b.txt")));
  EXPECT_EQ(ReadFileBytes(P("C.TXT")), "alpha");  // the name keeps its case
  EXPECT_TRUE(
      View.Has("\x10"
               "File " +
               P("b.txt") + " successfully moved to " + P("C.TXT")));
  EXPECT_TRUE(Link().Sent.empty());
}

TEST_F(FileCommandsTest, PathsAreTakenRelativeToTheCurrentFolder) {
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Dir)));
  WriteFileBytes(P("rel.txt"), "r");
  Run("/filecopy rel.txt copy.txt");
  // The current folder belongs to the whole process, so it is put back before any check can end
  // the test.
  QDir::setCurrent(before);
  EXPECT_EQ(ReadFileBytes(P("copy.txt")), "r");
  EXPECT_TRUE(
      View.Has("\x10"
               "File " +
               P("rel.txt") + " successfully copied to " + P("copy.txt")));
}

TEST_F(FileCommandsTest, CopyAndMoveFailuresGiveOneErrorLine) {
  WriteFileBytes(P("a.txt"), "alpha");
  // The argument error covers a missing target, no names at all, and a source that ends in a slash
  // and so has no file name. The transfer error covers a missing source, a missing target folder
  // and a copy onto itself, after which a.txt must still read alpha.
  const struct {
    std::string Line, Error;
  } cases[] = {
      {"/filecopy " + P("a.txt"),
       "\x0f"
       "No source file specified"},
      {"/filecopy",
       "\x0f"
       "No source file specified"},
      {"/filemove " + Dir + "/ " + P("x"),
       "\x0f"
       "No source file specified"},
      {"/filecopy " + P("missing.txt") + " " + P("b.txt"),
       "\x0f"
       "Unable to transfer file!"},
      {"/filemove " + P("missing.txt") + " " + P("b.txt"),
       "\x0f"
       "Unable to transfer file!"},
      {"/filemove " + P("a.txt") + " " + P("no/such/folder/b.txt"),
       "\x0f"
       "Unable to transfer file!"},
      {"/filecopy " + P("a.txt") + " " + P("a.txt"),
       "\x0f"
       "Unable to transfer file!"},
  };
  for (const auto& c : cases) {
    View.Lines.clear();
    Run(c.Line);
    ASSERT_FALSE(View.Lines.empty()) << c.Line;
    EXPECT_EQ(View.Lines.front(), c.Error) << c.Line;
    // Only the transfer error contains the word "transfer"; one more line follows it, which makes
    // two. An argument error stands alone.
    EXPECT_EQ(View.Lines.size(), c.Error.find("transfer") != std::string::npos ? 2u : 1u) << c.Line;
  }
  EXPECT_EQ(ReadFileBytes(P("a.txt")), "alpha");
  EXPECT_FALSE(Exists(P("b.txt")));
}

TEST_F(FileCommandsTest, DeleteAsksFirstUnlessQuiet) {
  WriteFileBytes(P("x y.txt"), "1");
  Prompts.BoxAnswers = {IDNO};
  // The name holds a blank and is not quoted, so the rest of the line has to be taken as one name.
  Run("/filedel " + P("x y.txt"));
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Are you sure you want to delete\r" + P("x y.txt") + "?");
  // The low four bits hold the set of buttons; the mask leaves out icon and default-button flags.
  EXPECT_EQ(Prompts.Boxes[0].Flags & 0xf, unsigned(MB_YESNO));
  EXPECT_TRUE(Exists(P("x y.txt")));
  EXPECT_TRUE(View.Lines.empty());

  Prompts.BoxAnswers = {IDYES};
  Run("/filedel " + P("x y.txt"));
  EXPECT_FALSE(Exists(P("x y.txt")));
  EXPECT_TRUE(
      View.Has("\x10"
               "File " +
               P("x y.txt") + " successfully deleted"));

  WriteFileBytes(P("q z.txt"), "1");
  Run("/filedel -Q   " + P("q z.txt"));
  // Boxes adds up over the test: one for No, one for Yes, and none for the quiet run.
  EXPECT_EQ(Prompts.Boxes.size(), 2u);
  EXPECT_FALSE(Exists(P("q z.txt")));
}

TEST_F(FileCommandsTest, DeletingWhatIsNoFileIsReported) {
  Run("/filedel -q " + P("gone.txt"));
  EXPECT_TRUE(
      View.Has("\x0f"
               "Unable to find " +
               P("gone.txt")));
  View.Lines.clear();
  Run("/filedel -q " + Dir);  // a folder is no file
  EXPECT_TRUE(
      View.Has("\x0f"
               "Unable to find " +
               Dir));
  EXPECT_TRUE(Exists(Dir));
  EXPECT_TRUE(Prompts.Boxes.empty());
}

TEST_F(FileCommandsTest, ADeletionThatFailsIsReported) {
  // A file even root cannot delete.
  const std::string path = "/proc/self/status";
  // The path has to pass for a regular file, or the command would stop at "Unable to find" and
  // never try the deletion.
  ASSERT_TRUE(std::filesystem::is_regular_file(path));
  Run("/filedel -q " + path);
  EXPECT_TRUE(
      View.Has("\x0f"
               "Unable to delete " +
               path))
      << ::testing::PrintToString(View.Lines);
  EXPECT_EQ(View.Lines.back(), "-");
}

}  // namespace
}  // namespace vemba::test
