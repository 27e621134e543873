// The finger session against fingerd on loopback and against a scripted
// peer of the test's own (replies cut across reads, replies without line
// feeds), and name look-ups of "localhost" and 127.0.0.1 with ON DNS.

#include "services/finger.h"

#include "server/automation_seam.h"
#include "server/servwin.h"
#include "support/fake_link.h"
#include "support/peer_process.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace vemba {
namespace {

using test::WaitUntil;

// Drives a finger session and its DNS look-ups and checks the exact lines they hand to a view
// callback. A finger test points the session's Port at a peer on loopback, starts the query and
// waits until the session is no longer busy before it reads the recorded lines. The peer is either
// fingerd or a thread that plays back fixed chunks. The look-up tests read their lines straight
// after the call, since the look-up is expected to be over when it returns. A lone "-" is the
// separator expected at the end of a request, whether it succeeds, fails or is refused.
struct TRecordedView {
  std::vector<std::string> Lines;
  TFingerView View() {
    // The callback holds a plain pointer to this object, so the recorder must stay alive and in
    // place for as long as a session can still call it.
    return [this](const std::string& Line) { Lines.push_back(Line); };
  }
  bool Has(const std::string& Line) const {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
  }
  bool HasPrefix(const std::string& Prefix) const {
    // With a start position of 0, rfind can match only at the front of the line, which makes this
    // a starts-with test.
    return std::any_of(Lines.begin(), Lines.end(),
                       [&](const std::string& L) { return L.rfind(Prefix, 0) == 0; });
  }
};

// fingerd under socat on a free loopback port; skipped where fingerd is missing.
class TFingerd {
 public:
  bool Start() {
    // The check comes before a port is taken or a process started, so false here simply lets the
    // test skip.
    if (access("/usr/sbin/in.fingerd", X_OK) != 0) return false;
    Port = test::FreeLoopbackPort();
    // With fork, socat hands each connection to a child and goes on listening, so one connection
    // does not use up the server.
    return Peer.Start({"socat", "TCP-LISTEN:" + std::to_string(Port) + ",bind=127.0.0.1,reuseaddr,fork",
                       "EXEC:/usr/sbin/in.fingerd -l"},
                      Port);
  }
  int Port = 0;
  test::TPeerProcess Peer;
};

// A peer of the test's own: accepts one connection, records the query line,
// writes each of Chunks with a pause between, and closes.
class TScriptedFingerPeer {
 public:
  // The listener is opened before the thread starts: FListen is then settled before Run reads it,
  // and a client can connect even if the thread has not yet reached accept.
  explicit TScriptedFingerPeer(std::vector<std::string> Chunks) : FChunks(std::move(Chunks)) {
    FListen = test::ListenOnLoopback(Port);
    FThread = std::thread([this] { Run(); });
  }
  // The join waits for Run, which blocks in accept until a client arrives, so a test that creates
  // a peer must also connect to it. The listener is closed only afterwards, when the thread can no
  // longer be using it.
  ~TScriptedFingerPeer() {
    FThread.join();
    if (FListen >= 0) ::close(FListen);
  }
  std::string Query() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FQuery;
  }
  int Port = 0;

 private:
  void Run() {
    int fd = ::accept(FListen, nullptr, nullptr);
    if (fd < 0) return;
    std::string query;
    // Reading byte by byte stops exactly at the line feed. A client that closes early ends the
    // loop too, and the query then holds what had arrived.
    char c;
    while (query.find('\n') == std::string::npos && ::recv(fd, &c, 1, 0) == 1) query += c;
    {
      // Query() runs on the test's thread, hence the lock. The query is stored before the first
      // chunk goes out, so a test that has waited for the whole reply finds it complete.
      std::lock_guard<std::mutex> lock(FMutex);
      FQuery = query;
    }
    // MSG_NOSIGNAL matters when the session has already gone: without it, writing to the closed
    // connection could end the test process with SIGPIPE.
    for (const std::string& chunk : FChunks) {
      ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      // Without the pause TCP could merge the chunks into one read, and the cuts between them
      // would no longer be tested.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ::close(fd);
  }
  std::vector<std::string> FChunks;
  int FListen = -1;
  std::mutex FMutex;
  std::string FQuery;
  std::thread FThread;
};

TEST(FingerSessionTest, FingersRootAtFingerdAndRemembersTheAddress) {
  TFingerd fingerd;
  if (!fingerd.Start()) GTEST_SKIP() << "fingerd is not installed";
  test::TSettingsFolder folder;
  TFingerSession session;
  session.Port = static_cast<std::uint16_t>(fingerd.Port);
  TRecordedView view;
  session.StartFinger(view.View(), "~root@127.0.0.1");
  EXPECT_TRUE(session.Busy());
  ASSERT_TRUE(WaitUntil([&] { return !session.Busy(); }, 10000));
  // Guards the fixed indexes below as well as size() - 2; a short reply stops the test here
  // instead of reading past the vector.
  ASSERT_GE(view.Lines.size(), 4u);
  EXPECT_EQ(view.Lines[0],
            "\x10"
            "Connecting to 127.0.0.1");
  EXPECT_EQ(view.Lines[1], "-");
  EXPECT_EQ(view.Lines[2],
            "\x10"
            "Finger client connected to   (127.0.0.1)");
  // The whole reply is joined only for the failure message.
  std::string all;
  for (const std::string& line : view.Lines) all += line + "\n";
  EXPECT_TRUE(
      view.HasPrefix("\x10"
                     "Login: root"))
      << all;
  EXPECT_EQ(view.Lines[view.Lines.size() - 2],
            "\x10"
            "Process Complete");
  EXPECT_EQ(view.Lines.back(), "-");
  EXPECT_EQ(session.StateText(), "Idle");
  EXPECT_EQ(session.History(), std::vector<std::string>{"root@127.0.0.1"});
}

// One session serves all the cases, so an address error that left it busy would also spoil the
// next case. An empty address and a lone "~" count as the same mistake, while "root" names a
// person but no host.
TEST(FingerSessionTest, AddressErrorsAreShownAndLeaveTheSessionIdle) {
  struct Case {
    std::string Address;
    std::vector<std::string> Lines;
  } cases[] = {
      {"",
       {"\x0f"
        "Please supply a person to finger",
        "\x0f"
        "Format is user@host",
        "-"}},
      {"~",
       {"\x0f"
        "Please supply a person to finger",
        "\x0f"
        "Format is user@host",
        "-"}},
      {"root",
       {"\x0f"
        "No Local Host names allowed",
        "\x0f"
        "Format is user@host",
        "-"}},
  };
  TFingerSession session;
  for (const Case& c : cases) {
    TRecordedView view;
    session.StartFinger(view.View(), c.Address);
    EXPECT_EQ(view.Lines, c.Lines) << c.Address;
    EXPECT_FALSE(session.Busy());
  }
}

TEST(FingerSessionTest, AnOpenThatFailsShowsItsErrorBeforeTheSeparator) {
  TFingerSession session;
  TRecordedView view;
  // The top-level name "invalid" is reserved and never resolves. Nothing waits after this call, so
  // the failure has to be reported before StartFinger returns.
  session.StartFinger(view.View(), "joe@no-such-host.invalid");
  ASSERT_EQ(view.Lines.size(), 3u);
  EXPECT_EQ(view.Lines[0],
            "\x10"
            "Connecting to no-such-host.invalid");
  // Only the leading byte is compared; the wording of the error is left open.
  EXPECT_EQ(view.Lines[1][0], '\x0f') << view.Lines[1];
  EXPECT_EQ(view.Lines[2], "-");
  EXPECT_FALSE(session.Busy());
}

TEST(FingerSessionTest, RepliesCutAcrossReadsShowWholeLinesAndATailWithoutLineFeedIsDropped) {
  // The first line feed arrives in the second chunk, so "first li" must be kept and joined with
  // "ne\r". The third chunk has no line feed and is still pending when the peer closes.
  TScriptedFingerPeer peer({"first li", "ne\r\nsecond\n", "never shown"});
  TFingerSession session;
  session.Port = static_cast<std::uint16_t>(peer.Port);
  TRecordedView view;
  session.StartFinger(view.View(), "@127.0.0.1");
  ASSERT_TRUE(WaitUntil([&] { return !session.Busy(); }, 10000));
  // With no user before the "@", the query is just the space and the line end.
  EXPECT_EQ(peer.Query(), " \r\n");
  // Lines are cut at the line feed alone, so the carriage return before it stays in the shown
  // text.
  EXPECT_TRUE(
      view.Has("\x10"
               "first line\r"));
  EXPECT_TRUE(
      view.Has("\x10"
               "second"));
  EXPECT_FALSE(
      view.HasPrefix("\x10"
                     "never"));
  EXPECT_TRUE(
      view.Has("\x10"
               "Process Complete"));
}

TEST(FingerSessionTest, AReplyWithoutLineFeedsIsShownInBoundedPieces) {
  // One line of 5000 characters, whose line feed comes only at the very end.
  TScriptedFingerPeer peer({std::string(5000, 'x') + "\n"});
  TFingerSession session;
  session.Port = static_cast<std::uint16_t>(peer.Port);
  TRecordedView view;
  session.StartFinger(view.View(), "joe@127.0.0.1");
  ASSERT_TRUE(WaitUntil([&] { return !session.Busy(); }, 10000));
  EXPECT_EQ(peer.Query(), "joe \r\n");
  std::size_t shown = 0;
  for (const std::string& line : view.Lines) {
    // The session's own messages contain no "x", so this keeps only the pieces of the reply.
    if (line.find('x') == std::string::npos) continue;
    EXPECT_LE(line.size(), TFingerSession::PendingLimit + 1);
    // Each piece carries one leading control byte. It is taken off here and allowed for in the
    // limit above, so the sum must come to exactly 5000, with nothing lost or shown twice.
    shown += line.size() - 1;
  }
  EXPECT_EQ(shown, 5000u);
}

TEST(FingerSessionTest, HistoryMovesARepeatToTheTopAndHoldsTwentyFive) {
  test::TSettingsFolder folder;
  std::vector<std::string> history;
  for (int i = 0; i < MaxFingerHistory; ++i) history.push_back("u" + std::to_string(i) + "@h");
  {
    TFingerSession session;
    session.SetHistory(history);
    // A repeat moves to the top.
    TScriptedFingerPeer peer({"ok\n"});
    session.Port = static_cast<std::uint16_t>(peer.Port);
    TRecordedView view;
    // The address is stored in lower case. It differs from the seeded "u7@h" in its host, so it is
    // a 26th entry: u24@h falls off the end and u23@h becomes the last.
    session.StartFinger(view.View(), "U7@127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return !session.Busy(); }, 10000));
    ASSERT_EQ(session.History().size(), 25u);
    EXPECT_EQ(session.History().front(), "u7@127.0.0.1");
    EXPECT_EQ(session.History().back(), "u23@h") << "the 26th address pushed the oldest out";
    session.SaveHistory();
  }
  // The saved list is written out and the cache dropped before a second session loads it, so the
  // result comes from the settings file and not from memory.
  FlushPrivateProfile("DIVODEVE.INI");
  ResetProfileCache();
  TFingerSession again;
  again.LoadHistory();
  ASSERT_EQ(again.History().size(), 25u);
  EXPECT_EQ(again.History().front(), "u7@127.0.0.1");
}

TEST(FingerSessionTest, ASecondRequestWhileOneRunsGetsTheBusyMessage) {
  TScriptedFingerPeer peer({"slow\n"});
  TFingerSession session;
  session.Port = static_cast<std::uint16_t>(peer.Port);
  TRecordedView first, second;
  session.StartFinger(first.View(), "joe@127.0.0.1");
  // The finger request is still open, as nothing has waited for it yet. The refusal goes to the
  // second view only, and the first request must still finish normally.
  session.StartDnsLookup(nullptr, second.View(), "localhost");
  EXPECT_EQ(second.Lines, (std::vector<std::string>{"\x0f"
                                                    "Busy... wait for process to finish.",
                                                    "-"}));
  ASSERT_TRUE(WaitUntil([&] { return !session.Busy(); }, 10000));
  EXPECT_TRUE(
      first.Has("\x10"
                "slow"));
}

TEST(DnsLookupTest, ResolvesLocalhostBothWays) {
  TFingerSession session;
  struct Case {
    std::string Address, Looking;
  } cases[] = {{"localhost", "localhost"}, {"127.0.0.1", "127.0.0.1"}, {"user@127.0.0.1", "127.0.0.1"}};
  for (const Case& c : cases) {
    TRecordedView view;
    session.StartDnsLookup(nullptr, view.View(), c.Address);
    EXPECT_FALSE(session.Busy());
    ASSERT_EQ(view.Lines.size(), 5u) << c.Address;
    EXPECT_EQ(view.Lines[0],
              "\x10"
              "Looking up " +
                  c.Looking + "...");
    EXPECT_EQ(view.Lines[1],
              "\x10"
              "Name: localhost");
    EXPECT_EQ(view.Lines[2],
              "\x10"
              "Address: 127.0.0.1");
    EXPECT_EQ(view.Lines[3],
              "\x10"
              "Process Complete");
    EXPECT_EQ(view.Lines[4], "-");
  }
}

TEST(DnsLookupTest, AFailedLookupShowsTheErrorAndASeparator) {
  TFingerSession session;
  TRecordedView view;
  session.StartDnsLookup(nullptr, view.View(), "no-such-host.invalid");
  ASSERT_EQ(view.Lines.size(), 3u);
  // The error takes the place of the result, and no "Process Complete" follows it.
  EXPECT_EQ(view.Lines[1].substr(0, 1), "\x0f");
  EXPECT_EQ(view.Lines[2], "-");
  EXPECT_FALSE(session.Busy());
}

// Matches "ON DNS" and records what the event was raised with.
class TDnsEventAutomation final : public TAutomation {
 public:
  TEventQuery Query;
  TCommandVariables Vars;
  std::string Command = "/echo $ipname:-";
  bool MatchEvent(TServerWindow&, const TEventQuery& Q, std::string& Out) override {
    if (Q.EventName != "ON DNS") return false;
    Query = Q;
    Out = Command;
    return true;
  }
  // Keeps a copy of the variables the command runs with, then returns false so that the command is
  // not taken for an alias.
  bool ExpandAlias(TServerWindow&, TCommandSender, const std::vector<std::string>&, const std::string&,
                   TCommandVariables& V) override {
    Vars = V;
    return false;
  }
};

TEST(DnsLookupTest, TheServerWindowGetsOnDnsWhichCanSwitchTheDefaultDisplayOff) {
  TDnsEventAutomation automation;
  SetAutomation(&automation);
  test::RecordingView status;
  auto server = test::MakeTestServerWindow(status, "irc.test.local");
  TFingerSession session;
  TRecordedView view;
  session.StartDnsLookup(server.get(), view.View(), "ident@127.0.0.1");
  // The automation is a local object, so the global pointer to it is cleared before the test can
  // leave scope.
  SetAutomation(nullptr);
  EXPECT_EQ(automation.Query.SenderMask, "*!*@localhost");
  // The null checks are ASSERTs because the next line dereferences the pointer.
  ASSERT_NE(automation.Vars.Value("ipname"), nullptr);
  EXPECT_EQ(*automation.Vars.Value("ipname"), "localhost");
  ASSERT_NE(automation.Vars.Value("ipaddress"), nullptr);
  EXPECT_EQ(*automation.Vars.Value("ipaddress"), "127.0.0.1");
  // With this event command the "Name:" and "Address:" lines are missing, while the opening and
  // closing lines stay.
  EXPECT_EQ(view.Lines, (std::vector<std::string>{"\x10"
                                                  "Looking up 127.0.0.1...",
                                                  "\x10"
                                                  "Process Complete",
                                                  "-"}));
}

// The session or the server window goes while a look-up lets the loop run,
// or while a finger query is connecting: nothing is touched afterwards.
TEST(FingerLifetimeTest, TheSessionOrTheServerWindowGoingDuringAWaitIsSurvived) {
  {
    auto session = std::make_unique<TFingerSession>();
    TRecordedView view;
    // A zero timer fires at the next turn of the loop, which here happens inside StartDnsLookup,
    // so the session is destroyed in the middle of its own call.
    QTimer::singleShot(0, [&] { session.reset(); });
    // The unique_ptr becomes empty during the call, so the call is made through a plain pointer.
    // The null check afterwards proves that the timer did fire inside it.
    TFingerSession* raw = session.get();
    raw->StartDnsLookup(nullptr, view.View(), "localhost");
    EXPECT_EQ(session, nullptr);
  }
  {
    TDnsEventAutomation automation;
    SetAutomation(&automation);
    test::RecordingView status;
    auto server = test::MakeTestServerWindow(status, "irc.test.local");
    TFingerSession session;
    TRecordedView view;
    QTimer::singleShot(0, [&] { server.reset(); });
    session.StartDnsLookup(server.get(), view.View(), "localhost");
    SetAutomation(nullptr);
    EXPECT_EQ(server, nullptr);
    EXPECT_TRUE(automation.Query.EventName.empty()) << "no event for a window that is gone";
    // Losing the window cancels only the event; the look-up still shows its result.
    EXPECT_TRUE(
        view.Has("\x10"
                 "Name: localhost"));
    EXPECT_FALSE(session.Busy());
  }
  {
    TScriptedFingerPeer peer({"late\n"});
    auto session = std::make_unique<TFingerSession>();
    session->Port = static_cast<std::uint16_t>(peer.Port);
    TRecordedView view;
    session->StartFinger(view.View(), "joe@127.0.0.1");
    session.reset();
    // Gives the peer time to accept and send its reply, so a callback still attached to the
    // deleted session would show up.
    test::PumpFor(300);
    EXPECT_FALSE(
        view.Has("\x10"
                 "late"));
  }
}

// A connect that gets no answer (the peer's accept queue is full) ends
// with the time-out message and leaves the session idle.
TEST(FingerLifetimeTest, AConnectWithoutAnswerTimesOut) {
  int port = 0;
  const int listener = test::ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  ::listen(listener, 0);
  std::vector<int> fillers;
  // These connects are non-blocking and are never accepted. They fill the queue that the second
  // listen call shrank, so the session's own connect gets no answer.
  for (int i = 0; i < 4; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  test::PumpFor(100);
  TFingerSession session;
  session.Port = static_cast<std::uint16_t>(port);
  session.TimeOutSeconds = 1;
  TRecordedView view;
  session.StartFinger(view.View(), "joe@127.0.0.1");
  const bool done = WaitUntil(
      [&] {
        // The test drives the time-out check itself on every poll; with TimeOutSeconds at 1 it
        // should fire well within the 10 seconds allowed.
        TSockCtrl::TimeOutTick();
        return !session.Busy();
      },
      10000);
  // The sockets are closed before the skip below can leave the test.
  for (int fd : fillers) ::close(fd);
  ::close(listener);
  // A missing time-out message alone does not skip the test: the view must also show that the
  // connect succeeded. Any other outcome goes on to the checks and fails there.
  if (!done || !view.Has("\x0f"
                         "Connection timed out")) {
    // The system took the connection after all (a larger accept queue).
    if (view.Has("\x10"
                 "Finger client connected to   (127.0.0.1)"))
      GTEST_SKIP() << "the connect was answered";
  }
  EXPECT_TRUE(done);
  EXPECT_TRUE(
      view.Has("\x0f"
               "Connection timed out"));
  EXPECT_EQ(session.StateText(), "Idle");
}

}  // namespace
}  // namespace vemba
