// Conversation-window logs: file names from targets, the framing lines of a
// logging period, the reports in the status view, logging from creation by
// the options, and the menu item of the form.

#include "channel_fixture.h"

#include "channels/ui/childwin_form.h"
#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/strings.h"

#include <QAction>
#include <QPointer>

#include <filesystem>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Each byte outside the kept set becomes one underscore, so the result is as long as the name: the
// ten characters of "#../../x|*" give "#______x__". Letter case is kept here. The name with a zero
// byte needs the explicit length 3, as a plain literal would end at "a".
TEST(LogFileNames, OnlyTheKeptCharactersSurvive) {
  struct Case {
    std::string Name, File;
  } cases[] = {
      {"#Chat", "#Chat"},
      {"#../../x|*", "#______x__"},
      {"/etc/passwd", "_etc_passwd"},
      {"a b.c:d\\e", "a_b_c_d_e"},
      {"{Nick}~!-_09", "{Nick}~!-_09"},
      {"caf\xC3\xA9", "caf__"},  // every byte of a UTF-8 sequence
      {std::string("a\0b", 3), "a_b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeLogFileName(c.Name), c.File) << c.Name;
}

TEST(LogFileNames, TheFileLiesInTheLogFolderWithALowerCaseName) {
  namespace fs = std::filesystem;
  const std::string folder = ProgramFolder() + "/Logs";
  // The names try to climb out of the folder, to start at the root and to be empty; the last
  // leaves just ".log" as the file name.
  for (const char* name : {"#../../x|*", "..", "#Chat", "", "/abs"}) {
    const fs::path path = LogFilePath(folder, name, ".log");
    EXPECT_EQ(path.parent_path(), fs::path(folder)) << name;
    EXPECT_EQ(path.filename().string(), AsciiLowerCase(MakeLogFileName(name)) + ".log") << name;
  }
  // Without a folder of its own the log goes to the program's folder.
  std::string inProgramFolder = "#chat.log";
  // QualifyFileName rewrites its second argument in place, so the expected path comes from that
  // helper instead of being spelled out.
  QualifyFileName("", inProgramFolder);
  EXPECT_EQ(LogFilePath("", "#Chat", ".log"), inProgramFolder);
}

class WindowLogTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    // A folder named after the running test keeps its line counts free of what another test has
    // logged.
    Folder = ProgramFolder() + "/Logs-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(Folder);
    Win->SetRuntimeOption(&OptionsRecord::LogDir, Folder);
    View.Lines.clear();
  }
  std::string Folder;
};

TEST_F(WindowLogTest, AChannelLogsFromCreationWithoutControlCodesFramedOnce) {
  // The option must be set before the window opens, because the log is to start with the window's
  // creation and not with a later call.
  Win->SetRuntimeOption(&OptionsRecord::LogChannels, true);
  TMessageWindow& chan = Open(TWindowKind::Channel, "#Chat");
  const std::string file = Folder + "/#chat.log";
  EXPECT_EQ(chan.FLogFileName, file);
  EXPECT_TRUE(chan.FLogging);
  chan.SetLogging(true);  // already open: nothing more
  chan.ProcessEvent(ecJoin, "al", "a@h", "");
  // The literals are split because a hex escape takes in every hex digit that follows: without the
  // split the b of "bold" would join the \x02. Only the control byte is dropped from the log, so
  // the 4 behind \x03 stays as text.
  chan.ProcessText(ecPrivmsg, "al", "a@h",
                   "\x02"
                   "bold\x02 and \x03"
                   "4red");
  chan.SetLogging(false);
  chan.SetLogging(false);  // already closed: nothing more
  chan.AddLine("\x13not logged");
  const std::vector<std::string> log = LogLinesOf(file);
  // The five lines are the empty one, the opening, the join, the message and the closing; a
  // repeated SetLogging that wrote again would add to them.
  ASSERT_EQ(log.size(), 5u) << ReadFileBytes(file);
  EXPECT_EQ(log[0], "");
  EXPECT_THAT(log[1], StartsWith("*** Log file opened: "));
  EXPECT_GT(log[1].size(), std::string("*** Log file opened: ").size());  // with the date and time
  EXPECT_EQ(log[2], "al [a@h] has joined #Chat");
  EXPECT_EQ(log[3], "<al> bold and 4red");
  EXPECT_THAT(log[4], StartsWith("*** Log file closed: "));
  // The blank line comes before the opening line, and it ends in CR LF.
  EXPECT_EQ(ReadFileBytes(file).substr(0, 2), "\r\n");
  // The reports are Note lines of the status view, without separators.
  EXPECT_THAT(View.Lines, ElementsAre("\x07Log File Opened: " + file, "\x07Log File Closed:" + file));
}

TEST_F(WindowLogTest, TheOptionsChooseWhichKindsLogAndClosingTheWindowEndsTheLog) {
  Win->SetRuntimeOption(&OptionsRecord::LogPrivMsg, true);
  Open(TWindowKind::Channel, "#quiet");
  TMessageWindow& query = Open(TWindowKind::Query, "Pal");
  EXPECT_FALSE(Windows[0]->FLogging);
  EXPECT_TRUE(query.FLogging);
  query.ProcessText(ecPrivmsg, "Pal", "p@h", "hi");
  // The reference query dangles from here on, so the file is named by hand below, in lower case.
  Windows.clear();  // the windows go: the open log is closed
  EXPECT_FALSE(std::filesystem::exists(Folder + "/#quiet.log"));
  const std::vector<std::string> log = LogLinesOf(Folder + "/pal.log");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], "<Pal> hi");
  EXPECT_THAT(log[3], StartsWith("*** Log file closed: "));
}

TEST_F(WindowLogTest, TwoChannelsThatDifferInCaseShareOneFile) {
  TMessageWindow& a = Open(TWindowKind::Channel, "#Same");
  TMessageWindow& b = Open(TWindowKind::Channel, "#sAME");
  EXPECT_EQ(a.FLogFileName, b.FLogFileName);
  // Each window writes its own framing into the shared file: two pairs of blank and opening line
  // at 0 to 3, the texts at 4 and 5, then two closing lines, eight in all. This order holds only
  // if every write reaches the end of the file before the other window writes.
  a.SetLogging(true);
  b.SetLogging(true);
  a.AddLine("\x13one");
  b.AddLine("\x13two");
  a.SetLogging(false);
  b.SetLogging(false);
  const std::vector<std::string> log = LogLinesOf(a.FLogFileName);
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[4], "one");
  EXPECT_EQ(log[5], "two");
}

TEST_F(WindowLogTest, AHostileChannelNameLogsInsideTheLogFolder) {
  namespace fs = std::filesystem;
  Win->SetRuntimeOption(&OptionsRecord::LogChannels, true);
  TMessageWindow& chan = Open(TWindowKind::Channel, "#../../x|*");
  EXPECT_TRUE(chan.FLogging);
  chan.SetLogging(false);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(Folder)) files.push_back(e.path().filename().string());
  EXPECT_THAT(files, ElementsAre("#______x__.log"));
  EXPECT_FALSE(fs::exists(fs::path(Folder).parent_path().parent_path() / "x|*.log"));
}

TEST_F(WindowLogTest, ALogThatCannotBeCreatedIsReportedOnceAndStaysOff) {
  // Only the parent folder exists. Opening a log does not create the missing one, and that makes
  // the opening fail.
  Win->SetRuntimeOption(&OptionsRecord::LogDir, Folder + "/missing");
  TMessageWindow& chan = Open(TWindowKind::Channel, "#c");
  chan.SetLogging(true);
  EXPECT_FALSE(chan.FLogging);
  EXPECT_THAT(View.Lines, ElementsAre("\x0fUnable to create log file " + Folder + "/missing/#c.log", "-"));
  chan.AddLine("\x13shown");  // the window goes on without a log
  EXPECT_EQ(ViewOf(chan).Last(), "\x13shown");
}

TEST_F(WindowLogTest, TheMenuItemSwitchesTheLogAndShowsItsState) {
  QPointer<TMessageWindowForm> form =
      TMessageWindowForm::CreateWindow(nullptr, *Win, "#menu", TWindowKind::Channel);
  ASSERT_NE(form->LogToFile, nullptr);
  EXPECT_EQ(form->LogToFile->text(), "&Log Channel to File");
  EXPECT_FALSE(form->LogToFile->isChecked());
  form->LogToFile->trigger();
  EXPECT_TRUE(form->Window().FLogging);
  EXPECT_TRUE(form->LogToFile->isChecked());
  form->Window().AddLine("\x13logged");
  form->LogToFile->trigger();
  EXPECT_FALSE(form->Window().FLogging);
  EXPECT_FALSE(form->LogToFile->isChecked());
  const std::vector<std::string> log = LogLinesOf(Folder + "/#menu.log");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], "logged");
  // The form was made without a parent, so the test has to delete it; had it gone earlier, the
  // QPointer would be null and the delete harmless.
  delete form.data();
}

}  // namespace
}  // namespace vemba::test
