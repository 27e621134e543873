// A SOCKS 4 proxy's answer, in pieces of the sizes the input gives: the
// window waits for the whole 8-byte reply, then registers (90) or closes,
// and reads what came behind the reply as IRC text. Whatever the proxy
// sends, the window writes nothing but the request and whole IRC lines.
#include "fuzz_session.h"

#include "foundation/proxy.h"

using namespace vemba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const TSocksSettings saved = SocksSettings;
  SocksSettings = TSocksSettings{};
  SocksSettings.Enabled = true;
  SocksSettings.SocksHost = "127.0.0.9";
  SocksSettings.SocksPort = "1080";
  SocksSettings.Userid = "me";
  {
    fuzz::Session s;
    s.Win->ConnectionText = "10.1.2.3:6668";
    if (s.Connect()) {
      const size_t request = s.Link().Sent.size();
      if (request != 11) std::abort();  // 8 bytes, the user id "me" and a NUL
      // The first byte gives the size of the pieces the reply comes in.
      const size_t piece = 1 + Data[0] % 9;
      std::string_view rest(reinterpret_cast<const char*>(Data) + 1, Size - 1);
      while (!rest.empty() && s.Win) {
        s.Receive(rest.substr(0, piece));
        rest.remove_prefix(std::min(piece, rest.size()));
      }
      if (s.Win && !s.Links.empty()) fuzz::CheckProtocolLines(s.Links.front()->Sent, request);
    }
  }
  SocksSettings = saved;
  return 0;
}
