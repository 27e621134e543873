// A burst of channel messages into one channel window: a small IRC server
// of this program's own on 127.0.0.1 registers the client, joins it to a
// channel and writes 100,000 PRIVMSG lines (or the first argument) as fast
// as the socket takes them. Measured: the time from the first line written
// to the last line shown in the channel window (offscreen, painting on),
// lines per second, and the resident memory just before the burst and at
// its peak. The yardstick is weechat-headless fed the same lines by the same
// server, timed until its log holds the last, with its resident memory read
// from /proc the same way: once keeping every line (the speed yardstick) and
// once keeping as many lines as our window (the memory yardstick).
//
// Each round runs the three, each in a fresh process, ours first in one
// round and last in the next;
// after BENCH_ROUNDS rounds (default 3) the medians, their ratios and a
// PASS/FAIL line for the targets are printed: at least 20x weechat's lines
// per second, and no more memory growth than weechat keeping as many lines.
// Before the burst each client is shown one page of lines of the burst's
// shape, so the one-off costs of the first page shown (glyphs drawn and
// cached, the log file opened) fall before the sample; that page's own cost
// is printed too. Every wait is bounded by BURST_LIMIT_MS (default 300 s);
// BURST_HIDDEN leaves our window unshown; BURST_OURS_ONLY skips weechat.

#include "channels/ui/childwin_form.h"
#include "rounds.h"
#include "server/servwin.h"
#include "textview/ui/txtscrol.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
int LineCount = 100000;  // or the first argument

// Every wait on a run is bounded by this (BURST_LIMIT_MS, default 300 s).
int LimitMs() { return getenv("BURST_LIMIT_MS") ? std::atoi(getenv("BURST_LIMIT_MS")) : 300000; }

// A "VmRSS:" or "VmHWM:" figure of /proc/<pid>/status in KiB (0 if gone);
// pid 0 is this process.
long StatusKiB(long Pid, const char* Key) {
  std::ifstream f(Pid ? "/proc/" + std::to_string(Pid) + "/status" : std::string("/proc/self/status"));
  std::string line;
  const size_t n = std::strlen(Key);
  while (std::getline(f, line))
    if (line.compare(0, n, Key) == 0) return std::atol(line.c_str() + n);
  return 0;
}

long CurrentKiB() { return StatusKiB(0, "VmRSS:"); }

// One client: registration, a join, the burst, then a line that marks the
// end. The socket is non-blocking and served by one poll loop that writes
// the burst while it reads (and drops) whatever the client sends, answering
// PING: a client whose lines are never read sees its own sends back up, and
// a close with unread input in the server's receive queue resets the
// connection (RFC 1122 4.2.2.13), which throws away every line still queued
// towards the client. So the connection stays open until Finish().
struct BurstServer {
  int Listener = -1;
  int Port = 0;
  std::atomic<bool> Started{false};
  std::atomic<bool> AllWritten{false};
  std::atomic<bool> Stop{false};
  std::atomic<int> PingsAnswered{0};
  // The client's resident memory is sampled by this thread before the warm-up
  // page and just before the first burst line, the same moments for either
  // client (pid 0: ours).
  std::atomic<long> ClientPid{0};
  long WarmStartKiB = 0, BurstStartKiB = 0;
  Clock::time_point FirstWritten;
  std::thread Worker;

  static constexpr size_t ChunkBytes = 65536;
  static constexpr int WarmLines = 64;  // more rows than the window shows

  bool Listen() {
    Listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(Listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(Listener, 1) != 0)
      return false;
    socklen_t n = sizeof a;
    getsockname(Listener, reinterpret_cast<sockaddr*>(&a), &n);
    Port = ntohs(a.sin_port);
    return true;
  }

  // The connection's state inside the worker.
  struct Session {
    int Fd = -1;
    std::string In, Out;
    size_t OutDone = 0;
    bool Closed = false;
    bool Pending() const { return OutDone < Out.size(); }
  };

  // Answers what the client asks for; everything else is read and dropped.
  void HandleLine(Session& S, const std::string& Line) {
    if (Line.compare(0, 5, "PING ") == 0) {
      S.Out += ":bench.local PONG bench.local " + Line.substr(5) + "\r\n";
      ++PingsAnswered;
    }
  }
  void ReadAvailable(Session& S) {
    char buf[16384];
    for (int i = 0; i < 64; ++i) {
      ssize_t n = read(S.Fd, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        S.Closed = true;
        return;
      }
      if (n < 0) return;
      S.In.append(buf, size_t(n));
      size_t from = 0, nl;
      while ((nl = S.In.find('\n', from)) != std::string::npos) {
        std::string line = S.In.substr(from, nl - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        HandleLine(S, line);
        from = nl + 1;
      }
      S.In.erase(0, from);
      if (S.In.size() > 65536) S.In.clear();  // no line end in sight: drop it
    }
  }
  void WriteAvailable(Session& S) {
    while (S.Pending()) {
      ssize_t n = write(S.Fd, S.Out.data() + S.OutDone, S.Out.size() - S.OutDone);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        S.Closed = true;
        return;
      }
      S.OutDone += size_t(n);
    }
    S.Out.clear();
    S.OutDone = 0;
  }
  // One round of the loop: waits at most WaitMs for the socket.
  void Pump(Session& S, int WaitMs) {
    pollfd p{S.Fd, short(POLLIN | (S.Pending() ? POLLOUT : 0)), 0};
    if (poll(&p, 1, WaitMs) <= 0) return;
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) ReadAvailable(S);
    if (!S.Closed && (p.revents & POLLOUT)) WriteAvailable(S);
  }
  void PumpFor(Session& S, int Ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(Ms);
    while (!S.Closed && !Stop && Clock::now() < until) Pump(S, 10);
  }

  void Serve(const std::string& Nick) {
    Worker = std::thread([this, Nick] {
      pollfd l{Listener, POLLIN, 0};
      if (poll(&l, 1, 20000) <= 0) return;
      Session s;
      s.Fd = accept(Listener, nullptr, nullptr);
      if (s.Fd < 0) return;
      fcntl(s.Fd, F_SETFL, fcntl(s.Fd, F_GETFL) | O_NONBLOCK);
      // Registration: wait (bounded) for the USER line; anything before it
      // (CAP LS, NICK) goes unanswered, which registers without capabilities.
      const auto until = Clock::now() + std::chrono::seconds(20);
      while (!s.Closed && !Stop && s.In.find("USER") == std::string::npos && Clock::now() < until) {
        pollfd p{s.Fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char buf[4096];
        ssize_t n = read(s.Fd, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) s.Closed = true;
        if (n > 0) s.In.append(buf, size_t(n));
      }
      s.In.clear();
      // The output buffer is made whole and touched before the client's
      // memory is sampled: in our own run it is part of this process, and it
      // must not count as the client's growth.
      s.Out.assign(ChunkBytes + 4096, ' ');
      s.Out.clear();
      s.Out += ":bench.local 001 " + Nick + " :Welcome\r\n:bench.local 376 " + Nick + " :End\r\n:" + Nick +
               "!u@bench.local JOIN :#bench\r\n:bench.local 353 " + Nick + " = #bench :" + Nick +
               " talker\r\n:bench.local 366 " + Nick + " #bench :End of NAMES list\r\n";
      const std::string head = ":talker!t@bench.local PRIVMSG #bench :";
      const std::string body(60, 'x');
      PumpFor(s, 300);
      // One page of lines of the burst's own shape first, so the one-off
      // costs of showing such lines (glyphs drawn and cached, the log file
      // opened) fall before the sample and not on the burst's lines.
      WarmStartKiB = StatusKiB(ClientPid, "VmRSS:");
      for (int i = 0; i < WarmLines; ++i) s.Out += head + body + " line 0123456789 WARM\r\n";
      PumpFor(s, 300);
      BurstStartKiB = StatusKiB(ClientPid, "VmRSS:");
      FirstWritten = Clock::now();
      Started = true;
      int next = 0;
      while (!s.Closed && !Stop) {
        if (!s.Pending() && next <= LineCount) {
          // Lines are made 64 KiB at a time, so the burst never sits whole
          // in this process's memory (which the client's figure includes).
          while (next < LineCount && s.Out.size() < ChunkBytes)
            s.Out += head + body + " line " + std::to_string(next++) + "\r\n";
          if (next == LineCount) {
            s.Out += head + "LAST\r\n";
            ++next;
          }
        }
        if (next > LineCount && !s.Pending()) AllWritten = true;
        Pump(s, 20);
      }
      close(s.Fd);
    });
  }
  void Finish() {
    Stop = true;
    if (Worker.joinable()) Worker.join();
  }
  ~BurstServer() {
    Finish();
    if (Listener >= 0) close(Listener);
  }
};

class BurstRouter final : public vemba::TChannelRouter {};

// What one side of the comparison measured. Memory is resident memory in
// KiB: at the start, and the peak (high-water mark) by the end.
struct Figures {
  bool Done = false;
  double Seconds = 0;
  long WarmKiB = 0, StartKiB = 0, PeakKiB = 0, EndKiB = 0;  // before the page, just before the burst
  int Kept = 0;                                             // lines the window or buffer keeps
  double LinesPerSecond() const { return Done && Seconds > 0 ? LineCount / Seconds : 0; }
  long GrowthKiB() const { return PeakKiB - StartKiB; }
  double BytesPerLine() const { return GrowthKiB() * 1024.0 / LineCount; }
};

Figures RunVemba() {
  Figures r;
  BurstServer server;
  if (!server.Listen()) return std::printf("vemba32: cannot listen\n"), r;
  server.Serve("vemba");
  const long beforeWindows = CurrentKiB();
  vemba::TServerWindow win("");
  win.InitServerWindow();
  win.FNick = "vemba";
  win.FUserName = "u";
  win.FRealName = "Bench";
  win.ConnectionText = "127.0.0.1:" + std::to_string(server.Port);
  BurstRouter router;
  vemba::TMessageWindowForm* form = nullptr;
  router.Factory = [&](vemba::TServerWindow& S, const std::string& Name, vemba::TWindowKind Kind,
                       vemba::TWindowMode) {
    form = vemba::TMessageWindowForm::CreateWindow(nullptr, S, Name, Kind);
    form->resize(800, 600);
    // The largest scroll-back a user can choose, so the window holds as
    // much as it ever does.
    form->TextScroller1->SetMaxLines(vemba::MaxMaxLines);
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
  if (!form) return std::printf("vemba32: no channel window\n"), r;
  watch.Inner = form;
  form->Window().SetView(&watch);
  while (!watch.Seen && guard.elapsed() < LimitMs())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (watch.Seen && server.Started) {  // Started: the server's figures are ours to read
    r.Done = true;
    r.Seconds = std::chrono::duration<double>(Clock::now() - server.FirstWritten).count();
    r.StartKiB = server.BurstStartKiB;
    r.WarmKiB = server.WarmStartKiB;
    QCoreApplication::processEvents();
    r.PeakKiB = StatusKiB(0, "VmHWM:");
    r.EndKiB = CurrentKiB();
    r.Kept = form->TextLineCount();
    std::printf(
        "  vemba32: %d lines in %.2f s = %.0f lines/s; resident %ld KiB before the windows, %ld KiB "
        "before the first page, %ld KiB at start, peak %ld KiB (+%ld KiB), %ld KiB at the end; the window "
        "keeps %d lines\n",
        LineCount, r.Seconds, r.LinesPerSecond(), beforeWindows, r.WarmKiB, r.StartKiB, r.PeakKiB,
        r.GrowthKiB(), r.EndKiB, r.Kept);
  } else {
    std::printf("  vemba32: the last line did not arrive; %d lines shown\n", watch.Count);
  }
  form->Window().SetView(form);
  vemba::SetMessageRouter(nullptr);
  delete form;
  return r;
}

// True when the last line of the log is the burst's end line.
bool LogEndsWithLast(const std::string& Log) {
  std::ifstream f(Log, std::ios::ate | std::ios::binary);
  if (!f) return false;
  const std::streamoff size = f.tellg();
  const std::streamoff take = std::min<std::streamoff>(size, 256);
  f.seekg(size - take);
  std::string tail(size_t(take), '\0');
  f.read(tail.data(), take);
  return tail.size() >= 6 && tail.compare(tail.size() - 6, 6, "\tLAST\n") == 0;
}

// weechat-headless fed the same burst, timed until its channel log holds
// the last line. Keep is the buffer's line limit; 0 keeps every line.
Figures RunWeechat(const QString& Program, int Keep) {
  Figures r;
  BurstServer server;
  if (!server.Listen()) return std::printf("weechat-headless: cannot listen\n"), r;
  QTemporaryDir dir;
  QProcess p;
  r.Kept = Keep > 0 ? Keep : LineCount + 1;
  // The log is flushed on every line (else the end is seen up to two minutes
  // late); the buffer keeps r.Kept lines (its default is 4096); a lost
  // connection is not retried, so a failure shows as one.
  const QString commands =
      QString(
          "/set logger.file.flush_delay 0;/set weechat.history.max_buffer_lines_number %2;"
          "/server add t 127.0.0.1/%1 -notls -nicks=peer;/set irc.server.t.autoreconnect off;"
          "/connect t")
          .arg(server.Port)
          .arg(r.Kept);
  p.start(Program, {"--dir", dir.path(), "--run-command", commands});
  if (!p.waitForStarted(10000)) return std::printf("weechat-headless: did not start\n"), r;
  const long pid = long(p.processId());
  server.ClientPid = pid;
  server.Serve("peer");  // its connection waits in the listen queue till now
  QElapsedTimer guard;
  guard.start();
  while (!server.Started && guard.elapsed() < 20000)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  r.StartKiB = server.BurstStartKiB;
  r.WarmKiB = server.WarmStartKiB;
  const std::string log = (dir.path() + "/logs/irc.t.#bench.weechatlog").toStdString();
  while (server.Started && !r.Done && guard.elapsed() < LimitMs()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    r.Done = LogEndsWithLast(log);
  }
  r.Seconds = server.Started ? std::chrono::duration<double>(Clock::now() - server.FirstWritten).count()
                             : guard.elapsed() / 1000.0;
  r.PeakKiB = StatusKiB(pid, "VmHWM:");
  r.EndKiB = StatusKiB(pid, "VmRSS:");
  const std::string keeps = Keep > 0 ? "keeps " + std::to_string(Keep) + " lines" : "keeps every line";
  if (r.Done)
    std::printf(
        "  weechat-headless (%s): %d lines in %.2f s = %.0f lines/s; resident %ld KiB before the first "
        "page, %ld KiB at start, peak %ld KiB (+%ld KiB), %ld KiB at the end\n",
        keeps.c_str(), LineCount, r.Seconds, r.LinesPerSecond(), r.WarmKiB, r.StartKiB, r.PeakKiB,
        r.GrowthKiB(), r.EndKiB);
  else
    std::printf(
        "  weechat-headless (%s): did not finish in %.0f s (burst %s, every line written: %s, %d PINGs "
        "answered)\n",
        keeps.c_str(), r.Seconds, server.Started ? "started" : "not started",
        server.AllWritten ? "yes" : "no", server.PingsAnswered.load());
  p.terminate();  // by its pid
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(5000);
  }
  server.Finish();
  return r;
}

// Our side in a process of its own, as weechat's is, so no round starts
// with the caches and the heap an earlier round left: this program started
// again with "--ours", which prints its figures on a line of their own.
Figures RunVembaProcess(const char* Self) {
  Figures r;
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QString::fromLocal8Bit(Self), {QStringLiteral("--ours"), QString::number(LineCount)});
  if (!p.waitForStarted(10000) || !p.waitForFinished(LimitMs() + 30000)) {
    p.kill();
    p.waitForFinished(5000);
    std::printf("  vemba32: the run did not end\n");
    return r;
  }
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    if (line.startsWith("figures ")) {
      int done = 0;
      std::sscanf(line.constData(), "figures %d %lf %ld %ld %ld %ld %d", &done, &r.Seconds, &r.WarmKiB,
                  &r.StartKiB, &r.PeakKiB, &r.EndKiB, &r.Kept);
      r.Done = done != 0;
    } else if (!line.isEmpty()) {
      std::printf("%s\n", line.constData());
    }
  }
  return r;
}

// The median of one figure over the rounds of one side.
template <typename Fn>
double MedianOf(const std::vector<Figures>& Runs, Fn Figure) {
  std::vector<double> v;
  for (const Figures& f : Runs) v.push_back(Figure(f));
  return bench::Median(v);
}

bool AllDone(const std::vector<Figures>& Runs) {
  return std::all_of(Runs.begin(), Runs.end(), [](const Figures& f) { return f.Done; });
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool oursOnly = argc > 1 && std::strcmp(argv[1], "--ours") == 0;
  if (argc > 1 + oursOnly) LineCount = std::max(1, std::atoi(argv[1 + oursOnly]));
  if (oursOnly) {
    const Figures f = RunVemba();
    std::printf("figures %d %.6f %ld %ld %ld %ld %d\n", f.Done ? 1 : 0, f.Seconds, f.WarmKiB, f.StartKiB,
                f.PeakKiB, f.EndKiB, f.Kept);
    return f.Done ? 0 : 1;
  }
  // BURST_OURS_ONLY skips weechat (for profiling our side).
  const QString program =
      getenv("BURST_OURS_ONLY") ? QString() : QStandardPaths::findExecutable("weechat-headless");
  if (program.isEmpty()) {
    std::printf("weechat-headless: not installed or skipped, no comparison\n");
    return RunVembaProcess(argv[0]).Done ? 0 : 1;
  }
  const int rounds = bench::Rounds(3);
  std::vector<Figures> ours, all, same;
  for (int i = 0; i < rounds; ++i) {
    std::printf("round %d of %d (%s first):\n", i + 1, rounds,
                bench::OursFirst(i) ? "vemba32" : "weechat-headless");
    if (bench::OursFirst(i)) ours.push_back(RunVembaProcess(argv[0]));
    all.push_back(RunWeechat(program, 0));
    // Our window keeps at most 1023 lines; weechat keeps as many here.
    const int kept = !ours.empty() && ours.back().Kept > 0 ? ours.back().Kept : vemba::MaxMaxLines - 1;
    same.push_back(RunWeechat(program, kept));
    if (!bench::OursFirst(i)) ours.push_back(RunVembaProcess(argv[0]));
  }
  if (!AllDone(ours) || !AllDone(all) || !AllDone(same)) {
    std::printf("FAIL: a run did not finish\n");
    return 1;
  }
  auto lps = [](const Figures& f) { return f.LinesPerSecond(); };
  auto growth = [](const Figures& f) { return double(f.GrowthKiB()); };
  auto page = [](const Figures& f) { return double(f.StartKiB - f.WarmKiB); };
  const double oursLps = MedianOf(ours, lps), allLps = MedianOf(all, lps), sameLps = MedianOf(same, lps);
  const double oursGrowth = MedianOf(ours, growth), sameGrowth = MedianOf(same, growth);
  const double speed = oursLps / allLps;
  const bool fast = speed >= 20.0, small = oursGrowth <= sameGrowth;
  std::printf(
      "median of %d rounds, %d lines: vemba32 %.0f lines/s; weechat-headless keeping every line %.0f "
      "lines/s, keeping %d lines %.0f lines/s\n",
      rounds, LineCount, oursLps, allLps, same.front().Kept, sameLps);
  std::printf("the first page shown: vemba32 +%.0f KiB, weechat-headless (keeping %d lines) +%.0f KiB\n",
              MedianOf(ours, page), same.front().Kept, MedianOf(same, page));
  std::printf(
      "speed: %.1fx weechat-headless keeping every line (target 20x) %s; %.1fx weechat keeping %d lines\n",
      speed, fast ? "PASS" : "FAIL", oursLps / sameLps, same.front().Kept);
  std::printf(
      "memory growth during the burst: vemba32 +%.0f KiB, weechat-headless keeping %d lines +%.0f KiB "
      "(target: no more) %s\n",
      oursGrowth, same.front().Kept, sameGrowth, small ? "PASS" : "FAIL");
  std::printf("channel burst: %s\n", fast && small ? "PASS" : "FAIL");
  return fast && small ? 0 : 1;
}
