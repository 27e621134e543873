// The registry inside a real main window, offscreen: the start message and
// handed-over link files reach it, the real connection dialog supplies the
// settings (shown, or only loaded for automatic connections), and windows
// with forms are found, brought up and told apart when torn off.

#include "shell/ui/mainconn.h"

#include "platform/messages.h"
#include "server/connect.h"
#include "server/servwin.h"
#include "server/ui/connect.h"
#include "server/ui/servwin_form.h"
#include "server/servwin_fixture.h"
#include "platform/instance.h"
#include "shell/main_settings.h"
#include "shell/ui/main.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// Two tests load this server list. EFnet has two servers and DALnet one, so a form that shows the
// networks has two entries, and picking EFnet yields exactly irc.one.net:6667 and
// irc.two.net:7000.
const char* const ServersIni =
    "[NETWORKS]\ncount=2\n1=EFnet\n2=DALnet\n"
    "[EFnet]\ncount=2\n1=irc.one.net:6667\n2=irc.two.net:7000\n"
    "[DALnet]\ncount=1\n1=irc.dal.net:6667,7000\n";

// Each test gets a shown main form whose connections go to fake links, so opening one records host
// and port in Links. The command line, the link factory, the window forms and ConnectionStarted
// are state outside the fixture, which is why TearDown puts each back.
class MainConnFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConnectionStarted = false;
    // Installed before the main form exists, so that no window can be made with another link
    // factory.
    UseFakeLinks(Links);
    Form = std::make_unique<TMainForm>();
    InstallMainWindow(*Form);
    Form->show();
    InstallServerRegistry(*Form);
  }
  void TearDown() override {
    SetCommandLineArguments({});
    // The form goes while the fake link factory and the form hooks are still in place; the windows
    // held by Servers are freed after it.
    Form.reset();  // frees the windows without a form, and the host
    ProcessMessages();
    // The hooks from UseForms capture this fixture, so they are taken out before it is destroyed.
    SetServerWindowForms({});
    Servers.clear();
    SetServerLinkFactory(nullptr);
    ConnectionStarted = false;
  }

  std::string Profile(const std::string& Name, const std::string& Network, const std::string& Server,
                      const std::string& Nick, bool AutoConnect) {
    TUserSection u;
    u.NetworkPref = Network;
    u.ServerPref = Server;
    u.Nick1 = Nick;
    u.EMail = Nick + "@example.org";
    u.AutoConnect = AutoConnect;
    WriteUserSection(Folder.Path(Name), u);
    return Folder.Path(Name);
  }
  // A link file's window takes the default profile, which must name the
  // user before the window connects.
  void DefaultUser() {
    TUserSection u;
    u.Nick1 = "linker";
    u.EMail = "linker@example.org";
    WriteUserSection(DefaultProfileFile(), u);
  }
  std::string LinkFile(const std::string& Name, const std::string& Server, const std::string& Channel) {
    Folder.Write(Name, "SERVER " + Server + "\nCHANNEL " + Channel + "\n");
    return Folder.Path(Name);
  }

  // Answers the next modal connection dialog with Answer (bounded: gives up
  // after five seconds).
  void AnswerDialog(std::function<void(TConnectionDialog&)> Answer) {
    // Must be called before the dialog is opened, since a modal dialog holds up its caller; the
    // timer then fires inside the dialog's own event loop.
    auto* timer = new QTimer(Form.get());
    // The count is shared because the lambda is not mutable and holds its captures as constants.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, Answer] {
      auto* d = dynamic_cast<TConnectionDialog*>(QApplication::activeModalWidget());
      // 250 ticks of 20 ms make the five seconds. On the last tick the code falls through with no
      // dialog, stops the timer and leaves Answer uncalled.
      if (!d && ++*tries < 250) return;
      // Stopped before Answer runs, so that events handled inside Answer cannot bring a second
      // tick and a second answer. Deletion is deferred because this code runs from the timer's own
      // signal.
      timer->stop();
      timer->deleteLater();
      if (d) Answer(*d);
    });
    timer->start(20);
  }

  // Server windows with a stand-in form each, hosted in the frame.
  void UseForms() {
    TServerWindowForms forms;
    forms.Create = [this](TMainForm& Main, const std::string& ProfileFile) {
      auto* widget = new QWidget;
      widget->resize(200, 120);
      Main.AddMdiChild(widget)->show();
      // The fixture owns the window and the registry gets a bare pointer. The map entry made next
      // is what FormOf looks up later.
      Servers.push_back(std::make_unique<TServerWindow>(ProfileFile));
      FormsOf[Servers.back().get()] = widget;
      return Servers.back().get();
    };
    forms.FormOf = [this](TMainForm&, TServerWindow& Server) -> QWidget* {
      auto it = FormsOf.find(&Server);
      // A window that Create did not make has no entry and is reported as having no form.
      return it == FormsOf.end() ? nullptr : it->second;
    };
    SetServerWindowForms(forms);
  }

  // Members are destroyed in reverse order, so the settings folder, declared first, outlasts the
  // windows and the form.
  TSettingsFolder Folder;
  ScriptedPrompts Prompts;
  std::vector<std::shared_ptr<FakeLinkState>> Links;
  std::vector<std::unique_ptr<TServerWindow>> Servers;
  std::map<TServerWindow*, QWidget*> FormsOf;
  std::unique_ptr<TMainForm> Form;
};

// The message is posted rather than handled on the spot, so nothing opens until WaitUntil runs the
// event loop. The host and the channel of the link file must both arrive, the channel as a pending
// join.
TEST_F(MainConnFormTest, TheStartMessageOpensTheLinkFileOfTheCommandLine) {
  DefaultUser();
  SetCommandLineArguments({LinkFile("start.lnk", "irc.start.test", "one")});
  PostMessage(Form->Handle(), WM_STARTUP);
  ASSERT_TRUE(WaitUntil([&] { return !Links.empty(); }, 5000));
  EXPECT_EQ(Links[0]->OpenedHost, "irc.start.test");
  ASSERT_EQ(TServerWindow::ServerWindows().size(), 1u);
  EXPECT_EQ(TServerWindow::ServerWindows()[0]->FPendingJoins, std::vector<std::string>{"one"});
  EXPECT_TRUE(ConnectionStarted);
}

TEST_F(MainConnFormTest, AHandedOverLinkFileReachesTheRegistryAndAMissingOneIsNamed) {
  DefaultUser();
  // The missing file comes first: it must give a message box, and the good file after it shows
  // that the failure did not stop later files from being handled.
  AcceptHandedOverLinkFile(*Form, Folder.Path("gone.lnk"));
  ASSERT_TRUE(WaitUntil([&] { return !Prompts.Boxes.empty(); }, 5000));
  EXPECT_EQ(Prompts.Boxes[0].Text, Folder.Path("gone.lnk") + " not found");
  AcceptHandedOverLinkFile(*Form, LinkFile("there.lnk", "irc.there.test", "two"));
  ASSERT_TRUE(WaitUntil([&] { return !Links.empty(); }, 5000));
  EXPECT_EQ(Links[0]->OpenedHost, "irc.there.test");
}

// Loads each profile twice, once through the dialog and once through LoadConnectionSettings, and
// demands equal results. The expected values are not spelled out, so a change to one loader must
// be matched in the other.
TEST_F(MainConnFormTest, TheDialogLoadsAProfileAsTheRegistryDoesWithoutIt) {
  Folder.Write("servers.ini", ServersIni);
  struct Case {
    const char* Name;
    std::string Network, Server;
  } cases[] = {
      {"chosen server", "EFnet", "irc.two.net:7000"},
      {"typed server", "DALnet", "irc.typed.net:6660"},
      {"no server", "EFnet", ""},
      {"no network", "", "irc.x.net"},
      {"unknown network", "Nowhere", "irc.y.net"},
  };
  TMainFormConnHost host(*Form);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same p.ini is rewritten for each row, so both loaders read the current row.
    const std::string p = Profile("p.ini", c.Network, c.Server, "nick", false);
    TConnectionSettings fromDialog;
    // No AnswerDialog timer is set here, so with false the call has to return without waiting for
    // a user.
    ASSERT_TRUE(host.RunConnectionDialog(p, false, fromDialog));
    const TConnectionSettings plain = LoadConnectionSettings(p);
    EXPECT_EQ(fromDialog.ProfileFile, plain.ProfileFile);
    EXPECT_EQ(fromDialog.ConnectionItems, plain.ConnectionItems);
    EXPECT_EQ(fromDialog.NetworkItems, plain.NetworkItems);
    EXPECT_EQ(fromDialog.User, plain.User);
  }
  // No profile named: the dialog's own default profile.
  TConnectionSettings fromDialog;
  ASSERT_TRUE(host.RunConnectionDialog("", false, fromDialog));
  EXPECT_EQ(fromDialog.ProfileFile, DefaultProfileFile());
  EXPECT_EQ(fromDialog.User, LoadConnectionSettings("").User);
}

TEST_F(MainConnFormTest, AnAutomaticConnectionNeverShowsTheDialog) {
  Profile("auto.ini", "EFnet", "irc.auto.test:6001", "autonick", true);
  NewConnection(true, "auto.ini");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Checked without pumping events: the link is opened before NewConnection returns. Port 6001
  // comes from the server text of the profile.
  ASSERT_EQ(Links.size(), 1u);
  EXPECT_EQ(Links[0]->OpenedPort, 6001);
  EXPECT_EQ(TServerWindow::ServerWindows().at(0)->FNick, "autonick");
}

TEST_F(MainConnFormTest, TheShownDialogMakesAWindowOnlyWhenConfirmed) {
  // Cancel runs first, while no server window exists, so an empty list proves that the dialog
  // alone makes none.
  AnswerDialog([](TConnectionDialog& D) { D.CancelBtn->click(); });
  NewConnection(false, "");
  EXPECT_TRUE(TServerWindow::ServerWindows().empty());

  AnswerDialog([](TConnectionDialog& D) {
    D.NickEdit->setText("typed");
    D.EmailEdit->setText("typed@example.org");
    D.ConnectionCombo->setEditText("irc.typed.test:6002");
    D.AutoConnect->setChecked(true);
    D.ConnectBtn->click();
  });
  NewConnection(false, "");
  ASSERT_EQ(TServerWindow::ServerWindows().size(), 1u);
  TServerWindow* w = TServerWindow::ServerWindows()[0];
  EXPECT_EQ(w->FNick, "typed");
  EXPECT_EQ(w->FUserName, "typed");
  ASSERT_EQ(Links.size(), 1u);
  EXPECT_EQ(Links[0]->OpenedHost, "irc.typed.test");
  // Connect saved what was typed into the profile.
  EXPECT_EQ(ReadUserSection(DefaultProfileFile()).Nick1, "typed");
}

TEST_F(MainConnFormTest, WindowsWithFormsAreBroughtUpAndTornOffOnesAreNotSearched) {
  UseForms();
  ConnectAndJoin("irc.a.test", "6667", "A", "a");
  ConnectAndJoin("irc.b.test", "6667", "B", "b");
  ASSERT_EQ(Servers.size(), 2u);
  TServerWindow* a = Servers[0].get();
  TServerWindow* b = Servers[1].get();
  EXPECT_EQ(Form->MdiChildren().size(), 2u);
  EXPECT_EQ(FirstServerWindow(), a);

  // The host already belongs to the first window, so there must still be two windows, and the
  // first one becomes active although the second was made later.
  ConnectAndJoin("irc.a.test", "6667", "A", "again");
  EXPECT_EQ(Servers.size(), 2u);
  ASSERT_NE(Form->MdiArea()->activeSubWindow(), nullptr);
  EXPECT_EQ(Form->MdiArea()->activeSubWindow()->widget(), FormsOf[a]);

  // Tearing off takes the form out of the frame. The window lives on, but the host search and
  // FirstServerWindow now pass it over in favour of the one still inside.
  Form->TearOff(FormsOf[a], "A");
  ProcessMessages();
  EXPECT_EQ(FindServerByHost("irc.a.test"), nullptr);
  EXPECT_EQ(FindServerByHost("irc.b.test"), b);
  EXPECT_EQ(FirstServerWindow(), b);
  Form->TearOff(FormsOf[b], "B");
  ProcessMessages();
  EXPECT_EQ(FirstServerWindow(), a);  // none in the frame: the first torn-off one
}

// UseForms is not called, so the real server window forms are made. One comes from an automatic
// profile and one from a link, in that order among the children.
TEST_F(MainConnFormTest, ServerWindowFormsAreMadeInTheFrameFoundAndToldApartWhenTornOff) {
  Folder.Write("servers.ini", ServersIni);
  Profile("form.ini", "EFnet", "irc.form.test:6004", "formnick", true);
  NewConnection(true, "form.ini");
  ConnectAndJoin("irc.link.test", "6005", "Link", "chan");
  std::vector<QWidget*> children = Form->MdiChildren();
  ASSERT_EQ(children.size(), 2u);
  auto* first = dynamic_cast<TServerWindowForm*>(children[0]);
  auto* second = dynamic_cast<TServerWindowForm*>(children[1]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Server().FNick, "formnick");
  EXPECT_EQ(first->Server().FProfileFile, Folder.Path("form.ini"));
  EXPECT_EQ(FindServerByHost("irc.form.test"), &first->Server());
  // Host names match without regard to case: the link was opened as irc.link.test.
  EXPECT_EQ(FindServerByHost("IRC.LINK.TEST"), &second->Server());
  EXPECT_EQ(FirstServerWindow(), &first->Server());
  // The form shows the profile's network and the networks; the window's own
  // entry stays although the network lists other servers.
  EXPECT_EQ(first->NetworkCombo->currentText(), "EFnet");
  EXPECT_EQ(first->NetworkCombo->count(), 2);
  EXPECT_EQ(first->Server().ConnectionText, "irc.form.test:6004");
  EXPECT_EQ(first->ConnectionCombo->currentText(), "irc.form.test:6004");
  EXPECT_EQ(first->Server().ConnectionItems,
            (std::vector<std::string>{"irc.one.net:6667", "irc.two.net:7000"}));

  // A link to the first server brings its form to the front.
  Form->MdiArea()->setActiveSubWindow(Form->SubWindowOf(second));
  ConnectAndJoin("irc.form.test", "6004", "Form", "more");
  EXPECT_EQ(Form->MdiArea()->activeSubWindow(), Form->SubWindowOf(first));
  // The channel of the link is added to the existing window's pending joins instead of opening
  // another window.
  EXPECT_EQ(first->Server().FPendingJoins, std::vector<std::string>{"more"});

  Form->TearOff(first, "Form");
  ProcessMessages();
  EXPECT_EQ(FindServerByHost("irc.form.test"), nullptr);
  EXPECT_EQ(FirstServerWindow(), &second->Server());
  // Another link to that server now opens a window of its own in the frame.
  ConnectAndJoin("irc.form.test", "6004", "Form", "again");
  // The frame holds the second form and the new one; the torn-off first form brings the number of
  // server windows to three.
  EXPECT_EQ(Form->MdiChildren().size(), 2u);
  EXPECT_EQ(TServerWindow::ServerWindows().size(), 3u);
}

}  // namespace
}  // namespace vemba::test
