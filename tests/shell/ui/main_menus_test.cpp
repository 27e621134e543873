// The main window's way in: the IRC and Options menu items and the Login
// button open their dialogs, the proxy settings are read when the window
// is made, the colour setup reaches every view of the connection, and
// leaving the program takes every connection down with its QUIT.

#include "app/install.h"
#include "foundation/proxy.h"
#include "foundation/proxy_dialog.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/programs.h"
#include "server/ui/autoconn.h"
#include "server/ui/connect.h"
#include "server/ui/netexplorer.h"
#include "services/fetch.h"
#include "services/url.h"
#include "shell/ui/mainconn.h"
#include "textview/colors.h"
#include "textview/txtscrol.h"
#include "textview/ui/colors.h"

#include "shell/convwin_fixture.h"
#include "support/modal_answer.h"
#include "support/settings_folder.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QCheckBox>

#include <gtest/gtest.h>

#include <fstream>

namespace vemba {
namespace {

// The captions of Menu's items in order, separators left out.
std::vector<std::string> Items(const QMenu* Menu) {
  std::vector<std::string> out;
  for (QAction* a : Menu->actions())
    if (!a->isSeparator()) out.push_back(a->text().toStdString());
  return out;
}

class MainMenus : public test::MainWindowFixture {
 protected:
  void TearDown() override {
    test::FreeProgramWindows(Form);
    MainWindowFixture::TearDown();
  }
  std::vector<TServerWindowForm*> ServerForms() const {
    std::vector<TServerWindowForm*> out;
    for (QWidget* w : Form->MdiChildren())
      if (auto* f = dynamic_cast<TServerWindowForm*>(w)) out.push_back(f);
    return out;
  }

  test::TSettingsFolder Folder;
  test::ScriptedPrompts Prompts;
  std::vector<std::shared_ptr<test::FakeLinkState>> Links;
};

TEST_F(MainMenus, TheIrcAndOptionsMenusOfferTheBuiltCommands) {
  CreateForm();
  EXPECT_EQ(Items(Form->IRC1), (std::vector<std::string>{"&New IRC Server Connection...", "Server List...",
                                                         "&Auto Connect Setup...", "P&roxy Setup...",
                                                         "Printer &Setup...", "&Print...", "E&xit"}));
  EXPECT_EQ(Form->Colors1->text(), QStringLiteral("&Colors..."));
  EXPECT_EQ(Form->Colors1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+C")));
  EXPECT_EQ(Form->Colors1->menu(), nullptr);
  EXPECT_TRUE(Form->Options1->actions().contains(Form->Colors1));
  EXPECT_EQ(Form->LoginBtn->text(), QStringLiteral("Login"));
  EXPECT_EQ(Form->LoginBtn->toolTip(), QStringLiteral("Connect to a server"));
  for (QAction* a : {Form->Connect1, Form->AutoConnectSetup1, Form->ProxySetup1, Form->Colors1})
    EXPECT_TRUE(a->isEnabled());
  // Without a connection the colours have no window to go to: nothing opens.
  Form->Colors1->trigger();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Server List... opens the server list editor, modal, over the main window.
TEST_F(MainMenus, ServerListOpensTheNetworkExplorer) {
  CreateForm();
  QWidget* owner = nullptr;
  test::AnswerModal<TNetworkExplorer>([&](TNetworkExplorer& E) {
    owner = E.parentWidget();
    E.Button1->click();
  });
  Form->ServerList1->trigger();
  EXPECT_EQ(owner, Form.get());
}

// The connection dialog from the menu makes a server window of what was
// typed; Cancel, here from the Login button, makes none.
TEST_F(MainMenus, NewConnectionOpensTheDialogAndMakesTheServerWindow) {
  test::UseFakeLinks(Links);
  CreateForm();
  InstallProgram(*Form);
  test::AnswerModal<TConnectionDialog>([](TConnectionDialog& D) {
    D.NickEdit->setText("newbie");
    D.EmailEdit->setText("newbie@example.org");
    D.ConnectionCombo->setEditText("irc.test.local:6668");
    D.ConnectBtn->click();
  });
  Form->Connect1->trigger();
  ASSERT_EQ(ServerForms().size(), 1u);
  TServerWindowForm* made = ServerForms().front();
  EXPECT_EQ(made->Server().FNick, "newbie");
  EXPECT_EQ(made->Server().FUserName, "newbie");
  EXPECT_EQ(made->Server().ConnectionText, "irc.test.local:6668");
  EXPECT_GE(Form->WindowTabs->IndexOfObject(made), 0);
  EXPECT_TRUE(Links.empty()) << "without Auto Connect the window waits for its Connect button";

  test::AnswerModal<TConnectionDialog>([](TConnectionDialog& D) { D.CancelBtn->click(); });
  Form->LoginBtn->click();
  EXPECT_EQ(ServerForms().size(), 1u);
}

TEST_F(MainMenus, AutoConnectSetupShowsTheListOfProfiles) {
  Folder.Write("autoconn.irc", "first.ini\r\nsecond.ini\r\n");
  CreateForm();
  int shown = -1;
  test::AnswerModal<TAutoConnSetupForm>([&](TAutoConnSetupForm& D) {
    shown = D.ProfileListBox->count();
    D.CloseBtn->click();
  });
  Form->AutoConnectSetup1->trigger();
  EXPECT_EQ(shown, 2);
}

TEST_F(MainMenus, ProxySetupSavesTheSettingsTheConnectionsUse) {
  CreateForm();
  test::AnswerModal<TProxiesWindow>([](TProxiesWindow& D) {
    D.Enabled->setChecked(true);
    D.SocksHostEdit->setText("127.0.0.1");
    D.SocksPortEdit->setText("1081");
    D.OKBtn->click();
  });
  Form->ProxySetup1->trigger();
  EXPECT_TRUE(SocksSettings.Enabled);
  EXPECT_EQ(SocksSettings.SocksHost, "127.0.0.1");
  ResetProfileCache();
  TIniFile ini(SocksSettingsFile());
  EXPECT_EQ(ini.ReadInteger("SOCKS", "Enabled", 0), 1);
  EXPECT_EQ(ini.ReadString("SOCKS", "SocksPort", ""), "1081");
}

// A configured proxy is in force from the start, before any dialog opens.
TEST_F(MainMenus, CreationLoadsTheSocksSettings) {
  test::WriteUtilityIni("[SOCKS]\r\nEnabled=1\r\nUserid=joe\r\nSocksHost=127.0.0.1\r\nSocksPort=1090\r\n");
  SocksSettings = TSocksSettings{};
  CreateForm();
  EXPECT_TRUE(SocksSettings.Enabled);
  EXPECT_EQ(SocksSettings.Userid, "joe");
  EXPECT_EQ(SocksSettings.SocksHost, "127.0.0.1");
  EXPECT_EQ(SocksSettings.SocksPort, "1090");
}

// The program's wiring reaches the browser's DDE service over the bus and
// sends downloads where the user's extension map sends received files.
TEST_F(MainMenus, TheProgramWiresTheBrowserDdeAndTheDownloadMap) {
  CreateForm();
  SetBrowserDde(nullptr);
  InstallProgram(*Form);
  EXPECT_NE(BrowserDde(), nullptr);
  Form->ExtMapList.Add("zip arj|/tmp/zips|unzip");
  std::string program, folder;
  LookUpFetchExtMap("pack.ZIP", program, folder);
  EXPECT_EQ(folder, "/tmp/zips");
  EXPECT_EQ(program, "unzip");
  LookUpFetchExtMap("page.html", program, folder);
  EXPECT_EQ(folder, "");
  EXPECT_EQ(program, "");
}

// Every menu in the menu bar's order, each item with its shortcut, once
// the subsystems have all added theirs; a separator only between items.
TEST_F(MainMenus, TheMenusHoldTheirItemsInOrderWithTheirShortcuts) {
  CreateForm();
  InstallProgram(*Form);
  using TItems = std::vector<std::pair<std::string, std::string>>;
  const std::vector<std::pair<std::string, TItems>> expected = {
      {"&IRC",
       {{"&New IRC Server Connection...", ""},
        {"Server List...", ""},
        {"&Auto Connect Setup...", ""},
        {"P&roxy Setup...", ""},
        {"Printer &Setup...", ""},
        {"&Print...", ""},
        {"E&xit", ""}}},
      {"&Tools",
       {{"&Favorite Channels...", ""},
        {"&World Wide Web Links...", "Ctrl+Alt+W"},
        {"&Finger Client...", "Ctrl+Alt+F"},
        {"&Ident Server...", ""},
        {"&Media Control Panel...", "Ctrl+Alt+M"},
        {"&Bio Viewer...", ""},
        {"&Notify Window...", "Ctrl+Alt+N"},
        {"File &Server...", ""},
        {"Whiteboard....", ""},
        {"Video Server...", "Ctrl+Alt+V"},
        {"&Aliases...", "Ctrl+Alt+A"},
        {"&Events && Controls...", "Ctrl+Alt+E"},
        {"&Popups...", "Ctrl+Alt+P"},
        {"&DCC File Sender...", ""}}},
      {"&Options",
       {{"&Preferences...", "Ctrl+Alt+O"},
        {"&Colors...", "Ctrl+Alt+C"},
        {"Download &Extension Map...", ""},
        {"Personal &Bio...", ""},
        {"&Text to Speech...", ""},
        {"&Autoexec Commands...", ""},
        {"&Desktop Options...", ""}}},
      {"&Window",
       {{"&Cascade", ""}, {"&Tile", ""}, {"&Arrange Icons", ""}, {"&Minimize All", ""}, {"&Close", ""}}},
      {"&Help",
       {{"Contents", "F1"},
        {"Command Reference", ""},
        {"Search...", ""},
        {"&Known Problems...", ""},
        {"Updates...", ""},
        {"&About", ""}}},
  };
  std::vector<std::pair<std::string, TItems>> shown;
  for (QAction* top : Form->menuBar()->actions()) {
    ASSERT_NE(top->menu(), nullptr);
    TItems items;
    const QList<QAction*> all = top->menu()->actions();
    for (int i = 0; i < all.size(); ++i) {
      if (all[i]->isSeparator()) {
        EXPECT_TRUE(i > 0 && i + 1 < all.size() && !all[i + 1]->isSeparator())
            << top->text().toStdString() << ": a separator at " << i;
        continue;
      }
      items.emplace_back(all[i]->text().toStdString(), all[i]->shortcut().toString().toStdString());
    }
    shown.emplace_back(top->text().toStdString(), items);
  }
  EXPECT_EQ(shown, expected);
}

// The programs the menus start, each with its own argument list: the text
// editor set by /SET EDITOR on a file of the program's folder, and the video
// server; the whiteboard starts and opens nothing.
TEST_F(MainMenus, TheMenusStartTheirProgramsWithTheirCommandLines) {
  CreateForm();
  InstallProgram(*Form);
  std::vector<TProgramStart> started;
  SetProgramStarterForTests([&](const TProgramStart& What) {
    started.push_back(What);
    return int(peStarted);
  });
  SetEditorProgram("myeditor");
  const std::string folder = ProgramFolder();
  const struct {
    const char* Item;
    std::vector<TProgramStart> Starts;
  } rows[] = {
      {"KnownProblems1", {{"myeditor", {folder + "bugs.txt"}, ""}}},
      {"Updates1", {{"myeditor", {folder + "updates.txt"}, ""}}},
      {"VideoServer1", {{folder + "roduzuza.exe", {}, ""}}},
      {"Whiteboard1", {}},
  };
  const auto windows = Form->MdiChildren().size();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Item);
    started.clear();
    QAction* item = Form->menuBar()->findChild<QAction*>(QLatin1String(row.Item));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ProcessMessages();
    EXPECT_EQ(started, row.Starts);
    EXPECT_TRUE(Prompts.Boxes.empty());
    EXPECT_EQ(Form->MdiChildren().size(), windows);
  }
  SetEditorProgram("notepad.exe");
  SetProgramStarterForTests(nullptr);
}

// --- With a logged-on connection ------------------------------------------------

class ConnectionMenus : public ConversationFormsInMain {
 protected:
  ConnectionMenus() {
    ProfileFile = Folder.Path("conn.ini");
    LogDir = Folder.Path("logs");
    QDir().mkpath(QString::fromStdString(LogDir));
  }
  TMessageWindowForm* Join(const std::string& Channel) {
    Receive(":me!user@host JOIN :" + Channel + "\r\n");
    return Conversation(Channel);
  }
  // A second server window, registered over its own scripted link.
  TServerWindowForm* SecondServer() {
    TServerWindowForm* f = CreateServerWindowForm(*Form, "");
    TServerWindow& s = f->Server();
    s.FNick = "other";
    s.FUserName = "user";
    s.FRealName = "Real";
    s.ConnectionText = "irc.other.local";
    f->ConnectBtn->click();
    Links.back()->Connected = true;
    Links.back()->Events.OnConnect();
    EXPECT_TRUE(s.FRegistered);
    return f;
  }
  static void FlushDeletes() {
    ProcessMessages();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::vector<std::string> LogFiles() const {
    std::vector<std::string> out;
    for (const QString& f : QDir(QString::fromStdString(LogDir)).entryList({"*.log"}, QDir::Files))
      out.push_back(LogDir + "/" + f.toStdString());
    return out;
  }
  static std::string LastLine(const std::string& Path) {
    std::ifstream in(Path);
    std::string line, last;
    while (std::getline(in, line))
      if (!line.empty() && line != "\r") last = line;
    return last;
  }
  TColorScheme ViewScheme(TTextScroller* View) const { return View->GetColorScheme(); }
  bool ProfileHasColors() const {
    TStringList keys;
    TIniFile(ProfileFile).ReadSection("Color", keys);
    return keys.Count() > 0;
  }

  test::TSettingsFolder Folder;
  std::string LogDir;
};

// Join's colour from the grid (index 10 gives glyph variant 2) and OK: the
// status view, a channel window in the frame and one torn off take it, and
// the profile keeps it. The server view never wrote it on its own.
TEST_F(ConnectionMenus, ColorsGoToEveryViewOfTheConnectionAndToItsProfile) {
  EXPECT_FALSE(ProfileHasColors()) << "making the server window wrote the colours";
  TMessageWindowForm* chan = Join("#chan");
  TMessageWindowForm* torn = Join("#torn");
  ASSERT_TRUE(chan && torn);
  torn->KeeponTop1Click();
  ASSERT_TRUE(Form->IsTornOff(torn));
  Activate(chan);

  const TColorScheme before = ViewScheme(Server->TextScroller1);
  test::AnswerModal<TColorSetupDialog>([](TColorSetupDialog& D) { D.CancelBtn->click(); });
  Form->Colors1->trigger();
  EXPECT_EQ(ViewScheme(Server->TextScroller1), before);
  EXPECT_FALSE(ProfileHasColors());

  test::AnswerModal<TColorSetupDialog>([](TColorSetupDialog& D) {
    D.ColorLabelList->setCurrentRow(mtJoin);
    const QPoint pt = D.ColorGrid1->CellRect(10).center();
    QMouseEvent press(QEvent::MouseButtonPress, pt, D.ColorGrid1->mapToGlobal(pt), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(D.ColorGrid1, &press);
    D.OKBtn->click();
  });
  Form->Colors1->trigger();
  const TColorScheme after = ViewScheme(Server->TextScroller1);
  EXPECT_EQ(after.TypeColors[mtJoin], ColorPalette[10]);
  EXPECT_EQ(after.GlyphVariants[mtJoin], 2);
  EXPECT_EQ(ViewScheme(chan->TextScroller1), after);
  EXPECT_EQ(ViewScheme(torn->TextScroller1), after);
  ResetProfileCache();
  EXPECT_EQ(LoadColorScheme(ProfileFile), after);
  // A window opened later reads the same scheme.
  TMessageWindowForm* later = Join("#later");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(ViewScheme(later->TextScroller1), after);
}

// IRC > Exit: each connection, in the frame and torn off, sends QUIT with
// its quit message, and the server and channel logs end with their
// closing line, before the program is gone.
TEST_F(ConnectionMenus, ExitSaysQuitOnEveryConnectionAndClosesTheLogs) {
  TServerWindow& s = Server->Server();
  s.SetRuntimeOption(&OptionsRecord::LogOffMsg, "gone for tea");
  s.SetRuntimeOption(&OptionsRecord::LogDir, LogDir);
  s.SetRuntimeOption(&OptionsRecord::LogChannels, true);
  s.MaintainLog(true);
  ASSERT_NE(Join("#chan"), nullptr);
  const std::shared_ptr<test::FakeLinkState> first = Links.back();
  QPointer<TServerWindowForm> second = SecondServer();
  const std::shared_ptr<test::FakeLinkState> other = Links.back();
  second->Server().SetRuntimeOption(&OptionsRecord::LogOffMsg, "bye from the other");
  Form->TearOff(second, "other");
  ASSERT_TRUE(Form->IsTornOff(second));
  ASSERT_EQ(LogFiles().size(), 2u);

  Form->Exit1->trigger();
  EXPECT_NE(first->Sent.find("QUIT :gone for tea\r\n"), std::string::npos) << first->Sent;
  EXPECT_NE(other->Sent.find("QUIT :bye from the other\r\n"), std::string::npos) << other->Sent;
  FlushDeletes();
  for (const std::string& log : LogFiles())
    EXPECT_EQ(LastLine(log).rfind("*** Log file closed: ", 0), 0u) << log << ": " << LastLine(log);
  EXPECT_TRUE(second.isNull());
  EXPECT_TRUE(Form->MdiChildren().empty());
}

// The end can come while a read lets messages run (a SIGTERM, a menu
// click): the window closes, says QUIT, and is freed only after its read
// handler has returned.
TEST_F(ConnectionMenus, ExitInsideTheReadPumpFreesTheWindowAfterTheRead) {
  QPointer<TServerWindowForm> server = Server;
  const std::shared_ptr<test::FakeLinkState> link = Links.back();
  QMetaObject::invokeMethod(
      Form.get(), [this] { Form->ExitClick(); }, Qt::QueuedConnection);
  link->Inbound += ":irc.test.local NOTICE me :still talking\r\n";
  link->Events.OnRead();
  EXPECT_NE(link->Sent.find("QUIT :"), std::string::npos) << link->Sent;
  FlushDeletes();
  EXPECT_TRUE(server.isNull());
}

// IRC > Print: the current window's view goes to the printer the dialog
// chose, titled with the connection and the channel; the dialog offers the
// view's page count. A printer that cannot start says so.
TEST_F(ConnectionMenus, PrintPrintsTheCurrentWindowsTextTitledWithItsConnection) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
  test::ScriptedPrompts prompts;
  TMessageWindowForm* chan = Join("#chan");
  ASSERT_NE(chan, nullptr);
  for (int i = 0; i < 30; ++i) chan->TextScroller1->Add("\x10printed line " + std::to_string(i));
  Activate(chan);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("chan.pdf"));
  int offered = 0;
  Form->PrintDialog = [&](QPrinter& Printer, TPrintRange& Range, int MaxPage, bool) {
    offered = MaxPage;
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(file);
    Range = TPrintRange{};
    return true;
  };
  Form->Print1->trigger();
  EXPECT_EQ(offered, 1);
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(20000));
  const std::string printed = text.readAllStandardOutput().toStdString();
  EXPECT_NE(printed.find(Server->Server().Caption + " on #chan"), std::string::npos) << printed;
  EXPECT_NE(printed.find("printed line 29"), std::string::npos);
  EXPECT_TRUE(prompts.Boxes.empty());

  Form->PrintDialog = [&](QPrinter& Printer, TPrintRange&, int, bool) {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(dir.filePath(QStringLiteral("no/such/folder/x.pdf")));
    return true;
  };
  Form->Print1->trigger();
  ASSERT_EQ(prompts.Boxes.size(), 1u);
  EXPECT_EQ(prompts.Boxes[0].Text, "Unable to send print job!");
}

}  // namespace
}  // namespace vemba
