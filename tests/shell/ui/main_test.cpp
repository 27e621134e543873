// The main window as a real widget, offscreen: what it reads when it is
// created, its messages, the Window menu and its close.

#include "shell/ui/main.h"

#include "channels/ui/childwin_form.h"
#include "channels/ui/names_view.h"
#include "shell/convwin_fixture.h"
#include "shell/main_windows_fixture.h"
#include "platform/profile.h"
#include "platform/instance.h"
#include "shell/ui/components/animate.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QStatusBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vemba {
namespace {

using test::MainWindowFixture;
using test::TestWindow;

// Checks the main form over its whole life: what it takes from the utility ini file and the
// command line when created, how it handles messages and window commands, and what it saves and
// closes at the end. Input has to be in place before the form is created, because the tests look
// for it right after creation. Handlers such as OnStartup and MessageWindowFactory are set on the
// form afterwards and record what reaches them. Closing writes the placement back to the same ini
// file, which the later tests read again. The last test destroys the form without closing it and
// watches the order in which its windows can go.
TEST(MainForm, IsAnEmptyMdiFrameTitledVemba32) {
  vemba::TMainForm form;
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("VEMBA32"));
  ASSERT_NE(form.MdiArea(), nullptr);
  EXPECT_TRUE(form.MdiArea()->subWindowList().isEmpty());
  EXPECT_TRUE(form.close());
}

// Copies the list into a vector so that a test compares length, order and content in one check.
std::vector<std::string> Lines(const TStringList& L) {
  std::vector<std::string> out;
  for (int i = 0; i < L.Count(); ++i) out.push_back(L[i]);
  return out;
}

// Adds no SetUp, so each test calls CreateForm itself and can first write the ini file or set
// arguments.
class MainFormTest : public MainWindowFixture {};

TEST_F(MainFormTest, CreationReadsTheUtilitySettings) {
  // Written before CreateForm, since the values are expected on the form as soon as it exists.
  test::WriteUtilityIni(
      "[General]\ntoolbar=0\nWindowTabs=0\nhintbar=0\ntoolbarprefs=2\ndeskcolor=255\n"
      "[ExtMap]\nemCount=1\nem1=zip|/tmp/zips|\n"
      "[HyperText]\nTagCount=1\nTag1=gopher://\n"
      "[MainForm]\nshowstyle=1\nleft=30\ntop=40\nright=530\nbottom=440\n");
  CreateForm();
  EXPECT_TRUE(Form->ToolbarPanel->isHidden());
  EXPECT_TRUE(Form->WindowTabs->isHidden());
  EXPECT_TRUE(Form->HintStatusBar->isHidden());
  EXPECT_EQ(Form->ToolbarStyle, 2);
  EXPECT_EQ(Form->ToolbarPanel->height(), 54);
  EXPECT_EQ(Form->Animated1->FrameCount(), 23);
  EXPECT_EQ(Form->DeskColor, 255);
  // The red part sits in the low byte of deskcolor: 255 is 0x0000FF, which gives red 255, green 0
  // and blue 0.
  EXPECT_EQ(Form->MdiArea()->background().color(), QColor(255, 0, 0));
  EXPECT_EQ(Lines(Form->ExtMapList), std::vector<std::string>{"zip|/tmp/zips|"});
  EXPECT_EQ(Lines(Form->UrlPrefixList), std::vector<std::string>{"gopher://"});
  // The file holds edges, not a size: the width is 530 - 30 = 500 and the height 440 - 40 = 400.
  EXPECT_EQ(Form->normalGeometry(), QRect(30, 40, 500, 400));
  EXPECT_EQ(ApplicationHelpFile(), ProgramFolder() + "VEMBA32.hlp");
  EXPECT_EQ(Form->DdeInstance, 0u);
  EXPECT_TRUE(Form->TimeOutTimer.Enabled());
  EXPECT_EQ(Form->TimeOutTimer.Interval(), 10000);
}

TEST_F(MainFormTest, WithoutAFileTheDefaultsStand) {
  CreateForm();
  EXPECT_FALSE(Form->ToolbarPanel->isHidden());
  EXPECT_FALSE(Form->WindowTabs->isHidden());
  EXPECT_FALSE(Form->HintStatusBar->isHidden());
  EXPECT_EQ(Form->ToolbarStyle, 0);
  EXPECT_EQ(Form->ToolbarPanel->height(), 22);
  EXPECT_EQ(Lines(Form->UrlPrefixList), (std::vector<std::string>{"http://", "ftp://", "mailto://"}));
  EXPECT_TRUE(Form->ExtMapList.Empty());
  // No selection shows in two ways that must agree, index -1 and a null current window.
  EXPECT_EQ(Form->WindowTabs->TabIndex(), -1);
  EXPECT_EQ(Form->CurrentTabWindow(), nullptr);
  EXPECT_FALSE(Form->Busy());
}

TEST_F(MainFormTest, TheFirstArgumentIsShownInPanelOneAndNoArgumentLeavesItEmpty) {
  SetCommandLineArguments({"/home/u/efnet.irc", "second"});
  CreateForm();
  EXPECT_EQ(Form->StatusPanelText(1), QStringLiteral("/home/u/efnet.irc"));
  // The old form is destroyed first, as the argument is picked up at creation and a living form
  // would keep showing the earlier one.
  Form.reset();
  SetCommandLineArguments({});
  CreateForm();
  EXPECT_EQ(Form->StatusPanelText(1), QString());
}

TEST_F(MainFormTest, StartMessageAndHandedOverLinkFileReachTheirHandlers) {
  CreateForm();
  int starts = 0;
  std::vector<std::string> links;
  Form->OnStartup = [&] { ++starts; };
  Form->OnOpenLinkFile = [&](const std::string& Name) { links.push_back(Name); };
  ASSERT_TRUE(PostMessage(Form->Handle(), WM_STARTUP));
  // The second start's name arrives at the application's window, which
  // sends it on to the main window.
  ASSERT_TRUE(PostMessage(ApplicationHandle(), WM_OPENLINKFILE, StoreHandedOverName("/tmp/a b.irc"), 14));
  // Both messages were posted, not sent, so neither handler has run yet; the loop has to turn
  // until each has been called once.
  EXPECT_TRUE(test::WaitUntil([&] { return starts == 1 && links.size() == 1; }, 3000));
  EXPECT_EQ(links, std::vector<std::string>{"/tmp/a b.irc"});
  // A handle that names nothing reaches no handler.
  PostMessage(ApplicationHandle(), WM_OPENLINKFILE, 999999, 3);
  // There is no event to wait for when nothing should happen, so the loop runs for a short while
  // and the count must still be 1.
  test::PumpFor(50);
  EXPECT_EQ(links.size(), 1u);
  // Once the main window is gone nothing is forwarded.
  Form.reset();
  // SendMessage returns the handler's own result, so 0 is the answer of an application window with
  // no main window to pass the name to.
  EXPECT_EQ(SendMessage(ApplicationHandle(), WM_OPENLINKFILE, StoreHandedOverName("x"), 4), 0);
}

TEST_F(MainFormTest, CaptionAndBusyLogo) {
  CreateForm();
  Form->SetWindowCaption("away");
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("VEMBA32 [away]"));
  // An empty text drops the brackets too, leaving no "VEMBA32 []".
  Form->SetWindowCaption("");
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("VEMBA32"));
  Form->SetBusy(true);
  EXPECT_TRUE(Form->Busy());
  // The busy flag alone would not show that the logo moves, so the frame number is noted and has
  // to change within 2 seconds.
  int frame = Form->Animated1->Frame();
  EXPECT_TRUE(test::WaitUntil([&] { return Form->Animated1->Frame() != frame; }, 2000));
  // A change of toolbar style keeps the logo playing.
  Form->SetToolbarStyle(1);
  EXPECT_TRUE(Form->Busy());
  EXPECT_EQ(Form->ToolbarPanel->height(), 40);
  EXPECT_EQ(Form->Animated1->size(), QSize(32, 35));
  Form->SetBusy(false);
  EXPECT_FALSE(Form->Busy());
  // The logo keeps to the toolbar's right end.
  EXPECT_EQ(Form->Animated1->x(), Form->ToolbarPanel->width() - Form->Animated1->width() - 10);
}

TEST_F(MainFormTest, WindowCommandsAreEnabledExactlyWhileThereIsAChild) {
  CreateForm();
  // Collects six menu actions and then the toolbar button, which is why the expected vectors have
  // seven entries. Each call reads the current state.
  auto enabled = [&] {
    std::vector<bool> e;
    for (QAction* a : {Form->Close1, Form->Cascade1, Form->Tile1, Form->ArrangeIcons1, Form->MinimizeAll1,
                       Form->Preferences1})
      e.push_back(a->isEnabled());
    e.push_back(Form->OptionsBtn->isEnabled());
    return e;
  };
  EXPECT_EQ(enabled(), std::vector<bool>(7, false));
  TestWindow* w = Open("#a");
  EXPECT_EQ(enabled(), std::vector<bool>(7, true));
  Form->CloseWindow(w);
  EXPECT_TRUE(test::WaitUntil([&] { return enabled() == std::vector<bool>(7, false); }, 3000));
}

TEST_F(MainFormTest, MinimizeAllTileCascadeAndArrangeIcons) {
  CreateForm();
  Form->MinimizeAllClick();  // nothing to do, nothing breaks
  TestWindow* a = Open("a");
  TestWindow* b = Open("b");
  TestWindow* c = Open("c");
  Form->TileClick();
  // Creation order keeps subs[0] to subs[2] as a, b and c however the commands below change the
  // active window.
  auto subs = Form->MdiArea()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(subs.size(), 3);
  // Compares each pair once: 0 with 1, 0 with 2, then 1 with 2.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      EXPECT_FALSE(subs[i]->geometry().intersects(subs[j]->geometry())) << "tiled windows overlap";
  Form->CascadeClick();
  EXPECT_LT(subs[0]->geometry().top(), subs[2]->geometry().top());
  EXPECT_LT(subs[0]->geometry().left(), subs[2]->geometry().left());
  Form->MinimizeAllClick();
  for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c)})
    EXPECT_TRUE(Form->IsWindowMinimized(w));
  Form->ArrangeIconsClick();
  int bottom = Form->MdiArea()->viewport()->height();
  // QRect::bottom() is top + height - 1, so one is added to get the edge. An icon at top 380 with
  // height 20 has bottom 399 and touches a viewport 400 high.
  for (auto* s : subs) EXPECT_EQ(s->geometry().bottom() + 1, bottom);
  EXPECT_LT(subs[0]->x(), subs[1]->x());
  EXPECT_LT(subs[1]->x(), subs[2]->x());
}

TEST_F(MainFormTest, NewMessageWindowGoesThroughItsCreatorAndTilesOnRequest) {
  CreateForm();
  TestWindow* server = Open("irc.example.net");
  // No factory is set yet, and the form then returns null instead of making a window of its own.
  EXPECT_EQ(Form->NewMessageWindow(server, "#a", TWindowKind::Channel, false, Qt::WindowNoState), nullptr);
  struct Call {
    QWidget* Server;
    std::string Target;
    int Kind;
    Qt::WindowState State;
  };
  std::vector<Call> calls;
  // Stands in for the program's window creator: it records the arguments and opens a plain test
  // window, so the form has a real child to tile.
  Form->MessageWindowFactory = [&](QWidget* S, const std::string& T, TWindowKind K,
                                   Qt::WindowState St) -> QWidget* {
    calls.push_back({S, T, int(K), St});
    return Open(T);
  };
  QWidget* w = Form->NewMessageWindow(server, "nick", TWindowKind::Query, true, Qt::WindowMaximized);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Server, server);
  EXPECT_EQ(calls[0].Target, "nick");
  EXPECT_EQ(calls[0].Kind, 1);
  EXPECT_EQ(calls[0].State, Qt::WindowMaximized);
  // The server window and the new one; the true passed above is what asks for tiling.
  auto subs = Form->MdiArea()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(subs.size(), 2);
  EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry())) << "tiled after creation";
}

TEST_F(MainFormTest, TheHintOfWhatTheMouseIsOverGoesToPanelThree) {
  CreateForm();
  // The event goes directly to the button, so the test does not depend on where the mouse pointer
  // is.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(Form->OptionsBtn, &enter);
  EXPECT_EQ(Form->StatusPanelText(3), QStringLiteral("Set options"));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(Form->OptionsBtn, &leave);
  EXPECT_EQ(Form->StatusPanelText(3), QString());
}

TEST_F(MainFormTest, ExitClosesTheMainWindowAndSavesItsPlacement) {
  CreateForm();
  Form->setGeometry(60, 70, 640, 420);
  // Lets the new geometry settle, because the saved values are compared with normalGeometry()
  // after the close.
  test::PumpFor(20);
  Form->Exit1->trigger();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_FALSE(Form->TimeOutTimer.Enabled());
  TIniFile ini(UtilityIniName);
  EXPECT_EQ(ini.ReadInteger("MainForm", "showstyle", 0), 1);
  EXPECT_EQ(ini.ReadInteger("MainForm", "left", 0), Form->normalGeometry().left());
  // The right edge is saved as left + width. QRect::right() would be one less, 699 instead of 700
  // for left 60 and width 640, and the window would shrink by a pixel with each save and load.
  EXPECT_EQ(ini.ReadInteger("MainForm", "right", 0),
            Form->normalGeometry().left() + Form->normalGeometry().width());
  EXPECT_EQ(ini.ReadInteger("MainForm", "bottom", 0),
            Form->normalGeometry().top() + Form->normalGeometry().height());
}

// A global because the rename hook is a plain function and cannot capture a local counter.
int UtilityIniRenames = 0;
// Counts renames that land on the utility ini file, then performs the real rename so the file is
// still replaced. The slash in front keeps a file whose name merely ends the same way from being
// counted.
int CountUtilityIniRenames(const char* From, const char* To) {
  if (std::string(To).ends_with("/" + std::string(UtilityIniName))) ++UtilityIniRenames;
  return ::rename(From, To);
}

TEST_F(MainFormTest, TheFirstQuitRewritesTheUtilityFileOnce) {
  CreateForm();
  Form->setGeometry(60, 70, 640, 420);
  test::PumpFor(20);
  // Copied now, because the form no longer exists when the saved value is compared.
  const QRect placed = Form->normalGeometry();
  UtilityIniRenames = 0;
  SetRenameFunctionForTests(CountUtilityIniRenames);
  Form->Exit1->trigger();
  // Destroyed while the hook is still in place, so a second write from the destructor would be
  // counted as well.
  Form.reset();
  SetRenameFunctionForTests(nullptr);
  EXPECT_EQ(UtilityIniRenames, 1);
  // Makes the read below come from the file on disk and not from values still held in memory.
  ResetProfileCache();
  EXPECT_EQ(TIniFile(UtilityIniName).ReadInteger("MainForm", "bottom", 0), placed.top() + placed.height());
}

// DCC chats end before the program does, in the frame and torn off; other
// windows are left to close themselves; a chat that refuses is asked once.
TEST_F(MainFormTest, ClosingClosesEveryDccChatOnce) {
  CreateForm();
  TestWindow* chatInFrame = Open("=nick1");
  // The Chat flag is what makes a test window count as a DCC chat here; the channel below leaves
  // it unset.
  chatInFrame->Chat = true;
  TestWindow* channel = Open("#chan");
  TestWindow* chatTorn = Open("=nick2");
  chatTorn->Chat = true;
  Form->TearOff(chatTorn, "nick2");
  TestWindow* stubborn = Open("=nick3");
  stubborn->Chat = true;
  stubborn->Refuse = true;
  // These turn null when their window is destroyed, which a raw pointer could not show. The
  // refusing chat survives, so its raw pointer stays usable.
  QPointer<QWidget> inFrame(chatInFrame), torn(chatTorn), keep(channel);

  // The close succeeds although one chat refuses: a refusal does not keep the program open.
  EXPECT_TRUE(Form->close());
  test::PumpFor(50);
  EXPECT_TRUE(inFrame.isNull());
  EXPECT_TRUE(torn.isNull());
  EXPECT_FALSE(keep.isNull());
  EXPECT_EQ(channel->CloseAsked, 0);
  EXPECT_EQ(stubborn->CloseAsked, 1);
  EXPECT_EQ(Form->TornOffWindows.Count(), 0);
}

// Deleted without a close (as a test's tear-down or an early return does),
// the main window frees every conversation window, in the frame or torn
// off, before the server window whose state it reads to its end: here a
// channel window with members selected.
class MainFormDeleted : public ConversationFormsInMain, public ::testing::WithParamInterface<bool> {};

TEST_P(MainFormDeleted, FreesTheConversationWindowsBeforeTheirServerWindow) {
  const bool tornOff = GetParam();
  // The JOIN opens the channel window, 353 brings three names (me, amy and bob, two of them with a
  // status prefix) and 366 ends the list.
  Receive(
      ":me!user@host JOIN :#chan\r\n:irc.test.local 353 me = #chan :@me amy +bob\r\n"
      ":irc.test.local 366 me #chan :End\r\n");
  TMessageWindowForm* chan = Conversation("#chan");
  ASSERT_NE(chan, nullptr);
  if (tornOff) {
    Form->TearOff(chan, "#chan");
    ASSERT_TRUE(Form->IsTornOff(chan));
  }
  QAbstractItemModel* names = chan->NamesList->model();
  ASSERT_EQ(names->rowCount(), 3);
  for (int row : {1, 2})
    chan->NamesList->selectionModel()->select(names->index(row, 0), QItemSelectionModel::Select);
  // Makes sure a selection really exists before the form goes; without it the deletion would not
  // cover the case this test is for.
  ASSERT_TRUE(chan->Window().SelectionCaptions().Any);
  QPointer<TMessageWindowForm> alive(chan);
  QPointer<TServerWindowForm> server(Server);

  Form.reset();
  EXPECT_TRUE(alive.isNull());
  EXPECT_TRUE(server.isNull());
  // Runs what is still queued, then the deferred deletes, which ordinary message processing can
  // leave waiting. Anything that still refers to a freed window would be reached here, inside this
  // test.
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // What the conversation windows installed had no main window to be
  // taken out with.
  SetMessageFormFrame(nullptr);
  SetMessageRouter(nullptr);
}

// Bool() runs the test with false, the window in the frame, and with true, the window torn off.
INSTANTIATE_TEST_SUITE_P(InFrameAndTornOff, MainFormDeleted, ::testing::Bool());

}  // namespace
}  // namespace vemba
