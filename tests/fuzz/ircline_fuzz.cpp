// Feeds raw server bytes through line assembly, splitting and routing, and
// checks the invariants the receive path relies on.
#include "platform/strings.h"
#include "server/ircline.h"
#include "server/ircline_scan.h"
#include "support/ircline_reference.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

using namespace vemba;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  // The first byte picks the chunk size, the rest is the received data.
  size_t chunk = 1 + (Data[0] % 64) * 300;
  const char* bytes = reinterpret_cast<const char*>(Data + 1);
  size_t count = Size - 1;

  TLineAssembler assembler;
  std::span<char> cut;
  for (size_t at = 0; at < count; at += chunk) {
    size_t n = count - at < chunk ? count - at : chunk;
    assembler.Append(bytes + at, n);
    while (assembler.NextLine(cut)) {
      const std::string line(cut.data(), cut.size());
      if (line.size() > MaxIrcLineLength) abort();
      if (line.find('\n') != std::string::npos) abort();
      std::string_view text = StripOneCR(line);
      TIrcLine parsed = SplitIrcLine(text);
      // The fast scanner splits as the plain one does, on a copy and where
      // the line was cut.
      const TIrcLine reference = vemba::testing::ReferenceSplitIrcLine(text);
      if (!vemba::testing::SameSplit(parsed, reference)) abort();
      const std::string_view inPlace(cut.data(), text.size());
      const TIrcLine received = SplitReceivedLine(inPlace);
      if (!vemba::testing::SameSplit(received, vemba::testing::ReferenceSplitIrcLine(inPlace))) abort();
      if (parsed.Nick.size() > MaxNickLength || parsed.UserHost.size() > MaxUserHostLength) abort();
      if (parsed.RestOffset > text.size()) abort();
      std::string word(parsed.Command);
      int32_t numeric = 0;
      TIrcRoute r =
          parsed.HasPrefix ? RouteCommand(word, (Data[0] & 1) != 0, numeric) : RoutePrefixless(word);
      if (r >= TIrcRoute::Count) abort();
      if (parsed.HasPrefix) {
        // The split line's word routes as the word alone does.
        std::string upper;
        int32_t splitNumeric = 0;
        if (RouteCommand(parsed, upper, (Data[0] & 1) != 0, splitNumeric) != r || upper != word ||
            splitNumeric != numeric)
          abort();
      }
      std::string wire = FormatRawLine(text);
      if (wire.size() > 512) abort();
      if (!wire.empty() && wire.find_first_of(std::string("\r\n\0", 3)) != wire.size() - 2) abort();
    }
    if (assembler.BufferedLength() >= TLineAssembler::FillLimit) abort();
  }
  return 0;
}
