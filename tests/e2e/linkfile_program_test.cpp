// The whole program, started offscreen with a settings folder of the test's
// own, against a real IRC server (ngircd) on 127.0.0.1: a link file on the
// command line, a later start handing its link file to the running
// instance, and the auto-connect list at start. What the program does is
// seen from a raw client in the channels.

#include "platform/profile.h"
#include "platform/strings.h"
#include "server/autoexec.h"
#include "server/connect.h"
#include "support/dante_fixture.h"
#include "support/ngircd_fixture.h"
#include "support/pulse_session.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vemba::test {
namespace {

const QString Program = QStringLiteral(VEMBA32_BINARY_DIR "/src/app/vemba32");

class ProgramLinkE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Runtime.isValid());
    ::chmod(Runtime.path().toLocal8Bit().constData(), 0700);
    ASSERT_TRUE(Server.Start()) << Server.Output();
    ASSERT_TRUE(Watcher.Connect(Server.Port()));
    ASSERT_TRUE(Watcher.Register("watcher"));
  }
  void TearDown() override {
    for (auto& p : Processes)
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
  }

  TUserSection User(const std::string& Nick) const {
    TUserSection u;
    u.Nick1 = Nick;
    u.Nick2 = Nick + "_";
    u.EMail = Nick + "@example.org";
    u.Name = "Program " + Nick;
    return u;
  }
  std::string Link(const std::string& Name, const std::string& Channel) {
    Folder.Write(Name, "TITLE Test Net\r\nSERVER 127.0.0.1\r\nPORT " + std::to_string(Server.Port()) +
                           "\r\nCHANNEL " + Channel + "\r\n");
    return Folder.Path(Name);
  }
  void WatchChannel(const std::string& Channel) {
    Watcher.Send("JOIN #" + Channel);
    ASSERT_TRUE(Watcher.WaitFor(LineContains("JOIN :#" + Channel)));
  }
  // Waits for Nick to join #Channel, as the watcher sees it; joins of
  // several windows may come in any order.
  bool SeesJoin(const std::string& Nick, const std::string& Channel, int TimeoutMs = 15000) {
    const std::string prefix = ":" + Nick + "!";
    return WaitUntil(
        [&] {
          for (const std::string& l : Watcher.Lines())
            if (l.rfind(prefix, 0) == 0 && l.find(" JOIN :#" + Channel) != std::string::npos) return true;
          return false;
        },
        TimeoutMs);
  }

  QProcess& Start(const QStringList& Args) {
    Processes.push_back(std::make_unique<QProcess>());
    QProcess& p = *Processes.back();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VEMBA32_HOME", QString::fromStdString(Folder.Path("")));
    env.insert("XDG_RUNTIME_DIR", Runtime.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(Folder.Path("")));
    p.start(Program, Args);
    EXPECT_TRUE(p.waitForStarted(10000));
    return p;
  }
  static bool Finished(QProcess& P, int TimeoutMs) {
    return WaitUntil([&] { return P.state() == QProcess::NotRunning; }, TimeoutMs);
  }
  static void Terminate(QProcess& P) {
    ::kill(static_cast<pid_t>(P.processId()), SIGTERM);
    ASSERT_TRUE(Finished(P, 15000));
    EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
  }
  static std::string ErrorsOf(QProcess& P) { return P.readAllStandardError().toStdString(); }

  TSettingsFolder Folder;
  QTemporaryDir Runtime;
  TNgircdFixture Server;
  TRawIrcClient Watcher;
  std::vector<std::unique_ptr<QProcess>> Processes;
};

TEST_F(ProgramLinkE2E, ALinkFileOnTheCommandLineConnectsAndJoinsItsChannel) {
  WriteUserSection(DefaultProfileFile(), User("linker"));
  WatchChannel("help");
  QProcess& p = Start({QString::fromStdString(Link("help.lnk", "help"))});
  EXPECT_TRUE(SeesJoin("linker", "help")) << ErrorsOf(p) << Server.Output();
  Terminate(p);
}

TEST_F(ProgramLinkE2E, ASecondStartHandsItsLinkFileToTheRunningInstance) {
  WriteUserSection(DefaultProfileFile(), User("linker"));
  WatchChannel("first");
  WatchChannel("second");
  QProcess& first = Start({QString::fromStdString(Link("first.lnk", "first"))});
  ASSERT_TRUE(SeesJoin("linker", "first")) << ErrorsOf(first);

  // A name relative to the second start's folder.
  Link("second.lnk", "second");
  QProcess& second = Start({QStringLiteral("second.lnk")});
  ASSERT_TRUE(Finished(second, 10000)) << "the second start did not end";
  EXPECT_EQ(second.exitCode(), 0) << ErrorsOf(second);
  // The running instance joins through the window it has: the same nick,
  // no second connection.
  EXPECT_TRUE(SeesJoin("linker", "second")) << ErrorsOf(first);
  for (const std::string& l : Watcher.Lines()) EXPECT_EQ(l.rfind(":linker_!", 0), std::string::npos) << l;
  EXPECT_EQ(first.state(), QProcess::Running);
  Terminate(first);
}

TEST_F(ProgramLinkE2E, TheAutoConnectListConnectsEveryProfileAtStart) {
  WatchChannel("auto");
  std::string list;
  for (const std::string nick : {"ann", "bob"}) {
    TUserSection u = User(nick);
    u.ServerPref = "127.0.0.1:" + std::to_string(Server.Port());
    u.AutoConnect = true;
    const std::string path = Folder.Path(nick + " profile.ini");
    WriteUserSection(path, u);
    TStringList commands;
    commands.Add("/JOIN #auto");
    SaveAutoExec(path, commands);
    list += path + "\r\n";
  }
  Folder.Write("autoconn.irc", list);
  QProcess& p = Start({});
  EXPECT_TRUE(SeesJoin("ann", "auto")) << ErrorsOf(p);
  EXPECT_TRUE(SeesJoin("bob", "auto")) << ErrorsOf(p);
  Terminate(p);
}

// The proxy settings of the utility file take effect from the start: the
// auto-connection reaches the server through dante (the peer its log names
// is the proxy), and the end on SIGTERM says QUIT with the quit message and
// closes the server log with its closing line.
TEST_F(ProgramLinkE2E, ConfiguredSocksCarriesTheStartUpConnectionAndTerminateSaysQuit) {
  TDanteFixture proxy;
  ASSERT_TRUE(proxy.Start()) << proxy.Output();
  ASSERT_NE(proxy.Port(), Server.Port());
  WatchChannel("socks");
  Folder.Write("DIVODEVE.INI", "[SOCKS]\r\nEnabled=1\r\nUserid=vemba\r\nSocksHost=127.0.0.1\r\nSocksPort=" +
                                   std::to_string(proxy.Port()) + "\r\n");
  const std::string profile = Folder.Path("socks.ini");
  TUserSection u = User("sockser");
  u.ServerPref = "127.0.0.1:" + std::to_string(Server.Port());
  u.AutoConnect = true;
  WriteUserSection(profile, u);
  TStringList commands;
  commands.Add("/JOIN #socks");
  SaveAutoExec(profile, commands);
  const std::string logs = Folder.Path("logs");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(logs)));
  WritePrivateProfileString("General", "LogServerMsg", "1", profile);
  WritePrivateProfileString("General", "LogDir", logs, profile);
  WritePrivateProfileString("General", "LogOffMsg", "off to bed", profile);
  ASSERT_TRUE(FlushPrivateProfile(profile));
  Folder.Write("autoconn.irc", profile + "\r\n");

  QProcess& p = Start({});
  ASSERT_TRUE(SeesJoin("sockser", "socks")) << ErrorsOf(p) << proxy.Output();
  Terminate(p);
  EXPECT_TRUE(WaitUntil([&] {
    for (const std::string& l : Watcher.Lines())
      // ngircd relays a client's quit message in quotes.
      if (l.rfind(":sockser!", 0) == 0 && l.find(" QUIT :\"off to bed\"") != std::string::npos) return true;
    return false;
  })) << Server.Output();

  const QStringList files = QDir(QString::fromStdString(logs)).entryList({"*.log"}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
  const std::string log = ReadFileBytes(logs + "/" + files[0].toStdString());
  EXPECT_NE(log.find("Port: " + std::to_string(proxy.Port())), std::string::npos) << log;
  EXPECT_EQ(log.find("Port: " + std::to_string(Server.Port())), std::string::npos) << log;
  EXPECT_NE(log.rfind("*** Log file closed"), std::string::npos) << log;
  EXPECT_GT(log.rfind("*** Log file closed"), log.rfind("Port: ")) << log;
}

// The media engine and its libraries (Qt Multimedia, the sound server's)
// are not loaded by the start: the first sound loads them, and it plays.
TEST_F(ProgramLinkE2E, TheFirstSoundLoadsTheMediaEngineAndTheStartDoesNot) {
  ASSERT_TRUE(StartPrivatePulseAudio());
  WriteUserSection(DefaultProfileFile(), User("hearer"));
  const std::string sounds = Folder.Path("sounds");
  QDir().mkpath(QString::fromStdString(sounds));
  ASSERT_TRUE(WriteSilentWav(sounds + "/ding.wav", 300));
  std::ofstream(DefaultProfileFile(), std::ios::app)
      << "[Sound]\r\nEnabled=1\r\nSoundPath=" << sounds << "\r\n";
  WatchChannel("media");
  QProcess& p = Start({QString::fromStdString(Link("media.lnk", "media"))});
  ASSERT_TRUE(SeesJoin("hearer", "media")) << ErrorsOf(p) << Server.Output();
  const std::string maps = "/proc/" + std::to_string(p.processId()) + "/maps";
  auto loaded = [&](const char* Library) { return ReadFileBytes(maps).find(Library) != std::string::npos; };
  for (const char* library : {"vemba32_media.so", "libQt6Multimedia", "libpulse"})
    EXPECT_FALSE(loaded(library)) << library << " loaded at start";

  Watcher.Send("PRIVMSG hearer :\x01SOUND ding.wav\x01");
  EXPECT_TRUE(WaitUntil([&] { return loaded("vemba32_media.so") && loaded("libQt6Multimedia"); }, 10000));
  PumpFor(500);
  Terminate(p);
  EXPECT_EQ(ErrorsOf(p).find("do not play"), std::string::npos);
}

}  // namespace
}  // namespace vemba::test
