// DCC chat against real peers through ngircd: weechat-headless and irssi
// each offer a chat that we accept and accept one that we offer, and lines
// go both ways; a raw partner sends a line of 100,000 bytes without LF.

#include "channels/childwin.h"
#include "server/dcc_offers.h"
#include "server/servwin.h"
#include "server/servwin_commands.h"
#include "services/dcc_commands.h"
#include "services/dcc_handover.h"
#include "services/dccchat.h"
#include "support/irssi_peer.h"
#include "support/ngircd_fixture.h"
#include "support/peer_process.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// The tests open DCC chats between our window and a partner, which is weechat, irssi or a bare
// socket, and check that lines arrive on both sides. A local server carries only the offers; the
// chat lines then go directly between the two ends. For each chat the fixture's maker creates a
// view and a window, and the tests read incoming text from the view and outgoing text from the
// peer's log files. A peer must be online before an offer is made, and the chat must be open
// before a line is typed.
class NoView final : public TServerView {
 public:
  void AddLine(const std::string&) override {}
};

class ChatView final : public TMessageView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Line, bool) override { Lines.push_back(Line); }
  // Matches a whole line, with the leading control code and the "<nick>" part included.
  bool Has(const std::string& Line) const {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  }
};

// Every file below Dir, read whole, one after another.
std::string AllFilesBelow(const std::string& Dir) {
  std::string all;
  QDirIterator it(QString::fromStdString(Dir), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) all += ReadFileBytes(it.next().toStdString());
  return all;
}

class DccChatPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ircd.Start()) << Ircd.Output();
    Win = std::make_unique<TServerWindow>("", &Status);
    Win->InitServerWindow();
    Win->FNick = "vemba";
    Win->FUserName = "vuser";
    Win->FRealName = "Vemba Tester";
    Win->ConnectionText = "127.0.0.1:" + std::to_string(Ircd.Port());
    Win->ConnectBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return Win->FLoggedOn; }, 10000)) << Ircd.Output();
    // The view is stored before the window because the window takes its address. Holding views
    // through unique_ptr keeps that address valid when the vector grows; the caller gets a plain
    // pointer and the fixture stays the owner.
    SetDccChatWindowMaker([this](TServerWindow& Server, const std::string& Nick, TWindowMode) {
      Views.push_back(std::make_unique<ChatView>());
      Windows.push_back(
          std::make_unique<TMessageWindow>(Server, Nick, TWindowKind::DccChat, Views.back().get()));
      Windows.back()->InitWindow();
      return Windows.back().get();
    });
    // This extra client exists to ask the server about other nicks, which leaves the window under
    // test out of the polling.
    ASSERT_TRUE(Watcher.Connect(Ircd.Port()) && Watcher.Register("watcher")) << Ircd.Output();
    // The program's way: offers through the offer timer and /DCC CHAT.
    InstallDccSubsystem();
    InstallDccChatHandOver();
    Win->SetRuntimeOption(&OptionsRecord::AutoAcceptDccChat, true);
  }
  // Chat windows go before Win, which they were built on. The maker captures the fixture, so it
  // and the other global hooks are cleared here, or a later test could call into a destroyed
  // object.
  void TearDown() override {
    Windows.clear();
    SetDccChatWindowMaker(nullptr);
    DccHandOver() = {};
    RegisterCommandHandler("DCC", nullptr);
    SetDccOfferHandler(nullptr);
    Win.reset();
    ProcessMessages();
    Ircd.Stop();
  }
  // Until Nick is on the server.
  bool Online(const std::string& Nick) {
    // The peers log on in processes of their own, so this asks repeatedly. Reply 303 lists those
    // of the asked nicks that are online; with one nick asked, a match must directly follow the
    // colon, and an empty list means trying again after a short pause.
    for (int i = 0; i < 100; ++i) {
      Watcher.Send("ISON " + Nick);
      std::string line;
      if (Watcher.WaitFor(LineContains(" 303 "), 2000, &line) && line.find(":" + Nick) != std::string::npos)
        return true;
      PumpFor(100);
    }
    return false;
  }
  // The chat window an offer opened (through the offer timer).
  TMessageWindow* OfferedChat() {
    // Gives null when no window has opened within 10 seconds. It takes any existing window as the
    // answer, so a test should call it before making an offer of its own.
    if (!WaitUntil([&] { return !Windows.empty(); }, 10000)) return nullptr;
    return Windows.back().get();
  }
  // "/DCC CHAT nick" typed in the status view.
  TMessageWindow* Offer(const std::string& Nick) {
    // Returns right after the command without waiting, so the window may exist while the chat is
    // still closed; callers go on with Open.
    Win->ProcessCommand(Win.get(), "/DCC CHAT " + Nick);
    return Windows.empty() ? nullptr : Windows.back().get();
  }
  static bool Open(TMessageWindow* W) {
    return WaitUntil([W] { return !W->FDccClosed; }, 10000);
  }
  // The cast holds because the maker above gives each chat window a ChatView.
  static ChatView& ViewOf(TMessageWindow* W) { return *static_cast<ChatView*>(W->View()); }

  TNgircdFixture Ircd;
  NoView Status;
  std::unique_ptr<TServerWindow> Win;
  TRawIrcClient Watcher;
  std::vector<std::unique_ptr<ChatView>> Views;
  std::vector<std::unique_ptr<TMessageWindow>> Windows;
};

// --- weechat-headless ---------------------------------------------------------

class WeechatPeer {
 public:
  bool Start(int IrcPort) {
    FHome = FProcess.MakeFolder("home");
    FProcess.MakeFolder("home/dl");
    // Chats are accepted automatically, so our offer needs no command at the peer. A flush delay
    // of 0 puts log lines on disk at once, which Logs relies on, and the anti-flood delays are off
    // so that commands go out immediately. The server name "t" and the nick "peer" return in the
    // buffer names and window lines the tests use.
    const std::string run =
        "/set logger.file.flush_delay 0;/set xfer.file.auto_accept_chats on;"
        "/set irc.server_default.anti_flood_prio_high 0;"
        "/set irc.server_default.anti_flood_prio_low 0;/server add t 127.0.0.1/" +
        std::to_string(IrcPort) + " -notls -nicks=peer;/connect t";
    return FProcess.Start({"weechat-headless", "--dir", FHome, "--run-command", run}, 0);
  }
  // One line into its FIFO (waits for the FIFO to appear).
  bool Command(const std::string& Line) {
    std::string fifo;
    WaitUntil(
        [&] {
          QDir dir(QString::fromStdString(FHome));
          // The FIFO's name has a changing suffix, hence the pattern. QDir::System is needed
          // because a FIFO is not a regular file and would not be listed as one.
          const QStringList found = dir.entryList({"weechat_fifo_*"}, QDir::System);
          if (!found.isEmpty()) fifo = FHome + "/" + found.first().toStdString();
          return !fifo.empty();
        },
        10000);
    if (fifo.empty()) return false;
    // With O_NONBLOCK, opening a FIFO that nobody reads fails at once instead of blocking the
    // test.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string bytes = Line + "\n";
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    return ok;
  }
  std::string Logs() const { return AllFilesBelow(FHome + "/logs"); }
  std::string Output() const { return FProcess.Output(); }

 private:
  TPeerProcess FProcess;
  std::string FHome;
};

TEST_F(DccChatPeers, WeechatAcceptsOurOfferAndLinesGoBothWays) {
  WeechatPeer peer;
  ASSERT_TRUE(peer.Start(Ircd.Port())) << peer.Output();
  ASSERT_TRUE(Online("peer")) << peer.Output();
  TMessageWindow* w = Offer("peer");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Open(w)) << peer.Output();
  w->HandleInput("hello from vemba", false);
  ASSERT_TRUE(WaitUntil([&] { return peer.Logs().find("hello from vemba") != std::string::npos; }, 10000))
      << peer.Logs();
  // The part before " *" names the weechat buffer that gets the text: here the DCC chat with vemba
  // on server "t".
  ASSERT_TRUE(peer.Command("xfer.irc_dcc.t.vemba *hello from weechat"));
  EXPECT_TRUE(WaitUntil([&] { return ViewOf(w).Has("\x13<peer> hello from weechat"); }, 10000))
      << ::testing::PrintToString(ViewOf(w).Lines);
}

TEST_F(DccChatPeers, WeOpenTheChatWeechatOffersAndLinesGoBothWays) {
  WeechatPeer peer;
  ASSERT_TRUE(peer.Start(Ircd.Port())) << peer.Output();
  ASSERT_TRUE(Online("peer")) << peer.Output();
  // Goes to the server buffer, because no chat buffer exists yet.
  ASSERT_TRUE(peer.Command("irc.server.t */dcc chat vemba"));
  TMessageWindow* w = OfferedChat();
  ASSERT_NE(w, nullptr) << peer.Logs();
  ASSERT_TRUE(Open(w)) << peer.Logs();
  w->HandleInput("answer from vemba", false);
  ASSERT_TRUE(WaitUntil([&] { return peer.Logs().find("answer from vemba") != std::string::npos; }, 10000))
      << peer.Logs();
  ASSERT_TRUE(peer.Command("xfer.irc_dcc.t.vemba *offered by weechat"));
  EXPECT_TRUE(WaitUntil([&] { return ViewOf(w).Has("\x13<peer> offered by weechat"); }, 10000))
      << ::testing::PrintToString(ViewOf(w).Lines) << peer.Logs();
}

// --- irssi in tmux ----------------------------------------------------------------

TEST_F(DccChatPeers, IrssiAcceptsOurOfferAndLinesGoBothWays) {
  TIrssiPeer peer;
  ASSERT_TRUE(peer.Start(Ircd.Port()));
  ASSERT_TRUE(Online("irpeer"));
  TMessageWindow* w = Offer("irpeer");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Open(w));
  w->HandleInput("hello irssi", false);
  ASSERT_TRUE(WaitUntil([&] { return peer.Logs().find("hello irssi") != std::string::npos; }, 10000))
      << peer.Logs();
  // In irssi a target starting with "=" is the DCC chat with that nick, so the line does not
  // travel through the server.
  ASSERT_TRUE(peer.Type("/msg =vemba hello from irssi"));
  EXPECT_TRUE(WaitUntil([&] { return ViewOf(w).Has("\x13<irpeer> hello from irssi"); }, 10000))
      << ::testing::PrintToString(ViewOf(w).Lines);
}

TEST_F(DccChatPeers, WeOpenTheChatIrssiOffersAndLinesGoBothWays) {
  TIrssiPeer peer;
  ASSERT_TRUE(peer.Start(Ircd.Port()));
  ASSERT_TRUE(Online("irpeer"));
  ASSERT_TRUE(peer.Type("/dcc chat vemba"));
  TMessageWindow* w = OfferedChat();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Open(w));
  w->HandleInput("answer to irssi", false);
  ASSERT_TRUE(WaitUntil([&] { return peer.Logs().find("answer to irssi") != std::string::npos; }, 10000))
      << peer.Logs();
  ASSERT_TRUE(peer.Type("/msg =vemba offered by irssi"));
  EXPECT_TRUE(WaitUntil([&] { return ViewOf(w).Has("\x13<irpeer> offered by irssi"); }, 10000))
      << ::testing::PrintToString(ViewOf(w).Lines);
}

// --- a raw partner on loopback --------------------------------------------------------

TEST_F(DccChatPeers, ARawPartnersLineOf100000BytesWithoutLfIsCutAndTheChatGoesOn) {
  TRawIrcClient bob;
  ASSERT_TRUE(bob.Connect(Ircd.Port()) && bob.Register("bob"));
  TMessageWindow* w = Offer("bob");
  ASSERT_NE(w, nullptr);
  std::string offer;
  ASSERT_TRUE(bob.WaitFor(LineContains("DCC CHAT chat "), 10000, &offer));
  const size_t at = offer.find("DCC CHAT chat ");
  // "DCC CHAT chat " is 14 characters long, so p starts at the address and each NextToken call
  // moves it on. It points into offer, which must stay unchanged while p is in use.
  const char* p = offer.c_str() + at + 14;
  NextToken(p, WordDelims);  // the address: ours, 127.0.0.1
  const int port = std::stoi(NextToken(p, WordDelims));
  // The test plays the partner's side itself: bob only receives the offer over IRC, and this
  // socket carries the chat.
  const int fd = ConnectToLoopback(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(Open(w));
  std::string big(100000, 'z');
  ASSERT_EQ(::write(fd, big.data(), big.size()), ssize_t(big.size()));
  // The line has to appear although no LF has arrived, which shows that the window cuts it rather
  // than waiting for its end.
  ASSERT_TRUE(WaitUntil(
      [&] { return !ViewOf(w).Lines.empty() && ViewOf(w).Lines.back().rfind("\x13<bob> zz", 0) == 0; },
      10000));
  // The first "zz" and its line end finish the overlong line, and "still here" is the next line,
  // which must come through intact.
  const std::string tail = "zz\r\nstill here\r\n";
  ASSERT_EQ(::write(fd, tail.data(), tail.size()), ssize_t(tail.size()));
  EXPECT_TRUE(WaitUntil([&] { return ViewOf(w).Has("\x13<bob> still here"); }, 10000));
  EXPECT_FALSE(w->FDccClosed);
  int shownLong = 0;
  // Each comparison adds 0 or 1. A total of 1 means the rest of the long line was dropped and not
  // shown as further lines.
  for (const std::string& l : ViewOf(w).Lines) shownLong += l.rfind("\x13<bob> z", 0) == 0;
  EXPECT_EQ(shownLong, 1);
  w->HandleInput("reply", false);
  std::string got;
  char buffer[64];
  WaitUntil(
      [&] {
        // MSG_DONTWAIT lets each poll return at once, so the time limit still applies when nothing
        // comes. The bytes are gathered until CRLF because TCP may deliver the reply in pieces.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) got.append(buffer, size_t(n));
        return got.find("\r\n") != std::string::npos;
      },
      5000);
  EXPECT_EQ(got, "reply\r\n");
  ::close(fd);
  // Closing the partner's socket must be noticed by the window and mark its chat as closed.
  EXPECT_TRUE(WaitUntil([&] { return w->FDccClosed; }, 5000));
}

}  // namespace
}  // namespace vemba::test
