// The program as a user starts it: offscreen, with its own settings folder.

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
