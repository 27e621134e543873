// Start-up to a shown main window: the program's own start (vemba32's
// launcher and program library, bench_startup_ours, in a settings folder of
// its own) against a bare Qt main window of the same size
// (bench_startup_bare_qt). Each side is
// a fresh process; the time runs from just before the process is started to
// the end of its main window's first paint ("shown"), and on to the exit
// after the window is closed as a user would ("and quit"). Rounds alternate
// which side goes first; printed are every round, the medians, the ratio of
// the medians and PASS/FAIL lines for the target, within 1.2x of the bare
// window both to the shown window and to the end of the quit. A first,
// untimed start seeds the settings folder, so the rounds measure an ordinary
// start. BENCH_ROUNDS sets the rounds (15).
//
// Also printed: how often each settings file was rewritten by the first
// start and quit (each rewrite renames a temporary file over the file), and,
// for scale, the bare window with a menu bar and the program linked into
// one executable with no launcher (this one, with "--linked").

#include "rounds.h"
#include "app/install.h"
#include "startup/shown_watch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  bool Ok = false;
  double ShownMs = 0, QuitMs = 0;
};

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Starts Program, waits (at most 30 s) for it to end, and reads its "shown"
// line.
Run Time(const QString& Program, const QStringList& Args, const QProcessEnvironment& Env) {
  Run r;
  QProcess p;
  p.setProcessEnvironment(Env);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  const long long start = NowNs();
  p.start(Program, Args);
  if (!p.waitForStarted(10000)) return r;
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished(5000);
    return r;
  }
  const long long end = NowNs();
  long long shown = 0;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (line.startsWith("shown ")) shown = line.mid(6).toLongLong();
  if (shown <= start || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    std::printf("%s failed (exit %d): %s\n", qPrintable(Program), p.exitCode(),
                p.readAllStandardError().left(400).constData());
    return r;
  }
  r.Ok = true;
  r.ShownMs = (shown - start) / 1e6;
  r.QuitMs = (end - start) / 1e6;
  return r;
}

// Counts the renames onto files of Folder while it lives.
class TRewriteCounter {
 public:
  explicit TRewriteCounter(const QString& Folder) {
    FFd = inotify_init1(IN_NONBLOCK);
    if (FFd >= 0) inotify_add_watch(FFd, Folder.toLocal8Bit().constData(), IN_MOVED_TO);
  }
  ~TRewriteCounter() {
    if (FFd >= 0) close(FFd);
  }
  std::map<std::string, int> Take() {
    std::map<std::string, int> counts;
    alignas(inotify_event) char buf[65536];
    ssize_t n;
    while (FFd >= 0 && (n = read(FFd, buf, sizeof buf)) > 0)
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len) ++counts[e->name];
        p += sizeof(inotify_event) + e->len;
      }
    return counts;
  }

 private:
  int FFd = -1;
};

int Driver(const char* Self) {
  const QString self = QFileInfo(QString::fromLocal8Bit(Self)).absoluteFilePath();
  const QString folder = QFileInfo(self).absolutePath();
  const QString bare = folder + QStringLiteral("/bench_startup_bare_qt");
  const QString ours = folder + QStringLiteral("/bench_startup_ours");
  for (const QString& program : {bare, ours})
    if (!QFileInfo(program).isExecutable()) {
      std::printf("no %s\n", qPrintable(program));
      return 1;
    }
  QTemporaryDir home, runtime;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("VEMBA32_HOME"), home.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  const QStringList linkedArgs{QStringLiteral("--linked")};

  // Untimed: the first start seeds the settings folder (and warms the file
  // cache for both sides); its quit writes the settings for the first time.
  std::map<std::string, int> rewrites;
  {
    TRewriteCounter counter(home.path());
    if (!Time(ours, {}, env).Ok || !Time(bare, {}, env).Ok) return std::printf("the first start failed\n"), 1;
    rewrites = counter.Take();
  }
  std::printf("settings files rewritten by the first start and quit:");
  if (rewrites.empty()) std::printf(" none");
  for (const auto& [name, n] : rewrites) std::printf(" %s %dx", name.c_str(), n);
  std::printf("\n");

  const int rounds = bench::Rounds(15);
  std::vector<double> oursShown, bareShown, oursQuit, bareQuit, menuShown, menuQuit, linkedShown, linkedQuit;
  const QStringList menuArgs{QStringLiteral("--menu")};
  for (int i = 0; i < rounds; ++i) {
    Run mine, yard, menu, linked;
    if (bench::OursFirst(i)) {
      mine = Time(ours, {}, env);
      linked = Time(self, linkedArgs, env);
      yard = Time(bare, {}, env);
      menu = Time(bare, menuArgs, env);
    } else {
      yard = Time(bare, {}, env);
      menu = Time(bare, menuArgs, env);
      linked = Time(self, linkedArgs, env);
      mine = Time(ours, {}, env);
    }
    if (!mine.Ok || !yard.Ok || !menu.Ok || !linked.Ok) return std::printf("round %d failed\n", i + 1), 1;
    std::printf(
        "round %2d (%s first): vemba32 shown %.1f ms, quit %.1f ms; bare Qt shown %.1f ms, quit %.1f ms; "
        "with a menu bar shown %.1f ms, quit %.1f ms; linked with no launcher shown %.1f ms, quit %.1f ms\n",
        i + 1, bench::OursFirst(i) ? "vemba32" : "bare Qt", mine.ShownMs, mine.QuitMs, yard.ShownMs,
        yard.QuitMs, menu.ShownMs, menu.QuitMs, linked.ShownMs, linked.QuitMs);
    oursShown.push_back(mine.ShownMs);
    bareShown.push_back(yard.ShownMs);
    oursQuit.push_back(mine.QuitMs);
    bareQuit.push_back(yard.QuitMs);
    menuShown.push_back(menu.ShownMs);
    menuQuit.push_back(menu.QuitMs);
    linkedShown.push_back(linked.ShownMs);
    linkedQuit.push_back(linked.QuitMs);
  }
  const double shown = bench::Median(oursShown), bareShownMs = bench::Median(bareShown);
  const double quit = bench::Median(oursQuit), bareQuitMs = bench::Median(bareQuit);
  const double ratio = shown / bareShownMs, quitRatio = quit / bareQuitMs;
  std::printf(
      "median of %d rounds: vemba32 shown %.1f ms, bare Qt %.1f ms: %.2fx (target 1.2x); "
      "with quit %.1f ms against %.1f ms: %.2fx\n",
      rounds, shown, bareShownMs, ratio, quit, bareQuitMs, quitRatio);
  std::printf(
      "for scale, bare Qt with a menu bar: shown %.1f ms, with quit %.1f ms (%.2fx the bare window)\n",
      bench::Median(menuShown), bench::Median(menuQuit), bench::Median(menuQuit) / bareQuitMs);
  std::printf(
      "for scale, the program linked into one executable, no launcher: shown %.1f ms, with quit %.1f ms\n",
      bench::Median(linkedShown), bench::Median(linkedQuit));
  // The bare window draws no text, and Qt sets its fonts up only when it
  // quits: so "shown" alone flatters it, and "with quit" is the like for
  // like of the two.
  const bool pass = ratio <= 1.2, quitPass = quitRatio <= 1.2;
  std::printf("start-up to a shown main window (target 1.2x): %.2fx %s\n", ratio, pass ? "PASS" : "FAIL");
  std::printf("start-up to a shown main window and quit (target 1.2x): %.2fx %s\n", quitRatio,
              quitPass ? "PASS" : "FAIL");
  return pass && quitPass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--linked") == 0) {
    // The program's start with no launcher, with no command-line argument.
    qAddPreRoutine(bench::WatchForShownMainWindow);
    char* args[] = {argv[0], nullptr};
    return vemba::RunApplication(1, args);
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QCoreApplication app(argc, argv);
  return Driver(argv[0]);
}
