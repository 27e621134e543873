#pragma once
// A web server (nginx) on a free 127.0.0.1 port for one test. It answers a
// bare "GET /path" (HTTP/0.9) with the body alone, and a missing file with
// its 404 page's body.

#include "support/peer_process.h"

#include <string>

namespace vemba::test {

class TNginxFixture {
 public:
  bool Start();
  void Stop() { FPeer.Stop(); }
  int Port() const { return FPort; }
  // Writes a file under the server's root; returns its path.
  std::string Put(const std::string& Name, const std::string& Bytes) const;
  std::string Url(const std::string& Path) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + Path;
  }
  std::string Output() const { return FPeer.Output(); }

 private:
  TPeerProcess FPeer;
  int FPort = 0;
};

}  // namespace vemba::test
