// The socket components against each other on 127.0.0.1.

#include "foundation/tolvsock.h"
#include "support/test_support.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

using namespace vemba;

namespace {

using test::IdleFor;
using test::ProcessCpuSeconds;

// Fixes the exception type to ESockError, so tests can compare the error text of a failing call in
// one expression.
template <typename F>
std::string SockErrorOf(F&& Fn) {
  return test::MessageOf<ESockError>(Fn);
}

using test::WaitUntil;

// Reads until Receive returns zero or less, so 5000 waiting bytes arrive as 4096 and then 904. The
// buffer is not NUL-terminated, which is why the count is passed to append.
std::string ReadAll(TTolvSocket* s) {
  std::string out;
  char buf[4096];
  for (int n; (n = s->Receive(buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  return out;
}

// Holds every look-up on its thread until released (or 5 s pass). The
// semaphore outlives the gate: a held look-up thread may still be in it.
struct LookupGate {
  std::shared_ptr<std::binary_semaphore> gate = std::make_shared<std::binary_semaphore>(0);
  LookupGate() {
    // The callback holds its own shared_ptr copy and not a pointer to the gate, so a look-up
    // thread can go on waiting after the gate is destroyed.
    SetLookupGate([g = gate] { g->try_acquire_for(std::chrono::seconds(5)); });
  }
  // The hook is removed before the release, so look-ups started afterwards are not held.
  ~LookupGate() {
    SetLookupGate({});
    open();
  }
  void open() { gate->release(); }
};

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages handed to the exception handler are kept, so a test can assert that nothing went
    // wrong inside an event.
    SetExceptionHandler([this](const std::string& m) { shown.push_back(m); });
    server = MakeOwned<TServerSocket>();
    server->SetAddress("127.0.0.1");
    server->OnAccept = [this](TSockCtrl*, TTolvSocket* s) { accepted.push_back(s); };
    // No port is set on the server. The one it ends up listening on is read back below and given
    // to the clients, so the tests do not depend on a fixed port being free.
    server->Listen();
    port = server->Socket()->GetLocalPort();
    ASSERT_NE(port, 0);
    client = newClient();
  }
  void TearDown() override {
    // The components go first, so that anything reported while they close still finds the handler.
    // It captures this fixture and must be removed before the fixture is gone.
    client.reset();
    server.reset();
    SetExceptionHandler({});
  }
  // Copies the port as it is now; after the server listens again, an existing client needs SetPort
  // with the new one.
  TOwned<TClientSocket> newClient() {
    auto c = MakeOwned<TClientSocket>();
    c->SetAddress("127.0.0.1");
    c->SetPort(port);
    return c;
  }
  // Opens the client and waits until both ends know the connection.
  void connect(TClientSocket& c) {
    int connects = 0;
    // Compared with the later size, so the helper also works when earlier connections are already
    // in the list.
    auto before = accepted.size();
    // The test's own handler is wrapped and put back afterwards. The wrapper refers to locals of
    // this function and must not stay installed once it returns.
    auto previous = c.OnConnect;
    c.OnConnect = [&](TSockCtrl* a, TTolvSocket* s) {
      ++connects;
      if (previous) previous(a, s);
    };
    c.Open();
    // Both conditions are needed, because the client's connect and the server's accept are
    // separate events and either may be handled first.
    ASSERT_TRUE(WaitUntil([&] { return connects == 1 && accepted.size() > before; }));
    c.OnConnect = previous;
    ASSERT_TRUE(c.Connected());
  }
  // The most recently accepted socket, so at least one connection must exist. The server owns the
  // object and releases it after the connection closes, so do not use the pointer past that point.
  TTolvSocket* peer() { return accepted.back(); }

  TOwned<TServerSocket> server;
  TOwned<TClientSocket> client;
  // Non-owning pointers in order of acceptance; entries are not removed when the server releases a
  // client.
  std::vector<TTolvSocket*> accepted;
  std::vector<std::string> shown;
  std::uint16_t port = 0;
};

TEST_F(Loopback, ConnectSendAndReceiveBothWays) {
  std::vector<TSockInfo> infos;
  client->OnInfo = [&](TSockCtrl*, TSockInfo code, TTolvSocket*) {
    // Reading and sending notices are left out so that the list holds just the steps of
    // connecting.
    if (code != siReading && code != siSending) infos.push_back(code);
  };
  std::vector<TSockInfo> serverInfos;
  server->OnInfo = [&](TSockCtrl*, TSockInfo code, TTolvSocket*) { serverInfos.push_back(code); };
  std::string atServer, atClient;
  int clientWrites = 0;
  server->OnRead = [&](TSockCtrl*, TTolvSocket* s) { atServer += ReadAll(s); };
  client->OnRead = [&](TSockCtrl*, TTolvSocket* s) { atClient += ReadAll(s); };
  client->OnWrite = [&](TSockCtrl*, TTolvSocket*) { ++clientWrites; };
  connect(*client);
  // The look-up step is reported even though the address is already in dotted form.
  EXPECT_EQ(infos, (std::vector<TSockInfo>{siLookingUp, siConnecting, siConnected}));
  EXPECT_EQ(serverInfos, (std::vector<TSockInfo>{siAccepted}));
  EXPECT_EQ(client->Socket()->FLastError, 0);
  ASSERT_TRUE(WaitUntil([&] { return clientWrites == 1; })) << "one write notification after the connect";

  EXPECT_EQ(client->Socket()->SendString("NICK tester\r\n"), 13);
  EXPECT_EQ(client->Socket()->FSentCount, 13);
  ASSERT_TRUE(WaitUntil([&] { return atServer == "NICK tester\r\n"; }));
  EXPECT_EQ(peer()->Send("PING :x\r\n", 9), 9);
  ASSERT_TRUE(WaitUntil([&] { return atClient == "PING :x\r\n"; }));

  EXPECT_EQ(peer()->GetPeerAddress(), "127.0.0.1");
  // Each end's peer port is the other end's local port, which shows that the two objects belong to
  // the same connection.
  EXPECT_EQ(peer()->GetPeerPort(), client->Socket()->GetLocalPort());
  EXPECT_EQ(client->Socket()->GetPeerPort(), port);
  EXPECT_EQ(client->Socket()->GetLocalAddress(), "127.0.0.1");
  EXPECT_EQ(client->Socket()->GetLocalAddr(), WsInetAddr("127.0.0.1"));
  EXPECT_FALSE(peer()->GetPeerHostName().empty());
  EXPECT_EQ(server->GetClient(0), peer());
  IdleFor(50);
  // Still one after sending data and idling: write notifications do not repeat while the socket
  // stays writable.
  EXPECT_EQ(clientWrites, 1);
  EXPECT_TRUE(shown.empty());
}

TEST_F(Loopback, AHostNameIsResolvedAndItsAddressWrittenBack) {
  client->SetHost("localhost");
  connect(*client);
  // The host keeps the name as given, while the address takes the result of the look-up.
  EXPECT_EQ(client->Host(), "localhost");
  EXPECT_EQ(client->Address(), "127.0.0.1");
}

TEST_F(Loopback, ARefusedConnectIsReportedThroughOnConnect) {
  // With the listener gone nobody accepts on the port, so the connect is refused.
  server->Close();
  int connects = 0, error = -1;
  client->OnConnect = [&](TSockCtrl*, TTolvSocket* s) {
    ++connects;
    error = s->FLastError;
  };
  client->Open();
  ASSERT_TRUE(WaitUntil([&] { return connects == 1; }));
  // The Winsock code for a refused connection. It arrives in FLastError through OnConnect, and
  // Open itself does not throw.
  EXPECT_EQ(error, 10061);
  EXPECT_FALSE(client->Connected());
  client->Close();
  // A fresh object connects again once somebody listens.
  server->Listen();
  // The new listener may have a different port, so the client has to be told.
  port = server->Socket()->GetLocalPort();
  client->SetPort(port);
  connect(*client);
}

TEST_F(Loopback, APeerResetIsRaisedAfterTheObjectIsClosed) {
  connect(*client);
  std::string message;
  bool closedFirst = false;
  std::vector<TSockInfo> infos;
  client->OnInfo = [&](TSockCtrl*, TSockInfo code, TTolvSocket*) { infos.push_back(code); };
  client->OnRead = [&](TSockCtrl*, TTolvSocket* s) {
    char buf[64];
    // Caught inside the handler, so the socket's state can be looked at the moment the error
    // arrives.
    try {
      s->Receive(buf, sizeof buf);
    } catch (const ESockError& e) {
      message = e.what();
      closedFirst = s->FHandle == INVALID_SOCKET && !s->FConnected;
    }
  };
  // With an abortive linger, closing sends a reset and not an orderly end, so the other side sees
  // an error where it would otherwise see the end of the stream.
  WsSetLingerAbort(peer()->FHandle);
  peer()->Close();
  ASSERT_TRUE(WaitUntil([&] { return !message.empty(); }));
  // The whole text is compared, so this line and the component's wording must change together.
  EXPECT_EQ(message, "Error 10054 (Connection reset by peer) recieving");
  EXPECT_TRUE(closedFirst);
  EXPECT_NE(std::find(infos.begin(), infos.end(), siClosed), infos.end());
  EXPECT_FALSE(client->Connected());
}

TEST_F(Loopback, APeerResetWhileSendingIsRaisedAfterTheObjectIsClosed) {
  connect(*client);
  int reads = 0;
  // Not calling Receive leaves the reset unconsumed, so it is the later send that runs into it.
  client->OnRead = [&](TSockCtrl*, TTolvSocket*) { ++reads; };  // takes nothing
  WsSetLingerAbort(peer()->FHandle);
  peer()->Close();
  // Waits until the reset has reached the client; sending sooner could succeed.
  ASSERT_TRUE(WaitUntil([&] { return reads == 1; }));
  TTolvSocket* s = client->Socket();
  bool closedFirst = false;
  client->OnInfo = [&](TSockCtrl*, TSockInfo code, TTolvSocket*) {
    if (code == siClosed) closedFirst = true;
  };
  std::string message = SockErrorOf([&] {
    // The first failing send throws and ends the loop.
    for (int i = 0; i < 100; ++i) s->SendString("PRIVMSG #c :hello\r\n");
  });
  EXPECT_EQ(message, "Error 10054 (Connection reset by peer) sending");
  EXPECT_TRUE(closedFirst);
  EXPECT_EQ(s->FHandle, INVALID_SOCKET);
}

TEST_F(Loopback, CloseHandsUnreadInputToTheReadHandler) {
  connect(*client);
  int reads = 0;
  client->OnRead = [&](TSockCtrl*, TTolvSocket*) { ++reads; };  // takes nothing yet
  ASSERT_EQ(peer()->Send(std::string(300, 'a').data(), 300), 300);
  // The data is in the socket and the handler has been told once, so what follows comes from Close
  // alone.
  ASSERT_TRUE(WaitUntil([&] { return reads == 1 && client->Socket()->BytesWaiting() == 300; }));

  std::string taken;
  int calls = 0;
  client->OnRead = [&](TSockCtrl*, TTolvSocket* s) {
    ++calls;
    char buf[100];
    int n = s->Receive(buf, sizeof buf);
    taken.append(buf, std::size_t(n));
  };
  client->Close();
  EXPECT_EQ(taken, std::string(300, 'a'));
  // 300 bytes through a buffer of 100 take three calls: Close goes on calling the handler while
  // input is left and being taken.
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(client->Connected());
}

TEST_F(Loopback, CloseCallsAHandlerThatTakesNothingOnce) {
  connect(*client);
  int reads = 0;
  client->OnRead = [&](TSockCtrl*, TTolvSocket*) { ++reads; };
  peer()->Send("abc", 3);
  ASSERT_TRUE(WaitUntil([&] { return reads == 1; }));
  client->Close();
  // One call for the arriving data and one from Close. Close must give up after a call that takes
  // nothing, or it would loop forever on the same three bytes.
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(client->Socket()->FHandle, INVALID_SOCKET);
}

TEST_F(Loopback, MoreThan64KiBWaitingIsNeitherWrappedNorDroppedOnClose) {
  connect(*client);
  int reads = 0;
  client->OnRead = [&](TSockCtrl*, TTolvSocket*) { ++reads; };
  const std::string payload(70000, 'q');
  std::size_t sent = 0;
  // Send may take just part of the data, so each poll continues from the offset reached. The
  // waiting count stops at 65535; wrapped to 16 bits, 70000 would read as 4464.
  ASSERT_TRUE(WaitUntil([&] {
    sent += std::size_t(peer()->Send(payload.data() + sent, int(payload.size() - sent)));
    return sent == payload.size() && client->Socket()->BytesWaiting() == 65535;
  }));
  std::string taken;
  client->OnRead = [&](TSockCtrl*, TTolvSocket* s) {
    char buf[4096];
    taken.append(buf, std::size_t(s->Receive(buf, sizeof buf)));
  };
  client->Close();
  // The cap on the count must not limit what Close hands over: all 70000 bytes arrive.
  EXPECT_EQ(taken.size(), payload.size());
}

TEST_F(Loopback, BothEndsHearThePeerClose) {
  connect(*client);
  int serverSide = 0, clientSide = 0;
  server->OnDisconnect = [&](TSockCtrl*, TTolvSocket*) { ++serverSide; };
  client->OnDisconnect = [&](TSockCtrl*, TTolvSocket*) { ++clientSide; };
  client->Close();
  ASSERT_TRUE(WaitUntil([&] { return serverSide == 1 && server->ClientCount() == 0; }))
      << "the client object is released after its close";
  // Now the server end goes first.
  auto second = newClient();
  // Shares its counter with the first client, whose own Close is expected to add nothing.
  second->OnDisconnect = [&](TSockCtrl*, TTolvSocket*) { ++clientSide; };
  connect(*second);
  peer()->Close();
  ASSERT_TRUE(WaitUntil([&] { return clientSide == 1 && server->ClientCount() == 0; }));
  EXPECT_TRUE(second->Connected()) << "the object stays open until its user closes it";
  second->Close();
}

TEST_F(Loopback, MaxConnectionsIgnoresASecondClientWithoutSpinning) {
  server->MaxConnections = 1;
  connect(*client);
  auto second = newClient();
  int secondConnects = 0;
  second->OnConnect = [&](TSockCtrl*, TTolvSocket*) { ++secondConnects; };
  second->Open();
  ASSERT_TRUE(WaitUntil([&] { return secondConnects == 1; }));  // it waits in the backlog

  // Measures processor time and not elapsed time: one second of idling may cost at most a quarter
  // of a second. An accept notification raised again and again for the waiting client would use
  // far more.
  double cpu0 = ProcessCpuSeconds();
  IdleFor(1000);
  double cpu = ProcessCpuSeconds() - cpu0;
  EXPECT_EQ(server->ClientCount(), 1);
  EXPECT_EQ(accepted.size(), 1u);
  EXPECT_LT(cpu, 0.25) << "an ignored accept must not keep the processor busy";

  // Once the first client's close has been handled, the waiting one is taken.
  client->Close();
  // The connection still waiting in the backlog must be noticed again when a place becomes free,
  // without the second client doing anything.
  ASSERT_TRUE(WaitUntil([&] { return accepted.size() == 2; }));
  EXPECT_EQ(server->ClientCount(), 1);
  second->Socket()->SendString("hi");
  std::string got;
  // Set after the send without losing data, because events are handled once WaitUntil runs the
  // event loop.
  server->OnRead = [&](TSockCtrl*, TTolvSocket* s) { got += ReadAll(s); };
  ASSERT_TRUE(WaitUntil([&] { return got == "hi"; }));
}

TEST_F(Loopback, CloseAllClosesEveryClientAndTheListener) {
  connect(*client);
  auto second = newClient();
  connect(*second);
  int gone = 0;
  // Both clients get a copy of the lambda, and both copies count in the same variable.
  auto count = [&](TSockCtrl*, TTolvSocket*) { ++gone; };
  client->OnDisconnect = count;
  second->OnDisconnect = count;
  server->CloseAll();
  ASSERT_TRUE(WaitUntil([&] { return gone == 2 && server->ClientCount() == 0; }));
  EXPECT_EQ(server->Socket()->FHandle, INVALID_SOCKET);
}

TEST_F(Loopback, NotificationsAndReleasesForAClosedSocketNeverReachANewerOne) {
  connect(*client);
  // Kept from the first connection to forge late messages once a second one is open: the handle
  // for socket events, the identity for the server's release message.
  TSocket oldHandle = client->Socket()->FHandle;
  std::uint64_t oldPeer = peer()->Identity();
  client->Close();
  ASSERT_TRUE(WaitUntil([&] { return server->ClientCount() == 0; }));
  connect(*client);
  int reads = 0;
  client->OnRead = [&](TSockCtrl*, TTolvSocket*) { ++reads; };
  PostMessage(client->WindowHandle(), WM_SOCKETEVENT, WPARAM(oldHandle), WSAMAKESELECTREPLY(FD_READ, 0));
  // Releases go by identity, so a late one for the old peer must not remove the new client from
  // the server's list.
  PostMessage(server->WindowHandle(), WM_SOCKETCLOSED, WPARAM(oldPeer), 0);
  std::vector<std::pair<TSockInfo, TTolvSocket*>> serverInfos;
  server->OnInfo = [&](TSockCtrl*, TSockInfo code, TTolvSocket* s) { serverInfos.push_back({code, s}); };
  PostMessage(server->WindowHandle(), WM_SOCKETEVENT, WPARAM(oldHandle), WSAMAKESELECTREPLY(FD_READ, 0));
  IdleFor(100);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(server->ClientCount(), 1);
  // The server knows no socket with that handle and reports siError with a null socket, without
  // touching its current client.
  EXPECT_EQ(serverInfos, (std::vector<std::pair<TSockInfo, TTolvSocket*>>{{siError, nullptr}}));
  // The counterpart: the same message with the current handle does reach the handler, so the
  // silence above comes from the old handle and not from the way of posting.
  PostMessage(client->WindowHandle(), WM_SOCKETEVENT, WPARAM(client->Socket()->FHandle),
              WSAMAKESELECTREPLY(FD_READ, 0));
  ASSERT_TRUE(WaitUntil([&] { return reads == 1; }));
}

TEST_F(Loopback, AComponentFreedInsideItsOwnHandlerGoesAfterTheHandler) {
  connect(*client);
  bool afterFree = false;
  client->OnRead = [&](TSockCtrl* sender, TTolvSocket* s) {
    // Empties the test's pointer while the component is still running its handler. The check below
    // has to go through sender, since client is null from here on.
    client.reset();
    // Still usable until the handler returns.
    afterFree = sender->Socket() == s && s->BytesWaiting() == 4;
  };
  peer()->Send("bye!", 4);
  ASSERT_TRUE(WaitUntil([&] { return !client; }));
  EXPECT_TRUE(afterFree);
  // Gives the postponed destruction time to run, so an error raised by it would show up in the
  // list.
  IdleFor(50);
  EXPECT_TRUE(shown.empty());
}

TEST_F(Loopback, AReadThatArrivesDuringAWaitedLookUpIsHandledAfterIt) {
  connect(*client);
  std::vector<std::string> order;
  client->OnRead = [&](TSockCtrl*, TTolvSocket* s) { order.push_back("read " + ReadAll(s)); };
  LookupGate gate;
  // Both timers fire inside HostToAddr, which handles events while it waits. The data arrives at
  // about 20 ms and the look-up is let go at about 300 ms, so the read falls within the wait.
  QTimer::singleShot(20, [&] { peer()->Send("data", 4); });
  QTimer::singleShot(300, [&] { gate.open(); });
  std::uint32_t addr = client->HostToAddr("localhost");
  order.push_back("looked up");
  EXPECT_EQ(WsInetNtoa(addr), "127.0.0.1");
  ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }));
  // The read is held back but not lost: the handler runs after HostToAddr has returned.
  EXPECT_EQ(order, (std::vector<std::string>{"looked up", "read data"}));
}

TEST_F(Loopback, CancelledEndsAWaitedLookUp) {
  LookupGate gate;
  // Runs from within the wait and ends it, although the look-up thread is still held at the gate.
  QTimer::singleShot(30, [&] { client->SetCancelled(true); });
  EXPECT_EQ(SockErrorOf([&] { client->HostToAddr("localhost"); }),
            "Error 10053 (Software caused connection abort) finding address for host");
}

TEST_F(Loopback, ALookUpThatOutlivesItsTimeOutFails) {
  LookupGate gate;
  int timeouts = 0;
  client->SetTimeOut(1);
  // Needed for more than counting: without a handler no time-out runs.
  client->OnTimeOut = [&](TSockCtrl*, TTolvSocket*) { ++timeouts; };
  // Ticks the countdown by hand, so a time-out of one second expires after 30 ms and the test does
  // not wait for a real second.
  QTimer::singleShot(30, [] { TSockCtrl::TimeOutTick(); });
  EXPECT_EQ(SockErrorOf([&] { client->HostToAddr("localhost"); }),
            "Error 10060 (Connection timed out) finding address for host");
  EXPECT_EQ(timeouts, 1);
  EXPECT_FALSE(TSockCtrl::SocketTimerRunning());
}

TEST_F(Loopback, ANameThatDoesNotExistIsNotFound) {
  EXPECT_EQ(SockErrorOf([&] { client->HostToAddr("no-such-host.invalid"); }),
            "Error 11001 (Host not found) finding address for host");
  client->SetHost("no-such-host.invalid");
  EXPECT_EQ(SockErrorOf([&] { client->Open(); }), "Error 11001 (Host not found) finding address for host");
  // A failed Open must also take its countdown off the timer.
  EXPECT_FALSE(TSockCtrl::SocketTimerRunning());
}

TEST_F(Loopback, AClientClosedWhileItsConnectLooksUpTheHostNeitherConnectsNorTimesOut) {
  client->SetHost("localhost");
  client->SetTimeOut(3);
  int timeouts = 0, connects = 0;
  client->OnTimeOut = [&](TSockCtrl*, TTolvSocket*) { ++timeouts; };
  client->OnConnect = [&](TSockCtrl*, TTolvSocket*) { ++connects; };
  std::vector<TSockInfo> infos;
  client->OnInfo = [&](TSockCtrl*, TSockInfo c, TTolvSocket*) { infos.push_back(c); };
  auto before = accepted.size();
  LookupGate gate;
  // Closes the client before letting the look-up finish, so Open resumes with an address but a
  // closed socket.
  QTimer::singleShot(30, [&] {
    client->Close();
    gate.open();
  });
  EXPECT_EQ(SockErrorOf([&] { client->Open(); }), "Socket not open");
  EXPECT_FALSE(TSockCtrl::SocketTimerRunning());
  EXPECT_EQ(std::count(infos.begin(), infos.end(), siConnecting), 0);
  // Four ticks are more than the time-out of three, so a countdown left behind by Open would fire
  // here.
  for (int i = 0; i < 4; ++i) TSockCtrl::TimeOutTick();
  IdleFor(100);
  EXPECT_EQ(timeouts, 0);
  EXPECT_EQ(connects, 0);
  EXPECT_EQ(accepted.size(), before);
}

TEST_F(Loopback, AComponentFreedDuringItsOwnLookUpEndsTheWait) {
  LookupGate gate;
  // The owning pointer becomes null during the call, so the call is made through a plain one.
  TClientSocket* raw = client.get();
  QTimer::singleShot(30, [&] { client.reset(); });
  EXPECT_EQ(SockErrorOf([&] { raw->HostToAddr("localhost"); }),
            "Error 10053 (Software caused connection abort) finding address for host");
  EXPECT_FALSE(client);
}

// Traces both countdowns: after two ticks they stand at 1 and 3, the third tick fires a, and the
// fifth fires b. The shared timer runs as long as one component is counting, and a sixth tick
// fires nothing, since a time-out does not rearm itself.
TEST(SockTimeOuts, TwoTimeOutsOfThreeAndFiveSecondsFireInOrder) {
  auto a = MakeOwned<TClientSocket>();
  auto b = MakeOwned<TClientSocket>();
  std::vector<std::string> fired;
  a->SetTimeOut(3);
  b->SetTimeOut(5);
  a->OnTimeOut = [&](TSockCtrl*, TTolvSocket*) { fired.push_back("a"); };
  b->OnTimeOut = [&](TSockCtrl*, TTolvSocket*) { fired.push_back("b"); };
  std::vector<TSockInfo> infos;
  a->OnInfo = [&](TSockCtrl*, TSockInfo c, TTolvSocket*) { infos.push_back(c); };
  a->StartTimeOut();
  b->StartTimeOut();
  EXPECT_TRUE(TSockCtrl::SocketTimerRunning());
  TSockCtrl::TimeOutTick();
  TSockCtrl::TimeOutTick();
  EXPECT_TRUE(fired.empty());
  TSockCtrl::TimeOutTick();
  EXPECT_EQ(fired, std::vector<std::string>{"a"});
  EXPECT_EQ(infos, std::vector<TSockInfo>{siTimedOut});
  EXPECT_TRUE(a->TimedOut());
  TSockCtrl::TimeOutTick();
  EXPECT_TRUE(TSockCtrl::SocketTimerRunning());
  TSockCtrl::TimeOutTick();
  EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(TSockCtrl::SocketTimerRunning());
  TSockCtrl::TimeOutTick();
  EXPECT_EQ(fired.size(), 2u);
}

// Each half lacks one condition: first the handler, then a time-out above zero. StartTimeOut then
// does nothing and does not start the timer.
TEST(SockTimeOuts, NoTimeOutRunsWithoutAHandlerOrWithTimeOutZero) {
  auto a = MakeOwned<TClientSocket>();
  a->SetTimeOut(3);
  a->StartTimeOut();
  EXPECT_FALSE(TSockCtrl::SocketTimerRunning());
  a->OnTimeOut = [](TSockCtrl*, TTolvSocket*) {};
  a->SetTimeOut(0);
  a->StartTimeOut();
  EXPECT_FALSE(TSockCtrl::SocketTimerRunning());
}

TEST(SockTimeOuts, AHandlerMayFreeAnotherTimingComponent) {
  auto a = MakeOwned<TClientSocket>();
  auto b = MakeOwned<TClientSocket>();
  int bFired = 0;
  a->SetTimeOut(1);
  b->SetTimeOut(1);
  // a is older and ticks first; its handler frees b, which must not tick.
  a->OnTimeOut = [&](TSockCtrl*, TTolvSocket*) { b.reset(); };
  b->OnTimeOut = [&](TSockCtrl*, TTolvSocket*) { ++bFired; };
  a->StartTimeOut();
  b->StartTimeOut();
  // The tick must cope with its set of components shrinking while it goes through it: b was due in
  // this same tick but is gone before its turn.
  TSockCtrl::TimeOutTick();
  EXPECT_EQ(bFired, 0);
  EXPECT_FALSE(b);
  EXPECT_FALSE(TSockCtrl::SocketTimerRunning());
}

TEST(SockTimeOuts, StoppingAnotherComponentKeepsTheTimerForTheRest) {
  auto a = MakeOwned<TClientSocket>();
  auto b = MakeOwned<TClientSocket>();
  for (auto* c : {a.get(), b.get()}) {
    c->SetTimeOut(2);
    c->OnTimeOut = [](TSockCtrl*, TTolvSocket*) {};
  }
  a->StartTimeOut();
  b->StartTimeOut();
  b->StopTimeOut();
  // The timer is shared, so stopping b may not stop it while a is still counting.
  EXPECT_TRUE(TSockCtrl::SocketTimerRunning());
  a->StartTimeOut();  // restarts its countdown, not added twice
  TSockCtrl::TimeOutTick();
  // The restart sets the countdown to 2 and one tick leaves 1. Had a been listed twice, the same
  // tick would have taken it to 0.
  EXPECT_EQ(a->SecondsLeft(), 1);
  a->StopTimeOut();
  EXPECT_FALSE(TSockCtrl::SocketTimerRunning());
}

}  // namespace
