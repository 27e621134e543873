// /FETCH typed in a channel window, the user's way: the channel's MOTD
// address is built and fetched from a real web server, the page reaches
// the window's receiver, and the links window lists the page's links, the
// history and the bookmarks.

#include "services/ui/url_install.h"

#include "channels/childwin.h"
#include "platform/profile.h"
#include "server/fetch_record.h"
#include "server/servwin_commands.h"
#include "server/servwin_fixture.h"
#include "server/utility_ini.h"
#include "services/fetch.h"
#include "services/ui/fetch_options.h"
#include "services/ui/links_window.h"
#include "services/url.h"
#include "support/dante_fixture.h"
#include "support/nginx_fixture.h"
#include "foundation/proxy.h"
#include "platform/paths.h"
#include "services/ui/fetch_window.h"
#include <QApplication>
#include "textview/line_codes.h"
#include "textview/line_codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// Follows /fetch from the typed command to its result: a page handed to a window's receiver, a
// file saved through a SOCKS proxy, or an error line in the status view. The command fixture
// connects a channel to a message receiver that collects pages, and its tests wait for them
// because a fetch finishes later. The tests after it use the links window and the options dialog
// on their own. Settings, history and bookmarks are reached through globals, so each test that
// sets one puts it back. Stored numbers are read after a cache reset, with -1 standing for a
// missing key.
int GetProfileIntFor(const std::string& Section, const std::string& Key) {
  ResetProfileCache();
  return GetPrivateProfileInt(Section, Key, -1, UtilityIniName);
}

// Drops the channel's own lines; the tests look for errors in the status window's View instead.
class NoView final : public TMessageView {
 public:
  void AddLine(const std::string&, bool) override {}
};

class FetchCommandTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    ASSERT_TRUE(Web.Start()) << Web.Output();
    InstallWebSubsystem(nullptr, History, nullptr);
    WritePrivateProfileString("Fetch", "MotdBase", Web.Url("/motd"), UtilityIniName);
    LogOn();
    Channel = std::make_unique<TMessageWindow>(*Win, "#Web", TWindowKind::Channel, &View2);
    Channel->InitWindow();
    Receiver = AllocateHWnd([this](UINT Msg, WPARAM, LPARAM lParam) -> LRESULT {
      if (Msg == WM_FETCHDONE && lParam) {
        // The record is reached through the message's pointer, so the address and the bytes are
        // copied here and the pointer is not kept.
        const auto* r = reinterpret_cast<const TFetchRecord*>(lParam);
        Pages.emplace_back(r->Url, *r->Stream);
      }
      return 0;
    });
    SetFetchReceiver(Channel.get(), Receiver);
  }
  void TearDown() override {
    // The channel lets go of the receiver before the handle is freed, and the channel itself goes
    // before the base fixture tears down the server window it refers to.
    SetFetchReceiver(Channel.get(), NullWindow);
    DeallocateHWnd(Receiver);
    Channel.reset();
    RegisterCommandHandler("FETCH", nullptr);
    RegisterCommandHandler("LOADURL", nullptr);
    SetUrlHistoryList(nullptr);
    LastFetchUrl().clear();
    ServerWindowTest::TearDown();
  }
  TNginxFixture Web;
  TStringList History;
  NoView View2;
  std::unique_ptr<TMessageWindow> Channel;
  HWND Receiver = NullWindow;
  std::vector<std::pair<std::string, std::string>> Pages;
};

TEST_F(FetchCommandTest, FetchWithoutAnAddressGetsTheChannelsMotd) {
  Web.Put("motd/#web.motd", "<a href=\"news.htm\">News</a> and <a href=\"/top.htm\">Top</a><br>end");
  Channel->HandleInput("/fetch", false);
  ASSERT_TRUE(WaitUntil([&] { return !Pages.empty(); }, 10000)) << Web.Output();
  EXPECT_EQ(Pages[0].first, Web.Url("/motd/#web.motd"));
  EXPECT_EQ(LastFetchUrl(), Web.Url("/motd/#web.motd"));

  // The page's links in the links window; a double click chooses one.
  std::string page = Pages[0].second;
  TStringList links;
  ExtractLinks(Pages[0].first, page, links);
  TZorLinkWindow w;
  for (int i = 0; i < links.Count(); ++i) {
    const std::string& entry = links[i];
    const std::size_t colon = entry.find(':');
    w.PageNames.Add(entry.substr(0, colon));
    w.PageUrls.Add(entry.substr(colon + 1));
  }
  w.History = &History;
  w.ShowList();
  ASSERT_EQ(w.ListBox1->count(), 2);
  EXPECT_EQ(w.ListBox1->item(0)->text(), QStringLiteral("News"));
  w.ListBox1->setCurrentRow(1);
  EXPECT_EQ(w.ChosenUrl(), Web.Url("/top.htm"));

  // The chosen link fetched by address goes into the history next time.
  Web.Put("top.htm", "top page");
  Channel->HandleInput("/fetch " + w.ChosenUrl(), false);
  ASSERT_TRUE(WaitUntil([&] { return Pages.size() == 2; }, 10000));
  // The stream carries ten zero bytes after the page, so the 8 characters of "top page" arrive as
  // 18 bytes.
  EXPECT_EQ(Pages[1].second, std::string("top page") + std::string(10, '\0'));
  // A fetch puts the address before it into the history, so after two fetches only the first is
  // listed.
  ASSERT_EQ(History.Count(), 1);
  EXPECT_EQ(History[0], Web.Url("/motd/#web.motd"));
  w.SetShowListIndex(1);
  w.ShowListRadioBtnClick();
  ASSERT_EQ(w.ListBox1->count(), 1);
  EXPECT_EQ(w.ChosenUrl(), Web.Url("/top.htm")) << "switching keeps the last address";
  w.ListBox1->setCurrentRow(0);
  EXPECT_EQ(w.ChosenUrl(), Web.Url("/motd/#web.motd"));
}

TEST_F(FetchCommandTest, TheTopicsAddressGivesTheMotdAndErrorsGoToTheStatusView) {
  // The topic's address takes precedence over MotdBase, and its last part is replaced:
  // /chat/index.htm leads to /chat/#web.motd.
  Channel->FTopic = "home page http://127.0.0.1:" + std::to_string(Web.Port()) + "/chat/index.htm";
  Web.Put("chat/#web.motd", "from the topic");
  Channel->HandleInput("/fetch", false);
  ASSERT_TRUE(WaitUntil([&] { return !Pages.empty(); }, 10000));
  // Only the 14 characters of the text are compared, which leaves out the zero bytes after the
  // page.
  EXPECT_EQ(Pages[0].second.substr(0, 14), "from the topic");
  // Typed input is cut into pieces; a script's command line is not.
  Win->ProcessCommand(Channel.get(), "/fetch http://127.0.0.1/" + std::string(300, 'x') + "/");
  std::string shown;
  for (const std::string& l : View.Lines) shown += l + "\n";
  EXPECT_TRUE(View.Has(TypeTag(mtError) + "The address is too long to fetch: http://127.0.0.1/" +
                       std::string(63, 'x')))
      << shown;
}

TEST_F(FetchCommandTest, FetchOfAFileThroughTheProxyWritesItWhole) {
  TDanteFixture dante;
  ASSERT_TRUE(dante.Start()) << dante.Output();
  SocksSettings.Enabled = true;
  SocksSettings.SocksHost = "127.0.0.1";
  SocksSettings.SocksPort = std::to_string(dante.Port());
  std::string bytes(100000, '\0');
  // Since 131 is odd, the low byte runs through all 256 values before repeating: 0, 131, 6 and so
  // on. Zero bytes and line ends inside the file would therefore show up any handling of it as
  // text.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131);
  Web.Put("files/tune.bin", bytes);
  const std::string target = ProgramFolder() + "tune.bin";
  Prompts.SaveAnswers.push_back(target);
  Channel->HandleInput("/fetch " + Web.Url("/files/tune.bin"), false);
  // The file may exist before it is complete, so the wait is for its full size. An exact match
  // also means that no zero bytes were added, unlike in a page.
  ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(target).size() == bytes.size(); }, 10000))
      << dante.Output();
  EXPECT_EQ(ReadFileBytes(target), bytes);
  SocksSettings = TSocksSettings{};
  // The fetch window is a top-level widget that no variable here holds, so it is found by type and
  // deleted before the next test.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<TURLFetcher*>(w)) delete w;
}

TEST(LinksWindowTest, BookmarksAndEmptyChoices) {
  TUrlCatcherModel model;
  model.Urls.Add("*http://marked/");
  SetUrlCatcherModel(&model);
  TZorLinkWindow w;
  w.ShowList();
  EXPECT_EQ(w.ChosenUrl(), "") << "OK without a click chooses nothing";
  // The index picks the list: 0 for the page's links, 1 for the history, 2 for the bookmarks.
  w.SetShowListIndex(1);
  w.ShowList();
  EXPECT_EQ(w.ListBox1->count(), 0) << "no history attached";
  w.SetShowListIndex(2);
  w.ShowList();
  ASSERT_EQ(w.ListBox1->count(), 1);
  w.ListBox1->setCurrentRow(0);
  EXPECT_EQ(w.httplabel->text(), QStringLiteral("*http://marked/"));
  EXPECT_EQ(w.ChosenUrl(), "http://marked/") << "a bookmark is fetched without its mark";
  w.Button1->click();
  EXPECT_EQ(w.result(), TZorLinkWindow::Retry);
  // The model is a local, so the global pointer to it is cleared before it goes out of scope.
  SetUrlCatcherModel(nullptr);
}

TEST(FetchOptionsTest, OkWritesTheFieldsAndABadNumberWritesNothing) {
  ScriptedPrompts prompts;
  FetchOptions = TFetchOptionValues{};
  // The stored 77 differs from the 30 typed later, which tells a value merely taken into
  // FetchOptions from one written to the profile.
  WritePrivateProfileString("Fetch", "FetchTimeOut", "77", UtilityIniName);
  LoadFetchOptions();
  EXPECT_EQ(FetchOptions.FetchTimeOut, 77);
  {
    TFetchOptions dialog;
    EXPECT_EQ(dialog.FetchTimeoutEdit->text(), QStringLiteral("77"));
    EXPECT_FALSE(dialog.SmoothScroll->isEnabled());
    EXPECT_FALSE(dialog.ScrollStepRate->isEnabled());
    dialog.FetchTimeoutEdit->setText(QStringLiteral("30"));
    dialog.FetchScrollDelayEdit->setText(QStringLiteral("fast"));
    dialog.OkBtn->click();
    EXPECT_EQ(FetchOptions.FetchTimeOut, 30) << "the fields before the bad one are taken";
    EXPECT_EQ(GetProfileIntFor("Fetch", "FetchTimeOut"), 77) << "nothing written";
    // The refused OK left the dialog usable, so correcting the one bad field and pressing OK again
    // stores them all.
    dialog.FetchScrollDelayEdit->setText(QStringLiteral("150"));
    dialog.ThreadPriority->setCurrentIndex(4);
    dialog.OkBtn->click();
  }
  EXPECT_EQ(GetProfileIntFor("Fetch", "FetchTimeOut"), 30);
  EXPECT_EQ(GetProfileIntFor("Fetch", "FetchScrollDelay"), 150);
  EXPECT_EQ(GetProfileIntFor("Fetch", "FetchScrollPriority"), 4);
  FetchOptions = TFetchOptionValues{};
}

}  // namespace
}  // namespace vemba::test
