// Saved window positions in "vembawin.ini": written when a channel or
// non-dedicated window goes, taken by the next window of that target inside
// an MDI frame, sizes below 1 ignored, and section names that hostile
// channel names cannot break.

#include "channel_fixture.h"

#include "channels/ui/childwin_form.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <cstdio>
#include <filesystem>

namespace vemba::test {
namespace {

// Places windows in a real MDI area, destroys them and checks what the position file holds and
// where the next window appears. Deleting a window is what triggers the save, so the tests delete
// and then read. Saved looks at the file through TIniFile and not through ReadWindowPosition,
// which keeps the check of writing apart from that of reading. SetUp removes the file and then
// resets the profile cache, so that no test starts with the positions of another.
class PositionTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    std::filesystem::remove(WindowPositionFile());
    // Without this the cache could still answer with sections of the file just removed.
    ResetProfileCache();
    Area.resize(900, 700);
    Area.show();
  }
  void TearDown() override {
    // Many tests delete their windows themselves. The guarded pointer is null by then, so nothing
    // is deleted twice. What is left goes before the base fixture, because the forms were made for
    // its Win.
    for (auto& s : Subs)
      if (s) delete s.data();
    ChannelTest::TearDown();
  }
  // A new window of Target in the frame, as the main window shows one.
  QMdiSubWindow* Show(const std::string& Target, TWindowKind Kind) {
    auto* form = TMessageWindowForm::CreateWindow(nullptr, *Win, Target, Kind);
    QMdiSubWindow* sub = Area.addSubWindow(form);
    sub->show();
    // Lets the frame finish its own placement first, so that it does not overrule a geometry the
    // test sets next.
    QCoreApplication::processEvents();
    Subs.emplace_back(sub);
    return sub;
  }
  static std::optional<TWindowPosition> Saved(const std::string& Target) {
    const TIniFile ini(WindowPositionFile());
    const std::string section = WindowPositionSection(Target);
    // A missing section gives no value, while a missing key inside one shows up as -1.
    if (!ini.SectionExists(section)) return std::nullopt;
    return TWindowPosition{ini.ReadInteger(section, "x", -1), ini.ReadInteger(section, "y", -1),
                           ini.ReadInteger(section, "w", -1), ini.ReadInteger(section, "h", -1)};
  }
  QMdiArea Area;
  std::vector<QPointer<QMdiSubWindow>> Subs;
};

TEST_F(PositionTest, ChannelAndMessagesWindowsKeepTheirPlaceInTheFrame) {
  // The channel comes back in another case: "#pLACE" must find the section that "#Place" wrote.
  struct Case {
    std::string Target, Again;  // the next window's target may differ in case
    TWindowKind Kind;
    std::string Section;
  } cases[] = {
      {"#Place", "#pLACE", TWindowKind::Channel, "[#Place]"},
      {NonDedicatedTarget, NonDedicatedTarget, TWindowKind::NonDedicated,
       "[\xAB"
       "Messages\xBB]"},
  };
  for (const Case& c : cases) {
    QMdiSubWindow* sub = Show(c.Target, c.Kind);
    sub->setGeometry(31, 42, 333, 222);
    delete sub;  // the sub-window takes the form down with it
    EXPECT_EQ(Saved(c.Target), (TWindowPosition{31, 42, 333, 222})) << c.Section;
    // Checks the raw bytes too, which fixes the order of the keys, the spelling of the section and
    // the plain line ends.
    EXPECT_NE(ReadFileBytes(WindowPositionFile()).find(c.Section + "\nx=31\ny=42\nw=333\nh=222"),
              std::string::npos)
        << ReadFileBytes(WindowPositionFile());
    // The first window is gone by now, so the file is the only place the geometry can come from.
    QMdiSubWindow* again = Show(c.Again, c.Kind);
    EXPECT_EQ(again->geometry(), QRect(31, 42, 333, 222)) << c.Section;
  }
}

TEST_F(PositionTest, MinimisedOrTornOffTheWindowKeepsItsPlaceInTheFrame) {
  QMdiSubWindow* sub = Show("#min", TWindowKind::Channel);
  sub->setGeometry(10, 20, 400, 300);
  // From here the sub-window's current size is that of its minimised form; the save must use the
  // normal geometry from before.
  sub->showMinimized();
  QCoreApplication::processEvents();
  delete sub;
  EXPECT_EQ(Saved("#min"), (TWindowPosition{10, 20, 400, 300}));

  sub = Show("#torn", TWindowKind::Channel);
  sub->setGeometry(50, 60, 350, 250);
  // The form is fetched while it still sits in the sub-window, since the next step takes it out.
  QPointer<TMessageWindowForm> form = static_cast<TMessageWindowForm*>(sub->widget());
  form->KeeponTop1Click();  // out of the frame, floating over the screen
  ASSERT_TRUE(form->TornOff());
  // This is a place on the screen, not in the frame. It must not reach the file, so 50, 60 is
  // still expected below.
  form->move(500, 500);
  QCoreApplication::processEvents();
  // Torn off, the form no longer goes down with the sub-window and has to be deleted itself.
  delete form.data();
  EXPECT_EQ(Saved("#torn"), (TWindowPosition{50, 60, 350, 250}));
}

TEST_F(PositionTest, ASizeBelowOneLeavesTheFramesPlacement) {
  TIniFile ini(WindowPositionFile());
  const struct {
    const char* Target;
    int W, H;
  } cases[] = {{"#zerow", 0, 200}, {"#zeroh", 300, 0}, {"#negative", -5, 200}};
  for (const auto& c : cases) {
    // These names hold no character that needs encoding, so the target serves directly as the
    // section name.
    ini.WriteInteger(c.Target, "x", 77);
    ini.WriteInteger(c.Target, "y", 88);
    ini.WriteInteger(c.Target, "w", c.W);
    ini.WriteInteger(c.Target, "h", c.H);
    // The whole position is refused, so 77, 88 is dropped together with the bad size.
    EXPECT_FALSE(ReadWindowPosition(c.Target)) << c.Target;
    QMdiSubWindow* sub = Show(c.Target, TWindowKind::Channel);
    EXPECT_NE(sub->pos(), QPoint(77, 88)) << c.Target;
    EXPECT_GE(sub->width(), 1);
  }
  EXPECT_FALSE(ReadWindowPosition("#never-saved"));
}

// The rename hook is a plain function pointer and cannot capture anything, so the count lives
// outside the test.
int Renames = 0;
// Counts the call and still does the rename, so the file really changes while a test counts its
// rewrites.
int CountingRename(const char* From, const char* To) {
  ++Renames;
  return std::rename(From, To);
}

TEST_F(PositionTest, APositionIsWrittenOnceAtCloseAndOnlyWhenItChanged) {
  SetRenameFunctionForTests(&CountingRename);
  Renames = 0;
  delete Show("#unmoved", TWindowKind::Channel);  // where the frame put it: nothing to keep
  EXPECT_EQ(Renames, 0);
  EXPECT_FALSE(std::filesystem::exists(WindowPositionFile()));
  QMdiSubWindow* sub = Show("#moved", TWindowKind::Channel);
  sub->setGeometry(15, 25, 300, 200);
  delete sub;
  EXPECT_EQ(Renames, 1);  // x, y, w and h in one rewrite
  EXPECT_EQ(Saved("#moved"), (TWindowPosition{15, 25, 300, 200}));
  // The window opens at the saved 15, 25, 300, 200 and closes there, so the count stays at 1.
  delete Show("#moved", TWindowKind::Channel);  // back where it was kept
  EXPECT_EQ(Renames, 1);
  sub = Show("#moved", TWindowKind::Channel);
  // Only the corner changes. The saved size of 300 by 200 must survive the second rewrite.
  sub->move(40, 50);
  delete sub;
  EXPECT_EQ(Renames, 2);
  EXPECT_EQ(Saved("#moved"), (TWindowPosition{40, 50, 300, 200}));
  // Takes the counter out again, so that later tests do not run through it.
  SetRenameFunctionForTests(nullptr);
}

TEST_F(PositionTest, QueriesKeepNoPosition) {
  delete Show("Pal", TWindowKind::Query);
  EXPECT_FALSE(std::filesystem::exists(WindowPositionFile()));
}

TEST_F(PositionTest, HostileChannelNamesKeepToTheirOwnSection) {
  // The second name is just what the first one becomes when encoded, so the two would share a
  // section if the percent sign itself were not encoded.
  const std::string names[] = {"#a]b", "#a%5Db", "#[x]", "#a\r\n[evil]\r\nw=1", "#x=y", "#c d", "#%"};
  int n = 1;
  for (const std::string& name : names) {
    // Each name gets its own numbers, 1, 1, 101, 101 for the first, so that two names sharing a
    // section would show on reading.
    WriteWindowPosition(name, {n, n, 100 + n, 100 + n});
    ++n;
  }
  n = 1;
  for (const std::string& name : names) {
    EXPECT_EQ(ReadWindowPosition(name), (TWindowPosition{n, n, 100 + n, 100 + n})) << name;
    ++n;
  }
  // One section line per name, and none that the peer's text could add.
  TStringList sections;
  TIniFile(WindowPositionFile()).ReadSections(sections);
  EXPECT_EQ(sections.Count(), int(std::size(names)));
  EXPECT_EQ(WindowPositionSection("#a]b"), "#a%5Db");
  // The percent sign becomes %25, which keeps this name apart from the encoded form of "#a]b"
  // above.
  EXPECT_EQ(WindowPositionSection("#a%5Db"), "#a%255Db");
  EXPECT_EQ(WindowPositionSection("#[x]"), "#%5Bx%5D");
  EXPECT_EQ(WindowPositionSection(NonDedicatedTarget), NonDedicatedTarget);
  const std::string file = ReadFileBytes(WindowPositionFile());
  EXPECT_EQ(file.find("[evil]"), std::string::npos) << file;
  // Line ends in the file are bare LF, so a CR could only have come from a channel name.
  EXPECT_EQ(file.find('\r'), std::string::npos);
}

TEST_F(PositionTest, DamagedNumbersStayWithinTheScreen) {
  TIniFile ini(WindowPositionFile());
  // Written as text to put the limits of a 32-bit integer in the file. Reading pulls each number
  // to the nearer bound: 99999 becomes 32768 and the lowest y becomes -32768.
  ini.WriteString("#big", "x", "2147483647");
  ini.WriteString("#big", "y", "-2147483648");
  ini.WriteString("#big", "w", "2147483647");
  ini.WriteString("#big", "h", "99999");
  EXPECT_EQ(ReadWindowPosition("#big"), (TWindowPosition{32768, -32768, 32768, 32768}));
}

}  // namespace
}  // namespace vemba::test
