// Viewing a window's log in the editor and editing the shared notes: what
// is started (recorded by the start hook, nothing is launched), the log's
// closing and reopening around it, and the report of a failed start.

#include "channel_fixture.h"

#include "channels/ui/childwin_form.h"
#include "platform/paths.h"
#include "platform/programs.h"

#include <QAction>
#include <QPointer>

#include <cstdlib>
#include <filesystem>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class LogViewTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Folder = ProgramFolder() + "Logs-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(Folder);
    Win->SetRuntimeOption(&OptionsRecord::LogDir, Folder);
    View.Lines.clear();
    // The editor stand-in reads these; the tests choose them.
    for (const char* name : {"VISUAL", "EDITOR"}) {
      if (const char* v = std::getenv(name)) Saved.emplace_back(name, v);
      unsetenv(name);
    }
    SetProgramStarterForTests([this](const TProgramStart& What) {
      Started.push_back(What);
      // What the editor would find in the log at this moment.
      if (!What.Arguments.empty()) LogAtStart = LogLinesOf(What.Arguments.back());
      return Answer;
    });
  }
  void TearDown() override {
    SetProgramStarterForTests(nullptr);
    SetEditorProgram("notepad.exe");
    for (const auto& [name, value] : Saved) setenv(name.c_str(), value.c_str(), 1);
    ChannelTest::TearDown();
  }
  std::string Folder;
  std::vector<std::pair<std::string, std::string>> Saved;
  std::vector<TProgramStart> Started;
  std::vector<std::string> LogAtStart;
  int Answer = peStarted;
};

TEST_F(LogViewTest, ViewingAnOpenLogClosesItForTheEditorAndStartsANewPeriod) {
  SetEditorProgram("gedit");
  TMessageWindow& chan = Open(TWindowKind::Channel, "#View");
  chan.SetLogging(true);
  chan.AddLine(
      "\x13"
      "before");
  View.Lines.clear();
  chan.ViewLogFile1Click();
  const std::string file = Folder + "/#view.log";
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0], (TProgramStart{"gedit", {file}, {}}));
  // The editor saw the whole period, closing line included.
  ASSERT_EQ(LogAtStart.size(), 4u);
  EXPECT_THAT(LogAtStart[3], StartsWith("*** Log file closed: "));
  EXPECT_TRUE(chan.FLogging);
  chan.AddLine(
      "\x13"
      "after");
  chan.SetLogging(false);
  const std::vector<std::string> log = LogLinesOf(file);
  ASSERT_EQ(log.size(), 8u) << ReadFileBytes(file);
  EXPECT_EQ(log[2], "before");
  EXPECT_THAT(log[3], StartsWith("*** Log file closed: "));
  EXPECT_EQ(log[4], "");
  EXPECT_THAT(log[5], StartsWith("*** Log file opened: "));
  EXPECT_EQ(log[6], "after");
  EXPECT_THAT(View.Lines, ElementsAre("\x07Log File Closed:" + file, "\x07Log File Opened: " + file,
                                      "\x07Log File Closed:" + file));
}

TEST_F(LogViewTest, ViewingWithoutALogLeavesLoggingOffAndUsesTheEditorStandIn) {
  setenv("EDITOR", "nano -v", 1);
  TMessageWindow& query = Open(TWindowKind::Query, "Pal");
  query.ViewLogFile1Click();
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0], (TProgramStart{"nano", {"-v", query.FLogFileName}, {}}));
  EXPECT_FALSE(query.FLogging);
  EXPECT_FALSE(std::filesystem::exists(query.FLogFileName));
  EXPECT_TRUE(View.Lines.empty());
}

TEST_F(LogViewTest, NotesOpenInTheTextEditorAndAFailedStartIsReported) {
  const std::string notes = ProgramFolder() + "notes.txt";
  TMessageWindow& chan = Open(TWindowKind::Channel, "#n");
  chan.EditNotes1Click();  // no $VISUAL, no $EDITOR: the desktop's default
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0], (TProgramStart{{}, {}, notes}));
  EXPECT_TRUE(View.Lines.empty());

  setenv("VISUAL", "vemba-no-such-editor", 1);
  Answer = peFileNotFound;
  chan.EditNotes1Click();
  ASSERT_EQ(Started.size(), 2u);
  EXPECT_EQ(Started[1], (TProgramStart{"vemba-no-such-editor", {notes}, {}}));
  EXPECT_THAT(View.Lines, ElementsAre("Unable to load notepad " + notes + " Error: 2", "-"));
}

TEST_F(LogViewTest, TheMenuItemsViewTheLogAndEditTheNotes) {
  QPointer<TMessageWindowForm> form =
      TMessageWindowForm::CreateWindow(nullptr, *Win, "#menu", TWindowKind::Channel);
  EXPECT_EQ(form->ViewLogFile1->text(), "&View Log File");
  EXPECT_EQ(form->EditNotes1->text(), "Edit Notes...");
  Answer = peNoAssociation;
  form->ViewLogFile1->trigger();
  form->EditNotes1->trigger();
  ASSERT_EQ(Started.size(), 2u);
  EXPECT_EQ(Started[0].Document, Folder + "/#menu.log");
  EXPECT_EQ(Started[1].Document, ProgramFolder() + "notes.txt");
  // A log that cannot be shown is not reported; the notes are.
  EXPECT_THAT(View.Lines,
              ElementsAre("Unable to load notepad " + ProgramFolder() + "notes.txt Error: 31", "-"));
  delete form.data();
}

}  // namespace
}  // namespace vemba::test
