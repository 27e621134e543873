// The assembled program: after InstallProgram every word of the command
// table runs its own command, and every seam the server and the channel
// windows reach upwards is filled, so none of their stand-ins is ever met.
// The tool windows of the run are built when first shown or needed, or at
// the start when the settings need them.

#include "app/install.h"

#include "foundation/ircutil.h"
#include "platform/messages.h"
#include "server/dcc_sender.h"
#include "server/notify_display.h"
#include "server/play_media.h"
#include "server/servwin.h"
#include "server/ui/notify_window.h"
#include "server/ui/servwin_form.h"
#include "server/servwin_commands.h"
#include "server/url_browser.h"
#include "services/dcc_commands.h"
#include "services/dcc_handover.h"
#include "services/dcctransfer.h"
#include "services/ui/finger_form.h"
#include "services/ui/ident_form.h"
#include "services/ui/media_install.h"
#include "services/ui/media_player.h"
#include "services/ui/url_catcher.h"
#include "services/ui/url_install.h"
#include "shell/main_windows_fixture.h"
#include "shell/ui/main.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace vemba::test {
namespace {

using ::testing::IsEmpty;

// Walking the whole command table means a word added to it without a handler fails here, with no
// list in the test to keep in step.
TEST(InstallProgram, EveryCommandWordHasItsHandlerAndEverySeamIsFilled) {
  auto main = std::make_unique<TMainForm>();
  InstallProgram(*main);

  std::vector<std::string> unhandled;
  // The names are gathered rather than checked one at a time, so a failure prints all the
  // unhandled words together.
  for (const TKeywordRec& rec : CommandTable)
    if (!CommandHasHandler(std::string(rec.Name))) unhandled.emplace_back(rec.Name);
  EXPECT_THAT(unhandled, IsEmpty()) << "words that would only take the fallback";

  EXPECT_TRUE(UrlBrowserInstalled()) << "a clicked web address";
  EXPECT_TRUE(DccSenderInstalled()) << "the DCC file sender of the menus";
  EXPECT_TRUE(PlayWaveInstalled()) << "the main window's wave player";
  // Only the presence of each hook is checked. None of them is called, so no chat, sender or
  // folder is opened by this test.
  const TDccHandOver& dcc = DccHandOver();
  EXPECT_TRUE(dcc.OpenChat) << "an accepted DCC chat";
  EXPECT_TRUE(dcc.OfferChat) << "/DCC CHAT";
  EXPECT_TRUE(dcc.OpenFileSender) << "/DCC SEND without a file";
  EXPECT_TRUE(dcc.OpenVideo) << "an accepted video chat";
  EXPECT_TRUE(dcc.Directory) << "the extension map's folder";
  EXPECT_TRUE(dcc.MappedProgram) << "the extension map's program";
  EXPECT_TRUE(dcc.ShowBio) << "a received bio page";
}

// Window is a function because the window pointers change during a test: each call reads the
// present value, null before the window is built.
struct TToolWindowRow {
  const char* Item;  // its Tools menu item
  std::function<QWidget*()> Window;
};

const TToolWindowRow ToolWindows[] = {
    {"FingerClient1", [] { return static_cast<QWidget*>(FingerClient); }},
    {"IdentServer1", [] { return static_cast<QWidget*>(IdentServerForm); }},
    {"NotifyWindow1", [] { return static_cast<QWidget*>(NotifyWindow); }},
    {"MediaControlPanel1", [] { return static_cast<QWidget*>(IrcMediaPlayer()); }},
    {"WorldWideWebLinks1", [] { return static_cast<QWidget*>(UrlCatcherWindow()); }},
};

// Folder and Prompts stand before Main, so they are made first and destroyed last, and the forms
// live entirely within them.
struct ToolWindowStart : ::testing::Test {
  TSettingsFolder Folder;
  ScriptedPrompts Prompts;
  std::unique_ptr<TMainForm> Main;
  // This is a separate step and not SetUp, so that a test can write its settings files before the
  // forms are created.
  void Start() {
    Main = std::make_unique<TMainForm>();
    CreateStartupForms(*Main);
    InstallProgram(*Main);
  }
};

TEST_F(ToolWindowStart, AWindowTheSettingsDoNotNeedIsBuiltAndShownByItsMenuItem) {
  Start();
  for (const TToolWindowRow& row : ToolWindows) {
    SCOPED_TRACE(row.Item);
    // Null here is what proves that the trigger below builds the window. It also needs the
    // pointers to be clear of windows from an earlier test in the same process.
    EXPECT_EQ(row.Window(), nullptr) << "not built at start";
    // The action is looked up by its object name, so renaming a menu item breaks its row in the
    // table.
    auto* item = Main->Tools1->findChild<QAction*>(QString::fromLatin1(row.Item));
    ASSERT_NE(item, nullptr);
    item->trigger();
    QWidget* w = row.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->parentWidget(), Main.get()) << "owned by the main window, as at start";
    item->trigger();
    EXPECT_EQ(row.Window(), w) << "built once";
  }
}

TEST_F(ToolWindowStart, WindowsTheSettingsNeedAreBuiltHiddenAtStart) {
  // Both files must be written before Start, because the windows are expected directly after it
  // with no menu item triggered.
  Folder.Write(IdentIniName, "[Ident]\nport=0\nEnabled=true\n");
  Folder.Write(UtilityIniName, "[URLOptions]\nurlEnabled=true\n");
  Start();
  ASSERT_NE(IdentServerForm, nullptr) << "a listening ident server answers from the start";
  EXPECT_TRUE(IdentServerForm->Server().Listening());
  ASSERT_NE(UrlCatcherWindow(), nullptr) << "a catching catcher catches from the start";
  EXPECT_TRUE(UrlCatcherWindow()->Model.EnableCatcher);
  EXPECT_FALSE(IdentServerForm->isVisible());
  EXPECT_FALSE(UrlCatcherWindow()->isVisible());
  // Nothing was written that asks for these three, so building all the windows at start would fail
  // here.
  EXPECT_EQ(FingerClient, nullptr);
  EXPECT_EQ(NotifyWindow, nullptr);
  EXPECT_EQ(IrcMediaPlayer(), nullptr);
}

TEST_F(ToolWindowStart, WhatReachesAWindowBuildsItHidden) {
  Start();
  // A network reporting its notify nicks.
  NotifyDisplay().UpdateNetworkLines("somenet", {"amy"});
  // An update for a network that has no branch yet must not build the window; adding the network
  // does.
  EXPECT_EQ(NotifyWindow, nullptr) << "no branch to update";
  NotifyDisplay().AddNetworkLines("somenet", {"amy"});
  ASSERT_NE(NotifyWindow, nullptr);
  EXPECT_EQ(NotifyWindow->parentWidget(), Main.get());
  EXPECT_FALSE(NotifyWindow->isVisible());
  // The network was added as "somenet" and is found as "SOMENET", so the lookup must ignore case.
  EXPECT_EQ(NotifyWindow->NetworkNicks("SOMENET"), std::vector<std::string>{"amy"});

  // A connection's sound folder, given before the player is built.
  const std::string sounds = Folder.Path("sounds");
  // No player exists to take the folder yet, so it has to be remembered until ShowIrcMediaPlayer
  // builds one, which must then start with it.
  TakeSoundPath(sounds);
  EXPECT_EQ(IrcMediaPlayer(), nullptr);
  ShowIrcMediaPlayer();
  ASSERT_NE(IrcMediaPlayer(), nullptr);
  EXPECT_EQ(IrcMediaPlayer()->SoundDir(), sounds);
}

// The main window's time-out timer as the program wires it: each tick goes
// over the DCC sends waiting for their peer, and one that waited too long
// is given up.
class MainTimeOutTest : public MainWindowFixture {
 protected:
  TSettingsFolder Folder;
};

TEST_F(MainTimeOutTest, ATickGivesUpTheDccOffersNobodyTookInTime) {
  CreateForm();
  InstallProgram(*Form);
  ASSERT_TRUE(Form->TimeOutTimer.Enabled());
  ASSERT_EQ(Form->TimeOutTimer.Interval(), 10000);
  // Once known to be set, the handler is called directly below, so the test need not wait out the
  // 10000 interval.
  ASSERT_TRUE(Form->TimeOutTimer.OnTimer());
  TServerWindow& server = CreateServerWindowForm(*Form, "")->Server();
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/w.bin";
  std::ofstream(file) << "12345";

  server.SetRuntimeOption(&OptionsRecord::DCCFileTimeout, 600);
  ASSERT_NE(CreateDccSend(server, "patient", file, false, false), nullptr);
  Form->TimeOutTimer.OnTimer()();
  ProcessMessages();
  EXPECT_EQ(TDccTransfer::All().size(), 1u) << "still within its time";

  // The new limit must not reach the send made under 600: the count has to fall from two to one,
  // not to zero.
  server.SetRuntimeOption(&OptionsRecord::DCCFileTimeout, 0);
  ASSERT_NE(CreateDccSend(server, "nobody", file, false, false), nullptr);
  ASSERT_EQ(TDccTransfer::All().size(), 2u);
  Form->TimeOutTimer.OnTimer()();
  ProcessMessages();
  EXPECT_EQ(TDccTransfer::All().size(), 1u) << "the offer past its time is gone";
  // The "patient" send is still in the list, so it is closed here and not left for whatever runs
  // next.
  CloseAllDccTransfers();
}

}  // namespace
}  // namespace vemba::test
