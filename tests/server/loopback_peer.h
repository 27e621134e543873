#pragma once
// A scripted IRC server of the test's own on 127.0.0.1: it accepts one
// client, and the test writes exact bytes to it and reads what it sent.
// Every wait is bounded and keeps the event loop running.

#include "support/test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace vemba::test {

class LoopbackPeer {
 public:
  LoopbackPeer() {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(FListen, 4);
    socklen_t len = sizeof a;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    ::fcntl(FListen, F_SETFL, O_NONBLOCK);
  }
  ~LoopbackPeer() {
    Drop();
    if (FListen >= 0) ::close(FListen);
  }

  bool Accept(int TimeoutMs = 5000) {
    return WaitUntil(
        [&] {
          if (FClient < 0) FClient = ::accept(FListen, nullptr, nullptr);
          if (FClient >= 0) ::fcntl(FClient, F_SETFL, O_NONBLOCK);
          return FClient >= 0;
        },
        TimeoutMs);
  }
  void Write(const std::string& Bytes) {
    size_t at = 0;
    while (at < Bytes.size()) {
      ssize_t n = ::send(FClient, Bytes.data() + at, Bytes.size() - at, MSG_NOSIGNAL);
      if (n > 0) {
        at += size_t(n);
      } else {
        PumpFor(5);
      }
    }
  }
  // Reads what has come; waits until Text is among it.
  bool WaitFor(const std::string& Text, int TimeoutMs = 5000) {
    return WaitUntil(
        [&] {
          Read();
          return Received.find(Text) != std::string::npos;
        },
        TimeoutMs);
  }
  void Read() {
    char buf[4096];
    ssize_t n;
    while (FClient >= 0 && (n = ::recv(FClient, buf, sizeof buf, 0)) > 0) Received.append(buf, size_t(n));
  }
  void Drop() {
    if (FClient >= 0) ::close(FClient);
    FClient = -1;
  }

  int Port = 0;
  std::string Received;

 private:
  int FListen = -1;
  int FClient = -1;
};

}  // namespace vemba::test
