// The program as a user starts it, offscreen, with a settings folder of the
// test's own: what it reads, how it goes down, and a second start handing
// its link file over to the instance that runs.

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/instance.h"
#include "shell/ui/main.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <cstdlib>

namespace vemba {
namespace {

const QString Program = QStringLiteral(VEMBA32_BINARY_DIR "/src/app/vemba32");

class MainStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FRuntime.isValid());
    ::chmod(FRuntime.path().toLocal8Bit().constData(), 0700);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    FHadOld = old != nullptr;
    if (old) FOld = old;
    setenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    for (auto& p : FProcesses)
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    if (FHadOld)
      setenv("XDG_RUNTIME_DIR", FOld.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

  QProcess& Start(const QString& Home, const QStringList& Args, const QString& WorkDir = QString()) {
    FProcesses.push_back(std::make_unique<QProcess>());
    QProcess& p = *FProcesses.back();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VEMBA32_HOME", Home);
    env.insert("XDG_RUNTIME_DIR", FRuntime.path());
    p.setProcessEnvironment(env);
    if (!WorkDir.isEmpty()) p.setWorkingDirectory(WorkDir);
    p.start(Program, Args);
    EXPECT_TRUE(p.waitForStarted(10000));
    return p;
  }

  // Waits with the loop running, so an instance in this process can answer.
  static bool Finished(QProcess& P, int TimeoutMs) {
    return test::WaitUntil([&] { return P.state() == QProcess::NotRunning; }, TimeoutMs);
  }

  static void Terminate(QProcess& P) {
    ::kill(static_cast<pid_t>(P.processId()), SIGTERM);
    ASSERT_TRUE(Finished(P, 15000));
    EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
  }

  QString SocketFolder() const { return FRuntime.path() + "/vemba32"; }

 private:
  QTemporaryDir FRuntime;
  bool FHadOld = false;
  std::string FOld;
  std::vector<std::unique_ptr<QProcess>> FProcesses;
};

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(MainStartTest, ReadsItsSettingsFileAndGoesDownInOrder) {
  QTemporaryDir tmp;
  QString home = tmp.path() + "/home";
  ASSERT_TRUE(QDir().mkpath(home));
  const QByteArray ini =
      "; the user's own note\r\n"
      "[General]\r\ntoolbar=0\r\ntoolbarprefs=1\r\nWindowTabs=1\r\n"
      "[HyperText]\r\nTagCount=1\r\nTag1=gopher://\r\n"
      "[MainForm]\r\nflags=0\r\nshowstyle=1\r\nleft=40\r\ntop=50\r\nright=640\r\nbottom=450\r\n"
      "[Keep]\r\nx=1\r\n";
  {
    QFile f(home + "/DIVODEVE.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini);
  }
  QProcess& p = Start(home, {});
  EXPECT_FALSE(Finished(p, 1500)) << p.readAllStandardError().toStdString();
  Terminate(p);

  // The placement it restored is the one it saved on the way out; the rest
  // of the file stands as it was.
  QByteArray after = ReadAll(home + "/DIVODEVE.INI");
  ResetProfileCache();
  TIniFile read((home + "/DIVODEVE.INI").toStdString());
  EXPECT_EQ(read.ReadInteger("MainForm", "left", 0), 40);
  EXPECT_EQ(read.ReadInteger("MainForm", "top", 0), 50);
  EXPECT_EQ(read.ReadInteger("MainForm", "right", 0), 640);
  EXPECT_EQ(read.ReadInteger("MainForm", "bottom", 0), 450);
  EXPECT_EQ(read.ReadInteger("MainForm", "showstyle", 0), 1);
  for (const char* kept : {"; the user's own note", "Tag1=gopher://", "TagCount=1", "[Keep]", "x=1"})
    EXPECT_TRUE(after.contains(kept)) << kept << "\n" << after.toStdString();
}

// This process is the running instance; the second start is the real
// program, started in a folder of its own with a relative link file name.
TEST_F(MainStartTest, ASecondStartHandsItsLinkFileToTheRunningInstance) {
  TMainForm form;
  InstallMainWindow(form);
  std::vector<std::string> links;
  form.OnOpenLinkFile = [&](const std::string& Name) { links.push_back(Name); };
  TInstanceServer instance([&form](const std::string& Name) { AcceptHandedOverLinkFile(form, Name); });
  ASSERT_TRUE(instance.Listen(InstanceSocketPath()));

  QTemporaryDir work;
  QProcess& second = Start(QString::fromStdString(ProgramFolder()), {"links/efnet.irc"}, work.path());
  ASSERT_TRUE(Finished(second, 10000));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_TRUE(test::WaitUntil([&] { return !links.empty(); }, 3000));
  EXPECT_EQ(links, std::vector<std::string>{(work.path() + "/links/efnet.irc").toStdString()});

  // Without a link file a second start only brings the running one up.
  QProcess& third = Start(QString::fromStdString(ProgramFolder()), {}, work.path());
  ASSERT_TRUE(Finished(third, 10000));
  EXPECT_EQ(third.exitCode(), 0);
  test::PumpFor(100);
  EXPECT_EQ(links.size(), 1u);
}

TEST_F(MainStartTest, TwoStartsOfTheProgramLeaveOneRunning) {
  QTemporaryDir tmp;
  QProcess& first = Start(tmp.path(), {});
  ASSERT_TRUE(test::WaitUntil([&] { return !QDir(SocketFolder()).entryList(QDir::System).isEmpty(); }, 10000))
      << first.readAllStandardError().toStdString();
  QProcess& second = Start(tmp.path(), {"/tmp/none.irc"});
  ASSERT_TRUE(Finished(second, 10000));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);
  // Another settings folder is another instance.
  QTemporaryDir other;
  QProcess& third = Start(other.path(), {});
  EXPECT_FALSE(Finished(third, 1500));
  Terminate(third);
  Terminate(first);
}

}  // namespace
}  // namespace vemba
