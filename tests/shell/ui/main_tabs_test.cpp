// The window tab bar through the real widgets: tabs follow windows by
// identity, show unseen activity, bring windows back, and survive tear-off.

#include "shell/ui/main.h"

#include "shell/main_windows_fixture.h"

#include <QImage>
#include <QMdiArea>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace vemba {
namespace {

using test::TestWindow;

// Drives the main form's tab bar and checks that every tab is tied to a window object rather than
// to its caption or position. A test opens windows through the fixture, changes them through the
// form or through mouse events sent to the bar, then reads the result back from tab texts,
// TabObject, CurrentTabWindow or the pixels drawn. The form has to exist before a window is
// opened, so SetUp creates it for all tests of this class. Tear-off is followed both ways, with
// the tab expected to stay while the window leaves the frame and comes back.
class WindowTabsTest : public test::MainWindowFixture {
 protected:
  // The base set-up runs first, then the form is built. Whatever the form reads at creation is
  // therefore fixed before a test body starts; a test that needs its own settings file cannot use
  // this class.
  void SetUp() override {
    MainWindowFixture::SetUp();
    CreateForm();
  }

  std::vector<QString> TabTexts() const {
    std::vector<QString> t;
    for (int i = 0; i < Form->WindowTabs->count(); ++i) t.push_back(Form->WindowTabs->tabText(i));
    return t;
  }

  // Sends press and release straight to the bar with sendEvent, so the bar's handlers have run by
  // the time this returns and callers can check at once without pumping messages.
  void ClickTab(int Index) {
    QPoint at = Form->WindowTabs->tabRect(Index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, Form->WindowTabs->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form->WindowTabs, &press);
    // On release the left button is the one that changed but is no longer held, hence NoButton for
    // the held set.
    QMouseEvent release(QEvent::MouseButtonRelease, at, Form->WindowTabs->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form->WindowTabs, &release);
  }

  int RedPixelsIn(int Index) { return test::RedPixelsInTab(*Form, Index); }
};

TEST_F(WindowTabsTest, TabsStandInTheOrderTheWindowsAddedThem) {
  TestWindow* a = Open("irc.example.net");
  TestWindow* b = Open("#chan");
  TestWindow* c = Open("nick");
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"irc.example.net", "#chan", "nick"}));
  EXPECT_EQ(Form->WindowTabs->TabObject(0), a);
  EXPECT_EQ(Form->WindowTabs->TabObject(1), b);
  EXPECT_EQ(Form->WindowTabs->TabObject(2), c);
  EXPECT_EQ(Form->CurrentTabWindow(), nullptr) << "adding selects nothing";
  Form->SelectWindowTab(b);
  EXPECT_EQ(Form->CurrentTabWindow(), b);
  TestWindow untabbed;
  Form->SelectWindowTab(&untabbed);  // no tab: nothing
  EXPECT_EQ(Form->CurrentTabWindow(), b);
}

TEST_F(WindowTabsTest, RenamingGoesByIdentityNotByCaption) {
  TestWindow* a = Open("#same");
  TestWindow* b = Open("#same");
  // Both captions are "#same", so a lookup by text would stop at index 0 and rename a. The
  // expected list changes at index 1, which only a match on the window pointer gives.
  Form->RenameWindowTab(b, "#other");
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"#same", "#other"}));
  EXPECT_EQ(a->windowTitle(), QStringLiteral("#same"));
  EXPECT_EQ(b->windowTitle(), QStringLiteral("#other"));
  // A window without a tab keeps even its caption.
  TestWindow* untabbed = Open("plain", false);
  Form->RenameWindowTab(untabbed, "renamed");
  EXPECT_EQ(untabbed->windowTitle(), QStringLiteral("plain"));
  EXPECT_EQ(TabTexts().size(), 2u);
}

TEST_F(WindowTabsTest, RemovingKeepsTheSelectionOnItsWindow) {
  TestWindow* a = Open("a");
  TestWindow* b = Open("b");
  TestWindow* c = Open("c");
  Form->SelectWindowTab(c);
  // The selected tab c moves from index 2 to index 1 here. A selection kept as a bare index would
  // now point past the last tab.
  Form->RemoveWindowTab(a);
  EXPECT_EQ(Form->CurrentTabWindow(), c);
  Form->RemoveWindowTab(a);  // no tab any more: nothing
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"b", "c"}));
  // Removing the selected tab must not hand the selection to its neighbour b.
  Form->RemoveWindowTab(c);
  EXPECT_EQ(Form->CurrentTabWindow(), nullptr) << "the selected tab is gone";
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"b"}));
  EXPECT_EQ(Form->WindowTabs->TabObject(0), b);
}

TEST_F(WindowTabsTest, AWindowThatGoesTakesItsTabWithIt) {
  TestWindow* a = Open("a");
  TestWindow* b = Open("b");
  Form->SelectWindowTab(b);
  Form->CloseWindow(b);
  // The close may finish through the message loop, so the tab count is polled for up to 3 seconds.
  // b may be gone from here on and is not used again.
  EXPECT_TRUE(test::WaitUntil([&] { return Form->WindowTabs->count() == 1; }, 3000));
  EXPECT_EQ(Form->WindowTabs->TabObject(0), a);
  EXPECT_EQ(Form->CurrentTabWindow(), nullptr);
  ClickTab(0);  // the remaining tab still works
  EXPECT_EQ(Form->CurrentTabWindow(), a);
}

// The style depends on two flags alone, so no form is needed. Selection wins over activity: in row
// three both are set and nothing is marked. WindowText is expected only for a tab with neither
// flag.
TEST(WindowTabStyle, ActivityShowsOnlyOnTabsThatAreNotSelected) {
  struct {
    bool Selected, Activity, Red, Underline, WindowText;
  } cases[] = {
      {false, true, true, true, false},
      {false, false, false, false, true},
      {true, true, false, false, false},
      {true, false, false, false, false},
  };
  for (const auto& c : cases) {
    TTabTextStyle s = WindowTabTextStyle(c.Selected, c.Activity);
    EXPECT_EQ(s.Red, c.Red) << c.Selected << c.Activity;
    EXPECT_EQ(s.Underline, c.Underline) << c.Selected << c.Activity;
    EXPECT_EQ(s.WindowText, c.WindowText) << c.Selected << c.Activity;
  }
}

TEST_F(WindowTabsTest, NewTextInAnInactiveWindowTurnsItsTabRed) {
  TestWindow* server = Open("irc.example.net");
  TestWindow* chan = Open("#chan");
  Form->SelectWindowTab(server);
  test::PumpFor(20);
  // The baseline: with no red before the flag is set, red found later can only come from the
  // activity.
  EXPECT_EQ(RedPixelsIn(1), 0);
  // A line arrives in the window that is not active.
  chan->Activity = true;
  Form->RefreshWindowTab(chan);
  test::PumpFor(20);
  EXPECT_GT(RedPixelsIn(1), 0);
  EXPECT_EQ(RedPixelsIn(0), 0);
  // Selected, the same tab is drawn plainly even while its flag is set.
  Form->SelectWindowTab(chan);
  test::PumpFor(20);
  EXPECT_EQ(RedPixelsIn(1), 0);
  // The window clears its flag when activated; the tab stays plain after.
  Form->SelectWindowTab(server);
  // Cleared by hand while another tab is selected, so the plain drawing checked below is due to
  // the flag and not to the selection.
  chan->Activity = false;
  Form->RefreshWindowTab(chan);
  test::PumpFor(20);
  EXPECT_EQ(RedPixelsIn(1), 0);
}

TEST_F(WindowTabsTest, AClickBringsTheWindowToTheFrontAndUpdatesTheCurrentWindow) {
  TestWindow* a = Open("a");
  TestWindow* b = Open("b");
  int changed = 0;
  Form->OnCurrentWindowChanged = [&] { ++changed; };
  // The handler is already installed, yet the count is 1 after the next click: selecting from code
  // does not call it, a click does.
  Form->SelectWindowTab(b);
  ClickTab(0);
  EXPECT_EQ(Form->CurrentTabWindow(), a);
  EXPECT_EQ(Form->MdiArea()->activeSubWindow(), Form->SubWindowOf(a));
  EXPECT_EQ(changed, 1);
  ClickTab(1);
  EXPECT_EQ(Form->MdiArea()->activeSubWindow(), Form->SubWindowOf(b));
  EXPECT_EQ(changed, 2);
}

TEST_F(WindowTabsTest, AClickOnTheSelectedTabOfAMinimisedWindowRestoresIt) {
  TestWindow* a = Open("a");
  TestWindow* b = Open("b");
  Form->SelectWindowTab(a);
  Form->SubWindowOf(a)->showMinimized();
  Form->SubWindowOf(b)->showMinimized();
  ClickTab(1);  // not the selected tab: selects, does not restore
  EXPECT_TRUE(Form->IsWindowMinimized(b));
  EXPECT_EQ(Form->CurrentTabWindow(), b);
  // The same click as before, but b's tab is now the selected one, and that is what makes it
  // restore. a must stay minimised.
  ClickTab(1);
  EXPECT_FALSE(Form->IsWindowMinimized(b));
  EXPECT_TRUE(Form->IsWindowMinimized(a));
}

TEST_F(WindowTabsTest, AFailingClickHandlerShowsException) {
  test::ScriptedPrompts prompts;
  Open("a");
  Form->OnCurrentWindowChanged = [] { throw std::runtime_error("media player"); };
  ClickTab(0);
  // One box is expected, and its text is "exception" rather than the thrown "media player".
  ASSERT_EQ(prompts.Boxes.size(), 1u);
  EXPECT_EQ(prompts.Boxes[0].Text, "exception");
}

TEST_F(WindowTabsTest, TearOffAndReturnKeepTheWindowItsTabAndItsPlace) {
  TestWindow* server = Open("irc.example.net");
  TestWindow* chan = Open("#chan");
  QMdiSubWindow* sub = Form->SubWindowOf(chan);
  sub->setGeometry(50, 40, 300, 200);
  test::PumpFor(20);
  QRect inFrame = sub->geometry();
  // Geometry in the frame is relative to the viewport, while a torn-off window's position is in
  // screen coordinates. With the viewport at (10, 60), a window at (50, 40) has to appear at (60,
  // 100).
  QPoint origin = Form->MdiArea()->viewport()->mapToGlobal(QPoint(0, 0));

  Form->TearOff(chan, "#chan");
  test::PumpFor(20);
  EXPECT_TRUE(chan->isWindow());
  EXPECT_TRUE(chan->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Form->SubWindowOf(chan), nullptr);
  EXPECT_EQ(Form->MdiChildren(), std::vector<QWidget*>{server});
  ASSERT_EQ(Form->TornOffWindows.Count(), 1);
  EXPECT_EQ(Form->TornOffWindows.Objects(0), chan);
  EXPECT_EQ(Form->TornOffWindows.Strings(0), "#chan");
  EXPECT_EQ(chan->pos(), inFrame.topLeft() + origin);
  EXPECT_EQ(Form->WindowTabs->TabObject(1), chan) << "the tab stays with the window";
  Form->TearOff(chan, "#chan");  // already torn off: nothing
  EXPECT_EQ(Form->TornOffWindows.Count(), 1);

  ClickTab(1);
  EXPECT_EQ(Form->CurrentTabWindow(), chan);

  Form->ReturnToFrame(chan);
  test::PumpFor(20);
  EXPECT_EQ(Form->TornOffWindows.Count(), 0);
  ASSERT_NE(Form->SubWindowOf(chan), nullptr);
  // Size and position both come back, so the place in the frame has to be remembered while the
  // window is outside it.
  EXPECT_EQ(Form->SubWindowOf(chan)->geometry(), inFrame);
  EXPECT_EQ(Form->MdiChildren(), (std::vector<QWidget*>{server, chan}));
  EXPECT_EQ(Form->WindowTabs->TabObject(1), chan);
  Form->ReturnToFrame(chan);  // in the frame: nothing
  EXPECT_EQ(Form->MdiChildren().size(), 2u);
}

TEST_F(WindowTabsTest, ATornOffWindowThatIsDestroyedLeavesTheListAndTheTabs) {
  TestWindow* chan = Open("#chan");
  Form->TearOff(chan, "#chan");
  // Nothing is pumped between the delete and the checks, so the list and the tabs must drop the
  // window during its destruction; a later clean-up would leave them holding a dangling pointer.
  delete chan;
  EXPECT_EQ(Form->TornOffWindows.Count(), 0);
  EXPECT_EQ(Form->WindowTabs->count(), 0);
}

}  // namespace
}  // namespace vemba
