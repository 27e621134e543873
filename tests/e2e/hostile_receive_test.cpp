// A hostile server of the test's own on 127.0.0.1 against a server window
// over its real socket component: it refuses the nick and the alternate
// with 433, so that the nickname-conflict prompt opens, and floods the
// connection while the prompt is open. The window stops reading while its
// parser is held, so TCP holds the server back: what the server manages to
// hand over and the process's resident memory stay bounded, and once the
// prompt is answered the window answers a PING within seconds, having sent
// nothing but its own protocol lines.

#include "server/servwin.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace vemba::test {
namespace {

class QuietView final : public TServerView {
 public:
  long long Count = 0;
  void AddLine(const std::string&) override { ++Count; }
};

long long ResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

constexpr long long MiB = 1024 * 1024;
// What the server tries to push while the prompt is open.
constexpr long long FloodTarget = 128 * MiB;
// The bounds: the system's socket buffers on loopback hold a few MiB; the
// window itself keeps less than one read and one line buffer.
constexpr long long MaxHandedOver = 32 * MiB;
constexpr long long MaxGrowthKiB = 32 * 1024;

TEST(HostileServer, AFloodWhileTheNicknamePromptIsOpenIsHeldBackAndPingIsAnsweredAfterIt) {
  ScriptedPrompts prompts;
  TScriptedIrcServer server;
  ASSERT_TRUE(server.Listen());
  QuietView view;
  TServerWindow win("", &view);
  win.InitServerWindow();
  win.FNick = "vemba";
  win.FAltNick = "vemba_";
  win.FUserName = "vemba";
  win.FRealName = "Hostile test";
  win.ConnectionText = "127.0.0.1:" + std::to_string(server.Port());
  win.ConnectBtnClick();
  ASSERT_TRUE(server.WaitForClient());
  ASSERT_TRUE(server.WaitFor(LineCommandIs("USER")));
  server.Send(":irc.hostile 433 * vemba :Nickname is already in use");
  ASSERT_TRUE(server.WaitFor(LineContains("NICK :vemba_")));

  std::string flood;
  for (int i = 0; i < 512; ++i)
    flood += ":irc.hostile 372 vemba :- " + std::to_string(i) + " " + std::string(90, 'f') + "\r\n";
  long long handedOver = 0, growthKiB = 0;
  prompts.InputAnswers.push_back("vemba3");
  prompts.WhileInputOpen = [&] {
    const long long before = ResidentKiB();
    server.StartFlood(flood);
    // Until the flood stalls for a second, or has got through.
    QElapsedTimer since;
    since.start();
    long long last = 0;
    WaitUntil(
        [&] {
          if (server.Flooded() != last) {
            last = server.Flooded();
            since.restart();
          }
          return server.Flooded() >= FloodTarget || since.elapsed() > 1000;
        },
        30000);
    handedOver = server.Flooded();
    growthKiB = ResidentKiB() - before;
    server.StopFlood();
  };
  server.Send(":irc.hostile 433 * vemba_ :Nickname is already in use");
  ASSERT_TRUE(WaitUntil([&] { return !prompts.Queries.empty(); }, 5000));
  std::printf("handed over while the prompt was open: %lld KiB; resident growth: %lld KiB\n",
              handedOver / 1024, growthKiB);
  EXPECT_LT(handedOver, MaxHandedOver) << "the window kept reading while its parser was held";
  EXPECT_LT(growthKiB, MaxGrowthKiB);

  // The answer goes out, the flood that waited is read, and a PING after it
  // is answered within seconds.
  ASSERT_TRUE(server.WaitFor(LineContains("NICK :vemba3"), 5000));
  server.Send("PING :alive");
  EXPECT_TRUE(server.WaitFor(LineContains("PONG"), 5000)) << view.Count << " lines shown";
  for (const std::string& line : server.Lines()) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(LineCommandIs("NICK")(line) || LineCommandIs("USER")(line) || line == "PONG :alive");
  }
  win.CloseConnection();
  PumpFor(20);
}

}  // namespace
}  // namespace vemba::test
