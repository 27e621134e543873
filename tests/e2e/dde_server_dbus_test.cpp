// The program's DDE service on a private session bus, reached as another
// program reaches it, with gdbus: the nick and channels of a connection to
// ngircd read back, a poked command that makes the client join, and a
// second user who cannot reach the service at all.

#include "app/install.h"
#include "e2e_windows.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "support/dbus_session.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vemba::test {
namespace {

struct TCallResult {
  int Exit = -1;
  std::string Out;
};

// gdbus calling a transaction of the service, optionally as another user;
// the loop runs meanwhile, so the client can answer.
TCallResult GdbusCall(const QString& Method, const QStringList& Args, const QStringList& AsUser = {}) {
  QStringList command = AsUser;
  command << QStandardPaths::findExecutable("gdbus") << "call"
          << "--address" << qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") << "--dest"
          << "org.vemba32.VEMBA"
          << "--object-path"
          << "/"
          << "--method"
          << "org.vemba32.VEMBA." + Method;
  // Each argument as a GVariant text string.
  for (const QString& a : Args) command << "'" + a + "'";
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(command.takeFirst(), command);
  if (!p.waitForStarted(5000)) return {};
  WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(2000);
    return {};
  }
  return {p.exitCode(), p.readAll().trimmed().toStdString()};
}

TEST(DdeServerE2E, AnotherProgramReadsTheConnectionAndPokesACommandOverTheBus) {
  if (!StartPrivateSessionBus()) GTEST_SKIP() << "no dbus-daemon";
  if (QStandardPaths::findExecutable("gdbus").isEmpty()) GTEST_SKIP() << "no gdbus";
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient watcher;
  ASSERT_TRUE(watcher.Connect(server.Port()));
  ASSERT_TRUE(watcher.Register("watcher")) << server.Output();
  watcher.Send("JOIN #remote");
  ASSERT_TRUE(watcher.WaitFor(LineContains("JOIN :#remote")));

  auto main = ShownMainForm();
  InstallProgram(*main);
  QPointer<TServerWindowForm> form = CreateServerWindowForm(*main, "");
  TServerWindow& s = form->Server();
  SetLocalUser(s, "ddeuser", server.Port());
  s.ProcessCommand(&s, "/set ddetag net1");
  form->ConnectBtn->click();
  ASSERT_TRUE(WaitUntil([&] { return s.FLoggedOn; }, 10000)) << server.Output();
  s.ProcessCommand(&s, "/join #first");
  ASSERT_TRUE(WaitUntil([&] { return s.FindTargetWindow("#first").Window != nullptr; }, 5000));

  EXPECT_EQ(GdbusCall("Request", {"IRC_VERSION", "x"}).Out, "('VembaDDE 1.0',)");
  EXPECT_EQ(GdbusCall("Request", {"IRC_VARIABLE", "net1,me"}).Out, "('ddeuser',)");
  EXPECT_EQ(GdbusCall("Request", {"IRC_NICKNAME", "net1"}).Out, "('ddeuser',)");
  EXPECT_EQ(GdbusCall("Request", {"IRC_CHANNELS", "net1"}).Out, "('#first',)");
  EXPECT_EQ(GdbusCall("Request", {"IRC_CONNECTED", "net1"}).Out, "('1',)");
  // Nothing is an error reply the caller sees as a failed call.
  EXPECT_NE(GdbusCall("Request", {"IRC_LOCALPORT", "net1"}).Exit, 0);

  const TCallResult poke = GdbusCall("Poke", {"IRC_COMMAND", "net1", "/join #remote"});
  EXPECT_EQ(poke.Exit, 0) << poke.Out;
  EXPECT_TRUE(watcher.WaitFor(LineContains(":ddeuser!"), 5000)) << server.Output();
  EXPECT_TRUE(WaitUntil(
      [&] {
        return GdbusCall("Request", {"IRC_CHANNELS", "net1"}).Out == "('#remote #first',)";
      },
      5000));

  // The session bus admits only its own user.
  if (geteuid() == 0 && !QStandardPaths::findExecutable("setpriv").isEmpty()) {
    const TCallResult other = GdbusCall(
        "Request", {"IRC_VERSION", "x"},
        {QStandardPaths::findExecutable("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"});
    EXPECT_NE(other.Exit, 0) << other.Out;
    EXPECT_EQ(other.Out.find("VembaDDE"), std::string::npos);
  }

  main.reset();
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Gone with the main window.
  EXPECT_NE(GdbusCall("Request", {"IRC_VERSION", "x"}).Exit, 0);
}

}  // namespace
}  // namespace vemba::test
