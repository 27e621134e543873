// Moves 1 GiB over loopback twice in one run: through a TClientSocket /
// TServerSocket pair driven by their notifications on one thread, and
// through a plain blocking send/recv pair (a sender thread and a receiver),
// and prints both rates and their ratio.
//
//   bench_socket_throughput [MiB]

#include "foundation/tolvsock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace vemba;

namespace {

// Caps a single send or receive on both sides, so the two rates are compared at the same call
// size.
constexpr int Block = 64 * 1024;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Sending and receiving both happen inside loop.exec(): the handlers share the counters by
// reference, and the reader ends the loop once Total bytes are in. A short transfer exits the
// process instead of giving a rate.
double ComponentsMiBs(long long Total) {
  auto server = MakeOwned<TServerSocket>();
  server->SetAddress("127.0.0.1");
  server->Listen();
  auto client = MakeOwned<TClientSocket>();
  client->SetAddress("127.0.0.1");
  // The port is read from the listening socket, so Listen has to come first.
  client->SetPort(server->Socket()->GetLocalPort());

  std::vector<char> out(Block, 'x'), in(Block);
  long long sent = 0, received = 0;
  QEventLoop loop;
  // The writer sends until the socket would block; WinSock's next write
  // notification comes once there is room again.
  client->OnWrite = [&](TSockCtrl*, TTolvSocket* s) {
    while (sent < Total) {
      // The request shrinks to what is left, so the sum never passes Total: with 25536 bytes to go
      // it asks for 25536, not 65536.
      int n = s->Send(out.data(), int(std::min<long long>(Block, Total - sent)));
      if (n <= 0) break;
      sent += n;
    }
  };
  // The reader takes everything that is there in large blocks.
  server->OnRead = [&](TSockCtrl*, TTolvSocket* s) {
    for (int n; (n = s->Receive(in.data(), Block)) > 0;) received += n;
    if (received >= Total) loop.quit();
  };
  auto start = std::chrono::steady_clock::now();
  client->Open();
  // If the transfer stalls, the loop ends after 120 seconds and the byte check below reports the
  // shortfall.
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // bounded
  loop.exec();
  double secs = Seconds(start);
  if (received != Total) {
    std::fprintf(stderr, "components moved only %lld of %lld bytes\n", received, Total);
    std::exit(1);
  }
  return double(Total) / (1024.0 * 1024.0) / secs;
}

double PlainMiBs(long long Total) {
  int l = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // Port 0 lets the system choose a free port; getsockname writes it back into a, which the sender
  // thread then connects to.
  if (::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(l, 1) != 0 ||
      ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::perror("listen");
    std::exit(1);
  }
  auto start = std::chrono::steady_clock::now();
  std::thread sender([&] {
    int c = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Leaving the whole process matters here: with no connection, the accept in the main thread
    // would wait forever.
    if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::exit(1);
    std::vector<char> out(Block, 'x');
    for (long long sent = 0; sent < Total;) {
      ssize_t n = ::send(c, out.data(), std::size_t(std::min<long long>(Block, Total - sent)), MSG_NOSIGNAL);
      if (n <= 0) std::exit(1);
      sent += n;
    }
    ::close(c);
  });
  int r = ::accept(l, nullptr, nullptr);
  int on = 1;
  ::setsockopt(r, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::vector<char> in(Block);
  long long received = 0;
  // Stops at Total, or earlier when recv returns 0 (peer closed) or -1; the check after the join
  // tells these apart.
  for (ssize_t n; received < Total && (n = ::recv(r, in.data(), in.size(), 0)) > 0;) received += n;
  // The thread uses a and Total by reference, so it must finish before this function returns.
  sender.join();
  double secs = Seconds(start);
  ::close(r);
  ::close(l);
  if (received != Total) std::exit(1);
  return double(Total) / (1024.0 * 1024.0) / secs;
}

}  // namespace

int main(int argc, char** argv) {
  // The event loop and timer in ComponentsMiBs need the application object to exist.
  QCoreApplication app(argc, argv);
  long long mib = argc > 1 ? std::atoll(argv[1]) : 1024;
  // atoll gives 0 for text that is no number, so such an argument also falls back to 1024.
  if (mib <= 0) mib = 1024;
  long long total = mib * 1024 * 1024;
  double plain = PlainMiBs(total);
  double components = ComponentsMiBs(total);
  std::printf("bytes moved each way: %lld MiB, blocks of %d KiB\n", mib, Block / 1024);
  std::printf("plain blocking send/recv:       %9.1f MiB/s\n", plain);
  std::printf("TClientSocket -> TServerSocket: %9.1f MiB/s\n", components);
  std::printf("components / plain:             %9.1f %%\n", 100.0 * components / plain);
  return 0;
}
