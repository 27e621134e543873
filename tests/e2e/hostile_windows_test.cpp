// The whole program against a hostile server of the test's own on
// 127.0.0.1: the same nick joining a channel over and over, voice given and
// taken over thousands of members, and hundreds of channels forced on the
// client by JOINs in its name. Afterwards the program still answers PING in
// time, its resident memory stays under a stated bound, it wrote only its
// own protocol lines, and it ends on SIGTERM.

#include "platform/strings.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vemba::test {
namespace {

const QString Program = QStringLiteral(VEMBA32_BINARY_DIR "/src/app/vemba32");

class HostileWindowsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Runtime.isValid());
    ::chmod(Runtime.path().toLocal8Bit().constData(), 0700);
    ASSERT_TRUE(Server.Listen());
    const std::string profile = Folder.Path("hostile.ini");
    Folder.Write("hostile.ini", "[User]\nServerPref=127.0.0.1:" + std::to_string(Server.Port()) +
                                    "\nNetworkPref=TEST\nName=Victim\nEMail=v@example.org\nNick1=victim\n"
                                    "Nick2=victim_\nautoconn=true\n");
    Folder.Write("autoconn.irc", profile + "\r\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VEMBA32_HOME", QString::fromStdString(Folder.Path("")));
    env.insert("XDG_RUNTIME_DIR", Runtime.path());
    Client.setProcessEnvironment(env);
    Client.setWorkingDirectory(QString::fromStdString(Folder.Path("")));
    Client.start(Program, {});
    ASSERT_TRUE(Client.waitForStarted(10000));
    ASSERT_TRUE(Server.WaitForClient(20000)) << Errors();
    ASSERT_TRUE(Server.WaitFor(LineCommandIs("USER"), 20000)) << Errors();
    Server.Replay({":evil.test 001 victim :Welcome", ":evil.test 376 victim :End of MOTD"});
  }
  void TearDown() override {
    if (Client.state() != QProcess::NotRunning) {
      Client.kill();
      Client.waitForFinished(5000);
    }
  }
  std::string Errors() { return Client.readAllStandardError().toStdString(); }

  // Sends the lines in writes of about 64 KiB, as a server streams them.
  void Flood(const std::vector<std::string>& Lines) {
    std::string chunk;
    for (const std::string& l : Lines) {
      chunk += l + "\r\n";
      if (chunk.size() > 65536) Server.SendBytes(chunk), chunk.clear();
    }
    Server.SendBytes(chunk);
    ASSERT_TRUE(Server.Flush(120000));
  }
  // PING answered within TimeoutMs of the server's sending it.
  bool AnswersPing(const std::string& Token, int TimeoutMs) {
    Server.Send("PING :" + Token);
    std::string pong;
    return Server.WaitFor(LineContains("PONG"), TimeoutMs, &pong) && pong.find(Token) != std::string::npos;
  }
  long ResidentKiB() {
    std::ifstream status("/proc/" + std::to_string(Client.processId()) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
  }
  // Every line the client wrote is one of its own: registration, PONG, the
  // MODE query after its own JOIN, and what it sends when it closes.
  void ExpectOnlyOwnLines() {
    const std::set<std::string> own = {"CAP", "NICK", "USER", "PONG", "MODE", "PART", "QUIT"};
    for (const std::string& l : Server.Lines()) {
      const std::string word = l.substr(0, l.find(' '));
      EXPECT_TRUE(own.count(word)) << l;
      EXPECT_EQ(l.find("bob"), std::string::npos) << l;
      // The own user modes at registration, else a channel's mode query.
      if (word == "MODE" && l.rfind("MODE victim ", 0) != 0) {
        EXPECT_EQ(l.find(' ', 5), std::string::npos) << "a mode query only: " << l;
      }
    }
  }
  void ExpectEndsOnTerminate() {
    ::kill(static_cast<pid_t>(Client.processId()), SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return Client.state() == QProcess::NotRunning; }, 60000))
        << "SIGTERM ignored";
    EXPECT_EQ(Client.exitStatus(), QProcess::NormalExit) << Errors();
  }

  TSettingsFolder Folder;
  QTemporaryDir Runtime;
  TScriptedIrcServer Server;
  QProcess Client;
};

TEST_F(HostileWindowsE2E, RepeatedJoinsOfOneNickAndMassVoiceLeaveTheClientAnswering) {
  std::vector<std::string> lines = {":victim!v@client.test JOIN :#big"};
  // 3,000 members, 30 to a names line.
  constexpr int Members = 3000;
  for (int i = 0; i < Members; i += 30) {
    std::string names;
    for (int j = i; j < i + 30; ++j) names += " m" + std::to_string(j);
    lines.push_back(":evil.test 353 victim = #big :" + names.substr(1));
  }
  lines.push_back(":evil.test 366 victim #big :End of NAMES list");
  ASSERT_NO_FATAL_FAILURE(Flood(lines));
  ASSERT_TRUE(AnswersPing("names", 30000)) << Errors();
  const long before = ResidentKiB();

  lines.clear();
  for (int i = 0; i < 20000; ++i) lines.push_back(":bob!b@evil.test JOIN :#big");
  // +v and -v over every member, six to a line, twice.
  for (int round = 0; round < 2; ++round)
    for (const char* sign : {"+vvvvvv", "-vvvvvv"})
      for (int i = 0; i < Members; i += 6) {
        std::string targets;
        for (int j = i; j < i + 6; ++j) targets += " m" + std::to_string(j);
        lines.push_back(":op!o@evil.test MODE #big " + std::string(sign) + targets);
      }
  ASSERT_NO_FATAL_FAILURE(Flood(lines));
  EXPECT_TRUE(AnswersPing("after-flood", 60000)) << Errors();
  // What the flood added is the text view's lines (at most its scroll-back),
  // never a copy of the names per event.
  EXPECT_LT(ResidentKiB() - before, 200 * 1024) << before;
  ExpectOnlyOwnLines();
  ExpectEndsOnTerminate();
}

TEST_F(HostileWindowsE2E, HundredsOfForcedJoinsLeaveTheClientAnsweringAndEndingOnTerminate) {
  constexpr int Channels = 400;
  const long before = ResidentKiB();
  std::vector<std::string> lines;
  for (int i = 0; i < Channels; ++i)
    lines.push_back(":victim!v@client.test JOIN :#forced" + std::to_string(i));
  ASSERT_NO_FATAL_FAILURE(Flood(lines));
  EXPECT_TRUE(AnswersPing("windows", 120000)) << Errors();
  // A conversation window costs at most 1.5 MiB here, the sanitizers'
  // shadow memory included (a quarter of that in a release build).
  EXPECT_LT(ResidentKiB() - before, Channels * 1536L) << before;
  ExpectOnlyOwnLines();
  ExpectEndsOnTerminate();
  // Windows never moved from where the frame put them leave no positions.
  EXPECT_LT(Folder.Read("vembawin.ini").size(), 64u);
}

}  // namespace
}  // namespace vemba::test
