// 1 GiB by DCC SEND with acknowledgements over loopback, at 1024, 4096 and
// 8192-byte blocks: two of our clients (a sending process and a receiving
// one, each driven by its socket notifications) beside a plain ack-paced
// pair in the same run (blocking sockets, a sender thread and a receiver
// thread, file to file, paced by the same rule as ours: the first block at
// connect, then one block for each acknowledgement that leaves at most one
// block unacknowledged). Several rounds, the side that goes first
// alternating; the medians and a PASS/FAIL line per block size for the
// target, ours at least 80 % of the plain pair.
//
// Then, through a real ngircd, the same file from our client to irssi beside
// weechat-headless's send of it to irssi, in alternating rounds: seconds
// from the offer until irssi holds every byte, and medians. The target is
// our DCC TSEND at least as fast as weechat's send, but irssi takes no TSEND
// offer (it logs "DCC unknown ctcp TSEND"): the run tries one first and,
// when it is refused, says the target is not measured and shows our DCC
// SEND at 8192-byte blocks, one per acknowledgement, beside weechat's send,
// which does not wait for acknowledgements (65536-byte blocks), for
// information only. This part starts the peers with the tests' fixtures and
// is built with the tests.
//
//   bench_dcc_transfer [MiB]      (BENCH_ROUNDS rounds, 3 by default)

#include "rounds.h"
#include "platform/winsock.h"
#include "server/servwin.h"
#include "services/dccget.h"
#include "services/dccsend.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#if VEMBA_BENCH_PEERS
#include "support/irssi_peer.h"
#include "support/ngircd_fixture.h"
#include "support/test_support.h"
#include "support/weechat_peer.h"
#endif

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace vemba;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The receiving client: a process of its own (forked before any Qt object
// exists). For each port that comes on its pipe it receives one file and
// answers 1 (the whole size arrived) or 0; port 0 ends it.
[[noreturn]] void ReceiverProcess(int Ports, int Results, const std::string& Target, int64_t Size, int argc,
                                  char** argv) {
  QCoreApplication app(argc, argv);
  TServerWindow server("");
  server.InitServerWindow();
  for (;;) {
    int port = 0;
    if (read(Ports, &port, sizeof port) != sizeof port || port == 0) _exit(0);
    TDccGetOffer offer;
    offer.Nick = "peer";
    offer.OfferName = "bench.bin";
    offer.Target = Target;
    offer.Args = "2130706433 " + std::to_string(port) + " " + std::to_string(Size);
    auto* get = new TDccGet(server, offer);
    get->Start();
    while (!TDccTransfer::All().empty())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const char ok = std::filesystem::file_size(Target) == uintmax_t(Size) ? 1 : 0;
    std::filesystem::remove(Target);
    if (write(Results, &ok, 1) != 1) _exit(1);
  }
}

double OursMBs(const std::string& Source, int Ports, int Results, int64_t Size, int Block) {
  TServerWindow server("");
  server.InitServerWindow();
  server.FLocalAddr = WsHtonl(0x7f000001);
  server.SetRuntimeOption(&OptionsRecord::DCCBufSize, Block);
  auto* send = new TDccSend(server, "peer", Source, false, false);
  if (!send->Start()) return 0;
  const int port = send->Port();
  const auto start = std::chrono::steady_clock::now();
  if (write(Ports, &port, sizeof port) != sizeof port) return 0;
  // The sender ends after the final acknowledgement: the receiver has it all.
  while (!TDccTransfer::All().empty())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  const double s = Seconds(start);
  char ok = 0;
  if (read(Results, &ok, 1) != 1 || !ok) return 0;
  return double(Size) / s / 1e6;
}

void SetNoDelay(int Fd) {
  int one = 1;
  setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The yardstick: what any ack-paced DCC pair has to do, and nothing else.
double PlainMBs(const std::string& Source, const std::string& Target, int64_t Size, int Block) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(listener, 1);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const auto start = std::chrono::steady_clock::now();
  std::thread sender([&] {
    const int c = accept(listener, nullptr, nullptr);
    SetNoDelay(c);
    const int in = open(Source.c_str(), O_RDONLY);
    std::vector<char> buf(static_cast<size_t>(Block));
    int64_t sent = 0, acked = 0;
    auto sendBlock = [&] {
      const ssize_t n = read(in, buf.data(), size_t(Block));
      if (n <= 0) return false;
      for (ssize_t off = 0; off < n;) {
        const ssize_t w = send(c, buf.data() + off, size_t(n - off), 0);
        if (w <= 0) return false;
        off += w;
      }
      sent += n;
      return true;
    };
    unsigned char ack[4];
    int have = 0;
    bool going = sendBlock();
    while (going && acked < Size) {
      const ssize_t r = recv(c, ack + have, size_t(4 - have), 0);
      if (r <= 0) break;
      have += int(r);
      if (have < 4) continue;
      have = 0;
      const uint32_t v = uint32_t(ack[0]) << 24 | uint32_t(ack[1]) << 16 | uint32_t(ack[2]) << 8 | ack[3];
      acked = sent - int64_t(uint32_t(uint32_t(sent) - v));
      if (sent < Size && sent - acked <= Block) going = sendBlock();
    }
    close(in);
    close(c);
  });
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  SetNoDelay(s);
  connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const int out = open(Target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char> buf(65536);
  int64_t received = 0;
  while (received < Size) {
    const ssize_t n = recv(s, buf.data(), buf.size(), 0);
    if (n <= 0) break;
    if (write(out, buf.data(), size_t(n)) != n) break;
    received += n;
    unsigned char ack[4] = {uint8_t(received >> 24), uint8_t(received >> 16), uint8_t(received >> 8),
                            uint8_t(received)};
    send(s, ack, 4, 0);
  }
  close(out);
  close(s);
  sender.join();
  close(listener);
  return received == Size ? double(Size) / Seconds(start) / 1e6 : 0;
}

#if VEMBA_BENCH_PEERS
// Runs the loop until Path holds Size bytes; the seconds since Start, or 0
// after TimeoutMs.
double UntilItHolds(const std::string& Path, int64_t Size, std::chrono::steady_clock::time_point Start,
                    int TimeoutMs) {
  QEventLoop loop;
  QTimer check;
  bool done = false;
  QObject::connect(&check, &QTimer::timeout, [&] {
    std::error_code ec;
    if (std::filesystem::file_size(Path, ec) == uintmax_t(Size) && !ec) {
      done = true;
      loop.quit();
    } else if (Seconds(Start) * 1000 > TimeoutMs) {
      loop.quit();
    }
  });
  check.start(2);
  loop.exec();
  return done ? Seconds(Start) : 0;
}

enum class TPeersResult { Failed, Passed, NotMeasured };

// Our client and weechat-headless, each sending Source to irssi.
TPeersResult PeersPart(const std::string& Source, int64_t Size, int Rounds) {
  using namespace vemba::test;
  std::printf("\nto irssi through ngircd, %lld MiB, %d rounds\n", (long long)(Size / 1048576), Rounds);
  TNgircdFixture irc;
  TIrssiPeer irssi;
  TWeechatPeer weechat;
  if (!irc.Start() || !irssi.Start(irc.Port()) || !weechat.Start(irc.Port())) {
    std::printf("FAIL: ngircd, irssi or weechat-headless did not start\n");
    return TPeersResult::Failed;
  }
  // weechat's own defaults, set so that what is printed about it holds.
  weechat.Command("/set xfer.network.fast_send on");
  weechat.Command("/set xfer.network.blocksize 65536");
  TServerWindow win("");
  win.InitServerWindow();
  win.FNick = "vemba";
  win.FUserName = "vuser";
  win.FRealName = "Vemba Bench";
  win.ConnectionText = "127.0.0.1:" + std::to_string(irc.Port());
  win.ConnectBtnClick();
  if (!WaitUntil([&] { return win.FLoggedOn; }, 10000)) {
    std::printf("FAIL: our client did not log on\n");
    return TPeersResult::Failed;
  }
  win.SetRuntimeOption(&OptionsRecord::DCCBufSize, 8192);
  const std::string got = irssi.Download(std::filesystem::path(Source).filename().string());

  // A TSEND offer first: irssi does not take it.
  bool tsend = false;
  {
    const std::string probe = std::filesystem::path(Source).parent_path().string() + "/probe.bin";
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    std::fputs("probe", f);
    std::fclose(f);
    auto* offer = new TDccSend(win, irssi.Nick(), probe, false, true);
    offer->Start();
    tsend = WaitUntil([&] { return offer->Accepted(); }, 3000);
    const bool unknown = irssi.Pane().find("unknown ctcp TSEND") != std::string::npos;
    std::printf("our DCC TSEND offer to irssi: %s%s\n", tsend ? "taken" : "not taken in 3 s",
                unknown ? " (irssi: \"DCC unknown ctcp TSEND\")" : "");
    if (!offer->Done()) offer->CloseWindow();
    WaitUntil([] { return TDccTransfer::All().empty(); }, 2000);
  }
  const char* ours = tsend ? "our DCC TSEND (4096-byte blocks, no acknowledgements)"
                           : "our DCC SEND (8192-byte blocks, one per acknowledgement)";
  if (!tsend)
    std::printf(
        "NOT MEASURED: our TSEND to irssi beside weechat's send to irssi: irssi refuses TSEND offers.\n"
        "Instead, for information, no target: %s beside weechat's send (65536-byte blocks, not waiting for "
        "acknowledgements), so the two are not paced alike\n",
        ours);

  std::vector<double> mine, theirs;
  std::printf("%6s %18s %18s\n", "round", "ours MiB/s", "weechat MiB/s");
  for (int r = 0; r < Rounds; ++r) {
    double o = 0, w = 0;
    for (int side = 0; side < 2; ++side) {
      std::filesystem::remove(got);
      const auto start = std::chrono::steady_clock::now();
      if ((side == 0) == bench::OursFirst(r)) {
        auto* send = new TDccSend(win, irssi.Nick(), Source, false, tsend);
        if (send->Start()) {
          const double s = UntilItHolds(got, Size, start, 600000);
          o = s > 0 ? double(Size) / s / 1048576 : 0;
        }
        WaitUntil([] { return TDccTransfer::All().empty(); }, 10000);
      } else {
        weechat.Command("/dcc send " + irssi.Nick() + " " + Source);
        const double s = UntilItHolds(got, Size, start, 600000);
        w = s > 0 ? double(Size) / s / 1048576 : 0;
        // weechat closes after irssi's final acknowledgement.
        IdleFor(500);
      }
    }
    mine.push_back(o);
    theirs.push_back(w);
    std::printf("%6d %18.1f %18.1f\n", r + 1, o, w);
    std::fflush(stdout);
  }
  std::filesystem::remove(got);
  const double o = bench::Median(mine), w = bench::Median(theirs);
  const double ratio = w > 0 ? 100 * o / w : 0.0;
  if (!tsend) {
    std::printf("medians, to irssi: %s %.1f MiB/s, weechat %.1f MiB/s, %.0f %%\n", ours, o, w, ratio);
    return o > 0 && w > 0 ? TPeersResult::NotMeasured : TPeersResult::Failed;
  }
  const bool pass = o > 0 && o >= w;
  std::printf("%s: to irssi: %s %.1f MiB/s, weechat %.1f MiB/s, %.0f %% (at least as fast)\n",
              pass ? "PASS" : "FAIL", ours, o, w, ratio);
  return pass ? TPeersResult::Passed : TPeersResult::Failed;
}
#endif

struct TRates {
  std::vector<double> Ours, Plain;
};

}  // namespace

int main(int argc, char** argv) {
  const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
  const int64_t size = mib * 1048576;
  const int rounds = bench::Rounds(3);
  const std::string dir =
      std::filesystem::temp_directory_path().string() + "/vemba_bench_dcc_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string source = dir + "/source.bin";
  {
    const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 131 + 7);
    for (int64_t i = 0; i < mib; ++i)
      if (write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) return 1;
    close(fd);
  }
  int ports[2], results[2];
  if (pipe(ports) != 0 || pipe(results) != 0) return 1;
  const pid_t receiver = fork();
  if (receiver == 0) {
    close(ports[1]);
    close(results[0]);
    ReceiverProcess(ports[0], results[1], dir + "/ours.bin", size, argc, argv);
  }
  close(ports[0]);
  close(results[1]);
  QCoreApplication app(argc, argv);
  const int blocks[] = {1024, 4096, 8192};
  TRates rates[3];
  std::printf(
      "DCC SEND with acknowledgements, %lld MiB over loopback, file to file, two processes, %d rounds\n",
      (long long)mib, rounds);
  std::printf("%6s %8s %14s %14s %8s\n", "round", "block", "ours MB/s", "plain MB/s", "ratio");
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < 3; ++i) {
      double ours = 0, plain = 0;
      for (int side = 0; side < 2; ++side) {
        if ((side == 0) == bench::OursFirst(r))
          ours = OursMBs(source, ports[1], results[0], size, blocks[i]);
        else
          plain = PlainMBs(source, dir + "/plain.bin", size, blocks[i]);
      }
      std::filesystem::remove(dir + "/plain.bin");
      rates[i].Ours.push_back(ours);
      rates[i].Plain.push_back(plain);
      std::printf("%6d %8d %14.1f %14.1f %7.0f%%\n", r + 1, blocks[i], ours, plain,
                  plain > 0 ? 100 * ours / plain : 0.0);
      std::fflush(stdout);
    }
  }
  const int stop = 0;
  if (write(ports[1], &stop, sizeof stop) != sizeof stop) return 1;
  waitpid(receiver, nullptr, 0);
  std::printf("medians:\n");
  bool all = true;
  for (int i = 0; i < 3; ++i) {
    const double ours = bench::Median(rates[i].Ours), plain = bench::Median(rates[i].Plain);
    const double ratio = plain > 0 ? ours / plain : 0;
    const bool pass = ratio >= 0.8;
    all = all && pass;
    std::printf("%s: %d-byte blocks: ours %.1f MB/s, plain pair %.1f MB/s, %.0f %% (at least 80 %%)\n",
                pass ? "PASS" : "FAIL", blocks[i], ours, plain, 100 * ratio);
  }
  std::printf("DCC SEND with acknowledgements: %s\n", all ? "PASS" : "FAIL");
#if VEMBA_BENCH_PEERS
  const TPeersResult peers = PeersPart(source, size, rounds);
  std::printf("DCC TSEND to irssi beside weechat: %s\n", peers == TPeersResult::Passed ? "PASS"
                                                         : peers == TPeersResult::Failed
                                                             ? "FAIL"
                                                             : "NOT MEASURED (irssi refuses TSEND)");
#else
  std::printf("SKIP: the part with irssi and weechat-headless is built with the tests (VEMBA_TESTS=ON)\n");
#endif
  std::filesystem::remove_all(dir);
  return 0;
}
