// vemba32 as the user starts it: the launcher loads the program library from
// beside it in the build tree, and from ../lib/vemba32 in an installation
// (cmake --install), and the program comes up and quits on SIGTERM.

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString Maps(qint64 Pid) {
  QFile f(QStringLiteral("/proc/%1/maps").arg(Pid));
  return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// Starts Program, waits until its main window's libraries are in and it
// still runs, checks that Library is the program library it mapped, and
// quits it with SIGTERM.
void StartsWithTheProgramLibrary(const QString& Program, const QString& Library) {
  QTemporaryDir home, runtime;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VEMBA32_HOME", home.path());
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  p.setProcessEnvironment(env);
  p.start(Program, {});
  ASSERT_TRUE(p.waitForStarted(10000));
  const qint64 pid = p.processId();
  EXPECT_TRUE(vemba::test::WaitUntil(
      [&] {
        return Maps(pid).contains(QStringLiteral("libQt6Widgets")) &&
               Maps(pid).contains(QStringLiteral("libvemba32_program.so"));
      },
      15000));
  const QString maps = Maps(pid);
  EXPECT_TRUE(maps.contains(Library)) << maps.toStdString();
  // The launcher is the program's only copy of it.
  EXPECT_EQ(maps.count(QStringLiteral("libvemba32_program.so")), maps.count(Library));
  EXPECT_FALSE(p.waitForFinished(1500)) << p.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(15000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(LauncherProgram, TheBuiltProgramRunsTheLibraryBesideIt) {
  StartsWithTheProgramLibrary(QStringLiteral(VEMBA32_BINARY_DIR "/src/app/vemba32"),
                              QStringLiteral(VEMBA32_BINARY_DIR "/src/app/libvemba32_program.so"));
}

TEST(LauncherProgram, AnInstallationRunsItsOwnProgramLibrary) {
  QTemporaryDir prefix;
  QProcess install;
  install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(VEMBA32_BINARY_DIR),
                                          QStringLiteral("--prefix"), prefix.path()});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
  const QString library = prefix.path() + QStringLiteral("/lib/vemba32/libvemba32_program.so");
  ASSERT_TRUE(QFile::exists(library));
  ASSERT_TRUE(QFile::exists(prefix.path() + QStringLiteral("/lib/vemba32/vemba32_media.so")));
  StartsWithTheProgramLibrary(prefix.path() + QStringLiteral("/bin/vemba32"), library);
}

}  // namespace
