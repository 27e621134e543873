// Starting outside programs: what the text editor stand-in starts, the
// result numbers of a start, and the test hook that keeps tests from
// launching anything.

#include "platform/programs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vemba {
namespace {

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is copied into FOld before anything changes, because the text getenv points to
  // may not survive setenv. Name is kept as a bare pointer and must outlive the object; the tests
  // pass literals.
  ScopedEnv(const char* Name, std::optional<std::string> Value) : FName(Name) {
    if (const char* old = std::getenv(Name)) FOld = old;
    if (Value)
      setenv(Name, Value->c_str(), 1);
    else
      unsetenv(Name);
  }
  // An empty FOld means the variable did not exist before, so it is unset again, while one that
  // was set to "" comes back as "".
  ~ScopedEnv() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

class ProgramsTest : public ::testing::Test {
 protected:
  // The hooks outlive a single test, and the lambdas given to them refer to locals of the test
  // body, so they are cleared before another test can reach them.
  void TearDown() override {
    SetProgramStarterForTests(nullptr);
    SetDocumentOpener(nullptr);
  }
};

// Each row expects Program, Arguments and Document in that order. "  kate \t --new  " is cut at
// runs of blanks into kate and --new, and the file follows as the last argument. The editor name
// is matched without case, with or without .exe, and only on a match do the variables count:
// "gedit" ignores $VISUAL.
TEST_F(ProgramsTest, TheEditorStandInFollowsVisualThenEditorThenTheDesktop) {
  const std::string file = "/tmp/my logs/#chan;rm -rf ~.log";  // one argument, whatever it holds
  struct Case {
    std::optional<std::string> Visual, Editor;
    std::string EditorName;
    TProgramStart Expected;
  } cases[] = {
      {"gvim -f", "nano", "notepad.exe", {"gvim", {"-f", file}, {}}},
      {std::nullopt, "  kate \t --new  ", "notepad", {"kate", {"--new", file}, {}}},
      {"   ", "mousepad", "NotePad.EXE", {"mousepad", {file}, {}}},  // a blank $VISUAL counts as none
      {std::nullopt, std::nullopt, "NOTEPAD", {{}, {}, file}},
      {"", "", "notepad.exe", {{}, {}, file}},
      // Any other name is the program itself, with the file as its argument.
      {"gvim", "nano", "gedit", {"gedit", {file}, {}}},
      {std::nullopt, std::nullopt, "/opt/my editor/edit", {"/opt/my editor/edit", {file}, {}}},
      {std::nullopt, std::nullopt, "notepad.exe.old", {"notepad.exe.old", {file}, {}}},
  };
  for (const Case& c : cases) {
    // Both variables are fixed for every row, so the environment the tests run in has no say in
    // the result.
    ScopedEnv visual("VISUAL", c.Visual);
    ScopedEnv editor("EDITOR", c.Editor);
    const TProgramStart got = EditorStart(c.EditorName, file);
    EXPECT_EQ(got.Program, c.Expected.Program) << c.EditorName << " VISUAL=" << c.Visual.value_or("(unset)");
    EXPECT_EQ(got.Arguments, c.Expected.Arguments) << c.EditorName;
    EXPECT_EQ(got.Document, c.Expected.Document) << c.EditorName;
  }
}

TEST_F(ProgramsTest, TheTestHookSeesEveryStartAndAnswersForIt) {
  std::vector<TProgramStart> started;
  SetProgramStarterForTests([&](const TProgramStart& What) {
    started.push_back(What);
    return What.Program == "missing" ? int(peFileNotFound) : int(peStarted);
  });
  ScopedEnv visual("VISUAL", std::nullopt);
  ScopedEnv editor("EDITOR", std::nullopt);
  // With no editor in the environment the file goes out as a Document. No opener is set at this
  // point, so peStarted can only be the hook's answer.
  EXPECT_EQ(StartEditor("notepad", "/n/notes.txt"), peStarted);
  EXPECT_EQ(StartEditor("missing", "/n/a.log"), peFileNotFound);
  EXPECT_EQ(StartProgram("/bin/false", {"x"}), peStarted);  // not run: the hook answers
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0], (TProgramStart{{}, {}, "/n/notes.txt"}));
  EXPECT_EQ(started[1], (TProgramStart{"missing", {"/n/a.log"}, {}}));
  EXPECT_EQ(started[2], (TProgramStart{"/bin/false", {"x"}, {}}));
}

TEST_F(ProgramsTest, ResultNumbersTellStartedFromMissingAndUnrunnable) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string plain = folder + "/plain.txt";
  // The stream is a temporary that closes at the end of the statement, so the text is written
  // before the mode changes. Without an execute bit the file is found but cannot be run, which has
  // to give another number than a missing one.
  std::ofstream(plain) << "not a program\n";
  chmod(plain.c_str(), 0644);
  struct Case {
    std::string Program;
    int Result;
  } cases[] = {
      {"/bin/true", peStarted},  // really started, detached: it ends by itself
      {"", peFileNotFound},
      {"vemba-no-such-program", peFileNotFound},
      {folder + "/gone", peFileNotFound},
      {folder + "/no/such/folder/prog", pePathNotFound},
      {plain, peAccessDenied},
      {folder, peAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(StartProgram(c.Program, {"--ignored"}), c.Result) << c.Program;
  EXPECT_GE(int(peStarted), 32);
  EXPECT_LT(int(peNoAssociation), 32);
}

TEST_F(ProgramsTest, DocumentsOpenThroughTheDesktopOpenerOnly) {
  EXPECT_EQ(OpenDocument("/tmp/a.txt"), peNoAssociation);  // no desktop installed
  std::vector<std::string> opened;
  bool answer = true;
  // The lambda holds answer by reference, so setting it to false further down changes what the
  // same opener says. That refusal comes back as peNoAssociation, the same number as having no
  // opener.
  SetDocumentOpener([&](const std::string& Path) {
    opened.push_back(Path);
    return answer;
  });
  EXPECT_EQ(OpenDocument("/tmp/a.txt"), peStarted);
  answer = false;
  EXPECT_EQ(Start(TProgramStart{{}, {}, "/tmp/b.txt"}), peNoAssociation);
  EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/a.txt", "/tmp/b.txt"}));
}

// The setting is shared by the whole process and TearDown does not reset it, so the last line puts
// the default back for whatever test runs next.
TEST_F(ProgramsTest, TheEditorSettingIsNotepadUntilChanged) {
  EXPECT_EQ(EditorProgram(), "notepad.exe");
  EXPECT_TRUE(IsSystemEditor(EditorProgram()));
  SetEditorProgram("gedit");
  EXPECT_EQ(EditorProgram(), "gedit");
  EXPECT_FALSE(IsSystemEditor(EditorProgram()));
  SetEditorProgram("notepad.exe");
}

}  // namespace
}  // namespace vemba
