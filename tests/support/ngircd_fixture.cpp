/*
 * Builds an ngircd config from the options and runs the server on a loopback port, trying up to
 * three ports. The config is kept so that Output can show it beside the log. For a linked pair,
 * the leaf comes up first and the hub dials its port, after which the hub's log is polled for the
 * registration message.
 */
#include "support/ngircd_fixture.h"

#include <unistd.h>

namespace vemba::test {

namespace {

std::string NgircdConfig(int Port, const TNgircdOptions& O, const std::string& MotdFile) {
  std::string c =
      "[Global]\n"
      "Name = " +
      O.ServerName +
      "\n"
      "Info = VEMBA32 test server\n"
      "Listen = 127.0.0.1\n"
      "Ports = " +
      std::to_string(Port) +
      "\n"
      "MotdFile = " +
      MotdFile +
      "\n"
      "[Limits]\n"
      "MaxConnections = 0\n"
      "MaxConnectionsIP = 0\n"
      "MaxPenaltyTime = 0\n"
      "PingTimeout = " +
      std::to_string(O.PingTimeout) +
      "\n"
      "PongTimeout = " +
      std::to_string(O.PongTimeout) +
      "\n"
      "[Options]\n"
      "DNS = no\n"
      "Ident = no\n"
      "PAM = no\n" +
      O.ExtraOptions + (O.ExtraOptions.empty() || O.ExtraOptions.back() == '\n' ? "" : "\n");
  if (O.Operator) c += "[Operator]\nName = " + O.OperName + "\nPassword = " + O.OperPassword + "\n";
  // Extra sections go last because a new section heading ends the one before it, here [Options] or
  // [Operator].
  c += O.ExtraSections;
  return c;
}

}  // namespace

bool TNgircdFixture::Start(const TNgircdOptions& Options) {
  FName = Options.ServerName;
  // MotdFile is set even without a text, so the server does not turn to its default file.
  const std::string motd =
      Options.Motd.empty() ? FPeer.Dir() + "/no-motd" : FPeer.WriteFile("ngircd.motd", Options.Motd);
  for (int attempt = 0; attempt < 3; ++attempt) {
    FPort = FreeLoopbackPort();
    FConfig = NgircdConfig(FPort, Options, motd);
    const std::string conf = FPeer.WriteFile("ngircd.conf", FConfig);
    if (FPeer.Start({"/usr/sbin/ngircd", "-n", "-f", conf}, FPort)) return true;
  }
  return false;
}

bool StartLinkedNgircds(TNgircdFixture& Hub, TNgircdFixture& Leaf, const std::string& HubName,
                        const std::string& LeafName, int TimeoutMs) {
  TNgircdOptions leaf;
  leaf.ServerName = LeafName;
  // The passwords mirror each other: MyPassword here must equal the hub's PeerPassword, and the
  // other way round.
  leaf.ExtraSections = "[Server]\nName = " + HubName + "\nMyPassword = leafpw\nPeerPassword = hubpw\n";
  // The leaf starts first because the hub's config needs its port.
  if (!Leaf.Start(leaf)) return false;
  TNgircdOptions hub;
  hub.ServerName = HubName;
  hub.ExtraSections = "[Server]\nName = " + LeafName +
                      "\nHost = 127.0.0.1\nPort = " + std::to_string(Leaf.Port()) +
                      "\nMyPassword = hubpw\nPeerPassword = leafpw\n";
  if (!Hub.Start(hub)) return false;
  const std::string linked = "Server \"" + LeafName + "\" registered";
  // Only the sleeps are counted: 15000 ms gives 300 looks at the log.
  for (int waited = 0; waited < TimeoutMs; waited += 50) {
    if (Hub.Output().find(linked) != std::string::npos) return true;
    usleep(50 * 1000);
  }
  return false;
}

std::string TNgircdFixture::Output() const { return "config:\n" + FConfig + "output:\n" + FPeer.Output(); }

}  // namespace vemba::test
