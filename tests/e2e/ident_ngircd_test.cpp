// ngircd with Ident = yes asks our ident server on port 113 of the client's
// address at registration and takes the user name it answers. Port 113 needs
// root (CI runs as root); the test says so and is skipped where it cannot
// bind the port.

#include "services/ident.h"

#include "support/ngircd_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace vemba {
namespace {

TEST(IdentNgircdTest, NgircdTakesTheUserNameOurIdentServerAnswers) {
  std::vector<std::string> log;
  TIdentServer ident([&](const std::string& Line) { log.push_back(Line); });
  ident.Ident = "joe";
  try {
    ident.StartListening(DefaultIdentPort);
  } catch (const ESockError& e) {
    GTEST_SKIP() << "port 113 needs root and must be free: " << e.what();
  }
  test::TNgircdFixture server;
  test::TNgircdOptions options;
  options.ExtraOptions = "DNS = yes\nIdent = yes\n";
  ASSERT_TRUE(server.Start(options)) << server.Output();

  const int fd = test::ConnectToLoopback(server.Port());
  ASSERT_GE(fd, 0);
  const std::string hello = "NICK alice\r\nUSER alice 0 * :Alice\r\n";
  ASSERT_EQ(::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
  std::string got;
  const bool welcomed = test::WaitUntil(
      [&] {
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, size_t(n));
        return got.find(" 001 ") != std::string::npos;
      },
      15000);
  ::close(fd);
  ASSERT_TRUE(welcomed) << got;
  EXPECT_NE(got.find("alice!joe@"), std::string::npos) << got;
  EXPECT_EQ(got.find("~alice"), std::string::npos) << got;
  bool answered = false;
  for (const std::string& line : log)
    answered = answered || line.find(" : USERID : UNIX : joe") != std::string::npos;
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace vemba
