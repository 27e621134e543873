// The SOCKS 4 client against a real proxy (dante) on 127.0.0.1, and against
// a scripted proxy of our own for the replies dante does not give.

#include "foundation/proxy.h"

#include "foundation/tolvsock.h"
#include "platform/messages.h"

#include "support/dante_fixture.h"
#include "support/peer_process.h"
#include "support/test_support.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace vemba {
namespace {

using Clock = std::chrono::steady_clock;

// --- Plain blocking-with-deadline sockets ------------------------------------

class TFd {
 public:
  // Takes ownership of the descriptor, with -1 for none. Copying is deleted because two owners
  // would close the same number twice, and by then it could belong to another socket.
  explicit TFd(int Fd = -1) : FFd(Fd) {}
  ~TFd() { Reset(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  void Reset(int Fd = -1) {
    if (FFd >= 0) ::close(FFd);
    FFd = Fd;
  }

 private:
  int FFd;
};

using test::ConnectToLoopback;

// Waits until Fd can be read or the deadline passes; less than a whole millisecond left counts as
// passed. A closed or broken connection also makes poll return 1, and the recv that follows then
// tells by returning 0 or -1.
bool Readable(int Fd, Clock::time_point Until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - Clock::now()).count();
  if (left <= 0) return false;
  pollfd p{Fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(left)) == 1;
}

bool SendAll(int Fd, const std::string& Bytes) {
  std::size_t done = 0;
  while (done < Bytes.size()) {
    // send may take only part of the bytes, so the loop goes on from done. MSG_NOSIGNAL turns a
    // write to a closed connection into an error return; without it SIGPIPE would end the test
    // program.
    ssize_t n = ::send(Fd, Bytes.data() + done, Bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads exactly Count bytes unless the peer closes or TimeoutMs pass.
std::string RecvExactly(int Fd, std::size_t Count, int TimeoutMs = 5000) {
  // One deadline covers the whole call, so a peer that trickles bytes cannot extend it.
  const auto until = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  std::string got;
  char buf[16384];
  while (got.size() < Count && Readable(Fd, until)) {
    // Never asks for more than is still missing: bytes after Count stay in the socket for the next
    // call, as relayed data behind a proxy reply must.
    ssize_t n = ::recv(Fd, buf, std::min(sizeof buf, Count - got.size()), 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// --- Peers of the test's own, each on its own thread --------------------------

// Accepts connections and echoes what each sends until it closes.
class TEchoListener {
 public:
  TEchoListener() : FListen(test::ListenOnLoopback(FPort)) {
    FThread = std::thread([this] { Run(); });
  }
  ~TEchoListener() {
    // Run polls in steps of 50 ms and tests FStop between them, so the join returns soon even
    // while a client is still connected.
    FStop = true;
    FThread.join();
  }
  int Port() const { return FPort; }
  bool Listening() const { return FListen.Get() >= 0; }

 private:
  void Run() {
    while (!FStop && FListen.Get() >= 0) {
      if (!Readable(FListen.Get(), Clock::now() + std::chrono::milliseconds(50))) continue;
      // Clients are served one at a time: the next accept comes only after this one closes.
      // SOCK_CLOEXEC keeps a child process started meanwhile from inheriting the socket and
      // holding it open.
      TFd c(::accept4(FListen.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (c.Get() < 0) continue;
      char buf[16384];
      while (!FStop) {
        if (!Readable(c.Get(), Clock::now() + std::chrono::milliseconds(50))) continue;
        ssize_t n = ::recv(c.Get(), buf, sizeof buf, 0);
        if (n <= 0 || !SendAll(c.Get(), std::string(buf, static_cast<std::size_t>(n)))) break;
      }
    }
  }

  // Must stay before FListen: members are initialized in this order, and ListenOnLoopback stores
  // the port here. The other way round, the 0 would overwrite it.
  int FPort = 0;
  TFd FListen;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// A SOCKS 4 proxy that reads one request and answers it with a fixed code.
class TScriptedSocksProxy {
 public:
  explicit TScriptedSocksProxy(int Code) : FCode(Code), FListen(test::ListenOnLoopback(FPort)) {
    FThread = std::thread([this] { Run(); });
  }
  // Needs no stop flag: Run serves a single connection, and its waits have deadlines, 5 seconds
  // for the connection to come.
  ~TScriptedSocksProxy() { FThread.join(); }
  int Port() const { return FPort; }
  std::string Request() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FRequest;
  }

 private:
  void Run() {
    const auto until = Clock::now() + std::chrono::seconds(5);
    if (FListen.Get() < 0 || !Readable(FListen.Get(), until)) return;
    TFd c(::accept4(FListen.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (c.Get() < 0) return;
    // The fixed 8 bytes, then the user id up to its NUL.
    std::string req = RecvExactly(c.Get(), 8);
    while (req.size() >= 8 && req.back() != '\0' && req.size() < 8 + 256) {
      std::string more = RecvExactly(c.Get(), 1);
      if (more.empty()) break;
      req += more;
    }
    {
      // Stored before the reply goes out, so a client that has the reply finds the request
      // complete.
      std::lock_guard<std::mutex> lock(FMutex);
      FRequest = req;
    }
    const char reply[8] = {0, static_cast<char>(FCode), 0, 0, 0, 0, 0, 0};
    SendAll(c.Get(), std::string(reply, sizeof reply));
  }

  int FCode;
  int FPort = 0;
  TFd FListen;
  std::mutex FMutex;
  std::string FRequest;
  std::thread FThread;
};

// --- The client side ------------------------------------------------------------

class SocksThroughProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are shared by the whole program, so each test starts from defaults and TearDown
    // restores them. The user id set here ends up at the tail of the request.
    SocksSettings = TSocksSettings{};
    SocksSettings.Userid = "joe";
  }
  void TearDown() override { SocksSettings = TSocksSettings{}; }

  // Connects to the proxy, sends the request for Host:Port and returns the
  // reply (8 bytes when the proxy answered).
  std::string Request(int ProxyPort, const std::string& Host, const std::string& Port, TFd& Conn) {
    int length = 0;
    std::string request;
    EXPECT_TRUE(BuildSocks4Request([this](const std::string& l) { StatusLines.push_back(l); }, Host, Port,
                                   length, request));
    EXPECT_EQ(static_cast<std::size_t>(length), request.size());
    Conn.Reset(ConnectToLoopback(ProxyPort));
    EXPECT_GE(Conn.Get(), 0) << "cannot reach the proxy";
    // The empty result makes the callers' size check stop the test before Code looks into the
    // reply. Conn belongs to the caller, so the connection outlives this call and can carry
    // relayed data.
    if (Conn.Get() < 0 || !SendAll(Conn.Get(), request)) return {};
    return RecvExactly(Conn.Get(), Socks4ReplySize);
  }

  // The code is the reply's second byte. at() throws on a shorter reply, so check the size first.
  static int Code(const std::string& Reply) { return static_cast<unsigned char>(Reply.at(1)); }

  test::ScriptedPrompts prompts;
  std::vector<std::string> StatusLines;
};

TEST_F(SocksThroughProxy, DanteGrantsAConnectAndRelaysBothWays) {
  TEchoListener echo;
  ASSERT_TRUE(echo.Listening());
  test::TDanteFixture dante;
  ASSERT_TRUE(dante.Start()) << dante.Output();

  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    StatusLines.clear();
    TFd conn;
    const std::string reply = Request(dante.Port(), host, std::to_string(echo.Port()), conn);
    ASSERT_EQ(reply.size(), 8u) << dante.Output();
    EXPECT_EQ(reply[0], '\0');
    ASSERT_EQ(Code(reply), Socks4Granted) << dante.Output();
    EXPECT_EQ(SocksReplyText(Code(reply)), "SOCKS request granted");
    ASSERT_EQ(StatusLines.size(), 1u);
    // The line shows the address for "localhost" too, so the name is resolved before it is
    // reported.
    EXPECT_EQ(StatusLines[0], "\x09Requesting SOCKS connection to 127.0.0.1");

    // After the reply the connection is the target's: a line and then a
    // block larger than one socket read come back unchanged.
    const std::string line = "NICK joe\r\n";
    ASSERT_TRUE(SendAll(conn.Get(), line));
    EXPECT_EQ(RecvExactly(conn.Get(), line.size()), line);
    std::string block;
    // 7 is odd, so the bytes run through all 256 values before repeating, NUL and line ends
    // included.
    for (int i = 0; block.size() < 100000; ++i) block += static_cast<char>(i * 7);
    ASSERT_TRUE(SendAll(conn.Get(), block));
    EXPECT_EQ(RecvExactly(conn.Get(), block.size(), 10000), block);
  }
  EXPECT_TRUE(prompts.Boxes.empty());
}

struct RefusedCase {
  const char* name;
  bool passOnlyAnotherPort;  // the rule lets through a port other than the target's
  bool targetListening;
};

// googletest finds this by its name and prints the case with it instead of the struct's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class SocksRefused : public SocksThroughProxy, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SocksRefused, DanteAnswersRejectedOrFailed) {
  const RefusedCase& c = GetParam();
  TEchoListener echo;
  ASSERT_TRUE(echo.Listening());
  test::TRefusingPort refusing;
  const int target = c.targetListening ? echo.Port() : refusing.Port();
  test::TDanteOptions o;
  // Any port but the target will do: the next one up, or 65534 when the target is 65535, which has
  // no next.
  if (c.passOnlyAnotherPort) o.PassPort = target == 65535 ? target - 1 : target + 1;
  test::TDanteFixture dante;
  ASSERT_TRUE(dante.Start(o)) << dante.Output();

  TFd conn;
  const std::string reply = Request(dante.Port(), "127.0.0.1", std::to_string(target), conn);
  ASSERT_EQ(reply.size(), 8u) << dante.Output();
  EXPECT_EQ(Code(reply), 91) << dante.Output();
  EXPECT_EQ(SocksReplyText(Code(reply)), "SOCKS request rejected or failed");
}

INSTANTIATE_TEST_SUITE_P(Cases, SocksRefused,
                         ::testing::Values(RefusedCase{"NothingListensOnTheTarget", false, false},
                                           RefusedCase{"TargetOutsideThePassRule", true, true}),
                         [](const ::testing::TestParamInfo<RefusedCase>& i) {
                           // Becomes part of the test's name, so it may hold only letters, digits
                           // and underscores and must differ between cases.
                           return std::string(i.param.name);
                         });

TEST_F(SocksThroughProxy, ScriptedProxyRepliesAreNamedByTheirCode) {
  const std::vector<std::pair<int, std::string>> cases = {
      {92, "SOCKS request rejected because SOCKS server can not connect to identd on the client"},
      {93, "SOCKS request rejected because client and identd report different user id's"},
      {95, "Unknown SOCKS reply code (95)"},
  };
  for (const auto& [code, text] : cases) {
    SCOPED_TRACE(code);
    TScriptedSocksProxy proxy(code);
    TFd conn;
    const std::string reply = Request(proxy.Port(), "10.0.0.1", "6667", conn);
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_EQ(Code(reply), code);
    EXPECT_EQ(SocksReplyText(Code(reply)), text);
    // What the proxy received is exactly the request laid out for it.
    EXPECT_EQ(proxy.Request(), std::string("\x04\x01\x1a\x0b\x0a\x00\x00\x01joe\x00", 12));
  }
}

// The way the program itself goes through a proxy: the client socket
// component connects to the proxy, sends the request from its connect
// handler and takes the 8-byte reply from its read handler before the
// relayed data.
TEST_F(SocksThroughProxy, ClientSocketComponentConnectsThroughDante) {
  TEchoListener echo;
  ASSERT_TRUE(echo.Listening());
  test::TDanteFixture dante;
  ASSERT_TRUE(dante.Start()) << dante.Output();
  std::vector<std::string> shown;
  SetExceptionHandler([&](const std::string& m) { shown.push_back(m); });

  auto client = MakeOwned<TClientSocket>();
  client->SetAddress("127.0.0.1");
  client->SetPort(static_cast<std::uint16_t>(dante.Port()));
  std::string reply, relayed;
  const std::string line = "PING :through the proxy\r\n";
  client->OnConnect = [&](TSockCtrl*, TTolvSocket* s) {
    int length = 0;
    std::string request;
    if (BuildSocks4Request([this](const std::string& l) { StatusLines.push_back(l); }, "127.0.0.1",
                           std::to_string(echo.Port()), length, request))
      s->SendString(request.substr(0, static_cast<std::size_t>(length)));
  };
  client->OnRead = [&](TSockCtrl*, TTolvSocket* s) {
    char buf[4096];
    for (int n; (n = s->Receive(buf, sizeof buf)) > 0;) {
      std::string in(buf, static_cast<std::size_t>(n));
      if (reply.size() < Socks4ReplySize) {
        // Reads need not match the reply's bounds. If 5 bytes come and then 10, the second read
        // gives 3 to the reply and the other 7 to relayed.
        const std::size_t take = std::min(in.size(), Socks4ReplySize - reply.size());
        reply += in.substr(0, take);
        in.erase(0, take);
        // Runs once, as the reply reaches 8 bytes only once. Nothing may be sent for the target
        // before the proxy has granted the request.
        if (reply.size() == Socks4ReplySize && Code(reply) == Socks4Granted) s->SendString(line);
      }
      relayed += in;
    }
  };
  client->Open();
  ASSERT_TRUE(test::WaitUntil([&] { return reply.size() == Socks4ReplySize; })) << dante.Output();
  EXPECT_EQ(Code(reply), Socks4Granted) << SocksReplyText(Code(reply));
  EXPECT_TRUE(test::WaitUntil([&] { return relayed == line; })) << relayed;
  EXPECT_EQ(StatusLines, std::vector<std::string>{"\x09Requesting SOCKS connection to 127.0.0.1"});
  // Destroyed while the strings its handlers refer to still exist and the exception handler still
  // records. That handler refers to shown, so it is removed next.
  client.reset();
  SetExceptionHandler({});
  // The message is evaluated only on failure, when shown has a first element.
  EXPECT_TRUE(shown.empty()) << shown.front();
}

}  // namespace
}  // namespace vemba
