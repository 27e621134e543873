// The alias engine's commands typed in the program's windows change those
// windows: /SET's panels, caption, clipboard, time stamps and window tag,
// /SAVEBUFFER's text, /TIMER's timers that go with their channel window.

#include "shell/ui/alias_host.h"

#include "app/install.h"
#include "automation/alias_commands.h"
#include "server/ui/servwin_form_view.h"
#include "services/ui/ident_form.h"

#include "shell/convwin_fixture.h"
#include "support/settings_folder.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>

#include <fstream>
#include <sstream>

namespace vemba {
namespace {

// Installs the alias commands on a host built around the test's main window, so a typed command
// acts on real windows. The host refers to Form, so it is uninstalled before the base class takes
// the windows down.
class AliasCommandsInMain : public ConversationFormsInMain {
 protected:
  void SetUp() override {
    ConversationFormsInMain::SetUp();
    InstallAliasCommands(MainAliasCommandHost(*Form));
    // A child widget of a hidden window is never visible, so without this the checks for hidden
    // panels would pass whatever the command did.
    Form->show();
    test::PumpFor(10);
  }
  void TearDown() override {
    InstallAliasCommands(nullptr);
    ConversationFormsInMain::TearDown();
  }
  // Types Line into Window's command line and presses Enter.
  static void Type(QPlainTextEdit* Edit, const std::string& Line) {
    // Setting the text replaces whatever was left in the line and puts the cursor at the start, so
    // it is moved to the end before Enter is pressed. The events are then processed so that the
    // command's effects can be checked on return.
    Edit->setFocus();
    Edit->setPlainText(QString::fromStdString(Line));
    Edit->moveCursor(QTextCursor::End);
    QTest::keyClick(Edit, Qt::Key_Return);
    ProcessMessages();
  }
  // The status view's lines, each ended by a line break.
  std::string StatusText() const {
    // The view is joined into one string, so the tests can search for a message wherever it
    // appears and print the whole view on failure.
    std::string shown;
    for (int i = 0; i < statusview::TextCount(Server->TextScroller1); ++i)
      shown += statusview::Text(Server->TextScroller1, i) + "\n";
    return shown;
  }
};

TEST_F(AliasCommandsInMain, SetTypedInTheStatusWindowChangesTheWindows) {
  Type(Server->CmdLineEdit, "/SET title My client");
  EXPECT_TRUE(Form->windowTitle().contains("My client")) << Form->windowTitle().toStdString();
  Type(Server->CmdLineEdit, "/SET toolbar off");
  EXPECT_FALSE(Form->ToolbarPanel->isVisible());
  Type(Server->CmdLineEdit, "/SET statusbar off");
  EXPECT_FALSE(Form->HintStatusBar->isVisible());
  Type(Server->CmdLineEdit, "/SET chanlist on");
  EXPECT_TRUE(Server->ChannelListPanel->isVisible());
  Type(Server->CmdLineEdit, "/SET cmdbar off");
  EXPECT_FALSE(Server->CommandBarPanel->isVisible());
  Type(Server->CmdLineEdit, "/SET timestamps on");
  EXPECT_TRUE(Server->TextScroller1->UseTimeStamps());
  // All that follows the option's name is the value, inner blanks included.
  Type(Server->CmdLineEdit, "/SET cliptext a b c");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "a b c");
  Type(Server->CmdLineEdit, "/SET flood on");
  EXPECT_TRUE(Server->Server().RuntimeOptions().FloodControl);
  // The option is checked twice: in the server's runtime options and in the line the command
  // reports to the status view.
  EXPECT_NE(StatusText().find("FLOOD is set ON"), std::string::npos) << StatusText();
}

TEST_F(AliasCommandsInMain, SetIdentdSetsTheIdentServersUserIdAndActiveBox) {
  CreateIdentServerForm(Form.get());
  ASSERT_NE(IdentServerForm, nullptr);
  IdentServerForm->ActiveChkBox->setChecked(false);
  // The state comes first and the user id second; the id is taken over even though the state is
  // off.
  Type(Server->CmdLineEdit, "/SET identd off joe");
  EXPECT_EQ(IdentServerForm->IdentEdit->text(), QStringLiteral("joe"));
  EXPECT_FALSE(IdentServerForm->ActiveChkBox->isChecked());
  EXPECT_NE(StatusText().find("IDENTD is set OFF"), std::string::npos) << StatusText();
}

TEST_F(AliasCommandsInMain, AChannelWindowsTimersGoWhenItClosesAndItsBufferSaves) {
  // Created before the command runs, because the relative name given to /SAVEBUFFER is looked up
  // in this folder below.
  test::TSettingsFolder folder;
  // The server's lines do the setup: the user's own JOIN opens the channel window, and the message
  // puts "hello all" into its buffer.
  Receive(":me!user@host JOIN :#chan\r\n:other!u@h PRIVMSG #chan :hello all\r\n");
  TMessageWindowForm* chan = Conversation("#chan");
  ASSERT_NE(chan, nullptr);
  Type(chan->CmdLineEdit, "/SET timestamps on");
  EXPECT_TRUE(chan->TextScroller1->UseTimeStamps());
  Type(chan->CmdLineEdit, "/SAVEBUFFER chan.txt");
  std::ifstream in(folder.Path("chan.txt"));
  std::stringstream saved;
  saved << in.rdbuf();
  // Only a part of the line is searched for, since time stamps have just been switched on.
  EXPECT_NE(saved.str().find("hello all"), std::string::npos) << saved.str();
  Type(chan->CmdLineEdit, "/TIMER 7 -1 60 /msg #chan tick");
  // The number typed becomes part of the name, so timer 7 is found as "Timer7".
  ASSERT_NE(Server->Server().FindUserTimer("Timer7"), nullptr);
  // The window goes some time after CloseWindow, so its end is awaited through a guarded pointer
  // and chan is not used again.
  QPointer<TMessageWindowForm> gone = chan;
  Form->CloseWindow(chan);
  ASSERT_TRUE(test::WaitUntil([&] { return gone.isNull(); }, 5000));
  EXPECT_EQ(Server->Server().FindUserTimer("Timer7"), nullptr);
  EXPECT_NE(StatusText().find("Timer 7 has been killed"), std::string::npos) << StatusText();
}

}  // namespace
}  // namespace vemba
