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
  // Lines added to [Options] (e.g. "Ident = yes").
  std::string ExtraOptions;
};

class TNgircdFixture {
 public:
  bool Start(const TNgircdOptions& Options = {});
  void Stop() { FPeer.Stop(); }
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

}  // namespace vemba::test
