#include "support/dante_fixture.h"

namespace vemba::test {

namespace {

// One keyword per line: dante treats a rule written on one line as a
// syntax error.
std::string DanteConfig(int Port, const TDanteOptions& O) {
  std::string to = "127.0.0.0/8";
  if (O.PassPort > 0) to += " port = " + std::to_string(O.PassPort);
  std::string c =
      "logoutput: stderr\n"
      "internal: 127.0.0.1 port = " +
      std::to_string(Port) +
      "\n"
      "external: 127.0.0.1\n"
      "clientmethod: none\n"
      "socksmethod: none\n";
  if (RunningAsRoot()) c += "user.unprivileged: nobody\n";
  c += "client pass {\n"
       "  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
       "}\n"
       "socks pass {\n"
       "  from: 127.0.0.0/8 to: " +
       to +
       "\n"
       "  command: connect bind bindreply\n"
       "}\n";
  return c;
}

}  // namespace

bool TDanteFixture::Start(const TDanteOptions& Options) {
  // A port found free can be taken before the proxy binds it: try afresh.
  for (int attempt = 0; attempt < 3; ++attempt) {
    FPort = FreeLoopbackPort();
    FConfig = DanteConfig(FPort, Options);
    const std::string conf = FPeer.WriteFile("danted.conf", FConfig);
    if (FPeer.Start(
            {"/usr/sbin/danted", "-f", conf, "-N", "1", "-p", FPeer.MakeFolder("run") + "/danted.pid"},
            FPort))
      return true;
  }
  return false;
}

std::string TDanteFixture::Output() const { return "config:\n" + FConfig + "output:\n" + FPeer.Output(); }

}  // namespace vemba::test
