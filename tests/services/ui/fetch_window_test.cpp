// The fetch window through its widgets: a download that finishes says what
// arrived and runs the mapped program on the file the user asked for; a
// cancel in the middle of an answer delivers nothing.

#include "services/ui/fetch_window.h"

#include "foundation/utils.h"
#include "platform/programs.h"
#include "support/nginx_fixture.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// Downloads files from a local web server through FetchUrl and follows the fetch window until it
// closes. OpenFetchWindow finds that window among the application's top-level widgets and gives
// null when there is none. The fixture replaces the program starter and the extension map, so a
// finished download adds an entry to Started instead of launching anything. Downloads run on
// events, so the tests wait with WaitUntil or PumpFor before they look at results.
TURLFetcher* OpenFetchWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<TURLFetcher*>(w)) return f;
  return nullptr;
}

class FetchWindowTest : public ::testing::Test {
 protected:
  // Windows left from before are deleted first, since OpenFetchWindow returns the first one it
  // meets and could otherwise pick the wrong one.
  void SetUp() override {
    while (TURLFetcher* w = OpenFetchWindow()) delete w;
    ASSERT_TRUE(Web.Start()) << Web.Output();
    SetProgramStarterForTests([this](const TProgramStart& What) {
      Started.push_back(What);
      return int(peStarted);
    });
    // Maps each address to the same viewer and to the settings folder, so pic.gif is expected at
    // Folder.Path("pic.gif").
    SetFetchExtMap([this](const std::string&, std::string& Program, std::string& Into) {
      Program = "/usr/bin/viewer";
      Into = Folder.Path("");
    });
  }
  // Both hooks capture the fixture, so they are taken out before it is destroyed. The last address
  // and the history are shared state that would carry over into the next test.
  void TearDown() override {
    SetFetchExtMap(nullptr);
    SetProgramStarterForTests(nullptr);
    LastFetchUrl().clear();
    UrlHistory().Clear();
    while (TURLFetcher* w = OpenFetchWindow()) delete w;
    ProcessMessages();
  }
  TSettingsFolder Folder;
  ScriptedPrompts Prompts;
  TNginxFixture Web;
  std::vector<TProgramStart> Started;
};

TEST_F(FetchWindowTest, AFinishedDownloadSaysWhatArrivedAndRunsTheMappedProgram) {
  Web.Put("pic.gif", "GIF89a-and-more");
  TFetchRequester user;
  ASSERT_TRUE(FetchUrl(user, Web.Url("/pic.gif")));
  TURLFetcher* w = OpenFetchWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->UrlLabel->text().toStdString(), "Loading: " + Web.Url("/pic.gif"));
  ASSERT_TRUE(WaitUntil([&] { return !Started.empty(); }, 10000));
  const std::string file = Folder.Path("pic.gif");
  EXPECT_EQ(Started[0], (TProgramStart{"/usr/bin/viewer", {file}, ""}));
  EXPECT_EQ(ReadFileBytes(file), "GIF89a-and-more");
  PumpFor(50);
  ASSERT_EQ(OpenFetchWindow(), w) << "the window stays to say what arrived";
  // "GIF89a-and-more" has 15 characters, so the whole body appears in the quoted beginning.
  EXPECT_EQ(w->StatusLabel->text(), QStringLiteral("15 bytes arrived, beginning \"GIF89a-and-more\""));
  EXPECT_EQ(w->Cancel->text(), QStringLiteral("Close"));
  QPointer<TURLFetcher> guard(w);
  w->Cancel->click();
  // Closing deletes the window through a deferred delete, so it is delivered here by hand; the
  // QPointer then turns null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());

  // Not started by the user: the file arrives, nothing runs on it.
  Web.Put("other.gif", "x");
  Started.clear();
  TFetchRequester script;
  script.ByUser = false;
  Prompts.SaveAnswers.push_back(Folder.Path("other.gif"));
  // With no earlier copy in place, the "x" awaited below can come from this download alone.
  std::remove(Folder.Path("other.gif").c_str());
  ASSERT_TRUE(FetchUrl(script, Web.Url("/other.gif")));
  ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(Folder.Path("other.gif")) == "x"; }, 10000));
  // A program would be started after the file arrives, so events run a little longer before
  // Started is checked.
  PumpFor(100);
  EXPECT_TRUE(Started.empty());
}

TEST_F(FetchWindowTest, AnExistingFileIsNotOverwrittenWithoutAsking) {
  Web.Put("pic.gif", "new");
  WriteFileBytes(Folder.Path("pic.gif"), "old");
  TFetchRequester user;
  // No save answer is queued, so the dialog counts as cancelled: FetchUrl returns false, and
  // neither the old file nor the window list changes.
  EXPECT_FALSE(FetchUrl(user, Web.Url("/pic.gif")));  // the save dialog is cancelled
  EXPECT_EQ(ReadFileBytes(Folder.Path("pic.gif")), "old");
  EXPECT_EQ(OpenFetchWindow(), nullptr);
}

TEST_F(FetchWindowTest, CancelInTheMiddleDeliversNothing) {
  // 4 << 20 is 4194304 bytes, enough for the transfer to be still under way when its first bytes
  // have been read.
  std::string big(4 << 20, 'z');
  Web.Put("big.gif", big);
  TFetchRequester user;
  ASSERT_TRUE(FetchUrl(user, Web.Url("/big.gif")));
  TURLFetcher* w = OpenFetchWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return w->Session.BytesRead() > 0; }, 10000));
  QPointer<TURLFetcher> guard(w);
  w->Cancel->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  PumpFor(200);
  EXPECT_TRUE(Started.empty());
  // A partial file on disk is accepted; one of the full size would fail.
  EXPECT_LT(FileSizeOf(Folder.Path("big.gif")), std::int64_t(big.size()));
}

}  // namespace
}  // namespace vemba::test
