// The video viewer's window against the tests' own video server: a DCC
// VIDEO offer opens it the user's way, frames are drawn stretched to the
// window (a screenshot is kept in the build folder), headers size it, zoom
// scales it, an old server shows the message, and the popup menu connects.

#include "services/ui/video_window.h"

#include "services/dcc_handover.h"
#include "services/dcc_pair.h"
#include "support/test_support.h"
#include "support/video_server.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <set>

namespace vemba::test {
namespace {

QColor Pixel(const QImage& Image, int X, int Y) { return Image.pixelColor(X, Y); }

class VideoWindowTest : public DccPairTest {
 protected:
  void SetUp() override {
    DccPairTest::SetUp();
    Saved = VideoServerPort();
    InstallVideoViewer(nullptr, OnTimeOut, &Tools);
  }
  void TearDown() override {
    for (TRemoteVideoWindow* w : std::vector<TRemoteVideoWindow*>(TRemoteVideoWindow::All())) delete w;
    DccHandOver().OpenVideo = nullptr;
    VideoServerPort() = Saved;
    DccPairTest::TearDown();
  }
  // A window logged in to Server by hand.
  TRemoteVideoWindow* Open() {
    auto* w = new TRemoteVideoWindow;
    w->Session().SendVideoLogin("me", "", Server.Port(), "127.0.0.1");
    return w;
  }
  int Bar(TRemoteVideoWindow& W) { return W.StatusBar->sizeHint().height(); }

  std::uint16_t Saved = 0;
  std::function<void()> OnTimeOut;
  QMenu Tools;
  TTestVideoServer Server;
};

TEST_F(VideoWindowTest, AnAcceptedOfferOpensTheWindowThatShowsTheServersFrames) {
  ASSERT_TRUE(Server.Listen());
  VideoServerPort() = Server.Port();
  B->SetRuntimeOption(&OptionsRecord::AutoAcceptDccChat, true);
  std::string cmd = "/DCC VIDEO bob";
  A->ExecuteCommand(nullptr, cmd);
  Relay();
  ASSERT_EQ(TRemoteVideoWindow::All().size(), 1u);
  QPointer<TRemoteVideoWindow> w = TRemoteVideoWindow::All().front();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "al");
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  ASSERT_TRUE(WaitUntil([&] { return w->Session().FramesShown() >= 10; })) << Server.Logins;
  EXPECT_EQ(Server.LoginName, "al");
  EXPECT_EQ(w->width(), 160);
  EXPECT_EQ(w->VideoPictureHeight(), 120);
  EXPECT_EQ(w->height(), 120 + Bar(*w));
  EXPECT_EQ(w->StatusPanels[1]->text(), "127.0.0.1");
  // The rate is shown once a second has passed since the last display.
  ASSERT_TRUE(WaitUntil([&] { return w->StatusPanels[0]->text().split(' ').value(0).toDouble() > 0; }, 3000))
      << w->StatusPanels[0]->text().toStdString();
  EXPECT_TRUE(w->StatusPanels[0]->text().endsWith(" fps"));

  // The picture: eight bars across, in the server's colours.
  const QImage shot = w->grab().toImage();
  ASSERT_TRUE(shot.save(QStringLiteral(VEMBA32_BINARY_DIR "/video_window.png")));
  const QImage frame = w->FrameImage();
  ASSERT_FALSE(frame.isNull());
  std::set<QRgb> colours;
  for (int x = 10; x < 160; x += 20) colours.insert(Pixel(shot, x, 60).rgb() & 0xFFFFFF);
  EXPECT_EQ(colours.size(), 8u);
  EXPECT_EQ(Pixel(shot, 5, 5).rgb(), Pixel(shot, 5, 115).rgb()) << "bars run top to bottom";
  for (int x = 10; x < 160; x += 20) EXPECT_EQ(Pixel(shot, x, 60).rgb(), frame.pixel(x, 60)) << x;

  // Closing sends the end of the link and frees the window.
  w->close();
  ProcessMessages();
  ASSERT_TRUE(Server.WaitForCommand(4));
  EXPECT_TRUE(WaitUntil([&] { return w.isNull(); }));
  EXPECT_TRUE(TRemoteVideoWindow::All().empty());
}

TEST_F(VideoWindowTest, AHeaderSizesTheWindowAndZoomScalesIt) {
  TTestVideoServer::TOptions o;
  o.Width = 320, o.Height = 240, o.Bits = 4;
  ASSERT_TRUE(Server.Listen(o));
  TRemoteVideoWindow* w = Open();
  ASSERT_TRUE(WaitUntil([&] { return w->Session().FramesShown() > 0; }));
  EXPECT_EQ(w->width(), 320);
  EXPECT_EQ(w->height(), 240 + Bar(*w));
  const QImage image = w->FrameImage();
  ASSERT_EQ(image.size(), QSize(320, 240));
  // 4 bits per pixel, both nibbles of each byte: eight bars of 40 pixels.
  std::set<QRgb> colours;
  for (int x = 19; x < 320; x += 40) {
    colours.insert(image.pixel(x, 120));
    EXPECT_EQ(image.pixel(x, 120), image.pixel(x + 1, 120)) << x;
  }
  EXPECT_EQ(colours.size(), 8u);
  struct Case {
    QAction* Item;
    int Width, Height;
  };
  for (const Case& c : {Case{w->N121, 160, 120}, Case{w->N2x1, 640, 480}, Case{w->N1x1, 320, 240}}) {
    c.Item->trigger();
    EXPECT_EQ(w->width(), c.Width) << c.Item->text().toStdString();
    EXPECT_EQ(w->height(), c.Height + Bar(*w)) << c.Item->text().toStdString();
  }
  // A header for 10 x 10 keeps the size.
  TTestVideoServer::TOptions tiny = o;
  tiny.Width = 10, tiny.Height = 10;
  TTestVideoServer small;
  ASSERT_TRUE(small.Listen(tiny));
  Server.SendToViewer(small.Header());
  ASSERT_TRUE(WaitUntil([&] { return w->Session().Picture() && w->Session().Picture()->Width == 10; }));
  EXPECT_EQ(w->width(), 320);
  EXPECT_EQ(w->height(), 240 + Bar(*w));
}

TEST_F(VideoWindowTest, AnOldServerShowsTheMessageInASquareWindow) {
  TTestVideoServer::TOptions o;
  o.Version = 257;
  ASSERT_TRUE(Server.Listen(o));
  TRemoteVideoWindow* w = Open();
  ASSERT_TRUE(WaitUntil([&] { return w->FMessageLabel != nullptr; }));
  EXPECT_EQ(w->size(), QSize(160, 160));
  EXPECT_EQ(w->FMessageLabel->text(),
            "RemoteVideoWindow has an old version of RODUZUZA and will need to upgrade to video-conference "
            "with you.");
  EXPECT_TRUE(w->FMessageLabel->wordWrap());
  EXPECT_EQ(w->StatusPanels[1]->text(), "No Connection");
}

TEST_F(VideoWindowTest, ThePopupConnectsToTheTypedAddressAndTheTimerRetries) {
  TTestVideoServer::TOptions o;
  o.AnswerHeader = false;
  ASSERT_TRUE(Server.Listen(o));
  VideoServerPort() = Server.Port();
  auto* w = new TRemoteVideoWindow;
  EXPECT_EQ(w->windowTitle(), "RemoteVideoWindow");
  EXPECT_EQ(w->StatusPanels[0]->text(), "0 fps");
  EXPECT_EQ(w->StatusPanels[1]->text(), "Connecting...");
  Prompts.InputAnswers.push_back("127.0.0.1");
  w->Connect1->trigger();
  ASSERT_EQ(Prompts.QueryStarts.size(), 1u);
  EXPECT_EQ(Prompts.QueryStarts[0], "0.0.0.0");
  ASSERT_TRUE(Server.WaitForLogin());
  EXPECT_EQ(Server.LoginName, "remote");
  ASSERT_TRUE(Server.WaitForCommand(2));
  // The main window's time-out timer asks again for the header.
  ASSERT_TRUE(OnTimeOut);
  OnTimeOut();
  ASSERT_TRUE(Server.WaitForCommand(2, 2));
  EXPECT_EQ(w->StatusPanels[0]->text(), "1");
  // "Video Server..." is in Tools.
  QAction* item = Tools.findChild<QAction*>(QStringLiteral("VideoServer1"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Video Server...");
  EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+V")));
}

}  // namespace
}  // namespace vemba::test
