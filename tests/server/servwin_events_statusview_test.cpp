// The status view's side effects: the tab's activity mark, the server log
// and status lines that other windows post.

#include "server/commands_fixture.h"

#include "foundation/utils.h"
#include "platform/paths.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vemba::test {
namespace {

// Drives a server window through a view that records the lines and activity notices it gets, and
// checks the effects around those lines: the activity mark, the log file, texts posted through the
// message loop, and the script file names kept in a profile. A test builds the view before the
// window, because the window holds a plain pointer to it. Posted texts reach the view once
// ProcessMessages runs, and a log is read back after its window has closed. The leading byte of a
// line is its type, and a lone "-" line is the separator.
class ActiveView final : public TServerView {
 public:
  std::vector<std::string> Lines;
  bool Active = false;
  int ActivityChanges = 0;
  void AddLine(const std::string& Text) override { Lines.push_back(Text); }
  bool IsActiveWindow() const override { return Active; }
  void ActivityChanged() override { ++ActivityChanges; }
};

// The first byte decides the mark, and the entry point matters too: "\x07note" marks through
// DisplayMessage but not through DisplayPChar, while "\x09serv" marks through DisplayPChar. An
// active window stays unmarked, and so does an empty line, which has no type byte to read.
TEST(StatusView, OnlySomeLineTypesMarkAnInactiveWindow) {
  struct Row {
    std::string Line;
    bool PChar, Active, Marks;
  } rows[] = {
      {"\x10info", false, false, true},
      {"\x13normal", false, false, false},
      {"\x07note", false, false, true},
      {"\x07note", true, false, false},
      {"\x09serv", true, false, true},
      {"\x10info", false, true, false},
      {"\x0f"
       "error",
       false, false, false},
      {"", false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Line);
    ActiveView view;
    view.Active = r.Active;
    TServerWindow win("", &view);
    if (r.PChar)
      win.DisplayPChar(r.Line);
    else
      win.DisplayMessage(r.Line);
    EXPECT_EQ(win.FActivity, r.Marks);
    EXPECT_EQ(view.ActivityChanges, r.Marks ? 1 : 0);
  }
}

// Of "a\r\nb\r\n" only the first CR LF goes, which leaves "ab\r\n". The plain call adds no
// separator; the Break call adds "-" as a line of its own.
TEST(StatusView, DisplayMessageDropsTheFirstLineEndAndBreakAddsTheSeparator) {
  ActiveView view;
  TServerWindow win("", &view);
  win.DisplayMessage(
      "\x10"
      "a\r\nb\r\n");
  win.DisplayMessageBreak("\x01x");
  EXPECT_EQ(view.Lines, (std::vector<std::string>{"\x10"
                                                  "ab\r\n",
                                                  "\x01x", "-"}));
}

}  // namespace
}  // namespace vemba::test

namespace vemba::test {
namespace {

// A bare file name placed in the program's folder.
struct QualifiedName {
  std::string Path;
  explicit QualifiedName(std::string Name) : Path(std::move(Name)) { QualifyFileName("", Path); }
};

// Binary mode keeps CR LF as two bytes, which the log test splits on. A file that can't be opened
// gives an empty string.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StatusView, TheServerLogIsFramedAndHoldsNoControlCharacters) {
  ActiveView view;
  // The process id in the folder name keeps test runs at the same time from sharing a log.
  std::string folder = ProgramFolder() + "/Logs-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  // The host "IRC.Example:Net/x" is put in lower case, and its ".", ":" and "/" each become "_",
  // so a host can't add a folder level to the path.
  const std::string file = folder + "/irc_example_net_x.log";  // the folder keeps its letter case
  {
    TServerWindow win("", &view);
    win.SetRuntimeOption(&OptionsRecord::LogDir, folder);
    win.FServerHost = "IRC.Example:Net/x";
    win.MaintainLog(true);
    ASSERT_TRUE(win.FLogging);
    EXPECT_TRUE(win.Logservertofile1Checked);
    EXPECT_EQ(win.FLogFileName, file);
    EXPECT_EQ(view.Lines, (std::vector<std::string>{"\x07Log File Opened: " + file, "-"}));
    win.MaintainLog(true);  // already open: no second opening line
    // The type byte, the tab, \x03 and \x02 are left out of the file, but the "4" after \x03 is an
    // ordinary character and stays: "withtab and 4colour".
    win.DisplayMessage(
        "\x10with\ttab and \x03"
        "4colour\x02");
    win.Logservertofile1Click();
    EXPECT_FALSE(win.FLogging);
    // The report is the last line but one, since its separator follows it.
    EXPECT_EQ(view.Lines[view.Lines.size() - 2], "\x07Log File Closed:" + file);
    win.DisplayMessage("\x10not logged");
    win.Logservertofile1Click();
    win.DisplayMessage("\x10second");
  }  // closing the window closes its log
  const std::string log = ReadFile(file);
  std::vector<std::string> got;
  for (size_t pos = 0, end; pos < log.size(); pos = end + 2) {
    end = log.find("\r\n", pos);
    // Stopping here also guards the loop step: npos + 2 would wrap round to 1 and scan the text
    // again.
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF: " << log;
    got.push_back(log.substr(pos, end - pos));
  }
  // Each period: an empty line, the opening line, the report of the
  // opening with its separator, the lines shown, the report of the
  // closing with its separator, the closing line.
  const std::vector<std::string> shown[] = {{"withtab and 4colour"}, {"second"}};
  size_t at = 0;
  for (const auto& lines : shown) {
    // Seven framing lines plus the lines shown, so 8 for each of these two periods.
    ASSERT_GE(got.size(), at + 7 + lines.size()) << log;
    EXPECT_EQ(got[at++], "");
    EXPECT_EQ(got[at++].rfind("*** Log file opened: ", 0), 0u);
    EXPECT_EQ(got[at++], "Log File Opened: " + file);
    EXPECT_EQ(got[at++], "-");
    for (const std::string& l : lines) EXPECT_EQ(got[at++], l);
    EXPECT_EQ(got[at++], "Log File Closed:" + file);
    EXPECT_EQ(got[at++], "-");
    EXPECT_EQ(got[at++].rfind("*** Log file closed: ", 0), 0u);
  }
  // Sixteen lines in all; one more would mean that "not logged" or a second opening line had
  // reached the file.
  EXPECT_EQ(got.size(), at) << log;
  std::filesystem::remove_all(folder);
}

// The folder doesn't exist, so the opening fails: the error line takes the place of the opening
// report, and both the flag and the menu's check mark stay off.
TEST(StatusView, AnUnwritableLogIsReportedAndLeftClosed) {
  ActiveView view;
  TServerWindow win("", &view);
  win.SetRuntimeOption(&OptionsRecord::LogDir, ProgramFolder() + "/no/such/folder");
  win.FServerHost = "irc";
  win.MaintainLog(true);
  EXPECT_FALSE(win.FLogging);
  EXPECT_FALSE(win.Logservertofile1Checked);
  EXPECT_EQ(view.Lines,
            (std::vector<std::string>{
                "\x0fUnable to create log file " + ProgramFolder() + "/no/such/folder/irc.log", "-"}));
}

TEST(StatusView, PostedTextsShowInOrderOnceTheLoopRuns) {
  ActiveView view;
  TServerWindow win("", &view);
  win.PostServerText("\x10one", false);
  win.PostServerText("\x10two", true);
  EXPECT_TRUE(view.Lines.empty());
  ProcessMessages();
  EXPECT_EQ(view.Lines, (std::vector<std::string>{"\x10one", "\x10two", "-"}));
  std::string sent = "\x10sent";
  // A sent text shows before the call returns, with no turn of the loop. The message carries only
  // the address of the string, so the string has to live until then.
  SendMessage(win.Handle(), WM_SERVERTEXT, 0, reinterpret_cast<LPARAM>(&sent));
  EXPECT_EQ(view.Lines.back(), "\x10sent");
}

// The view outlives the window here, so that a line shown late would still be recorded and seen.
TEST(StatusView, APostedTextForAClosedWindowIsDropped) {
  auto view = std::make_unique<ActiveView>();
  auto win = std::make_unique<TServerWindow>("", view.get());
  win->PostServerText("\x10late", false);
  win.reset();
  ProcessMessages();  // nothing left to show it, nothing leaks
  EXPECT_TRUE(view->Lines.empty());
}

}  // namespace
}  // namespace vemba::test

namespace vemba::test {
namespace {

TEST(ServerScripts, TheProfileNamesTheAliasAndEventFiles) {
  const std::string folder = ProgramFolder();
  const std::string profile = folder + "/scripts_profile.ini";
  // A profile left by an earlier run would hide the default names.
  std::filesystem::remove(profile);
  TServerWindow win(profile, nullptr);
  win.LoadServerScripts(false);
  QualifiedName aliases{"aliases.irc"}, events{"events.ini"};
  EXPECT_EQ(win.FAliasFile, aliases.Path);
  EXPECT_EQ(win.FEventFile, events.Path);

  win.FAliasFile = "mine.vaf";
  win.FEventFile = "/elsewhere/my.vmf";
  // True writes the names to the profile and false reads them back. Both fields are cleared in
  // between, so the values checked below can only come from the profile. A bare name comes back
  // with the program's folder, a full path as it was.
  win.LoadServerScripts(true);
  win.FAliasFile.clear();
  win.FEventFile.clear();
  win.LoadServerScripts(false);
  EXPECT_EQ(win.FAliasFile, QualifiedName{"mine.vaf"}.Path);
  EXPECT_EQ(win.FEventFile, "/elsewhere/my.vmf");
  std::filesystem::remove(profile);
}

}  // namespace
}  // namespace vemba::test
