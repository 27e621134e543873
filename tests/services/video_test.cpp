// The video link against the tests' own video server on 127.0.0.1: login,
// header, frames, the old-version answer, retries, the DCC VIDEO command
// and offer, and hostile datagrams (short, oversized, from another
// address), which are dropped without harm.

#include "services/video.h"

#include "services/dcc_handover.h"
#include "services/dcc_pair.h"
#include "support/test_support.h"
#include "support/video_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vemba::test {
namespace {

// A session whose panels and events are recorded.
struct RecordedSession {
  RecordedSession() {
    TVideoSession::TEvents e;
    e.Status = [this](int Panel, const std::string& Text) { Panels[Panel] = Text; };
    e.Header = [this](int W, int H) { Sizes.push_back({W, H}); };
    e.Frame = [this] { ++Frames; };
    e.Message = [this](const std::string& Text) { Message = Text; };
    Session = std::make_unique<TVideoSession>(std::move(e));
  }
  std::string Panels[2];
  std::vector<std::pair<int, int>> Sizes;
  int Frames = 0;
  std::string Message;
  std::unique_ptr<TVideoSession> Session;
};

class VideoLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { Saved = VideoServerPort(); }
  void TearDown() override {
    VideoServerPort() = Saved;
    ProcessMessages();
  }
  void Login(RecordedSession& S) {
    S.Session->SendVideoLogin("me", "", Server.Port(), "127.0.0.1");
    ASSERT_TRUE(Server.WaitForLogin());
  }
  std::uint16_t Saved = 0;
  TTestVideoServer Server;
};

TEST_F(VideoLinkTest, LoginHeaderAndFramesFollowOneAnother) {
  ASSERT_TRUE(Server.Listen());
  RecordedSession s;
  EXPECT_TRUE(s.Session->SocketValid());
  Login(s);
  EXPECT_EQ(Server.LoginName, "me");
  EXPECT_EQ(Server.LoginVersion, 258);
  ASSERT_TRUE(WaitUntil([&] { return s.Frames >= 5; })) << s.Panels[0];
  EXPECT_EQ(s.Panels[1], "127.0.0.1");
  EXPECT_TRUE(s.Session->LoginReplied() && s.Session->HeaderReceived() && s.Session->FrameReceived());
  EXPECT_EQ(Server.Commands.front(), 2);
  EXPECT_EQ(Server.CommandCount(3), 1);
  EXPECT_EQ(s.Sizes, (std::vector<std::pair<int, int>>{{160, 120}}));
  EXPECT_EQ(s.Session->ReceiveSize(), Server.FrameSize());
  EXPECT_EQ(s.Session->HeaderSize(), Server.HeaderSize());
  ASSERT_EQ(s.Session->Palette().size(), 256u);
  EXPECT_EQ(s.Session->Palette()[1], TTestVideoServer::BarColour(1));
  ASSERT_NE(s.Session->Pixels(), nullptr);
  EXPECT_EQ(s.Session->Dropped(), 0);
  // Closing tells the server.
  s.Session->EndLink();
  EXPECT_FALSE(s.Session->SocketValid());
  EXPECT_EQ(s.Panels[1], "No Connection");
  ASSERT_TRUE(Server.WaitForCommand(4));
  EXPECT_TRUE(WaitUntil([&] { return !Server.Streaming(); }));
}

TEST_F(VideoLinkTest, AnOldVersionGetsTheMessageAndNoFurtherTraffic) {
  TTestVideoServer::TOptions o;
  o.Version = 257;
  ASSERT_TRUE(Server.Listen(o));
  RecordedSession s;
  s.Session->Caption = "carol";
  Login(s);
  ASSERT_TRUE(WaitUntil([&] { return s.Session->OldVersion(); }));
  EXPECT_EQ(s.Message,
            "carol has an old version of RODUZUZA and will need to upgrade to video-conference with you.");
  EXPECT_FALSE(s.Session->SocketValid());
  ASSERT_TRUE(Server.WaitForCommand(4));
  EXPECT_EQ(Server.Commands, std::vector<int>{4});
  s.Session->VideoRetryTick();
  ProcessMessages();
  EXPECT_EQ(Server.Commands, std::vector<int>{4});
}

TEST_F(VideoLinkTest, MissingAnswersAreAskedForAgainAtEachTickAndTheLoginNever) {
  TTestVideoServer::TOptions o;
  o.AnswerHeader = false;
  ASSERT_TRUE(Server.Listen(o));
  RecordedSession s;
  s.Session->VideoRetryTick();  // no peer yet: nothing
  Login(s);
  ASSERT_TRUE(Server.WaitForCommand(2));
  s.Session->VideoRetryTick();
  ASSERT_TRUE(Server.WaitForCommand(2, 2));
  EXPECT_EQ(s.Panels[0], "1");
  s.Session->VideoRetryTick();
  ASSERT_TRUE(Server.WaitForCommand(2, 3));
  EXPECT_EQ(s.Panels[0], "2");
  EXPECT_EQ(Server.Logins, 1);
  // The header at last: now frames are asked for until one comes.
  Server.SendToViewer(Server.Header());
  ASSERT_TRUE(Server.WaitForCommand(3));
  EXPECT_TRUE(WaitUntil([&] { return s.Frames > 0; }));
  const size_t commands = Server.Commands.size();
  s.Session->VideoRetryTick();
  ProcessMessages();
  EXPECT_EQ(Server.Commands.size(), commands) << "nothing is missing any more";
}

TEST_F(VideoLinkTest, OneDatagramIsTakenMessageByMessage) {
  TTestVideoServer::TOptions o;
  o.AnswerFrames = false;
  o.ReceiveSize = 30000;  // room for a reply, a header and a frame at once
  ASSERT_TRUE(Server.Listen(o));
  RecordedSession s;
  Login(s);
  ASSERT_TRUE(Server.WaitForCommand(3));
  // A server command 5, then a frame.
  Server.SendToViewer(std::string("\x04\x05\0\0\0\0", 6) + Server.Frame(0));
  ASSERT_TRUE(WaitUntil([&] { return s.Frames == 1; }));
  EXPECT_EQ(s.Panels[1], "No Connection");
  EXPECT_TRUE(s.Session->SocketValid()) << "a server's end keeps the socket";
  // "Disconnect": headers and frames are dropped until a new login reply.
  s.Session->FreeVideoBuffers();
  Server.SendToViewer(Server.Frame(1));
  Server.SendToViewer(Server.LoginReply() + Server.Header() + Server.Frame(2));
  ASSERT_TRUE(WaitUntil([&] { return s.Frames == 2; }));
  EXPECT_EQ(s.Session->Dropped(), 1);
}

TEST_F(VideoLinkTest, HostileDatagramsAreDroppedAndTheLinkGoesOn) {
  TTestVideoServer::TOptions o;
  o.AnswerHeader = false;
  o.ReceiveSize = 0xFFFFFFF0u;  // far past any datagram
  o.HeaderSize = 0x7FFFFFFFu;
  o.FrameSize = 0xFFFFFFFFu;
  ASSERT_TRUE(Server.Listen(o));
  RecordedSession s;
  Login(s);
  ASSERT_TRUE(WaitUntil([&] { return s.Session->LoginReplied(); }));
  EXPECT_EQ(s.Session->ReceiveSize(), MaxVideoDatagram);
  EXPECT_EQ(s.Session->HeaderSize(), MaxVideoHeaderSize);
  EXPECT_EQ(s.Session->ImageSize(), MaxVideoDatagram);

  // Sizes that fit: a fresh login reply with the picture's own sizes.
  TTestVideoServer honest;
  ASSERT_TRUE(honest.Listen(TTestVideoServer::TOptions{}));
  std::string reply = honest.LoginReply();
  Server.SendToViewer(reply);
  ASSERT_TRUE(WaitUntil([&] { return s.Session->HeaderSize() == honest.HeaderSize(); }));
  const int dropped = s.Session->Dropped();

  const std::string header = honest.Header();
  const std::string frame = honest.Frame(0);
  std::string badHeader = header;
  badHeader[15] = 24;  // 24 bits per pixel
  std::string bigPicture = header;
  bigPicture[6] = char(0x10);  // width 4256
  const std::string hostile[] = {
      std::string("\x03", 1),               // a login reply of one byte
      reply.substr(0, 88),                  // ... of 88
      std::string("\x04\x05", 2),           // a short command
      header.substr(0, 41),                 // a header shorter than announced
      header.substr(0, header.size() - 1),  // ... by one byte
      badHeader,                            // not 4 or 8 bits
      bigPicture,                           // wider than the side limit
      std::string("\x06", 1),               // a frame of one byte
      frame.substr(0, frame.size() - 1),    // a frame without its last byte
      std::string(1, '\x09') + frame,       // an unknown type
  };
  for (const std::string& d : hostile) Server.SendToViewer(d);
  ASSERT_TRUE(WaitUntil([&] { return s.Session->Dropped() >= dropped + int(std::size(hostile)); }));
  EXPECT_EQ(s.Frames, 0);
  EXPECT_FALSE(s.Session->Picture());

  // The same valid messages from another loopback address: all dropped.
  const QHostAddress other(QStringLiteral("127.0.0.2"));
  ASSERT_TRUE(Server.SendToViewerFrom(other, reply));
  ASSERT_TRUE(Server.SendToViewerFrom(other, header));
  ASSERT_TRUE(Server.SendToViewerFrom(other, frame));
  ASSERT_TRUE(WaitUntil([&] { return s.Session->Dropped() >= dropped + int(std::size(hostile)) + 3; }));
  EXPECT_EQ(s.Frames, 0);
  EXPECT_FALSE(s.Session->HeaderReceived());

  // And the link still works.
  Server.SendToViewer(header);
  Server.SendToViewer(frame);
  ASSERT_TRUE(WaitUntil([&] { return s.Frames == 1; }));
  EXPECT_TRUE(s.Session->SocketValid());
  // A datagram far past the receive buffer is cut to it: here a whole
  // frame remains.
  Server.SendToViewer(frame + std::string(60000 - frame.size(), '\x09'));
  ASSERT_TRUE(WaitUntil([&] { return s.Frames == 2; }));
}

TEST_F(VideoLinkTest, ErrorsShowInPanelZeroWithTheOperation) {
  RecordedSession s;
  s.Session->SendVideoLogin("me", "", 85, "0.0.0.0");
  EXPECT_EQ(s.Panels[0], "Error:10049 client sendto() Error connecting");
  // No address was taken: a real one may follow.
  EXPECT_EQ(s.Session->Peer().Addr, 0u);
  ASSERT_TRUE(Server.Listen());
  Login(s);
  // A second login while a peer is set does nothing.
  s.Session->SendVideoLogin("again", "", Server.Port(), "127.0.0.1");
  ProcessMessages();
  EXPECT_EQ(Server.Logins, 1);
}

// /DCC VIDEO from al reaches bob as an offer; bob's answer opens the link
// to the address of the offer, at the video server's port.
using VideoOffers = DccPairTest;

TEST_F(VideoOffers, TheCommandSendsTheOfferAndAnAcceptedOfferLogsInWithTheNick) {
  TTestVideoServer server;
  ASSERT_TRUE(server.Listen());
  const std::uint16_t saved = VideoServerPort();
  VideoServerPort() = server.Port();
  std::vector<std::unique_ptr<RecordedSession>> opened;
  DccHandOver().OpenVideo = [&](TServerWindow&, const std::string& Nick, const std::string& Args) {
    opened.push_back(std::make_unique<RecordedSession>());
    opened.back()->Session->ConnectFromDccOffer(Nick, Args);
  };

  std::string cmd = "/DCC VIDEO bob";
  A->ExecuteCommand(nullptr, cmd);
  cmd = "/DCC VIDEO bob 90";
  A->ExecuteCommand(nullptr, cmd);
  B->SetRuntimeOption(&OptionsRecord::AutoAcceptDccChat, false);
  Prompts.BoxAnswers = {IDNO, IDYES};
  Relay();
  EXPECT_NE(std::find(Relayed.begin(), Relayed.end(),
                      "PRIVMSG bob :\x01"
                      "DCC VIDEO 2130706433 85\x01"),
            Relayed.end());
  EXPECT_NE(std::find(Relayed.begin(), Relayed.end(),
                      "PRIVMSG bob :\x01"
                      "DCC VIDEO 2130706433 90\x01"),
            Relayed.end());
  ASSERT_EQ(Prompts.Boxes.size(), 2u);
  EXPECT_EQ(Prompts.Boxes[0].Caption, "DCC Video Chat Request");
  EXPECT_EQ(Prompts.Boxes[0].Text, "al is requesting a Video Chat. Accept the request?");
  ASSERT_EQ(opened.size(), 1u) << "the first offer was refused";
  EXPECT_EQ(opened[0]->Session->Caption, "al");
  ASSERT_TRUE(server.WaitForLogin());
  EXPECT_EQ(server.LoginName, "al");
  EXPECT_TRUE(WaitUntil([&] { return opened[0]->Frames > 0; }));
  // A bad address is refused before anyone is asked.
  LinkOf(*B).Inbound +=
      ":al!u@h PRIVMSG bob :\x01"
      "DCC VIDEO 12 85\x01\r\n";
  LinkOf(*B).Events.OnRead();
  B->DCCTimerTimer();
  EXPECT_TRUE(Shown(ViewB, "Ignoring DCC Request from al (Invalid) - 12 85"));
  EXPECT_EQ(Prompts.Boxes.size(), 2u);

  opened.clear();
  DccHandOver().OpenVideo = nullptr;
  VideoServerPort() = saved;
}

}  // namespace
}  // namespace vemba::test
