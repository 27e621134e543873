// A burst of channel messages into one channel window: a small IRC server
// of this program's own on 127.0.0.1 registers the client, joins it to a
// channel and writes 100,000 PRIVMSG lines as fast as the socket takes
// them. Printed: the time from the first line written to the last line
// shown in the channel window (offscreen, painting on), lines per second,
// and the peak resident memory. When weechat-headless is installed it is
// fed the same lines by the same server, timed until its log holds the last.

#include "channels/ui/childwin_form.h"
#include "server/servwin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
int LineCount = 100000;  // or the first argument

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

long CurrentKiB() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One client: registration, a join, the burst, then a line that marks the end.
struct BurstServer {
  int Listener = -1;
  int Port = 0;
  std::atomic<bool> Started{false};
  Clock::time_point FirstWritten;
  std::thread Worker;

  bool Listen() {
    Listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(Listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(Listener, 1) != 0) return false;
    socklen_t n = sizeof a;
    getsockname(Listener, reinterpret_cast<sockaddr*>(&a), &n);
    Port = ntohs(a.sin_port);
    return true;
  }
  static bool WriteAll(int Fd, const std::string& S) {
    size_t done = 0;
    while (done < S.size()) {
      ssize_t n = write(Fd, S.data() + done, S.size() - done);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  void Serve(const std::string& Nick) {
    Worker = std::thread([this, Nick] {
      int c = accept(Listener, nullptr, nullptr);
      if (c < 0) return;
      std::string got;
      char buf[4096];
      while (got.find("USER") == std::string::npos) {
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) return;
        got.append(buf, size_t(n));
      }
      WriteAll(c, ":bench.local 001 " + Nick + " :Welcome\r\n:bench.local 376 " + Nick + " :End\r\n:" + Nick +
                      "!u@bench.local JOIN :#bench\r\n:bench.local 353 " + Nick + " = #bench :" + Nick +
                      " talker\r\n:bench.local 366 " + Nick + " #bench :End of NAMES list\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const std::string head = ":talker!t@bench.local PRIVMSG #bench :";
      const std::string body(60, 'x');
      std::string chunk;
      FirstWritten = Clock::now();
      Started = true;
      for (int i = 0; i < LineCount; ++i) {
        chunk += head + body + " line " + std::to_string(i) + "\r\n";
        if (chunk.size() > 65536) {
          if (!WriteAll(c, chunk)) return;
          chunk.clear();
        }
      }
      chunk += head + "LAST\r\n";
      WriteAll(c, chunk);
      std::this_thread::sleep_for(std::chrono::seconds(2));
      close(c);
    });
  }
  ~BurstServer() {
    if (Worker.joinable()) Worker.join();
    if (Listener >= 0) close(Listener);
  }
};

class BurstRouter final : public vemba::TChannelRouter {};

void RunVemba() {
  BurstServer server;
  if (!server.Listen()) return (void)std::printf("vemba32: cannot listen\n");
  server.Serve("vemba");
  const long before = CurrentKiB();
  vemba::TServerWindow win("");
  win.InitServerWindow();
  win.FNick = "vemba";
  win.FUserName = "u";
  win.FRealName = "Bench";
  win.ConnectionText = "127.0.0.1:" + std::to_string(server.Port);
  BurstRouter router;
  vemba::TMessageWindowForm* form = nullptr;
  router.Factory = [&](vemba::TServerWindow& S, const std::string& Name, vemba::TWindowKind Kind, int) {
    form = vemba::TMessageWindowForm::CreateWindow(nullptr, S, Name, Kind);
    form->resize(800, 600);
    if (!getenv("BURST_HIDDEN")) form->show();
    return &form->Window();
  };
  vemba::SetMessageRouter(&router);
  struct LastLine final : vemba::TMessageView {
    vemba::TMessageView* Inner;
    bool Seen = false;
    int Count = 0;
    void AddLine(const std::string& Line, bool PChar) override {
      ++Count;
      Inner->AddLine(Line, PChar);
      if (Line.size() >= 4 && Line.compare(Line.size() - 4, 4, "LAST") == 0) Seen = true;
    }
  };
  win.ConnectBtnClick();
  QElapsedTimer guard;
  guard.start();
  LastLine watch;
  while (!form && guard.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!form) return (void)std::printf("vemba32: no channel window\n");
  watch.Inner = form;
  form->Window().SetView(&watch);
  const int limitMs = getenv("BURST_LIMIT_MS") ? std::atoi(getenv("BURST_LIMIT_MS")) : 300000;
  while (!watch.Seen && guard.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (!watch.Seen) {
    std::printf("vemba32: the last line did not arrive; %d lines shown\n", watch.Count);
    return;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - server.FirstWritten).count();
  QCoreApplication::processEvents();
  std::printf("vemba32: %d lines in %.2f s = %.0f lines/s; peak resident %ld KiB (%.0f bytes per line above start)\n",
              LineCount, seconds, LineCount / seconds, PeakKiB(), (PeakKiB() - before) * 1024.0 / LineCount);
  form->Window().SetView(form);
  vemba::SetMessageRouter(nullptr);
  delete form;
}

void RunWeechat() {
  const QString program = QStandardPaths::findExecutable("weechat-headless");
  if (program.isEmpty()) return (void)std::printf("weechat-headless: not installed, no comparison\n");
  BurstServer server;
  if (!server.Listen()) return;
  server.Serve("peer");
  QTemporaryDir dir;
  QProcess p;
  const QString commands = QString(
                               "/set logger.file.flush_delay 0;/server add t 127.0.0.1/%1 -notls -nicks=peer;"
                               "/connect t")
                               .arg(server.Port);
  p.start(program, {"--dir", dir.path(), "--run-command", commands});
  QElapsedTimer guard;
  guard.start();
  while (!server.Started && guard.elapsed() < 20000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const QString log = dir.path() + "/logs/irc.t.#bench.weechatlog";
  bool done = false;
  while (!done && guard.elapsed() < 300000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream f(log.toStdString(), std::ios::ate);
    if (!f) continue;
    const std::streamoff size = f.tellg();
    if (size < 64) continue;
    f.seekg(size - 64);
    std::string tail(64, '\0');
    f.read(tail.data(), 64);
    done = tail.find("LAST") != std::string::npos;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - server.FirstWritten).count();
  std::printf("weechat-headless: %d lines in %.2f s = %.0f lines/s%s\n", LineCount, seconds, LineCount / seconds,
              done ? "" : " (did not finish)");
  p.kill();
  p.waitForFinished(5000);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 1) LineCount = std::max(1, std::atoi(argv[1]));
  RunVemba();
  RunWeechat();
  return 0;
}
