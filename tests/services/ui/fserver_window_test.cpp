// The file server window through its widgets, offscreen, and the way a
// user reaches it: the program's wiring puts /FACCESS, the menu items and
// the idle check on the main window's time-out tick in place.

#include "services/ui/fserver_window.h"

#include "app/install.h"
#include "server/servwin_fixture.h"
#include "services/dcc_commands.h"
#include "shell/ui/main.h"
#include "support/fake_chat_link.h"
#include "support/modal_answer.h"
#include "platform/profile.h"
#include "support/settings_folder.h"
#include "textview/ui/txtscrol.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace vemba::test {
namespace {

// Checks the file server window from its opening to its closing: the log, the user list and its
// buttons, the saved placement, the options dialog, and the idle check run from the main window.
// Chat connections are fakes whose state the tests share, so a test plays the remote user by
// adding inbound text and firing the link's events. ViewHas searches the log after joining wrapped
// rows into logical lines, so a message is found wherever the view broke it.
bool ViewHas(TTextScroller* View, const std::string& Text) {
  for (const TDisplayLine& line : JoinLogicalLines(View->Model().Lines(), 0, View->TextCount() - 1))
    if (line.Text.find(Text) != std::string::npos) return true;
  return false;
}

// Keeps one FakeChatState in Chats for each link the server asks for, the newest at the back.
class FileServerWindowTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    LogOn();
    Win->FLocalAddr = 0x0100007f;
    Win->FNetworkName = "TestNet";
    // The state is shared between the link and the test. Chats keeps it alive after the server
    // drops the link, so Closed can still be read then.
    SetDccChatLinkFactory([this](TDccChatLinkEvents Events) {
      auto s = std::make_shared<FakeChatState>();
      s->Events = std::move(Events);
      Chats.push_back(s);
      return std::make_unique<FakeChatLink>(s);
    });
    Home = Dir.path().toStdString();
  }
  // The window goes first, while the fixture it was used with still exists. The link factory
  // captures the fixture and so must not outlive it.
  void TearDown() override {
    delete FileServerWindow();
    SetFileServerPlace({});
    SetDccChatLinkFactory(nullptr);
    ServerWindowTest::TearDown();
  }
  // Bob offered, connected and identified.
  FakeChatState& Bob(TFileServerForm& W) {
    // Making the offer creates the link through the factory, which is why Chats.back() below is
    // Bob's. This is EXPECT because the ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(W.Server().OfferFileServer(*Win, "bob", "TestNet", Home, ""));
    FakeChatState& chat = *Chats.back();
    // The order matters: the connection opens, the nick arrives as a complete line, and OnRead
    // then lets the server take it in and log Bob on.
    chat.Events.OnOpen();
    chat.Inbound += "bob\r\n";
    chat.Events.OnRead();
    return chat;
  }
  TSettingsFolder Settings;
  QTemporaryDir Dir;
  std::string Home;
  std::vector<std::shared_ptr<FakeChatState>> Chats;
};

TEST_F(FileServerWindowTest, TheWindowLogsItsOpeningAndListsTheUsers) {
  // With no server window and no nick this opens the window and offers nothing, so the user list
  // starts empty.
  StartFileServerSession(nullptr, "", "", "", "");
  TFileServerForm* w = FileServerWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(ViewHas(w->TextScroller1, "File server opened on "));
  EXPECT_TRUE(ViewHas(w->TextScroller1, "Max. connections: 16 Hold queue: 5"));
  EXPECT_TRUE(ViewHas(w->TextScroller1, "Online & waiting connections..."));
  EXPECT_FALSE(w->UserStatusBtn->isEnabled());
  EXPECT_FALSE(w->DisconnectBtn->isEnabled());
  FakeChatState& chat = Bob(*w);
  ASSERT_EQ(w->UserList->count(), 1);
  EXPECT_EQ(w->UserList->item(0)->text().toStdString(), "bob");
  EXPECT_TRUE(ViewHas(w->TextScroller1, "bob (10.1.2.3) has logged in."));
  w->UserList->item(0)->setSelected(true);
  EXPECT_TRUE(w->DisconnectBtn->isEnabled());
  std::vector<std::pair<std::string, std::string>> fields;
  // Copies the fields while the dialog exists; it is gone by the time the click on UserStatusBtn
  // returns.
  AnswerModal<TFServerUserInfoForm>([&](TFServerUserInfoForm& D) {
    fields = D.Fields;
    D.accept();
  });
  w->UserStatusBtn->click();
  // ASSERT stops the test here on a wrong size, before the indexes up to 6 are used.
  ASSERT_EQ(fields.size(), 7u);
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"Nickname:", "bob"}));
  EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"IP Address:", "10.1.2.3"}));
  EXPECT_EQ(fields[4], (std::pair<std::string, std::string>{"IRC Network:", "TestNet"}));
  EXPECT_EQ(fields[6], (std::pair<std::string, std::string>{"Get Count:", "0"}));
  w->DisconnectBtn->click();
  EXPECT_TRUE(chat.Closed);
  EXPECT_EQ(w->UserList->count(), 0);
  EXPECT_FALSE(w->DisconnectBtn->isEnabled());
  // Bob comes back on a new link, so Chats.back() is now the second state and chat still refers to
  // the first.
  Bob(*w);
  w->ShutDownBtn->click();
  EXPECT_TRUE(Chats.back()->Closed);
  EXPECT_TRUE(ViewHas(w->TextScroller1, "File server closed on "));
}

TEST_F(FileServerWindowTest, TheWindowKeepsItsPlacementInTheFileServerSection) {
  StartFileServerSession(nullptr, "", "", "", "");
  QPointer<TFileServerForm> w = FileServerWindow();
  ASSERT_TRUE(w);
  w->setGeometry(40, 50, 500, 300);
  w->close();
  ProcessMessages();
  // close() leads to a deferred delete, which is delivered explicitly so that the QPointer is null
  // at the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(w);
  TIniFile ini(UtilityIniName);
  // The section stores edges, not sizes: a left edge of 40 and a width of 500 give a right edge of
  // 540. Comparing differences leaves the window's position out of the check.
  EXPECT_EQ(ini.ReadInteger("FileServer", "right", 0) - ini.ReadInteger("FileServer", "left", 0), 500);
  EXPECT_EQ(ini.ReadInteger("FileServer", "bottom", 0) - ini.ReadInteger("FileServer", "top", 0), 300);
  // The next window opens where the last one was.
  StartFileServerSession(nullptr, "", "", "", "");
  ASSERT_NE(FileServerWindow(), nullptr);
  EXPECT_EQ(FileServerWindow()->size(), QSize(500, 300));
  FileServerWindow()->close();
  ProcessMessages();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FileServerWindowTest, TheOptionsDialogShowsAndSavesTheSettings) {
  FileServerOptionsRec rec;
  rec.DefaultHomedir = Home;
  // The dialog works on rec itself: Apply writes the new values into it as well as into the
  // settings.
  TFServerOptions dialog(rec);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "File Server Options");
  EXPECT_EQ(dialog.IdleSpin->value(), 2);
  EXPECT_EQ(dialog.MaxGetsSpin->value(), 5);
  EXPECT_EQ(dialog.SignonEdit->text().toStdString(), "fserver.txt");
  // The two boxes are disabled, so their values can be seen but not changed; OneConnectionBox is
  // shown checked.
  EXPECT_FALSE(dialog.ForceDnsBox->isEnabled());
  EXPECT_FALSE(dialog.OneConnectionBox->isEnabled());
  EXPECT_TRUE(dialog.OneConnectionBox->isChecked());
  dialog.IdleSpin->setValue(4);
  dialog.MaxGetsSpin->setValue(2);
  Prompts.OpenAnswers.push_back({Home + "/hello.txt"});
  dialog.SignonBtn->click();
  EXPECT_EQ(dialog.SignonEdit->text().toStdString(), Home + "/hello.txt");
  dialog.Apply();
  EXPECT_EQ(rec.IdleTimeout, 4);
  // Drops the cached settings, so the values loaded next are the ones Apply saved.
  ResetProfileCache();
  FileServerOptionsRec back;
  LoadFileServerOptions(back);
  EXPECT_EQ(back.IdleTimeout, 4);
  EXPECT_EQ(back.DefaultMaxGets, 2);
  EXPECT_EQ(back.SignonFile, Home + "/hello.txt");
}

// The user's way: the program's wiring, /FACCESS typed, the menu item, and
// the main window's time-out tick closing an idle session.
TEST_F(FileServerWindowTest, FAccessTypedOpensTheWindowInTheFrameAndTheTickClosesIdleSessions) {
  TMainForm form;
  // Adds the menu items, the typed commands and the time-out handler that the rest of this test
  // goes through.
  InstallProgram(form);
  form.show();
  auto* item = form.Tools1->findChild<QAction*>(QStringLiteral("FileServer1"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("File &Server..."));
  item->trigger();  // nothing to show yet
  EXPECT_EQ(FileServerWindow(), nullptr);
  ASSERT_NE(form.Tools1->findChild<QAction*>(QStringLiteral("BioViewer1")), nullptr);
  ASSERT_NE(form.Options1->findChild<QAction*>(QStringLiteral("PersonalBio1")), nullptr);
  std::string line = "/FACCESS bob " + Home + " 4";
  Win->ExecuteCommand(Win.get(), line);
  TFileServerForm* w = FileServerWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_NE(form.SubWindowOf(w), nullptr) << "hosted in the frame";
  EXPECT_GE(form.WindowTabs->IndexOfObject(w), 0) << "with its tab";
  ASSERT_NE(w->Server().FindSession("bob"), nullptr);
  EXPECT_EQ(w->Server().FindSession("bob")->MaxGets, 4);
  uint32_t tick = 0;
  // Installed before the connection opens, so that opening and login both happen at tick 0. The
  // function refers to the local tick, and the window is closed before the test ends.
  w->Server().Clock = [&tick] { return tick; };
  FakeChatState& chat = *Chats.back();
  chat.Events.OnOpen();
  chat.Inbound += "bob\r\n";
  chat.Events.OnRead();
  // The default idle time is 2 minutes, or 120000 ms, so this is one second past the limit.
  tick = 121000;
  ASSERT_TRUE(form.OnTimeOut);
  // Called directly, so the test does not have to wait for the real timer.
  form.OnTimeOut();
  EXPECT_TRUE(chat.Closed);
  EXPECT_TRUE(ViewHas(w->TextScroller1, "Disconnecting idle connection for bob (10.1.2.3)"));
  item->trigger();
  EXPECT_TRUE(w->isVisible());
  // Closing it from the frame shuts the server down.
  form.CloseWindow(w);
  // The window is not destroyed within CloseWindow, so the test waits for the pointer to clear.
  EXPECT_TRUE(WaitUntil([] { return FileServerWindow() == nullptr; }, 2000));
  EXPECT_LT(form.WindowTabs->IndexOfObject(w), 0) << "its tab goes with it";
  EXPECT_TRUE(chat.Closed);
}

}  // namespace
}  // namespace vemba::test
