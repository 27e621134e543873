// 1 GiB by DCC SEND with acknowledgements over loopback, at 1024, 4096 and
// 8192-byte blocks: two of our clients (a sending and a receiving process,
// each driven by its socket notifications) beside a plain ack-paced pair
// (blocking sockets, a sender thread and a receiver thread, one block
// outstanding after each acknowledgement, file to file) in the same run.
//
//   bench_dcc_transfer [MiB]

#include "platform/winsock.h"
#include "server/servwin.h"
#include "services/dccget.h"
#include "services/dccsend.h"

#include <QCoreApplication>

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
// exists), which waits for the sender's port on a pipe and then receives.
[[noreturn]] void ReceiverProcess(int Pipe, const std::string& Target, int64_t Size, int argc, char** argv) {
  int port = 0;
  if (read(Pipe, &port, sizeof port) != sizeof port || port == 0) _exit(1);
  QCoreApplication app(argc, argv);
  TServerWindow server("");
  server.InitServerWindow();
  TDccGetOffer offer;
  offer.Nick = "peer";
  offer.OfferName = "bench.bin";
  offer.Target = Target;
  offer.Args = "2130706433 " + std::to_string(port) + " " + std::to_string(Size);
  auto* get = new TDccGet(server, offer);
  get->Start();
  while (!TDccTransfer::All().empty())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  _exit(std::filesystem::file_size(Target) == uintmax_t(Size) ? 0 : 1);
}

double OursMBs(const std::string& Source, int Pipe, pid_t Receiver, int64_t Size, int Block) {
  TServerWindow server("");
  server.InitServerWindow();
  server.FLocalAddr = WsHtonl(0x7f000001);
  server.FOptions.DCCBufSize = Block;
  auto* send = new TDccSend(server, "peer", Source, false, false);
  if (!send->Start()) return 0;
  const int port = send->Port();
  const auto start = std::chrono::steady_clock::now();
  if (write(Pipe, &port, sizeof port) != sizeof port) return 0;
  // The sender ends after the final acknowledgement: the receiver has it all.
  while (!TDccTransfer::All().empty())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  const double s = Seconds(start);
  int status = 0;
  waitpid(Receiver, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? double(Size) / s / 1e6 : 0;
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
    unsigned char ack[4];
    int have = 0;
    while (acked < Size) {
      if (sent < Size && sent - acked <= Block) {
        const ssize_t n = read(in, buf.data(), size_t(Block));
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) off += send(c, buf.data() + off, size_t(n - off), 0);
        sent += n;
      }
      const ssize_t r = recv(c, ack + have, size_t(4 - have), 0);
      if (r <= 0) break;
      have += int(r);
      if (have == 4) {
        have = 0;
        const uint32_t v = uint32_t(ack[0]) << 24 | uint32_t(ack[1]) << 16 | uint32_t(ack[2]) << 8 | ack[3];
        acked = sent - int64_t(uint32_t(uint32_t(sent) - v));
      }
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

}  // namespace

int main(int argc, char** argv) {
  const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
  const int64_t size = mib * 1048576;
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
  const int blocks[] = {1024, 4096, 8192};
  int pipes[3];
  pid_t receivers[3];
  for (int i = 0; i < 3; ++i) {
    int p[2];
    if (pipe(p) != 0) return 1;
    receivers[i] = fork();
    if (receivers[i] == 0) {
      close(p[1]);
      ReceiverProcess(p[0], dir + "/ours" + std::to_string(i) + ".bin", size, argc, argv);
    }
    close(p[0]);
    pipes[i] = p[1];
  }
  QCoreApplication app(argc, argv);
  std::printf("DCC SEND with acknowledgements, %lld MiB over loopback, file to file, two processes\n",
              (long long)mib);
  std::printf("%8s %14s %14s %8s\n", "block", "ours MB/s", "plain MB/s", "ratio");
  for (int i = 0; i < 3; ++i) {
    const double plain = PlainMBs(source, dir + "/plain.bin", size, blocks[i]);
    const double ours = OursMBs(source, pipes[i], receivers[i], size, blocks[i]);
    std::filesystem::remove(dir + "/ours" + std::to_string(i) + ".bin");
    std::printf("%8d %14.1f %14.1f %7.0f%%\n", blocks[i], ours, plain, plain > 0 ? 100 * ours / plain : 0.0);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
