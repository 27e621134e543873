#pragma once
// Address masks and the string and address matchers.
//
// An IRC user is nick!user@host. Bans, protection and auto-op lists, user
// levels, the ignore list, event lines and the channel-list filter turn an
// address into a mask by one of six ban methods, and ask whether an address
// or a text matches a mask.
//
// All comparisons fold case in ASCII only (A-Z to a-z): RFC 1459's
// Scandinavian case mapping is not applied, and bytes above 127 compare as
// they stand.

#include "platform/strings.h"

#include <array>
#include <string>

namespace vemba {

// The mask kinds; numbered as the connection option BanMethod and the items
// of the options dialog's ban-method list.
enum TBanMethod : int {
  bmUser = 0,
  bmIdentPortServer = 1,
  bmIdentServer = 2,
  bmPortServer = 3,
  bmNick = 4,
  bmServer = 5,
};

constexpr int BanMethodCount = 6;

// The item texts that the options dialog shows for the ban methods, indexed by
// TBanMethod.
inline constexpr std::array<const char*, BanMethodCount> BanMethodItemTexts = {
    "User (nick!user@example.com)",
    "Ident, Port & Server (*!user@example.com)",
    "Ident,Server (*!ident@*server)",
    "Port,Server ( *!*@port.server )",
    "Nick (nick!*@*)",
    "Server (*!*@*server)",
};

// The modes of MatchString.
enum TMatchMode : int {
  mmExact = 0,
  mmPrefix = 1,
  mmSuffix = 2,
  mmContains = 3,
  mmWildcard = 4,
  mmDoubleStar = 5,
};

// GetPatternMode looks for two adjacent stars in this many leading characters.
constexpr size_t DoubleStarScanLimit = 180;

// The parts of an address as the mask builder sees them. Missing parts are
// "*". For a numeric host 1.2.3.4, Domain is "1.2.3" and HostPart ".4"; for a
// named host a.example.com, HostPart is "a." and Domain "example.com".
struct TAddressParts {
  std::string Nick = "*";
  std::string User = "*";
  std::string HostPart = "*";
  std::string Domain = "*";
  bool Numeric = false;
};

// S is not empty, holds a '!' and an '@' after the first '!'.
bool IsFullAddress(const std::string& S);
TAddressParts SplitAddress(const std::string& Address);

// The mask of Address by Method. A Method outside 0..5 keeps every part, as
// bmUser does.
std::string MakeAddressMask(TBanMethod Method, const std::string& Address);

// Compares Pattern with Text, both folded to lower case.
//   mmExact, mmPrefix, mmSuffix, mmContains: plain text comparisons.
//   mmWildcard: '*' stands for any run of characters (empty included); no
//     other character is special; an empty Pattern or Text never matches.
//     Adjacent stars count as one.
//   mmDoubleStar: the same rule as mmWildcard. Patterns with "**" reach here
//     from GetPatternMode; since a run of stars means what one star means,
//     they match exactly what the pattern with its stars folded would.
// Literal segments are compared whole, however long.
bool MatchString(const std::string& Pattern, const std::string& Text, TMatchMode Mode);

// Two adjacent '*' in the first DoubleStarScanLimit characters.
bool HasDoubleStar(const std::string& Pattern);

// Upper-cases Pattern in place and tells mmDoubleStar from mmWildcard.
TMatchMode GetPatternMode(std::string& Pattern);

// S without its '*' characters (the whole of S, never cut).
std::string StripStars(const std::string& S);

// Whether the addresses A and B (either may be a mask) cover each other,
// part by part. With StrictNick a "*" nick only meets a "*" nick. Parts are
// compared whole: cutting them would let a long host whose leading characters
// end in a trusted suffix pass for that suffix.
bool MatchAddress(const std::string& A, const std::string& B, bool StrictNick);

}  // namespace vemba
