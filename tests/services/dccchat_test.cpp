// DCC chat sessions over a scripted chat link: the line protocol, the
// session's states and events, the offer sent through the server, and a
// hostile partner's line without an end.

#include "services/dccchat.h"
#include "services/dccchat_link.h"
#include "services/dccchat_session.h"

#include "channels/channel_fixture.h"
#include "support/fake_chat_link.h"
#include "support/peer_process.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// Replaces the two things a chat needs from outside, its link and its window, with ones the test
// holds. Tests act as the partner by calling the link's events and then look at the window's view,
// the server's view and the recorded script events.
class DccChatTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    InstallDccChatSessions();
    Win->FLocalAddr = 0x0100007f;  // 127.0.0.1
    // The test shares each link's state with the link itself, so it can still read Closed or Sent
    // after the session has let the link go.
    SetDccChatLinkFactory([this](TDccChatLinkEvents Events) {
      auto s = std::make_shared<FakeChatState>();
      s->Events = std::move(Events);
      Chats.push_back(s);
      return std::make_unique<FakeChatLink>(s);
    });
    SetDccChatWindowMaker([this](TServerWindow& Server, const std::string& Nick, TWindowMode) {
      auto view = std::make_unique<RecordingMessageView>();
      // The window gets a plain pointer to its view, which the fixture owns. Moving the owning
      // pointer into Views later does not move the view itself.
      auto w = std::make_unique<TMessageWindow>(Server, Nick, TWindowKind::DccChat, view.get());
      w->InitWindow();
      Views.push_back(std::move(view));
      Windows.push_back(std::move(w));
      return Windows.back().get();
    });
  }
  void TearDown() override {
    // The maker and the factory capture this fixture, so neither may stay installed once it is
    // gone.
    SetDccChatWindowMaker(nullptr);
    SetDccChatLinkFactory(nullptr);
    ChannelTest::TearDown();
    SetDccChatSeam(nullptr);
  }
  // An accepted offer from bob, connected.
  TMessageWindow& Accepted() {
    // 167838211 is 10 * 16777216 + 1 * 65536 + 2 * 256 + 3, the address 10.1.2.3.
    TMessageWindow* w = CreateDccChatWindow(*Win, "bob!bu@bob.host", false, "167838211 4000");
    EXPECT_NE(w, nullptr);
    Chat().Events.OnOpen();
    // What the opening itself raised and printed is dropped, so the tests count only what they
    // cause.
    Events.clear();
    ViewOf(*w).Lines.clear();
    return *w;
  }
  void PartnerSends(const std::string& Bytes) {
    // However many bytes are added, they are announced by one read event.
    Chat().Inbound += Bytes;
    Chat().Events.OnRead();
  }
  // The link made last; with a second chat open this is no longer the first one's.
  FakeChatState& Chat() { return *Chats.back(); }
  std::vector<std::shared_ptr<FakeChatState>> Chats;
};

TEST_F(DccChatTest, AcceptingSideConnectsToTheOfferedAddressAndOpens) {
  Win->SetRuntimeOption(&OptionsRecord::DCCChatTimeout, 17);
  TMessageWindow* w = CreateDccChatWindow(*Win, "bob!bu@bob.host", false, "167838211 4000");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Kind(), TWindowKind::DccChat);
  EXPECT_EQ(w->Caption(), "DCC-bob");
  // At first this is taken from the mask of the offer. Once the link is open, the address really
  // connected to takes its place, as checked below.
  EXPECT_EQ(w->FPartnerAddress, "bu@bob.host");
  EXPECT_EQ(Chat().Address, "10.1.2.3");
  EXPECT_EQ(Chat().Port, 4000);
  EXPECT_EQ(Chat().TimeOut, 17);
  // The session counts as closed during the attempt, and only OnOpen changes that.
  EXPECT_TRUE(w->FDccClosed);
  EXPECT_EQ(ViewOf(*w).Last(), "\tAttempting to establish DCC session...");
  Chat().Events.OnOpen();
  EXPECT_FALSE(w->FDccClosed);
  EXPECT_EQ(ViewOf(*w).Last(), "\tDCC Session established with 10.1.2.3");
  EXPECT_EQ(w->FPartnerAddress, "*@10.1.2.3");
  ASSERT_EQ(EventNames(), std::vector<std::string>{"ON CHATOPEN"});
  EXPECT_EQ(Events[0].Nick, "bob");
  EXPECT_EQ(Events[0].Address, "*@10.1.2.3");
}

TEST_F(DccChatTest, OffererListensAndSendsTheOfferThroughTheServer) {
  TMessageWindow* w = StartDccChat(*Win, "carol");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Chat().Listening);
  EXPECT_TRUE(w->FDccListening);
  // A bare nick says nothing about user or host, so both stay open until someone connects.
  EXPECT_EQ(w->FPartnerAddress, "*@*");
  EXPECT_EQ(ViewOf(*w).Last(), "\tWaiting for DCC Session to be established...");
  // Lets the queued output reach the link before the sent lines are read.
  ProcessMessages();
  const std::vector<std::string> sent = SentLines();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0],
            "PRIVMSG carol :\x01"
            "DCC CHAT chat 2130706433 5000\x01");
  EXPECT_TRUE(View.Has("\tSending carol DCC CHAT 2130706433 5000 ")) << ::testing::PrintToString(View.Lines);
  // The same mask with an address stays as given.
  TMessageWindow* other = StartDccChat(*Win, "dave!u@h");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->FPartnerAddress, "u@h");
}

TEST_F(DccChatTest, LinesSplitOverReadsComeOutWholeWithoutCr) {
  TMessageWindow& w = Accepted();
  // Reads of at most five bytes cut the text at places that differ from the three sends, even
  // within a word.
  Chat().MaxRead = 5;
  PartnerSends("hello th");
  PartnerSends("ere\r\nsecond li");
  PartnerSends("ne\nand a rest");
  // A bare line feed ends a line just as CR LF does. The rest "and a rest" has no end yet, so it
  // is neither shown nor reported as an event.
  EXPECT_EQ(ViewOf(w).Lines, (std::vector<std::string>{"\x13<bob> hello there", "\x13<bob> second line"}));
  ASSERT_EQ(EventNames(), (std::vector<std::string>{"ON CHAT", "ON CHAT"}));
  EXPECT_EQ(Events[0].Text, "hello there");
  EXPECT_EQ(Events[1].Text, "second line");
  EXPECT_EQ(Events[1].Address, "*@10.1.2.3");
}

TEST_F(DccChatTest, CtcpLinesInsideTheChat) {
  TMessageWindow& w = Accepted();
  PartnerSends(
      "\x01"
      "ACTION waves\x01\r\n\x01PING 12345\x01\r\n");
  // Both lines are shown in a form of their own, without the "<bob>" of ordinary chat text.
  ASSERT_EQ(ViewOf(w).Lines.size(), 2u);
  EXPECT_EQ(ViewOf(w).Lines[0],
            "\x0e"
            "bob waves");
  EXPECT_EQ(ViewOf(w).Lines[1], "[CTCP-PING] bob 12345\x01");
}

TEST_F(DccChatTest, AnEventEndingInColonMinusHidesTheLine) {
  TMessageWindow& w = Accepted();
  // The event still runs and is recorded once; its answer only keeps the line from the view.
  Answers["ON CHAT"] = -1;
  PartnerSends("secret\r\n");
  EXPECT_TRUE(ViewOf(w).Lines.empty());
  EXPECT_EQ(EventNames(), std::vector<std::string>{"ON CHAT"});
}

TEST_F(DccChatTest, TypedLinesGoToThePartnerWithCrLfAndAreEchoed) {
  TMessageWindow& w = Accepted();
  w.HandleInput("hi bob", false);
  // The line end is added on sending, while the echo is shown without it.
  EXPECT_EQ(Chat().Sent, "hi bob\r\n");
  EXPECT_EQ(ViewOf(w).Last(), "\x13<me> hi bob");
  // Nothing goes once the session is closed.
  CloseDccChat(w);
  w.HandleInput("gone", false);
  EXPECT_EQ(Chat().Sent, "hi bob\r\n");
}

TEST_F(DccChatTest, PartnerClosingEndsTheSessionOnce) {
  TMessageWindow& w = Accepted();
  // A copy is taken because the handler is called again after the session has closed, when the
  // link's own may no longer be there.
  auto closed = Chat().Events.OnClosed;
  closed();
  EXPECT_TRUE(w.FDccClosed);
  EXPECT_TRUE(Chat().Closed);
  EXPECT_EQ(ViewOf(w).Last(), "\tDCC Session Closed");
  EXPECT_TRUE(View.Has("\tConnection closed"));
  closed();  // a late notification
  // The second notice finds the session closed already and does nothing: one event, and one line
  // in the server window.
  EXPECT_EQ(EventNames(), std::vector<std::string>{"ON CHATCLOSE"});
  EXPECT_EQ(View.Count("\tConnection closed"), 1);
}

TEST_F(DccChatTest, ClosingTheWindowClosesTheSessionFirst) {
  TMessageWindow& w = Accepted();
  // Closing the window runs the session's own ending, so scripts get the same event as when the
  // partner leaves.
  w.FormClose();
  EXPECT_TRUE(Chat().Closed);
  EXPECT_EQ(EventNames(), std::vector<std::string>{"ON CHATCLOSE"});
}

TEST_F(DccChatTest, TheSessionLivesAsLongAsItsWindow) {
  TMessageWindow& w = Accepted();
  TDccChatSession* session = DccChatSessionOf(w);
  ASSERT_NE(session, nullptr);
  // A weak pointer watches the session without keeping it alive, which a shared one would do.
  const std::weak_ptr<TDccChatSession> alive = session->weak_from_this();
  CloseDccChat(w);
  EXPECT_FALSE(alive.expired()) << "closing the chat keeps the window's session";
  EXPECT_EQ(DccChatSessionOf(w), session);
  // Destroys the window, after which w and session must not be used; the weak pointer alone may
  // still be asked.
  Windows.pop_back();
  EXPECT_TRUE(alive.expired());
}

TEST_F(DccChatTest, ALineWithoutEndIsCutAtTheBufferAndTheChatGoesOn) {
  TMessageWindow& w = Accepted();
  Chat().MaxRead = TDccChatSession::ReadSize;
  PartnerSends(std::string(100000, 'x'));
  TDccChatSession* session = DccChatSessionOf(w);
  ASSERT_NE(session, nullptr);
  // The input is far longer than the buffer, so what is held has to stay bounded however much
  // arrives without a line feed.
  EXPECT_LE(session->LineBuffer().size(), TDccChatSession::LineBufferSize);
  ASSERT_EQ(ViewOf(w).Lines.size(), 1u);
  // The limit covers the whole shown line, including the seven characters of the "<bob> " prefix
  // with its colour code.
  EXPECT_EQ(ViewOf(w).Lines[0].size(), TDccChatSession::MaxShownLine);
  EXPECT_EQ(ViewOf(w).Lines[0].substr(0, 9), "\x13<bob> xx");
  // "yyy" is still the tail of the overlong line and is dropped up to its line feed; only then
  // does "next" start a new one.
  PartnerSends("yyy\r\nnext\r\n");
  ASSERT_EQ(ViewOf(w).Lines.size(), 2u);
  EXPECT_EQ(ViewOf(w).Lines[1], "\x13<bob> next");
  EXPECT_FALSE(w.FDccClosed);
  EXPECT_TRUE(session->LineBuffer().empty());
}

TEST_F(DccChatTest, AConnectThatCannotStartIsReportedAndTheWindowCloses) {
  // This factory's links fail inside the connect call itself, before any event can arrive.
  SetDccChatLinkFactory([this](TDccChatLinkEvents Events) {
    auto s = std::make_shared<FakeChatState>();
    s->Events = std::move(Events);
    s->ConnectError = "Error 10061 (Connection refused) connecting";
    Chats.push_back(s);
    return std::make_unique<FakeChatLink>(s);
  });
  EXPECT_EQ(CreateDccChatWindow(*Win, "bob!bu@h", false, "2130706433 1"), nullptr);
  // The error goes to the server's view, as the chat window is about to close.
  EXPECT_TRUE(
      View.Has("\x0f"
               "Error 10061 (Connection refused) connecting"));
  ASSERT_FALSE(Windows.empty());
  // The caller gets null, but the window object still exists: it has only been asked to close, and
  // no session is attached to it.
  EXPECT_TRUE(Windows.back()->FCloseRequested);
  EXPECT_EQ(DccChatSessionOf(*Windows.back()), nullptr);
}

TEST_F(DccChatTest, AFailedConnectClosesTheSession) {
  TMessageWindow* w = CreateDccChatWindow(*Win, "bob!bu@h", false, "2130706433 4000");
  ASSERT_NE(w, nullptr);
  Events.clear();
  // Copied for the same reason as above: the session closes its link while this handler is
  // running.
  auto failed = Chat().Events.OnFailed;
  failed("Error 10061 (Connection refused)");
  EXPECT_EQ(ViewOf(*w).Last(),
            "\x0f"
            "Error 10061 (Connection refused)");
  EXPECT_TRUE(w->FDccClosed);
  EXPECT_TRUE(Chat().Closed);
  EXPECT_TRUE(View.Has("\tConnection closed"));
  EXPECT_EQ(EventNames(), std::vector<std::string>{"ON CHATCLOSE"});
}

// The socket components: a refused connect arrives as a failure.
TEST_F(DccChatTest, ARefusedConnectOverRealSocketsIsReported) {
  // Without a factory of the test's own, the chat uses real sockets.
  SetDccChatLinkFactory(nullptr);
  TRefusingPort refusing;
  const std::string args = "2130706433 " + std::to_string(refusing.Port());
  TMessageWindow* w = CreateDccChatWindow(*Win, "bob!bu@h", false, args);
  ASSERT_NE(w, nullptr);
  // The refusal arrives through the message loop some time after the call has returned a window,
  // so the test waits for its last visible effect before checking the rest.
  ASSERT_TRUE(WaitUntil([&] { return View.Has("\tConnection closed"); }, 5000));
  EXPECT_TRUE(w->FDccClosed);
  EXPECT_EQ(ViewOf(*w).Last(),
            "\x0f"
            "Connection refused");
}

TEST_F(DccChatTest, TimeOutOfTheAttemptIsAnErrorLineAndTheWindowStays) {
  TMessageWindow* w = CreateDccChatWindow(*Win, "bob!bu@h", false, "2130706433 4000");
  ASSERT_NE(w, nullptr);
  Chat().Events.OnTimeOut();
  EXPECT_TRUE(
      View.Has("\x0f"
               "Connection attempt has timed out"));
  // Unlike a connect that cannot start, a timed-out attempt leaves the window open.
  EXPECT_FALSE(w->FCloseRequested);
  EXPECT_TRUE(w->FDccClosed);
}

TEST_F(DccChatTest, TheLogIsTheNicksDccFile) {
  // Both options are set before the chat is opened, because logging is already on when the window
  // appears.
  Win->SetRuntimeOption(&OptionsRecord::LogDCCChats, true);
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  Win->SetRuntimeOption(&OptionsRecord::LogDir, folder);
  TMessageWindow& w = Accepted();
  EXPECT_TRUE(w.FLogging);
  EXPECT_EQ(w.FLogFileName, folder + "/bob.dcc");
  PartnerSends("logged line\r\n");
  // Logging stops before the file is read and before the local folder is removed, since the window
  // itself lives on until the fixture ends.
  w.SetLogging(false);
  EXPECT_NE(ReadFileBytes(w.FLogFileName).find("<bob> logged line"), std::string::npos);
}

}  // namespace
}  // namespace vemba::test
