/*
 * Runs the WinSock-style calls over real loopback sockets and checks which window messages they
 * cause, how many, and with what error. The fixture opens a listener and a connected pair, whose
 * notifications gather in a Recorder as the event loop runs. Since delivery depends on that loop,
 * tests wait for a message they expect and idle for a while to show that one does not come. Counts
 * run from the Recorder's creation, so a repeat is awaited as a higher total. The direct-read
 * tests then move a socket to a window of their own, and the rest cover error numbers, look-ups,
 * start-up and addresses.
 */
#include "platform/winsock.h"
#include "support/test_support.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <cstring>
#include <chrono>
#include <ctime>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

using namespace vemba;

namespace {

using test::IdleFor;
using test::ProcessCpuSeconds;

// Two separate messages let one window tell socket notifications from look-up completions.
constexpr UINT WM_TESTSOCKET = WM_USER + 500;
constexpr UINT WM_TESTLOOKUP = WM_USER + 501;

struct Note {
  TSocket s;
  unsigned event, error;
};

// A hidden window that records every notification and look-up completion.
struct Recorder {
  // Kept in order of arrival, which last() and the look-up tests' indexes rely on.
  std::vector<Note> notes;
  std::vector<std::pair<TAsyncHandle, unsigned>> lookups;  // handle, error
  HWND wnd;
  Recorder()
      : wnd(AllocateHWnd([this](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          // The message's wParam is the socket handle; its lParam packs the event and the error
          // together.
          if (m == WM_TESTSOCKET)
            notes.push_back({TSocket(wp), WSAGETSELECTEVENT(lp), WSAGETSELECTERROR(lp)});
          if (m == WM_TESTLOOKUP) lookups.push_back({TAsyncHandle(wp), WSAGETASYNCERROR(lp)});
          return 0;
        })) {}
  ~Recorder() { DeallocateHWnd(wnd); }
  int count(TSocket s, unsigned event) const {
    int n = 0;
    // Each comparison adds 0 or 1, so this counts matches on both socket and event.
    for (const Note& x : notes) n += x.s == s && x.event == event;
    return n;
  }
  bool waitFor(TSocket s, unsigned event, int times = 1) {
    // The total includes messages already seen: after one FD_READ, asking for 2 waits for just one
    // more.
    return test::WaitUntil([&] { return count(s, event) >= times; }, 5000);
  }
  // Searches from the newest note backwards. The pointer goes stale once another note is pushed,
  // and it is null when nothing matches, so tests wait for the event before using it.
  const Note* last(TSocket s, unsigned event) const {
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
      if (it->s == s && it->event == event) return &*it;
    return nullptr;
  }
};

// The port is stored as given, so callers convert it or pass on one that a socket reported. Port 0
// asks the system to pick a free one.
TSockAddrIn Loopback(std::uint16_t PortNetOrder) {
  TSockAddrIn a;
  a.Addr = WsInetAddr("127.0.0.1");
  a.Port = PortNetOrder;
  return a;
}

class WinSockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSAData d;
    ASSERT_EQ(WSAStartup(0x0101, d), 0);
  }
  void TearDown() override {
    // The results are ignored, because a test may already have closed a handle that is still
    // listed.
    for (TSocket s : opened) WsCloseSocket(s);
  }
  // Returns its argument so that it can wrap the call that creates the socket.
  TSocket track(TSocket s) {
    EXPECT_NE(s, INVALID_SOCKET);
    opened.push_back(s);
    return s;
  }
  // A listening socket on a free loopback port that reports to rec.
  TSocket listener(Recorder& rec) {
    TSocket l = track(WsSocket());
    EXPECT_EQ(WsBind(l, Loopback(0)), 0);
    EXPECT_EQ(WSAAsyncSelect(l, rec.wnd, WM_TESTSOCKET, FD_ACCEPT | FD_CLOSE), 0);
    EXPECT_EQ(WsListen(l, 5), 0);
    TSockAddrIn a;
    // The bind asked for port 0, so the real port has to be read back here; pair() and the tests
    // connect to it through the port member.
    EXPECT_EQ(WsGetSockName(l, a), 0);
    port = a.Port;
    return l;
  }
  // Connects a client to the listener and accepts it; both report to rec.
  std::pair<TSocket, TSocket> pair(Recorder& rec, long clientEvents, long serverEvents) {
    TSocket l = listener(rec);
    TSocket c = track(WsSocket());
    // FD_CONNECT is added whatever the caller asks for, because the wait at the end of this method
    // needs it.
    EXPECT_EQ(WSAAsyncSelect(c, rec.wnd, WM_TESTSOCKET, clientEvents | FD_CONNECT), 0);
    // A selected socket does not block: connect reports WSAEWOULDBLOCK at once and the outcome
    // follows as FD_CONNECT.
    EXPECT_EQ(WsConnect(c, Loopback(port)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_TRUE(rec.waitFor(l, FD_ACCEPT));
    TSockAddrIn peer;
    TSocket a = track(WsAccept(l, &peer));
    EXPECT_EQ(WsInetNtoa(peer.Addr), "127.0.0.1");
    // The accepted socket gets its own event mask; the listener's held only FD_ACCEPT and
    // FD_CLOSE.
    EXPECT_EQ(WSAAsyncSelect(a, rec.wnd, WM_TESTSOCKET, serverEvents), 0);
    EXPECT_TRUE(rec.waitFor(c, FD_CONNECT));
    // The client comes first, the accepted end second.
    return {c, a};
  }
  std::vector<TSocket> opened;
  std::uint16_t port = 0;
};

TEST_F(WinSockTest, ReadIsPostedOnceUntilARecvAndAgainWhileDataRemains) {
  Recorder rec;
  auto [c, a] = pair(rec, FD_READ | FD_WRITE | FD_CLOSE, FD_READ | FD_WRITE | FD_CLOSE);
  EXPECT_EQ(rec.last(c, FD_CONNECT)->error, 0u);
  ASSERT_EQ(WsSend(c, "hello world", 11), 11);
  ASSERT_TRUE(rec.waitFor(a, FD_READ));
  // Arrives while the first FD_READ is still unanswered, so it must not cause another message.
  ASSERT_EQ(WsSend(c, "!", 1), 1);
  IdleFor(150);
  EXPECT_EQ(rec.count(a, FD_READ), 1) << "no second FD_READ before a recv";

  char buf[64];
  ASSERT_EQ(WsRecv(a, buf, 5), 5);  // data remains: posted again
  ASSERT_TRUE(rec.waitFor(a, FD_READ, 2));
  // Twelve bytes were sent, 11 and then 1. Five are gone, so this read takes the remaining seven
  // and empties the socket.
  ASSERT_EQ(WsRecv(a, buf, sizeof buf), 7);
  EXPECT_EQ(std::string(buf, 7), " world!");
  IdleFor(150);
  EXPECT_EQ(rec.count(a, FD_READ), 2) << "drained: nothing more to post";

  // And the other way round.
  ASSERT_EQ(WsSend(a, "back", 4), 4);
  ASSERT_TRUE(rec.waitFor(c, FD_READ));
  ASSERT_EQ(WsRecv(c, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "back");
}

TEST_F(WinSockTest, WriteIsPostedOnceAfterConnectAndAfterASendThatWouldBlock) {
  Recorder rec;
  auto [c, a] = pair(rec, FD_READ | FD_WRITE | FD_CLOSE, FD_READ | FD_WRITE | FD_CLOSE);
  ASSERT_TRUE(rec.waitFor(c, FD_WRITE));
  ASSERT_TRUE(rec.waitFor(a, FD_WRITE)) << "an accepted socket is writable once selected";
  ASSERT_EQ(WsSend(c, "x", 1), 1);
  IdleFor(100);
  EXPECT_EQ(rec.count(c, FD_WRITE), 1) << "a send that did not block does not re-arm";

  // Fill the pipe until the send would block.
  std::vector<char> block(65536, 'z');
  // Counts what the socket really took, since a send may accept less than a whole block.
  long total = 0;
  // The bound only stops a runaway loop; the normal way out is the send that would block, which is
  // also what arms the next FD_WRITE.
  for (int i = 0; i < 10000; ++i) {
    int n = WsSend(c, block.data(), int(block.size()));
    if (n == SOCKET_ERROR) {
      ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
      break;
    }
    total += n;
  }
  ASSERT_GT(total, 0);
  IdleFor(50);
  EXPECT_EQ(rec.count(c, FD_WRITE), 1) << "nothing drained yet";
  // Drain at the other end; the writer hears FD_WRITE exactly once more.
  std::vector<char> sink(1 << 20);
  long got = 0;
  // The predicate does the draining itself, so each poll makes room for the writer. A read that
  // finds nothing returns SOCKET_ERROR, which must not be added to got. The extra 1 is the "x"
  // sent before the blocks.
  ASSERT_TRUE(test::WaitUntil([&] {
    int n = WsRecv(a, sink.data(), int(sink.size()));
    if (n > 0) got += n;
    return got >= total + 1 && rec.count(c, FD_WRITE) >= 2;
  }));
  IdleFor(50);
  EXPECT_EQ(rec.count(c, FD_WRITE), 2);
}

TEST_F(WinSockTest, CloseIsPostedOnceWhenThePeerHasShutDownAndTheDataIsDrained) {
  Recorder rec;
  auto [c, a] = pair(rec, FD_READ | FD_WRITE | FD_CLOSE, FD_READ | FD_WRITE | FD_CLOSE);
  ASSERT_EQ(WsSend(c, "last words", 10), 10);
  ASSERT_TRUE(rec.waitFor(a, FD_READ));
  // Closes the client while its ten bytes still lie unread at the other end.
  WsCloseSocket(c);
  IdleFor(150);
  EXPECT_EQ(rec.count(a, FD_CLOSE), 0) << "unread data first";
  char buf[64];
  ASSERT_EQ(WsRecv(a, buf, sizeof buf), 10);
  ASSERT_TRUE(rec.waitFor(a, FD_CLOSE));
  EXPECT_EQ(rec.last(a, FD_CLOSE)->error, 0u);
  // Zero marks the end of the stream. Reading it must not bring a second FD_CLOSE, which the idle
  // below would reveal.
  EXPECT_EQ(WsRecv(a, buf, sizeof buf), 0);
  IdleFor(150);
  EXPECT_EQ(rec.count(a, FD_CLOSE), 1);
}

TEST_F(WinSockTest, AResetReachesTheReaderThroughItsRecvAndASendRaisesNoSignal) {
  Recorder rec;
  auto [c, a] = pair(rec, FD_READ | FD_WRITE | FD_CLOSE, FD_READ | FD_WRITE | FD_CLOSE);
  // Makes the close abort the connection with a reset instead of ending it in order.
  ASSERT_EQ(WsSetLingerAbort(c), 0);
  WsCloseSocket(c);
  // The reset shows up as FD_READ, so the reader learns of it from the error of its own recv.
  ASSERT_TRUE(rec.waitFor(a, FD_READ));
  char buf[16];
  EXPECT_EQ(WsRecv(a, buf, sizeof buf), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
  // The connection is gone: a send fails with a WinSock error and no SIGPIPE.
  EXPECT_EQ(WsSend(a, "x", 1), SOCKET_ERROR);
  // EPIPE and ECONNRESET both map to this code, as the error table further down checks.
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(WinSockTest, ConnectOutcomesArriveThroughFdConnect) {
  Recorder rec;
  // A port nobody listens on: bind one and close it again.
  TSocket probe = WsSocket();
  ASSERT_EQ(WsBind(probe, Loopback(0)), 0);
  TSockAddrIn a;
  WsGetSockName(probe, a);
  // Frees the port again, so that the connect below is refused.
  WsCloseSocket(probe);

  TSocket c = track(WsSocket());
  // FD_WRITE is requested too, to show that a failed connect does not announce a writable socket.
  WSAAsyncSelect(c, rec.wnd, WM_TESTSOCKET, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE);
  EXPECT_EQ(WsConnect(c, Loopback(a.Port)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  ASSERT_TRUE(rec.waitFor(c, FD_CONNECT));
  EXPECT_EQ(rec.last(c, FD_CONNECT)->error, unsigned(WSAECONNREFUSED));
  IdleFor(100);
  EXPECT_EQ(rec.count(c, FD_WRITE), 0);
  EXPECT_EQ(rec.count(c, FD_CONNECT), 1);

  // 0.0.0.0 fails at once, as on Windows.
  TSocket z = track(WsSocket());
  // This socket was never selected for events, so the failure has to show in the return value and
  // the last error.
  EXPECT_EQ(WsConnect(z, TSockAddrIn{2, a.Port, 0}), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
}

TEST_F(WinSockTest, AnIgnoredAcceptIsNotPostedAgainAndDoesNotSpin) {
  Recorder rec;
  TSocket l = listener(rec);
  TSocket c1 = track(WsSocket());
  TSocket c2 = track(WsSocket());
  WsConnect(c1, Loopback(port));
  ASSERT_TRUE(rec.waitFor(l, FD_ACCEPT));
  // The kernel completes this connection into the listen backlog without an accept, so two are now
  // pending but only one has been announced.
  WsConnect(c2, Loopback(port));
  // Processor time, not elapsed time: a loop woken over and over by the readable listener would
  // use up most of the idle second.
  double cpu0 = ProcessCpuSeconds();
  IdleFor(1000);
  double cpu = ProcessCpuSeconds() - cpu0;
  EXPECT_EQ(rec.count(l, FD_ACCEPT), 1);
  EXPECT_LT(cpu, 0.25) << "the pending connections must not keep the loop busy";
  // accept re-arms: the second pending connection is posted again.
  TSocket a1 = track(WsAccept(l, nullptr));
  ASSERT_TRUE(rec.waitFor(l, FD_ACCEPT, 2));
  // Takes the last pending connection, so re-arming finds nothing and the count stays at 2.
  track(WsAccept(l, nullptr));
  IdleFor(100);
  EXPECT_EQ(rec.count(l, FD_ACCEPT), 2);
  (void)a1;
}

TEST_F(WinSockTest, AnUnreadReadDoesNotSpinAndHandlesAreNeverReused) {
  Recorder rec;
  auto [c, a] = pair(rec, FD_READ | FD_WRITE | FD_CLOSE, FD_READ | FD_CLOSE);
  WsSend(c, "data nobody reads", 17);
  ASSERT_TRUE(rec.waitFor(a, FD_READ));
  double cpu0 = ProcessCpuSeconds();
  IdleFor(500);
  EXPECT_LT(ProcessCpuSeconds() - cpu0, 0.15);
  EXPECT_EQ(rec.count(a, FD_READ), 1);

  // The descriptor of a closed socket comes back at once from the kernel;
  // the handle never does, and a withdrawn request posts nothing.
  int fd = WsDescriptor(a);
  WSAAsyncSelect(a, rec.wnd, WM_TESTSOCKET, 0);
  WsCloseSocket(a);
  TSocket n = track(WsSocket());
  // POSIX hands out the lowest free descriptor, so the new socket gets the one just released.
  EXPECT_EQ(WsDescriptor(n), fd);
  EXPECT_NE(n, a);
  // The descriptor number is open again, for n, so only the handle check can refuse this call.
  // With no buffer and length 0, nothing else is being tested.
  EXPECT_EQ(WsRecv(a, nullptr, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinSockTest, ADirectReadReachesItsHandlerInThePassThatFoundTheData) {
  // A handler that drains the socket on each FD_READ and, once told to,
  // closes it from inside the notification.
  std::string got;
  int reads = 0;
  bool closeNext = false;
  TSocket a = INVALID_SOCKET;
  HWND wnd = AllocateHWnd([&](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // Until a is set, and again once the handler has closed it, no notification passes this test.
    if (m != WM_TESTSOCKET || TSocket(wp) != a || WSAGETSELECTEVENT(lp) != FD_READ) return 0;
    ++reads;
    char buf[64];
    // Reads until recv returns 0 or an error, so nothing is left over to cause a further FD_READ.
    for (int n; (n = WsRecv(a, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    if (closeNext) {
      WsCloseSocket(a);
      a = INVALID_SOCKET;
    }
    return 0;
  });
  Recorder rec;
  auto [c, accepted] = pair(rec, FD_READ | FD_WRITE | FD_CLOSE, FD_READ | FD_CLOSE);
  a = accepted;
  // Selecting again moves the notifications from the Recorder's window to this handler.
  ASSERT_EQ(WSAAsyncSelect(a, wnd, WM_TESTSOCKET, FD_READ | FD_CLOSE), 0);
  ASSERT_EQ(WsSetDirectRead(a, true), 0);
  // The bytes wait in the socket before the loop runs one pass: a queued
  // FD_READ would reach the handler only in the pass after it.
  auto waiting = [&] {
    // Polls by sleeping, for about five seconds at most, and does not run the event loop, as that
    // could deliver the read before the single pass being measured.
    for (int i = 0; i < 5000; ++i) {
      unsigned long n = 0;
      if (WsBytesAvailable(a, n) == 0 && n > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  for (const char* text : {"first", "second"}) {
    SCOPED_TRACE(text);
    const int before = reads;
    ASSERT_EQ(WsSend(c, text, int(std::strlen(text))), int(std::strlen(text)));
    ASSERT_TRUE(waiting());
    // Exactly one pass: a message that needed a second one would leave reads unchanged.
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, before + 1);
  }
  EXPECT_EQ(got, "firstsecond");
  // Closed inside its own notification: nothing more comes, nothing breaks.
  closeNext = true;
  ASSERT_EQ(WsSend(c, "last", 4), 4);
  ASSERT_TRUE(test::WaitUntil([&] { return a == INVALID_SOCKET; }, 5000));
  // The handler has closed this socket, so it is taken off the list for TearDown.
  opened.erase(std::remove(opened.begin(), opened.end(), accepted), opened.end());
  EXPECT_EQ(got, "firstsecondlast");
  IdleFor(100);
  // One read for each of the three sends, and none after the close.
  EXPECT_EQ(reads, 3);
  DeallocateHWnd(wnd);
}

TEST_F(WinSockTest, ADirectReadSocketLearnsThePeersEndFromItsOwnRecv) {
  // The handler reads as a bulk connection does: until a read comes short.
  // The end it finds becomes one FD_CLOSE; a reset is its recv's error.
  enum class End { ShutDownAfterData, ShutDownAtOnce, Reset };
  const struct {
    End end;
    const char* data;
    int closes;
    int error;
  } cases[] = {
      {End::ShutDownAfterData, "tail", 1, 0},
      {End::ShutDownAtOnce, "", 1, 0},
      {End::Reset, "", 0, WSAECONNRESET},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(int(t.end));
    std::string got;
    int reads = 0, closes = 0, error = 0;
    TSocket a = INVALID_SOCKET;
    HWND wnd = AllocateHWnd([&](UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      if (m != WM_TESTSOCKET || TSocket(wp) != a) return 0;
      if (WSAGETSELECTEVENT(lp) == FD_CLOSE) ++closes;
      if (WSAGETSELECTEVENT(lp) != FD_READ) return 0;
      ++reads;
      char buf[64];
      int n;
      // "tail" is 4 bytes, short of the 64 asked for, so the loop stops without a second recv. The
      // end of the stream is then found by a later notification, whose recv returns 0.
      while ((n = WsRecv(a, buf, sizeof buf)) > 0) {
        got.append(buf, size_t(n));
        if (n < int(sizeof buf)) break;
      }
      // After a short read n is positive, and at the end of the stream it is 0, so only a real
      // failure such as a reset gets in here.
      if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
        error = WSAGetLastError();
        WsCloseSocket(a);
        // Makes the check at the top drop anything that still arrives for the closed handle.
        a = INVALID_SOCKET;
      }
      return 0;
    });
    Recorder rec;
    auto [c, accepted] = pair(rec, FD_READ | FD_WRITE | FD_CLOSE, FD_READ | FD_CLOSE);
    a = accepted;
    ASSERT_EQ(WSAAsyncSelect(a, wnd, WM_TESTSOCKET, FD_READ | FD_CLOSE), 0);
    ASSERT_EQ(WsSetDirectRead(a, true), 0);
    const int len = int(std::strlen(t.data));
    if (len > 0) {
      ASSERT_EQ(WsSend(c, t.data, len), len);
    }
    if (t.end == End::Reset) {
      ASSERT_EQ(WsSetLingerAbort(c), 0);
    }
    WsCloseSocket(c);
    opened.erase(std::remove(opened.begin(), opened.end(), c), opened.end());
    // An orderly end shows in closes and a reset in error, so either one finishes the wait. The
    // idle after it would expose a second FD_CLOSE.
    ASSERT_TRUE(test::WaitUntil([&] { return closes > 0 || error != 0; }, 5000));
    IdleFor(100);
    // Only a handler that met an error has closed the accepted socket; otherwise TearDown still
    // has to.
    if (a == INVALID_SOCKET) opened.erase(std::remove(opened.begin(), opened.end(), accepted), opened.end());
    EXPECT_EQ(got, t.data);
    EXPECT_EQ(closes, t.closes);
    EXPECT_EQ(error, t.error);
    // Nothing spins once the end is known.
    EXPECT_LE(reads, 3);
    DeallocateHWnd(wnd);
  }
}

TEST(WinSockErrors, ErrnoAndLookupCodesMapToWinSockNumbers) {
  struct Case {
    int errnoValue, wsa;
  } cases[] = {
      {ECONNREFUSED, 10061}, {ECONNRESET, 10054},   {ETIMEDOUT, 10060},     {EWOULDBLOCK, 10035},
      {EAGAIN, 10035},       {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049}, {ENETUNREACH, 10051},
      {EHOSTUNREACH, 10065}, {ECONNABORTED, 10053}, {ENOTCONN, 10057},      {EISCONN, 10056},
      {EINPROGRESS, 10036},  {EALREADY, 10037},     {EMFILE, 10024},        {EINVAL, 10022},
      {EACCES, 10013},       {ENOBUFS, 10055},      {EPIPE, 10054},         {ENOTSOCK, 10038},
  };
  // Several errno values may share one number: EWOULDBLOCK and EAGAIN both give 10035, EPIPE and
  // ECONNRESET both 10054.
  for (const Case& c : cases) EXPECT_EQ(WinSockErrorFromErrno(c.errnoValue), c.wsa) << c.errnoValue;
  EXPECT_EQ(WinSockErrorFromLookup(EAI_NONAME, 0), 11001);
  EXPECT_EQ(WinSockErrorFromLookup(EAI_AGAIN, 0), 11002);
  EXPECT_EQ(WinSockErrorFromLookup(EAI_FAIL, 0), 11003);
  // With EAI_SYSTEM the cause lies in the second argument, so ECONNREFUSED gives 10061 as it does
  // in the table.
  EXPECT_EQ(WinSockErrorFromLookup(EAI_SYSTEM, ECONNREFUSED), 10061);
  // Packing an event with an error and taking them apart again must return both unchanged.
  EXPECT_EQ(WSAGETSELECTEVENT(WSAMAKESELECTREPLY(FD_CLOSE, 10054)), unsigned(FD_CLOSE));
  EXPECT_EQ(WSAGETSELECTERROR(WSAMAKESELECTREPLY(FD_CLOSE, 10054)), 10054u);
}

TEST_F(WinSockTest, LookUpsRunOffTheUiThreadAndPostTheirCompletion) {
  Recorder rec;
  // Shared ownership lets the result area outlive either side while the look-up runs in the
  // background.
  auto area = std::make_shared<TLookupResult>();
  TAsyncHandle h = WSAAsyncGetHostByName(rec.wnd, WM_TESTLOOKUP, "localhost", area);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(test::WaitUntil([&] { return !rec.lookups.empty(); }));
  // The completion carries the handle that the call returned, which is how a caller matches
  // answers to requests.
  EXPECT_EQ(rec.lookups[0], std::make_pair(h, 0u));
  ASSERT_FALSE(area->Addresses.empty());
  EXPECT_EQ(WsInetNtoa(area->Addresses[0]), "127.0.0.1");

  auto none = std::make_shared<TLookupResult>();
  TAsyncHandle h2 = WSAAsyncGetHostByName(rec.wnd, WM_TESTLOOKUP, "no-such-host.invalid", none);
  ASSERT_TRUE(test::WaitUntil([&] { return rec.lookups.size() == 2; }));
  EXPECT_EQ(rec.lookups[1], std::make_pair(h2, unsigned(WSAHOST_NOT_FOUND)));

  auto dotted = std::make_shared<TLookupResult>();
  // A dotted address needs no name look-up, yet its completion is still posted as a message.
  WSAAsyncGetHostByName(rec.wnd, WM_TESTLOOKUP, "127.0.0.1", dotted);
  ASSERT_TRUE(test::WaitUntil([&] { return rec.lookups.size() == 3; }));
  EXPECT_EQ(rec.lookups[2].second, 0u);
  EXPECT_EQ(WsInetNtoa(dotted->Addresses.at(0)), "127.0.0.1");
}

TEST_F(WinSockTest, ACancelledLookUpNeverPosts) {
  Recorder rec;
  auto release = std::make_shared<std::binary_semaphore>(0);
  // The gate holds the look-up back so that the cancel comes first. It owns a share of the
  // semaphore and gives up after five seconds, so a test that stops early cannot block it for
  // good.
  SetLookupGate([release] { release->try_acquire_for(std::chrono::seconds(5)); });
  auto area = std::make_shared<TLookupResult>();
  TAsyncHandle h = WSAAsyncGetHostByName(rec.wnd, WM_TESTLOOKUP, "localhost", area);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(WSACancelAsyncRequest(h), 0);
  // The first cancel used up the handle, so a second one finds no request.
  EXPECT_EQ(WSACancelAsyncRequest(h), SOCKET_ERROR);
  SetLookupGate({});
  // Lets the held look-up run on; the idle then gives it time to show that it neither posts nor
  // fills the area.
  release->release();
  IdleFor(200);
  EXPECT_TRUE(rec.lookups.empty());
  EXPECT_TRUE(area->Addresses.empty());
}

TEST_F(WinSockTest, ServiceLookUpsAnswerPortsInNetworkOrder) {
  Recorder rec;
  auto byName = std::make_shared<TLookupResult>();
  WSAAsyncGetServByName(rec.wnd, WM_TESTLOOKUP, "no-such-service", "tcp", byName);
  ASSERT_TRUE(test::WaitUntil([&] { return rec.lookups.size() == 1; }));
  EXPECT_EQ(rec.lookups[0].second, unsigned(WSANO_DATA));

  auto http = std::make_shared<TLookupResult>();
  WSAAsyncGetServByName(rec.wnd, WM_TESTLOOKUP, "http", "tcp", http);
  ASSERT_TRUE(test::WaitUntil([&] { return rec.lookups.size() == 2; }));
  // Whether "http" is known depends on the machine's services database, so a failure here skips
  // the rest.
  if (rec.lookups[1].second != 0) GTEST_SKIP() << "no services database on this machine";
  // The port comes in network order: 80 is 0x0050, which a little-endian machine would read
  // unconverted as 0x5000, or 20480.
  EXPECT_EQ(WsNtohs(http->Port), 80);
  auto byPort = std::make_shared<TLookupResult>();
  // The query takes its port in network order as well.
  WSAAsyncGetServByPort(rec.wnd, WM_TESTLOOKUP, WsHtons(80), "tcp", byPort);
  ASSERT_TRUE(test::WaitUntil([&] { return rec.lookups.size() == 3; }));
  EXPECT_EQ(byPort->Name, "http");
}

TEST(WinSockStart, CallsBeforeStartUpFailAndOldVersionsAreRefused) {
  WSAData d;
  ASSERT_EQ(WSAStartup(0x0101, d), 0);
  ASSERT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WsSocket(), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  // The low byte is the major version and the high byte the minor, so this asks for 1.0, while
  // 0x0101 asks for 1.1.
  EXPECT_EQ(WSAStartup(0x0001, d), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSAStartup(0x0101, d), 0);
  EXPECT_FALSE(d.szDescription.empty());
}

TEST(WinSockAddresses, DottedTextConvertsBothWays) {
  EXPECT_EQ(WsInetNtoa(WsInetAddr("10.1.2.3")), "10.1.2.3");
  // Each part fills one byte, 10 being 0x0A, and the result is in network order.
  EXPECT_EQ(WsInetAddr("10.1.2.3"), WsHtonl(0x0A010203u));
  EXPECT_EQ(WsInetAddr("not an address"), INADDR_NONE_VALUE);
  // Zero is a valid address here, so failure has to be told by INADDR_NONE_VALUE.
  EXPECT_EQ(WsInetAddr("0.0.0.0"), 0u);
}

}  // namespace
