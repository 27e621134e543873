/*
 * Builds ban masks from nick!user@host addresses and tests texts and addresses against patterns.
 * MakeAddressMask cuts an address with SplitAddress, widens the parts that the method leaves open
 * and joins them again. MatchAddress cuts both sides with its own CutAddress and compares nick,
 * user and host through MatchString, whose star modes end in MatchStars. The two cutters treat a
 * bare word differently: SplitAddress takes it for a host, CutAddress for a nick. Nothing here
 * keeps state between calls.
 */
#include "foundation/addrmask.h"

#include "foundation/utils.h"

#include <algorithm>
#include <string_view>

namespace vemba {

// The '@' is sought only after the first '!', so "a@b!c" fails. Empty parts pass: "!@" is full.
bool IsFullAddress(const std::string& S) {
  size_t bang = S.find('!');
  return bang != std::string::npos && S.find('@', bang + 1) != std::string::npos;
}

namespace {

// Cuts the text before Sep off S when Sep stands after the first character.
bool CutPartBefore(std::string& S, char Sep, std::string& Part) {
  // When Sep is missing or comes first, S and Part stay as they are, so the caller's part keeps
  // its "*" default.
  size_t at = S.find(Sep);
  if (at == std::string::npos || at == 0) return false;
  Part = CutFirstWord(S, TCharSet{Sep});
  return true;
}

}  // namespace

TAddressParts SplitAddress(const std::string& Address) {
  TAddressParts parts;
  std::string rest = Address;
  CutPartBefore(rest, '!', parts.Nick);
  CutPartBefore(rest, '@', parts.User);
  const std::string& host = rest;
  // Numeric addresses grow more specific to the right and names to the left, so the part that a
  // mask may open is cut from opposite ends.
  if (IsDigitsAndDots(host)) {
    parts.Numeric = true;
    size_t dot = host.rfind('.');
    if (dot == std::string::npos) {
      // All digits: nothing to split off, the whole host is the domain.
      parts.Domain = host;
      parts.HostPart.clear();
    } else {
      parts.HostPart = host.substr(dot);
      parts.Domain = host.substr(0, dot);
    }
    return parts;
  }
  // A host with no dot, or with a leading one, goes whole into Domain, and HostPart stays "*".
  size_t dot = host.find('.');
  if (dot != std::string::npos && dot > 0) {
    parts.HostPart = host.substr(0, dot + 1);
    parts.Domain = host.substr(dot + 1);
  } else if (!host.empty()) {
    parts.Domain = host;
  }
  return parts;
}

std::string MakeAddressMask(TBanMethod Method, const std::string& Address) {
  const TAddressParts split = SplitAddress(Address);
  TAddressParts p = split;

  // Ident replies that the server could not confirm carry a '~'; the mask
  // covers the user part with or without it.
  if (!p.User.empty() && p.User[0] == '~')
    p.User[0] = '*';
  else if (!p.User.empty() && p.User[0] != '*')
    p.User.insert(0, "*");

  switch (Method) {
    case bmUser:
      break;
    case bmIdentPortServer:
      p.Nick = "*";
      break;
    case bmIdentServer:
      p.Nick = "*";
      p.HostPart = "*";
      break;
    case bmPortServer:
      p.Nick = "*";
      p.User = "*";
      break;
    case bmNick:
      p.User = "*";
      p.HostPart.clear();
      p.Domain = "*";
      break;
    case bmServer:
      p.Nick = "*";
      p.User = "*";
      p.HostPart = "*";
      break;
  }

  std::string mask = p.Nick + "!" + p.User + "@";
  if (p.Numeric) {
    if (p.HostPart == "*" && (p.Domain.empty() || p.Domain.back() != '.')) p.HostPart = ".*";
    mask += p.Domain + p.HostPart;
  } else {
    if (p.HostPart == "*" && !p.Domain.empty() && p.Domain[0] != '.') p.HostPart = "*.";
    mask += p.HostPart + p.Domain;
  }
  // A mask that covers everybody gives way to the bare nick. For example, "nick!user@localhost."
  // by bmServer has an empty Domain, would become *!*@*, and returns "nick". Without a nick in the
  // address the result is "*".
  if (mask == "*!*@*") return split.Nick;
  return mask;
}

namespace {

bool IsEmptyOrStars(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char c) { return c == '*'; });
}

// The end of the literal run that starts at P.
size_t SegmentEnd(std::string_view Pattern, size_t P) {
  size_t end = Pattern.find('*', P);
  return end == std::string_view::npos ? Pattern.size() : end;
}

// '*' stands for any run. The tail after the last star is anchored at the end
// of the text first; then every segment takes the leftmost place that fits,
// which is always a place that can succeed when the end is fixed.
bool MatchStars(std::string_view Pattern, std::string_view Text) {
  if (Pattern.empty() || Text.empty()) return false;
  size_t lastStar = Pattern.rfind('*');
  // Fixing the tail first keeps the leftmost search from using it up: "*ab" on "abab" would
  // otherwise take the first "ab" and leave the second over. Removing it from Text also stops one
  // character from serving twice, so "a*a" does not match "a".
  if (lastStar != std::string_view::npos && lastStar + 1 < Pattern.size()) {
    std::string_view tail = Pattern.substr(lastStar + 1);
    if (!Text.ends_with(tail)) return false;
    Pattern.remove_suffix(tail.size());
    Text.remove_suffix(tail.size());
  }
  size_t p = 0;
  size_t t = 0;
  for (;;) {
    // The end of Text is tested before the end of Pattern, so both running out together is a
    // match, and stars left over stand for empty runs.
    if (t == Text.size()) return IsEmptyOrStars(Pattern.substr(p));
    if (p == Pattern.size()) return false;
    if (Pattern[p] == '*') {
      while (p < Pattern.size() && Pattern[p] == '*') ++p;
      if (p == Pattern.size()) return true;
      size_t end = SegmentEnd(Pattern, p);
      size_t found = Text.find(Pattern.substr(p, end - p), t);
      if (found == std::string_view::npos) return false;
      t = found + (end - p);
      p = end;
    } else {
      // Reached only for a segment at the very start of Pattern, since every later segment is
      // taken by the star branch together with the stars before it. Hence it must fit exactly
      // where Text begins.
      size_t end = SegmentEnd(Pattern, p);
      if (!Text.substr(t).starts_with(Pattern.substr(p, end - p))) return false;
      t += end - p;
      p = end;
    }
  }
}

}  // namespace

// An empty Pattern matches any Text in the prefix, suffix and contains modes, but nothing in the
// star modes. A Mode outside the enum matches nothing.
bool MatchString(const std::string& Pattern, const std::string& Text, TMatchMode Mode) {
  const std::string pattern = AsciiLowerCase(Pattern);
  const std::string text = AsciiLowerCase(Text);
  switch (Mode) {
    case mmExact:
      return text == pattern;
    case mmPrefix:
      return text.starts_with(pattern);
    case mmSuffix:
      return text.ends_with(pattern);
    case mmContains:
      return text.find(pattern) != std::string::npos;
    case mmWildcard:
    case mmDoubleStar:
      return MatchStars(pattern, text);
  }
  return false;
}

bool HasDoubleStar(const std::string& Pattern) {
  std::string_view head(Pattern);
  // A pair that straddles the limit goes unseen, which only changes the mode reported: MatchString
  // treats both star modes alike.
  head = head.substr(0, DoubleStarScanLimit);
  return head.find("**") != std::string_view::npos;
}

TMatchMode GetPatternMode(std::string& Pattern) {
  Pattern = AsciiUpperCase(std::move(Pattern));
  return HasDoubleStar(Pattern) ? mmDoubleStar : mmWildcard;
}

std::string StripStars(const std::string& S) {
  std::string out;
  out.reserve(S.size());
  for (char c : S)
    if (c != '*') out += c;
  return out;
}

namespace {

struct TAddressSides {
  std::string Nick, User, Host;
};

// Missing parts stay empty, which IsOpen later accepts like "*". So "nick" alone is compared by
// nick only, and "nick!user" leaves the host open.
TAddressSides CutAddress(const std::string& Address) {
  TAddressSides s;
  std::string a = AsciiLowerCase(Address);
  size_t bang = a.find('!');
  s.Nick = a.substr(0, bang);
  if (bang == std::string::npos) return s;
  std::string rest = a.substr(bang + 1);
  size_t at = rest.find('@');
  s.User = rest.substr(0, at);
  if (at != std::string::npos) s.Host = rest.substr(at + 1);
  return s;
}

// Each side in turn is the pattern, while the other loses its stars to become plain text. "*user"
// and "us*" meet this way: "*user" does not match "us", but "us*" matches "user". A side of
// nothing but stars strips to an empty text, which never matches, so callers deal with "*"
// beforehand.
bool EitherCovers(const std::string& A, const std::string& B) {
  return MatchString(A, StripStars(B), mmWildcard) || MatchString(B, StripStars(A), mmWildcard);
}

bool IsOpen(const std::string& S) { return S.empty() || S == "*"; }

bool PartsMatch(const std::string& A, const std::string& B) {
  return IsOpen(A) || IsOpen(B) || EitherCovers(A, B);
}

bool NicksMatch(const std::string& A, const std::string& B, bool StrictNick) {
  if (!StrictNick) return PartsMatch(A, B);
  if (A == "*" && B == "*") return true;
  return !IsOpen(A) && !IsOpen(B) && EitherCovers(A, B);
}

}  // namespace

bool MatchAddress(const std::string& A, const std::string& B, bool StrictNick) {
  const TAddressSides a = CutAddress(A);
  const TAddressSides b = CutAddress(B);
  return NicksMatch(a.Nick, b.Nick, StrictNick) && PartsMatch(a.User, b.User) && PartsMatch(a.Host, b.Host);
}

}  // namespace vemba
