// The ident responder against a raw TCP client on loopback: the answer to a
// well-formed query, and bounded error answers to malformed and oversized
// ones.

#include "services/ident.h"

#include "support/peer_process.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vemba {
namespace {

using test::WaitUntil;

// IdentQueryText cuts at the first line end and drops control characters, so the query with \x01
// and \x1b inside it becomes "6191, 23". IdentReply echoes that text, blanks included, and refuses
// port 0, 70000, a single port or a third number.
TEST(IdentReplyTest, AnswersPortPairsAndRefusesTheRest) {
  struct Case {
    std::string Received, Reply;
  } cases[] = {
      {"6191, 23\r\n", "6191, 23 : USERID : UNIX : joe\r\n"},
      {"6191, 23", "6191, 23 : USERID : UNIX : joe\r\n"},
      {"  6191 ,23  \n", "  6191 ,23   : USERID : UNIX : joe\r\n"},
      {"6191, 23\r\nGARBAGE", "6191, 23 : USERID : UNIX : joe\r\n"},
      {"hello\r\n", "hello : ERROR : INVALID-PORT\r\n"},
      {"6191\r\n", "6191 : ERROR : INVALID-PORT\r\n"},
      {"0, 23\r\n", "0, 23 : ERROR : INVALID-PORT\r\n"},
      {"70000, 23\r\n", "70000, 23 : ERROR : INVALID-PORT\r\n"},
      {"6191, 23, 5\r\n", "6191, 23, 5 : ERROR : INVALID-PORT\r\n"},
      {std::string("61\x01"
                   "91, 2\x1b"
                   "3\r\n"),
       "6191, 23 : USERID : UNIX : joe\r\n"},
      {"\r\n", " : ERROR : INVALID-PORT\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdentReply(IdentQueryText(c.Received), "UNIX", "joe"), c.Reply) << c.Received;
  }
}

// The 400-character ident is cut so that the reply is exactly IdentReadLimit long and still ends
// in CR LF, which a client reading by line waits for.
TEST(IdentReplyTest, ReplyNeverPassesTheLineLimit) {
  const std::string longIdent(400, 'x');
  std::string reply = IdentReply("6191, 23", "UNIX", longIdent);
  EXPECT_EQ(reply.size(), IdentReadLimit);
  EXPECT_EQ(reply.substr(reply.size() - 2), "\r\n");
  EXPECT_EQ(IdentQueryText(std::string(1000, '7')).size(), IdentReadLimit);
}

// Letters, an empty text and 99999, above the 65535 a port can hold, fall back to 113.
TEST(IdentSettingsTest, PortThatIsNoNumberListensOn113) {
  EXPECT_EQ(IdentListenPort("abc"), 113);
  EXPECT_EQ(IdentListenPort(""), 113);
  EXPECT_EQ(IdentListenPort("99999"), 113);
  EXPECT_EQ(IdentListenPort("1130"), 1130);
}

TEST(IdentSettingsTest, DefaultsAndRoundTripThroughVidentIni) {
  test::TSettingsFolder folder;
  TIdentSettings s = ReadIdentSettings();
  EXPECT_EQ(s.Ident, "ident");
  EXPECT_EQ(s.System, "UNIX");
  EXPECT_EQ(s.Port, "113");
  EXPECT_FALSE(s.Enabled);
  s.Ident = "joe";
  s.Port = "4113";
  s.Enabled = true;
  WriteIdentSettings(s);
  FlushPrivateProfile(IdentIniName);
  EXPECT_NE(folder.Read(IdentIniName).find("Enabled=true"), std::string::npos);
  // Otherwise the second read could be answered from memory and prove nothing about the file.
  ResetProfileCache();
  TIdentSettings back = ReadIdentSettings();
  EXPECT_EQ(back.Ident, "joe");
  EXPECT_EQ(back.Port, "4113");
  EXPECT_TRUE(back.Enabled);
}

// A raw client: sends Query, then collects what comes back until the
// server closes or TimeoutMs pass, with the loop running meanwhile.
struct TRawIdentClient {
  // Negative means no connection. The client owns the descriptor, so a copy of the client would
  // close it twice.
  int Fd = -1;
  std::string Received;
  bool Closed = false;
  explicit TRawIdentClient(int Port) : Fd(test::ConnectToLoopback(Port)) {}
  ~TRawIdentClient() {
    if (Fd >= 0) ::close(Fd);
  }
  // MSG_NOSIGNAL makes a write to a closed connection fail instead of raising SIGPIPE, which would
  // end the test program. A failed ASSERT leaves only this function, not the test.
  void Send(const std::string& Bytes) const {
    ASSERT_EQ(::send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL), ssize_t(Bytes.size()));
  }
  // Drains what has arrived without blocking. A result of 0 is the peer's orderly close; a
  // negative one, such as no data yet, ends the round and leaves Closed alone.
  void Poll() {
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(Fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        Received.append(buf, size_t(n));
        continue;
      }
      if (n == 0) Closed = true;
      return;
    }
  }
  bool WaitFor(const std::function<bool()>& Done, int TimeoutMs = 5000) {
    return WaitUntil([&] { return Poll(), Done(); }, TimeoutMs);
  }
};

class IdentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Port = test::FreeLoopbackPort();
    Server.Ident = "joe";
    Server.System = "UNIX";
    Server.StartListening(Port);
  }
  // Declared before Server and so destroyed after it: the log callback can write here as long as
  // the server lives.
  std::vector<std::string> Log;
  TIdentServer Server{[this](const std::string& Line) { Log.push_back(Line); }};
  int Port = 0;
};

TEST_F(IdentServerTest, AnswersAQueryAndLogsIt) {
  TRawIdentClient client(Port);
  ASSERT_GE(client.Fd, 0);
  client.Send("6191, 23\r\n");
  ASSERT_TRUE(client.WaitFor([&] { return client.Received.find("\r\n") != std::string::npos; }));
  EXPECT_EQ(client.Received, "6191, 23 : USERID : UNIX : joe\r\n");
  ASSERT_GE(Log.size(), 3u);
  EXPECT_EQ(Log[0],
            "\x01"
            "Connection: 127.0.0.1");
  EXPECT_EQ(Log[1],
            "\x10"
            "Connection: 127.0.0.1 6191, 23");
  EXPECT_EQ(Log[2],
            "\x10"
            "Sent: 6191, 23 : USERID : UNIX : joe");
  ::shutdown(client.Fd, SHUT_WR);
  // The half close above ends the query stream; the server logs "Disconnected" and then a single
  // blank, so the entry before the last is the one to check.
  ASSERT_TRUE(WaitUntil([&] { return !Log.empty() && Log.back() == " "; }));
  EXPECT_EQ(Log[Log.size() - 2],
            "\x01"
            "Disconnected");
}

TEST_F(IdentServerTest, MalformedAndOversizedQueriesGetOneErrorAnswerAndAreClosed) {
  // The explicit length 9 keeps the NUL inside the third query; built from the literal alone it
  // would stop at "12,".
  const std::vector<std::string> hostile = {
      "GET / HTTP/1.0\r\n\r\n",
      std::string(100000, 'A'),
      std::string("12,\0 3x\r\n", 9),
      std::string(300, '1') + ", 23\r\n",
  };
  // Each query has its own connection and a plain send whose result goes unchecked, since the
  // server may close before all 100000 bytes are taken.
  for (const std::string& query : hostile) {
    TRawIdentClient client(Port);
    ASSERT_GE(client.Fd, 0);
    ::send(client.Fd, query.data(), query.size(), MSG_NOSIGNAL);
    // Waiting for the close instead of the first answer lets a second answer reach Received, where
    // the last check would find it.
    ASSERT_TRUE(client.WaitFor([&] { return client.Closed; })) << query.substr(0, 40);
    EXPECT_LE(client.Received.size(), IdentReadLimit);
    EXPECT_NE(client.Received.find(" : ERROR : INVALID-PORT\r\n"), std::string::npos)
        << client.Received << " log: " << (Log.empty() ? "" : Log.back());
    EXPECT_EQ(client.Received.find("\r\n"), client.Received.size() - 2) << "one answer only";
  }
  // Still answering afterwards.
  TRawIdentClient client(Port);
  client.Send("113, 6667\r\n");
  ASSERT_TRUE(client.WaitFor([&] { return client.Received.find("\r\n") != std::string::npos; }));
  EXPECT_EQ(client.Received, "113, 6667 : USERID : UNIX : joe\r\n");
}

TEST_F(IdentServerTest, StopListeningClosesClientsAndThePort) {
  TRawIdentClient client(Port);
  // A successful connect only means that the kernel queued the connection; the first log line
  // shows that the server has taken it.
  ASSERT_TRUE(WaitUntil([&] { return !Log.empty(); }));
  Server.StopListening();
  EXPECT_FALSE(Server.Listening());
  EXPECT_TRUE(client.WaitFor([&] { return client.Closed; }));
  EXPECT_FALSE(test::LoopbackPortAnswers(Port));
}

TEST(IdentServerBindTest, APortInUseRaisesTheSocketError) {
  int port = 0;
  int fd = test::ListenOnLoopback(port);
  ASSERT_GE(fd, 0);
  TIdentServer server({});
  std::string message = test::MessageOf<ESockError>([&] { server.StartListening(port); });
  ::close(fd);
  // 10048 is the Winsock number for an address in use, which the message carries although the test
  // itself uses POSIX sockets.
  EXPECT_NE(message.find("10048"), std::string::npos) << message;
  EXPECT_FALSE(server.Listening());
}

}  // namespace
}  // namespace vemba
