#pragma once
// A SOCKS 4 proxy (dante) on a free 127.0.0.1 port for one test.

#include "support/peer_process.h"

#include <string>

namespace vemba::test {

struct TDanteOptions {
  // Only this destination port passes the socks rule (0: every port);
  // a request for any other port is answered with reply 91.
  int PassPort = 0;
};

class TDanteFixture {
 public:
  // Writes the config, starts the proxy and waits until it answers.
  bool Start(const TDanteOptions& Options = {});
  void Stop() { FPeer.Stop(); }
  int Port() const { return FPort; }
  // The config and what the proxy logged, for failure messages.
  std::string Output() const;

 private:
  TPeerProcess FPeer;
  int FPort = 0;
  std::string FConfig;
};

}  // namespace vemba::test
