#pragma once
// The server line split written the plain way, a byte at a time: what
// SplitIrcLine must give for every line, so tests and the fuzzer hold the
// fast scanner to it.

#include "server/ircline.h"

#include <algorithm>
#include <string_view>

namespace vemba::testing {

inline TIrcLine ReferenceSplitIrcLine(std::string_view Line) {
  auto delim = [](char c) { return c == ' ' || c == '\0'; };
  size_t pos = 0;
  auto token = [&] {
    const size_t start = pos;
    while (pos < Line.size() && !delim(Line[pos])) ++pos;
    const std::string_view word = Line.substr(start, pos - start);
    while (pos < Line.size() && delim(Line[pos])) ++pos;
    return word;
  };
  TIrcLine out;
  if (!Line.empty() && Line[0] == ':') {
    out.HasPrefix = true;
    pos = 1;
    out.Prefix = token();
    const std::string_view uh = out.Prefix.substr(0, MaxUserHostLength);
    const size_t bang = uh.find('!');
    if (bang != std::string_view::npos) {
      out.Nick = uh.substr(0, std::min(bang, MaxNickLength));
      out.UserHost = uh.substr(bang + 1);
    } else {
      out.Nick = out.Prefix.substr(0, MaxNickLength);
      out.UserHost = uh;
    }
  }
  out.Command = token();
  out.RestOffset = pos;
  if (out.Command.size() <= 8)
    for (size_t i = 0; i < out.Command.size(); ++i) {
      const char c = out.Command[i];
      out.CommandKey |= uint64_t(uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c)) << (8 * i);
    }
  return out;
}

// Whether two splits of the same text agree, views by position too.
inline bool SameSplit(const TIrcLine& A, const TIrcLine& B) {
  auto same = [](std::string_view x, std::string_view y) {
    return x.size() == y.size() && (x.empty() || x.data() == y.data());
  };
  return A.HasPrefix == B.HasPrefix && same(A.Prefix, B.Prefix) && same(A.Nick, B.Nick) &&
         same(A.UserHost, B.UserHost) && same(A.Command, B.Command) && A.RestOffset == B.RestOffset &&
         A.CommandKey == B.CommandKey;
}

}  // namespace vemba::testing
