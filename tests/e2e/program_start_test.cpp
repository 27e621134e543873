// The program as a user starts it: offscreen, with its own settings folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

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

namespace {

// Every change the folder sees while it lives: file name and what happened
// to it, renames onto it counted apart.
class TFolderWatch {
 public:
  explicit TFolderWatch(const QString& Folder) {
    FFd = inotify_init1(IN_NONBLOCK);
    if (FFd >= 0)
      inotify_add_watch(FFd, Folder.toLocal8Bit().constData(),
                        IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_ATTRIB);
  }
  ~TFolderWatch() {
    if (FFd >= 0) ::close(FFd);
  }
  bool Ok() const { return FFd >= 0; }
  // Renames onto each file, and every other change (temporary files too).
  void Take(std::map<std::string, int>& Renames, int& Others) {
    alignas(inotify_event) char buf[65536];
    ssize_t n;
    while ((n = ::read(FFd, buf, sizeof buf)) > 0)
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len && (e->mask & IN_MOVED_TO))
          ++Renames[e->name];
        else if (e->len)
          ++Others;
        p += sizeof(inotify_event) + e->len;
      }
  }

 private:
  int FFd = -1;
};

// Starts the program on Home, lets it come up, and closes it with SIGTERM
// (the main window closes as the user's close does); BeforeQuit runs just
// before the SIGTERM.
void StartAndQuit(const QString& Home, const std::function<void()>& BeforeQuit = {}) {
  QTemporaryDir runtime;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VEMBA32_HOME", Home);
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VEMBA32_BINARY_DIR "/src/app/vemba32"), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
  if (BeforeQuit) BeforeQuit();
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(15000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

}  // namespace

// The quit writes each settings file at most once, and a start and quit
// that changed nothing write none at all.
TEST(ProgramStart, AQuitRewritesEachSettingsFileOnceAndNoneWhenNothingChanged) {
  QTemporaryDir tmp;
  const QString home = tmp.path() + "/home";
  ASSERT_TRUE(QDir().mkpath(home));
  {
    TFolderWatch watch(home);
    ASSERT_TRUE(watch.Ok());
    std::map<std::string, int> renames;
    int others = 0;
    StartAndQuit(home, [&] { watch.Take(renames, others); });
    renames.clear();
    watch.Take(renames, others);
    EXPECT_FALSE(renames.empty()) << "the first quit keeps the main window's placement";
    for (const auto& [name, n] : renames) EXPECT_EQ(n, 1) << name << " rewritten " << n << " times at quit";
  }

  std::map<std::string, struct stat> before;
  for (const QFileInfo& f : QDir(home).entryInfoList(QDir::Files | QDir::Hidden)) {
    struct stat st;
    ASSERT_EQ(::stat(f.filePath().toLocal8Bit().constData(), &st), 0);
    before[f.fileName().toStdString()] = st;
  }
  TFolderWatch watch(home);
  ASSERT_TRUE(watch.Ok());
  StartAndQuit(home);
  std::map<std::string, int> renames;
  int others = 0;
  watch.Take(renames, others);
  EXPECT_TRUE(renames.empty()) << renames.size() << " files rewritten, the first " << renames.begin()->first;
  EXPECT_EQ(others, 0) << "no file created, written or deleted";
  for (const auto& [name, st] : before) {
    struct stat now;
    ASSERT_EQ(::stat((home + "/" + QString::fromStdString(name)).toLocal8Bit().constData(), &now), 0) << name;
    EXPECT_EQ(now.st_ino, st.st_ino) << name;
    EXPECT_EQ(now.st_mtim.tv_sec, st.st_mtim.tv_sec) << name;
    EXPECT_EQ(now.st_mtim.tv_nsec, st.st_mtim.tv_nsec) << name;
  }
}
