// CTCP requests and replies from a peer, on a logged-on connection: each
// input line becomes a PRIVMSG or NOTICE whose text the line gives (framed
// by \x01 or not), from a sender, to the user or a channel. The answers are
// whole protocol lines whatever the request held; the flood guard's clock
// moves as the input says.
#include "fuzz_session.h"

using namespace vemba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::Session s;
  if (!s.LogOn()) std::abort();
  uint32_t tick = 100000;
  s.Win->FTickCount = [&tick] { return tick; };
  s.Win->SetRuntimeOption(&OptionsRecord::CTCPControl, Size > 0 && (Data[0] & 1));
  s.Link().Sent.clear();

  const std::string_view input(reinterpret_cast<const char*>(Data), Size);
  for (std::string_view line : fuzz::InputLines(input)) {
    if (!s.Win || line.empty()) continue;
    const unsigned char how = static_cast<unsigned char>(line[0]);
    line.remove_prefix(1);
    // The sender: a plain one, or one whose nick and address the line gives
    // (up to its first blank).
    std::string from = "pal!u@peer.host";
    if (how & 1) {
      const size_t blank = line.find(' ');
      from = std::string(line.substr(0, blank));
      line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    }
    const char* verb = (how & 2) ? "NOTICE" : "PRIVMSG";
    const char* to = (how & 4) ? "#room" : "me";
    const std::string body = (how & 8) ? std::string(line) : "\x01" + std::string(line) + "\x01";
    tick += (how >> 4) * 250u;
    s.Receive(":" + from + " " + verb + " " + to + " :" + body + "\r\n");
  }
  if (s.Win) fuzz::CheckProtocolLines(s.Link().Sent);
  return 0;
}
