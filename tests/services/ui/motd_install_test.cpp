// The channel MOTD panel the user's way, against a real web server: /FETCH
// typed in a channel's form brings the channel's MOTD page into the panel,
// a click on the panel opens the links window, OK fetches the chosen link
// and "&Back" the page before.

#include "services/ui/motd_install.h"

#include "channels/ui/childwin_form.h"
#include "channels/ui/motd_panel.h"
#include "platform/profile.h"
#include "server/servwin_commands.h"
#include "server/servwin_fixture.h"
#include "server/utility_ini.h"
#include "services/fetch.h"
#include "services/ui/links_window.h"
#include "services/ui/url_install.h"
#include "support/modal_answer.h"
#include "support/nginx_fixture.h"
#include "textview/ui/digital_panel.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// Takes a channel form through real page fetches, with the server window, web server and history
// list shared by the steps of a test. SetUp points the MotdBase setting at the web server and
// installs the fetch and panel services before the form is created. Typed input or a click starts
// a fetch that finishes later, so the steps wait for the host's panel or current address before
// they look at the text. An answer for the modal links window has to be in place before the click
// that opens it.
class MotdFetchTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    ASSERT_TRUE(Web.Start()) << Web.Output();
    InstallWebSubsystem(nullptr, History, nullptr);
    InstallMotdPanelServices();
    WritePrivateProfileString("Fetch", "MotdBase", Web.Url("/motd"), UtilityIniName);
    LogOn();
    Form = TMessageWindowForm::CreateWindow(nullptr, *Win, "#Web", TWindowKind::Channel);
    Form->show();
  }
  void TearDown() override {
    // The form goes while the server window it was created on still exists, so the base TearDown
    // comes last. The QPointer reads null if the form is already gone, which keeps this from
    // deleting it twice. What follows is process-wide state; the history pointer in particular
    // would outlive the History member.
    delete Form.data();
    SetMotdPanelServices({});
    RegisterCommandHandler("FETCH", nullptr);
    RegisterCommandHandler("LOADURL", nullptr);
    SetUrlHistoryList(nullptr);
    LastFetchUrl().clear();
    ServerWindowTest::TearDown();
  }
  TMotdPanelHost& Host() { return *MotdPanelHostOf(*Form); }
  // Only the release is sent, with no press before it. The panel must already exist, so call this
  // after a fetch has created it.
  void ClickPanel() {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Host().Panel(), &release);
  }
  TNginxFixture Web;
  TStringList History;
  QPointer<TMessageWindowForm> Form;
};

TEST_F(MotdFetchTest, FetchShowsTheChannelsMotdAndTheLinksWindowFollowsALinkAndBack) {
  // The window is named "#Web" but the page is looked up in lower case. The relative link
  // "news.htm" resolves against the page's folder, giving /motd/news.htm.
  Web.Put("motd/#web.motd", "WELCOME TO WEB <a href=\"news.htm\">News</a>");
  Web.Put("motd/news.htm", "THE NEWS <a href=\"#web.motd\">Home</a>");
  Form->Window().HandleInput("/fetch", false);
  ASSERT_TRUE(WaitUntil([&] { return Host().Panel() != nullptr; }, 10000)) << Web.Output();
  TDigitalPanel* panel = Host().Panel();
  EXPECT_EQ(Host().FCurrentUrl, Web.Url("/motd/#web.motd"));
  EXPECT_NE(panel->PaintText().find("WELCOME"), std::string::npos) << panel->PaintText();
  EXPECT_TRUE(panel->Scrolling());
  ASSERT_NE(panel->Links(), nullptr);
  ASSERT_EQ(panel->Links()->Count(), 1);

  // The links window lists the page's link; OK fetches it.
  std::vector<QString> listed;
  AnswerModal<TZorLinkWindow>([&listed](TZorLinkWindow& W) {
    for (int i = 0; i < W.ListBox1->count(); ++i) listed.push_back(W.ListBox1->item(i)->text());
    W.ListBox1->setCurrentRow(0);
    W.OkBtn->click();
  });
  ClickPanel();
  EXPECT_EQ(listed, std::vector<QString>{QStringLiteral("News")});
  ASSERT_TRUE(WaitUntil([&] { return Host().FCurrentUrl == Web.Url("/motd/news.htm"); }, 10000));
  EXPECT_EQ(Host().Panel(), panel) << "the same panel takes the next page";
  EXPECT_NE(panel->PaintText().find("THE NEWS"), std::string::npos) << panel->PaintText();

  // "&Back" fetches the first page again.
  AnswerModal<TZorLinkWindow>([](TZorLinkWindow& W) { W.Button1->click(); });
  ClickPanel();
  ASSERT_TRUE(WaitUntil([&] { return Host().FCurrentUrl == Web.Url("/motd/#web.motd"); }, 10000));
  // Going back is a fetch like the others: the page just left becomes the previous one.
  EXPECT_EQ(Host().FPreviousUrl, Web.Url("/motd/news.htm"));
}

}  // namespace
}  // namespace vemba::test
