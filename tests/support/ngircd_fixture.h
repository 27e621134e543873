#pragma once
// An IRC server (ngircd) on a free 127.0.0.1 port for one test.

#include "support/peer_process.h"

#include <string>

namespace vemba::test {

struct TNgircdOptions {
  std::string ServerName = "irc.test.local";
  // The MOTD text; empty gives no MOTD file, so the server answers 422
  // where it would end a MOTD with 376.
  std::string Motd;
  // An [Operator] block with these credentials.
  bool Operator = false;
  std::string OperName = "oper";
  std::string OperPassword = "operpass";
  // Seconds of silence before the server sends PING, and then before it
  // drops a client that has not answered. ngircd 26 raises anything below
  // ShortestPingTimeout to it (with a warning at start).
  static constexpr int ShortestPingTimeout = 5;
  int PingTimeout = 600;
  int PongTimeout = 600;
  // Lines added to [Options] (e.g. "Ident = yes").
  std::string ExtraOptions;
  // Sections added at the end of the config (e.g. a [Server] block).
  std::string ExtraSections;
};

class TNgircdFixture {
 public:
  bool Start(const TNgircdOptions& Options = {});
  void Stop() { FPeer.Stop(); }
  // Stops the server and starts it again with the same config on the same
  // port (bounded wait); its clients lose their connections.
  bool Restart(int TimeoutMs = 10000) { return FPeer.Restart(TimeoutMs); }
  bool Running() { return FPeer.Running(); }
  int Port() const { return FPort; }
  const std::string& ServerName() const { return FName; }
  // The config and what the server logged, for failure messages.
  std::string Output() const;

 private:
  TPeerProcess FPeer;
  int FPort = 0;
  std::string FName;
  std::string FConfig;
};

// Two servers linked on loopback: Leaf listens for the link, Hub connects to
// it. True once Hub has logged the link as registered (bounded wait).
bool StartLinkedNgircds(TNgircdFixture& Hub, TNgircdFixture& Leaf,
                        const std::string& HubName = "irc.hub.local",
                        const std::string& LeafName = "irc.leaf.local", int TimeoutMs = 15000);

}  // namespace vemba::test
