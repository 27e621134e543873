// The program as a user starts it: offscreen, with its own settings folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

TEST(ProgramStart, StartsOffscreenCreatesItsFolderAndQuitsCleanlyOnTerminate) {
  QTemporaryDir tmp;
  QString home = tmp.path() + "/home";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VEMBA32_HOME", home);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VEMBA32_BINARY_DIR "/src/app/vemba32"), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  EXPECT_FALSE(p.waitForFinished(1500)) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(QFileInfo(home).isDir());
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(15000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Damaged counts and numbers in the settings (a list count of 2^31, an
// input height that overflows, a font of two billion points) give their
// defaults: the program comes up and still goes down on SIGTERM.
TEST(ProgramStart, DamagedSettingsGiveTheDefaultsAndTheProgramStillQuitsOnTerminate) {
  QTemporaryDir tmp;
  const QString home = tmp.path() + "/home";
  ASSERT_TRUE(QDir().mkpath(home));
  auto put = [&](const char* Name, const char* Text) {
    QFile f(home + "/" + Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
  };
  put("DIVODEVE.INI",
      "[ExtMap]\nemCount=2147483647\nem1=zip|/tmp|unzip\n[HyperText]\nTagCount=2147483647\nTag1=http://\n"
      "[MainForm]\nleft=-2147483648\ntop=0\nright=2147483647\nbottom=2147483647\n");
  put("VEMBA32.INI",
      "[General]\nEditHeightAdj=2147483647\nScrollBufSz=2147483647\n"
      "[Fonts]\nServerFont=Arial,2147483647,0000\nChannelFont=Arial,2147483647,0000\n"
      "[ignore]\nigCount=2147483647\nig1=bob\n[notify]\nnoCount=2147483647\n[highlight]\nhlCount=2147483647\n"
      "[AutoOp]\nopCount=2147483647\n[Protect]\nprCount=2147483647\n");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VEMBA32_HOME", home);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VEMBA32_BINARY_DIR "/src/app/vemba32"), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(15000)) << "start-up must not hang on a damaged count";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}
