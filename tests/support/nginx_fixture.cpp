#include "support/nginx_fixture.h"

#include <fstream>

namespace vemba::test {

bool TNginxFixture::Start() {
  const std::string dir = FPeer.Dir();
  FPeer.MakeFolder("www");
  const std::string tmp = FPeer.MakeFolder("tmp");
  const std::string run = FPeer.MakeFolder("run");
  // A picked port is only probably free, so each attempt takes another and rewrites the config.
  for (int attempt = 0; attempt < 3; ++attempt) {
    FPort = FreeLoopbackPort();
    std::string conf =
        "pid " + run + "/nginx.pid;\nerror_log stderr;\nevents {}\nhttp {\n  access_log off;\n";
    for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
      conf += std::string("  ") + t + "_temp_path " + tmp + "/" + t + ";\n";
    conf += "  server { listen 127.0.0.1:" + std::to_string(FPort) + "; root " + dir + "/www; }\n}\n";
    const std::string path = FPeer.WriteFile("nginx.conf", conf);
    // With "daemon off;" nginx stays the started process, which FPeer watches and signals.
    std::vector<std::string> command{"/usr/sbin/nginx", "-c", path, "-g", "daemon off;"};
    if (FPeer.Start(command, FPort)) return true;
  }
  return false;
}

std::string TNginxFixture::Put(const std::string& Name, const std::string& Bytes) const {
  const std::size_t slash = Name.rfind('/');
  if (slash != std::string::npos) FPeer.MakeFolder("www/" + Name.substr(0, slash));
  return FPeer.WriteFile("www/" + Name, Bytes);
}

}  // namespace vemba::test
