// Server lines through the receive path: a local sender writes typical
// server lines (PRIVMSG, JOIN, MODE, numerics; 40 to 300 bytes) into a
// loopback socket as fast as it can, and the lines are counted twice per
// round: through a server window's read handler and ParseMessage to a
// handler that only counts, and through a plain loop that reads the same
// bytes with recv until the socket would block, cutting each read at LF
// with memchr, then waits with poll (the yardstick). The two
// sides alternate which goes first, over several rounds; the medians, their
// ratio and a PASS/FAIL line against the target (at least 50 % of the
// yardstick) are printed, with the spread of the rounds' ratios: where the
// two threads land on a shared machine moves a single round by a third.
//
//   bench_server_parse [lines] [rounds]

#include "server/servwin.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

using namespace vemba;

namespace {

std::string MakeLines(long Count) {
  std::mt19937 rng(1);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto word = [&](int len) {
    std::string w;
    for (int i = 0; i < len; ++i) w += char('a' + pick(0, 25));
    return w;
  };
  std::string out;
  out.reserve(size_t(Count) * 160);
  for (long i = 0; i < Count; ++i) {
    std::string nick = word(pick(3, 12));
    std::string prefix = ":" + nick + "!" + word(pick(3, 9)) + "@" + word(pick(5, 20)) + ".example.net";
    std::string line;
    switch (pick(0, 9)) {
      case 0:
        line = prefix + " JOIN :#" + word(pick(3, 15));
        break;
      case 1:
        line = prefix + " MODE #" + word(6) + " +o " + word(8);
        break;
      case 2:
        line = ":irc.example.net 372 me :- " + word(pick(10, 70));
        break;
      case 3:
        line = ":irc.example.net 353 me = #chan :" + word(pick(20, 200));
        break;
      default:
        line = prefix + " PRIVMSG #" + word(pick(3, 12)) + " :" + word(pick(5, 200));
        break;
    }
    if (line.size() > 298) line.resize(298);
    while (line.size() < 38) line += 'x';
    out += line + "\r\n";
  }
  return out;
}

int ListenLoopback(int& Port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 1);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  Port = ntohs(a.sin_port);
  return fd;
}

// Accepts one client and writes Data to it as fast as it can.
std::thread Sender(int Listener, const std::string& Data) {
  return std::thread([Listener, &Data] {
    int c = ::accept(Listener, nullptr, nullptr);
    size_t at = 0;
    while (at < Data.size()) {
      ssize_t n = ::send(c, Data.data() + at, Data.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += size_t(n);
    }
    ::shutdown(c, SHUT_WR);
    char sink[4096];
    while (::recv(c, sink, sizeof sink, 0) > 0) {
    }
    ::close(c);
  });
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class QuietView final : public TServerView {
 public:
  void AddLine(const std::string&) override {}
};

double ThroughParseMessage(const std::string& Data, long Lines) {
  int port = 0;
  int listener = ListenLoopback(port);
  std::thread sender = Sender(listener, Data);
  QuietView view;
  TServerWindow win("", &view);
  win.InitServerWindow();
  win.FNick = "me";
  win.ConnectionText = "127.0.0.1:" + std::to_string(port);
  long counted = 0;
  win.OnIntercept = [&](TIrcMessage&) {
    ++counted;
    return true;
  };
  auto start = std::chrono::steady_clock::now();
  win.ConnectBtnClick();
  while (counted < Lines && Seconds(start) < 300)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  double secs = Seconds(start);
  win.CloseConnection();
  sender.join();
  ::close(listener);
  if (counted < Lines) std::fprintf(stderr, "only %ld of %ld lines arrived\n", counted, Lines);
  return double(counted) / secs;
}

double ThroughMemchr(const std::string& Data, long Lines) {
  int port = 0;
  int listener = ListenLoopback(port);
  std::thread sender = Sender(listener, Data);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  auto start = std::chrono::steady_clock::now();
  ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  std::string buffer;
  char chunk[16383];
  long counted = 0;
  size_t from = 0;
  // As the receive path reads: until the socket would block, one split pass
  // per read, then a wait until it is readable again.
  while (counted < Lines) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n == 0) break;
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
      pollfd wait{fd, POLLIN, 0};
      ::poll(&wait, 1, 1000);
      continue;
    }
    buffer.append(chunk, size_t(n));
    const char* p;
    while ((p = static_cast<const char*>(std::memchr(buffer.data() + from, '\n', buffer.size() - from)))) {
      from = size_t(p - buffer.data()) + 1;
      ++counted;
    }
    buffer.erase(0, from);
    from = 0;
  }
  double secs = Seconds(start);
  ::close(fd);
  sender.join();
  ::close(listener);
  return double(counted) / secs;
}

// The same lines without a socket: line assembly and ParseMessage alone.
double WithoutSocket(const std::string& Data) {
  QuietView view;
  TServerWindow win("", &view);
  win.InitServerWindow();
  win.FRegistered = true;
  long counted = 0;
  win.OnIntercept = [&](TIrcMessage&) {
    ++counted;
    return true;
  };
  auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < Data.size(); at += TServerWindow::ReadSize) {
    win.FLineBuffer.Append(Data.data() + at, std::min<size_t>(TServerWindow::ReadSize, Data.size() - at));
    win.CutLines();
  }
  return double(counted) / Seconds(start);
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  setenv("VEMBA32_HOME", home.path().toLocal8Bit().constData(), 1);
  ResetProgramFolder();
  QCoreApplication app(argc, argv);
  long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (lines <= 0) lines = 1000000;
  if (rounds <= 0) rounds = 5;
  constexpr double Target = 50.0;
  std::string data = MakeLines(lines);
  std::printf("%ld lines, %.1f MB, %.0f bytes a line, %d rounds\n", lines, data.size() / 1e6,
              double(data.size()) / lines, rounds);
  std::vector<double> plain, parsed, alone, ratios;
  for (int r = 0; r < rounds; ++r) {
    // Sides alternate which goes first, so neither always runs on a warm cache.
    if (r % 2 == 0) {
      plain.push_back(ThroughMemchr(data, lines));
      parsed.push_back(ThroughParseMessage(data, lines));
    } else {
      parsed.push_back(ThroughParseMessage(data, lines));
      plain.push_back(ThroughMemchr(data, lines));
    }
    alone.push_back(WithoutSocket(data));
    ratios.push_back(100.0 * parsed.back() / plain.back());
    std::printf("round %d: memchr %10.0f lines/s, receive path %10.0f lines/s (%5.1f %%)\n", r + 1,
                plain.back(), parsed.back(), ratios.back());
  }
  const double p = Median(plain), q = Median(parsed);
  const double ratio = 100.0 * q / p;
  std::printf("memchr splitter (median):   %12.0f lines/s\n", p);
  std::printf("receive path (median):      %12.0f lines/s\n", q);
  std::printf("parse alone, no socket:     %12.0f lines/s\n", Median(alone));
  std::printf("ratio:                      %11.1f %%  (target: at least %.0f %%)\n", ratio, Target);
  std::printf("rounds' ratios:             %11.1f %% to %.1f %%, median %.1f %%\n",
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), Median(ratios));
  std::printf("%s: receive path at %.1f %% of the memchr splitter\n", ratio >= Target ? "PASS" : "FAIL",
              ratio);
  return ratio >= Target ? 0 : 1;
}
