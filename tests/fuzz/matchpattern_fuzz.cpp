// Feeds pattern/text pairs to the wildcard, string and address matchers and the
// mask builder. The input is the pattern, a '\n', then the text. Besides
// crashes and sanitizer reports it checks the matchers against plain
// reference implementations on short inputs.

#include "foundation/addrmask.h"
#include "foundation/usermode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vemba;

// --- Reference wildcard matcher: the recursive walk, written plainly --------

struct RefSet {
  // Starts true and is cleared only once the closing ']' is reached, so each early return of
  // RefParseSet reports a malformed set.
  bool bad = true;
  bool accepts = false;
  size_t next = 0;
};

// p[at] is the '['. Reads the whole set and reports whether c is accepted and where the pattern
// goes on. For "[!a-c]" with c = 'b', the range sets in, invert is true, so accepts is false and
// next is 6.
RefSet RefParseSet(const std::string& p, size_t at, unsigned char c) {
  RefSet s;
  size_t i = at + 1;
  bool invert = i < p.size() && (p[i] == '!' || p[i] == '^');
  if (invert) ++i;
  // A ']' straight after the '[' or the inversion sign is no literal here: "[]" and "[!]" are
  // malformed.
  if (i >= p.size() || p[i] == ']') return s;
  bool in = false;
  for (;;) {
    if (i >= p.size()) return s;
    if (p[i] == ']') break;
    unsigned char lo = static_cast<unsigned char>(p[i]);
    unsigned char hi = lo;
    if (i + 1 < p.size() && p[i + 1] == '-') {
      // A range needs its upper end, so "[a-]" is malformed.
      if (i + 2 >= p.size() || p[i + 2] == ']') return s;
      hi = static_cast<unsigned char>(p[i + 2]);
      i += 3;
    } else {
      i += 1;
    }
    // The scan goes on after a hit, because the rest of the set must still prove well formed. A
    // reversed range such as "z-a" accepts nothing.
    if (c >= lo && c <= hi) in = true;
  }
  s.bad = false;
  s.accepts = in != invert;
  s.next = i + 1;
  return s;
}

int RefAfterStar(const std::string& p, size_t pi, const std::string& t, size_t ti);

int RefMatch(const std::string& p, size_t pi, const std::string& t, size_t ti) {
  for (;;) {
    if (pi == p.size()) return ti == t.size() ? wmValid : wmPatternEnd;
    // With the text used up, only stars may remain. A broken set met here gives wmTextEnd, not
    // wmBadPattern, since it is never parsed.
    if (ti == t.size()) return p.find_first_not_of('*', pi) == std::string::npos ? wmValid : wmTextEnd;
    switch (p[pi]) {
      case '*':
        return RefAfterStar(p, pi, t, ti);
      case '?':
        ++pi;
        break;
      case '[': {
        RefSet s = RefParseSet(p, pi, static_cast<unsigned char>(t[ti]));
        if (s.bad) return wmBadPattern;
        if (!s.accepts) return wmRange;
        pi = s.next;
        break;
      }
      default:
        if (p[pi] != t[ti]) return wmLiteral;
        ++pi;
    }
    ++ti;
  }
}

int RefAfterStar(const std::string& p, size_t pi, const std::string& t, size_t ti) {
  for (; pi < p.size() && (p[pi] == '*' || p[pi] == '?'); ++pi)
    if (p[pi] == '?') {
      // Each '?' in the run of wildcards costs one character, so "*?" needs at least one.
      if (ti == t.size()) return wmTextEnd;
      ++ti;
    }
  if (pi == p.size()) return wmValid;
  if (ti == t.size()) return wmTextEnd;
  for (size_t pos = ti; pos < t.size(); ++pos) {
    // A literal is tried only where it occurs; a set is tried at every position, which also lets a
    // malformed one be reported.
    if (p[pi] != '[' && p[pi] != t[pos]) continue;
    int r = RefMatch(p, pi, t, pos);
    // A text too short from here is too short from any later position, and a bad pattern stays
    // bad. Other failures move the star's end one character further.
    if (r == wmValid || r == wmTextEnd || r == wmBadPattern) return r;
  }
  return wmTextEnd;
}

// --- Reference star matcher: dynamic programming over both texts -------------

bool RefStars(const std::string& p, const std::string& t) {
  if (p.empty() || t.empty()) return false;
  // m[i][j] says whether the first i pattern characters match the first j of the text. A star
  // either matches nothing (m[i-1][j]) or takes one more character (m[i][j-1]).
  std::vector<std::vector<char>> m(p.size() + 1, std::vector<char>(t.size() + 1, 0));
  m[0][0] = 1;
  for (size_t i = 1; i <= p.size(); ++i)
    for (size_t j = 0; j <= t.size(); ++j)
      m[i][j] = p[i - 1] == '*' ? (m[i - 1][j] || (j > 0 && m[i][j - 1]))
                                : (j > 0 && m[i - 1][j - 1] && p[i - 1] == t[j - 1]);
  return m[p.size()][t.size()];
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string input(reinterpret_cast<const char*>(Data), Size);
  size_t cut = input.find('\n');
  std::string pattern = input.substr(0, cut);
  std::string text = cut == std::string::npos ? std::string() : input.substr(cut + 1);

  TWildMatchResult r = MatchPattern(pattern, text);
  Check(r >= wmValid && r <= wmBadPattern);
  Check(MatchWildcard(pattern, text) == (r == wmValid));
  if (!pattern.empty() && pattern[0] == '*') {
    TWildMatchResult a = MatchAfterStar(pattern, text);
    // A mismatch after the star only leads to the next position, so wmLiteral, wmRange and
    // wmPatternEnd must not come out.
    Check(a == wmValid || a == wmTextEnd || a == wmBadPattern);
  }

  bool stars = false;
  for (int mode = mmExact; mode <= mmDoubleStar; ++mode) {
    bool m = MatchString(pattern, text, static_cast<TMatchMode>(mode));
    // The comparison below needs mmWildcard to be visited before mmDoubleStar.
    if (mode == mmWildcard) stars = m;
    if (mode == mmDoubleStar) Check(m == stars);
  }

  // The references compare bytes exactly, so they get lowered copies while the matchers must
  // ignore ASCII case themselves.
  const std::string lp = AsciiLowerCase(pattern);
  const std::string lt = AsciiLowerCase(text);
  if (pattern.size() <= 64 && text.size() <= 64) Check(RefMatch(lp, 0, lt, 0) == r);
  if (pattern.size() <= 256 && text.size() <= 256) Check(RefStars(lp, lt) == stars);

  MatchAddress(pattern, text, false);
  MatchAddress(pattern, text, true);
  for (int m = 0; m < BanMethodCount; ++m) MakeAddressMask(static_cast<TBanMethod>(m), text);
  SplitAddress(text);
  IsFullAddress(text);
  std::string upper = pattern;
  GetPatternMode(upper);
  return 0;
}
