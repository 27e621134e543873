// The DDE client against a service on a private session bus.

#include "platform/dde.h"

#include "platform/ui/dde_bus.h"

#include "support/dbus_session.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vemba::test {
namespace {

// A file that can't be opened reads as an empty string, so a log never written shows up as a
// failed comparison.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Characters that don't fit become '_', and a leading digit or an empty name gets a '_' in front.
TEST(DdeBusName, MapsAServiceToOneBusNameElement) {
  EXPECT_EQ(DdeBusName("VEMBA"), "org.vemba32.VEMBA");
  EXPECT_EQ(DdeBusName("my service.x"), "org.vemba32.my_service_x");
  EXPECT_EQ(DdeBusName("3D"), "org.vemba32._3D");
  EXPECT_EQ(DdeBusName(""), "org.vemba32._");
}

class Dde : public ::testing::Test {
 protected:
  // A skip here returns before the bus transport is installed, and the test body doesn't run.
  void SetUp() override {
    if (!StartPrivateSessionBus()) GTEST_SKIP() << "no dbus-daemon";
    InstallSessionBusDde();
  }
  // The transport outlives the fixture object, so it is taken out again before the next test.
  void TearDown() override { SetDdeTransport(nullptr); }
  QTemporaryDir Dir;
  std::string Log() const { return Dir.path().toStdString() + "/log"; }
};

// A failed request must also leave the caller's value as it was.
TEST(DdeClient, WithoutATransportNoServiceAnswers) {
  SetDdeTransport(nullptr);
  std::string value = "untouched";
  EXPECT_FALSE(DdeRequest("VEMBA", "t", "i", value));
  EXPECT_FALSE(DdePoke("VEMBA", "t", "i", "d"));
  EXPECT_EQ(value, "untouched");
}

TEST_F(Dde, RequestPokeAndExecuteReachTheService) {
  TDdeTestService service("TESTSVC", Log());
  ASSERT_TRUE(service.Running());
  std::string value;
  // The test service answers a request with topic and item joined by '/'.
  ASSERT_TRUE(DdeRequest("TESTSVC", "IRC_VARIABLE", "nick", value));
  EXPECT_EQ(value, "IRC_VARIABLE/nick");
  // Bytes that are no UTF-8 travel as Windows-1252.
  ASSERT_TRUE(DdeRequest("TESTSVC", "t", "caf\xe9", value));
  // The lone byte E9 is 'é' in Windows-1252; the answer comes back as UTF-8, C3 A9.
  EXPECT_EQ(value, "t/caf\xc3\xa9");
  EXPECT_TRUE(DdePoke("TESTSVC", "topic", "item", "some data"));
  EXPECT_TRUE(DdeExecute("TESTSVC", "topic", "[do]"));
  // The two requests leave no trace in the log; the poke and the execute appear in the order they
  // were sent.
  EXPECT_EQ(ReadFile(Log()), "poke topic|item|some data\nexecute topic|[do]\n");
}

TEST_F(Dde, AServiceThatIsMissingOrSilentGivesNothing) {
  std::string value = "untouched";
  EXPECT_FALSE(DdeRequest("NOSUCHSERVICE", "t", "i", value));
  EXPECT_FALSE(DdePoke("NOSUCHSERVICE", "t", "i", "d"));
  EXPECT_FALSE(DdeRequest("", "t", "i", value));
  TDdeTestService service("SLOWSVC", Log());
  ASSERT_TRUE(service.Running());
  QElapsedTimer clock;
  clock.start();
  // The last argument is the time-out of 300 ms. The bound of 5000 ms below is loose, so a slow
  // machine passes while a call that keeps waiting fails.
  EXPECT_FALSE(DdeRequest("SLOWSVC", "t", "slow", value, 300));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(value, "untouched");
}

}  // namespace
}  // namespace vemba::test
