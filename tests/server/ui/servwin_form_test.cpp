// The server window's form offscreen: the command line, the status view,
// the menus, and closing, also from inside one of the window's own commands.

#include "server/automation_seam.h"
#include "server/commands_fixture.h"
#include "server/dcc_sender.h"
#include "server/servwin_form_fixture.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "server/url_browser.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "foundation/utils.h"
#include "platform/profile.h"

#include <cstdio>

namespace vemba::test {
namespace {

class ServerForm : public ServerFormTest {
 protected:
  // Replaces the whole command line and presses Return. sendEvent delivers the key before it
  // returns, so what the command did can be checked on the next line.
  void Type(const QString& Text) {
    Form->CmdLineEdit->setPlainText(Text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(Form->CmdLineEdit, &press);
  }
  void Key(int K) {
    QKeyEvent press(QEvent::KeyPress, K, Qt::NoModifier);
    QApplication::sendEvent(Form->CmdLineEdit, &press);
  }
  std::vector<std::string> ViewLines() {
    std::vector<std::string> out;
    // Each line as it was added, without the time stamp the view keeps.
    for (int i = 0; i < statusview::TextCount(Form->TextScroller1); ++i) {
      std::string line = statusview::Text(Form->TextScroller1, i);
      // The stamp begins with \x15 and takes eight characters with it. A line without that lead is
      // kept whole.
      if (!line.empty() && line[0] == '\x15') line.erase(0, 8);
      out.push_back(line);
    }
    return out;
  }
  // Compares whole lines, including the control character that leads them, so "\x0f" must be part
  // of the text asked for.
  bool Shows(const std::string& Line) {
    auto lines = ViewLines();
    return std::find(lines.begin(), lines.end(), Line) != lines.end();
  }
  // Deleted once the loop has run; a wait bounds it.
  bool Gone(QPointer<TServerWindowForm>& F) {
    return WaitUntil(
        [&] {
          QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return F.isNull();
        },
        3000);
  }

  TestAutomation Auto;
};

TEST_F(ServerForm, TheCommandLineRunsEveryLineAndRejectsPlainText) {
  LogOn();
  // A line break separates commands, so one Return runs both in order and each goes out with its
  // own line end.
  Type("/quote PING a\n/quote PING b");
  EXPECT_EQ(Link().Sent, "PING a\r\nPING b\r\n");
  EXPECT_TRUE(Form->CmdLineEdit->toPlainText().isEmpty());
  Type("hello there");
  EXPECT_TRUE(Shows("\x0f-Invalid Command- hello there"));
  // With FVerbose set, the plain text is still not run as a command, but the complaint about it is
  // left out.
  Form->Server().FVerbose = true;
  Type("quiet");
  EXPECT_FALSE(Shows("\x0f-Invalid Command- quiet"));
  Type("?help");  // reaches the interpreter without a "/"
  EXPECT_TRUE(Shows("\x0f ***INTERNAL*** ?help *** Not a Command"));
}

TEST_F(ServerForm, HistoryKeysBrowseTheTypedCommands) {
  Type("/quote one");
  Type("/quote two");
  Key(Qt::Key_Up);
  EXPECT_EQ(Form->CmdLineEdit->toPlainText(), "/quote two");
  Key(Qt::Key_Up);
  EXPECT_EQ(Form->CmdLineEdit->toPlainText(), "/quote one");
  Key(Qt::Key_Up);  // from the oldest round to the newest
  EXPECT_EQ(Form->CmdLineEdit->toPlainText(), "/quote two");
  Key(Qt::Key_Down);  // empties the line and stops browsing
  EXPECT_TRUE(Form->CmdLineEdit->toPlainText().isEmpty());
  // Browsing starts over at the newest command after Down, and does not resume where it left off.
  Key(Qt::Key_Up);
  EXPECT_EQ(Form->CmdLineEdit->toPlainText(), "/quote two");
}

TEST_F(ServerForm, StatusLinesAndStateReachTheComponents) {
  EXPECT_EQ(Form->windowTitle(), "Server/Status");
  EXPECT_TRUE(Form->ConnectBtn->isEnabled());
  LogOn();
  EXPECT_EQ(Form->windowTitle(), "irc.test.local:me");
  EXPECT_FALSE(Form->ConnectBtn->isEnabled());
  EXPECT_TRUE(Form->DisconnectBtn->isEnabled());
  Form->Server().DisplayMessage("\x10shown");
  EXPECT_EQ(ViewLines().back(), "\x10shown");
  // Unlike DisplayMessage, whose line is there at once, posted text shows up only after the
  // messages are processed. It is followed by a line holding just "-".
  Form->Server().PostServerText("\x10posted", true);
  ProcessMessages();
  auto lines = ViewLines();
  // Guards the index below, which looks at the line before the last.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "\x10posted");
  EXPECT_EQ(lines.back(), "-");
  Type("/clear");
  EXPECT_TRUE(ViewLines().empty());
}

TEST_F(ServerForm, ServerMenuItemsRunTheirQueries) {
  LogOn();
  QMenu* server = Form->ServerCommands1;
  // The items are found by their text. They run in menu order, so the expected output also fixes
  // TIME before LUSERS.
  for (QAction* a : server->actions())
    if (a->text() == "Get Server Time" || a->text() == "Get List of All Users") a->trigger();
  EXPECT_EQ(Link().Sent, "TIME \r\nLUSERS \r\n");
  // One answer is queued for two uses of SetAway1: the first takes it and the second finds none,
  // which counts as cancelling. The link's record is not cleared in between, so the expected text
  // grows and a cancelled prompt must leave it the same.
  Prompts.InputAnswers.push_back("gone fishing");
  Form->SetAway1->trigger();
  // Coming back is sent as an AWAY with empty text.
  Form->SetBack1->trigger();
  EXPECT_EQ(Link().Sent, "TIME \r\nLUSERS \r\nAWAY :gone fishing\r\nAWAY :\r\n");
  Form->SetAway1->trigger();  // cancelled: nothing
  EXPECT_EQ(Link().Sent, "TIME \r\nLUSERS \r\nAWAY :gone fishing\r\nAWAY :\r\n");
  Form->ShowCommandBar1->trigger();
  EXPECT_FALSE(Form->CommandBarPanel->isVisible());
}

TEST_F(ServerForm, ClosingWhileConnectedSaysQuitAndFreesTheWindow) {
  LogOn();
  Form->Server().SetRuntimeOption(&OptionsRecord::LogOffMsg, "see you");
  // Watches the form from outside, since it is destroyed before the test ends.
  QPointer<TServerWindowForm> f = Form;
  Area.closeAllSubWindows();
  // QUIT has gone out by the time the close call returns, before the window itself is freed.
  EXPECT_EQ(Link().Sent, "QUIT :see you\r\n");
  EXPECT_TRUE(Gone(f));
}

TEST_F(ServerForm, ClosingDuringAConnectAttemptCancelsItAndKeepsTheWindow) {
  Form->Server().ConnectBtnClick();
  ASSERT_TRUE(Form->Server().FConnecting);
  QPointer<TServerWindowForm> f = Form;
  Area.closeAllSubWindows();
  ProcessMessages();
  // Runs any pending deletion first. Without it a window merely scheduled to go would still pass
  // the check below.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(f.isNull());
  EXPECT_FALSE(Form->Server().FConnecting);
}

// An automation whose "!pump" line runs the message loop in the middle of
// an alias, as a dialog or a look-up would.
class PumpingAutomation final : public TAutomation {
 public:
  std::vector<std::string> Ran;
  // The word arrives in capitals and without its slash: the timer's "/bye" is looked up as BYE.
  bool FindAlias(TServerWindow&, const std::string& Word, std::vector<std::string>& Body) override {
    if (Word != "BYE") return false;
    Body = {"/close", "!pump", "/quote after"};
    return true;
  }
  bool ExpandAlias(TServerWindow&, TCommandSender, const std::vector<std::string>&, const std::string&,
                   TCommandVariables&) override {
    return true;
  }
  void ExpandWords(TServerWindow& Server, TCommandSender Sender, const std::vector<std::string>& Body,
                   const std::string&, TCommandVariables&) override {
    // Expires when the server window is destroyed. A line may close the window, so the guard is
    // tested before the next one uses Server again.
    auto guard = Server.LifeGuard();
    for (std::string line : Body) {
      if (guard.expired()) return;
      // Recorded before it runs, so a line that destroys the window would still be in the list.
      Ran.push_back(line);
      if (line == "!pump") {
        ProcessMessages();
        // Gives a deletion scheduled by "/close" its chance in the middle of the alias. The window
        // must hold it back until the timer's command has returned.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      } else {
        Server.ExecuteCommand(Sender, line);
      }
    }
  }
};

TEST_F(ServerForm, AWindowClosedByItsOwnTimerCommandGoesOnlyAfterTheCommand) {
  PumpingAutomation pumping;
  SetAutomation(&pumping);
  TServerWindow& s = Form->Server();
  TUserTimer t;
  t.Command = "/bye";
  t.Name = "Timer1";
  t.Timer = std::make_unique<TTimerIterate>();
  t.Timer->SetNumTicks(-1);
  t.Timer->SetInterval(1);
  // Taken before the entry is moved into UserTimers. Moving the unique_ptr leaves the timer at the
  // same address, so raw stays valid there and in the handler.
  TTimer* raw = t.Timer.get();
  t.Timer->SetOnTimer([&s, raw] { s.UserTimerExec(raw); });
  s.UserTimers.push_back(std::move(t));
  QPointer<TServerWindowForm> f = Form;
  // Enabled last, when the handler is set and the entry is already in UserTimers.
  raw->SetEnabled(true);
  EXPECT_TRUE(Gone(f));
  // Every line of the alias ran, the pump inside it included, before the
  // window went.
  EXPECT_EQ(pumping.Ran, (std::vector<std::string>{"/close", "!pump", "/quote after"}));
  // The pumping automation is local to this test, so the fixture's own is put back before it goes
  // out of scope.
  SetAutomation(&Auto);
}

TEST_F(ServerForm, ACloseTypedInTheWindowItself) {
  QPointer<TServerWindowForm> f = Form;
  // The close runs inside a key event of the window's own edit control, so the form must last
  // until that event has returned. Deletion then follows from the loop in Gone.
  Type("/close\n/quote never");
  EXPECT_TRUE(Gone(f));
}

}  // namespace
}  // namespace vemba::test

namespace vemba::test {
namespace {

TEST_F(ServerForm, ChoosingANetworkListsItsServers) {
  std::string file = "SERVERS.INI";
  // The profile calls and the final remove share this qualified name, so the file that is cleaned
  // up is the one that was written.
  QualifyFileName("", file);
  WritePrivateProfileString("TestNet", "Count", "2", file);
  WritePrivateProfileString("TestNet", "1", "a.test.net:6667", file);
  WritePrivateProfileString("TestNet", "2", "b.test.net:6668", file);
  Form->NetworkCombo->addItem("TestNet");
  // Changing the text is enough to load the section: both servers are listed and the first becomes
  // the connection text.
  Form->NetworkCombo->setCurrentText("TestNet");
  EXPECT_EQ(Form->ConnectionCombo->count(), 2);
  EXPECT_EQ(Form->Server().ConnectionText, "a.test.net:6667");
  EXPECT_EQ(Form->ConnectionCombo->currentText(), "a.test.net:6667");
  std::remove(file.c_str());
}

TEST(ServerFormPopup, TheUsersItemsEndTheStatusViewsPopupAndRunWhenChosen) {
  TestAutomation automation;
  // Set before the window is created. A text of "-" becomes a separator, and the entries come last
  // in the menu, which is why the checks count from its end.
  automation.PopupItems = {{"-", ""}, {"Say hi", "/msg #x hi"}};
  QMdiArea area;
  QPointer<TServerWindowForm> form = TServerWindowForm::CreateServerWindow(&area, "");
  const QList<QAction*> items = form->ServerControlMenu->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_TRUE(items[items.size() - 2]->isSeparator());
  EXPECT_EQ(items.back()->text(), "Say hi");
  items.back()->trigger();
  ASSERT_EQ(automation.Runs.size(), 1u);
  EXPECT_EQ(automation.Runs[0].Body, (std::vector<std::string>{"/msg #x hi"}));
  // No fixture owns this form, so it is deleted while the area and the automation still exist.
  delete form.data();
}

// The browser and the DCC file sender are built above the server window:
// without them a clicked address and the menu item open nothing and say
// nothing; with them they get the address and the status view's mode.
TEST_F(ServerForm, AnAddressAndTheFileSenderGoToWhatIsInstalledElseNothingHappens) {
  LogOn();
  // A snapshot to compare with, since logging on has already put lines in the view. Equality then
  // shows that nothing was said, with or without the hooks.
  const std::vector<std::string> before = ViewLines();
  // The null argument means the address has no lines of its own, so it is meant for the browser.
  Form->TextScroller1URLClick("http://x.example/", nullptr);
  Form->DCCSender1->trigger();
  EXPECT_EQ(ViewLines(), before);
  EXPECT_EQ(Link().Sent, "");

  std::vector<std::string> opened;
  TUrlBrowser browser;
  browser.Open = [&](const std::string& Url) { opened.push_back("url " + Url); };
  SetUrlBrowser(browser);
  SetDccSenderHook([&](TServerWindow& S, TCommandSender W, const std::string& Nick, TDccSenderMode Mode) {
    EXPECT_EQ(&S, &Form->Server());
    EXPECT_EQ(W, TCommandSender(&Form->Server()));
    opened.push_back("sender [" + Nick + "] " + std::to_string(int(Mode)));
  });
  Form->TextScroller1URLClick("http://x.example/", nullptr);
  Form->DCCSender1->trigger();
  // Both hooks capture locals of this test by reference, so they are taken out before those locals
  // go.
  SetUrlBrowser({});
  SetDccSenderHook(nullptr);
  EXPECT_EQ(opened,
            (std::vector<std::string>{"url http://x.example/",
                                      "sender [] " + std::to_string(int(TDccSenderMode::StatusView))}));
  EXPECT_EQ(ViewLines(), before);
}

TEST(ServerFormPopup, AClickedAddressWithItsSchemesLinesRunsThemForTheServerHost) {
  TestAutomation automation;
  QMdiArea area;
  QPointer<TServerWindowForm> form = TServerWindowForm::CreateServerWindow(&area, "");
  form->Server().FServerHost = "irc.example";
  const std::vector<std::string> lines = {"/echo $1"};
  // With lines given, the address goes to the automation: the lines are the body, "1" holds the
  // address for $1, and the server's host is the target.
  form->TextScroller1URLClick("http://x.example/", &lines);
  ASSERT_EQ(automation.Runs.size(), 1u);
  EXPECT_EQ(automation.Runs[0].Body, lines);
  EXPECT_EQ(automation.Runs[0].Target, "irc.example");
  EXPECT_EQ(automation.Runs[0].Vars, (TCommandVariables{{"1", "http://x.example/"}}));
  delete form.data();
}

}  // namespace
}  // namespace vemba::test
