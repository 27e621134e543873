#include "support/ngircd_fixture.h"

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
  return c;
}

}  // namespace

bool TNgircdFixture::Start(const TNgircdOptions& Options) {
  FName = Options.ServerName;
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

std::string TNgircdFixture::Output() const { return "config:\n" + FConfig + "output:\n" + FPeer.Output(); }

}  // namespace vemba::test
