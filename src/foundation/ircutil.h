#pragma once
// The program's fixed vocabularies as keyword tables with their look-ups,
// and the conversions the protocol code needs: clock texts, Unix time and
// the decimal "long IP" form in which DCC offers carry IPv4 addresses.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vemba {

// One keyword and the code its look-up returns. Names are at most 21
// characters, upper case except in UrlSchemeTable.
struct TKeywordRec {
  std::string_view Name;
  int16_t Code;
};

extern const std::array<TKeywordRec, 109> CommandTable;
extern const std::array<TKeywordRec, 15> CtcpTable;
// Read by position as well: the code equals the index.
extern const std::array<TKeywordRec, 8> DccTypeTable;
extern const std::array<TKeywordRec, 2> DccDirectionTable;
extern const std::array<TKeywordRec, 2> UrlSchemeTable;
extern const std::array<TKeywordRec, 12> FServCommandTable;
// Offered in table order and known by position; it has no look-up.
extern const std::array<TKeywordRec, 13> DdeTopicTable;
extern const std::array<TKeywordRec, 33> SetOptionTable;
extern const std::array<TKeywordRec, 31> IdentifierTable;

// The look-ups convert the caller's word in place (ASCII letters only: upper
// case, URL schemes lower case) before the search, and the converted word
// stays even when nothing is found. Each returns the code of the first equal
// name, or the table's absent code.
constexpr int16_t NoCommand = -32767;
int16_t KeywordToIndex(std::string& Word);       // absent: NoCommand
int16_t CtcpToIndex(std::string& Word);          // absent: -1
int16_t DccTypeToIndex(std::string& Word);       // absent: -1
int16_t DccDirectionToIndex(std::string& Word);  // absent: -1
int16_t FServCommandToIndex(std::string& Word);  // absent: -1
int16_t UrlSchemeToIndex(std::string& Word);     // absent: 0
int16_t SetOptionToIndex(std::string& Word);     // absent: -1
int16_t IdentifierToIndex(std::string& Word);    // absent: -1

// The class library's date-time: days since 30 December 1899, the time of
// day as the fraction.
using TDateTime = double;

// The decimal text of N with a "0" in front when N is below 10 (meant for
// clock fields 0..99).
std::string TwoDigits(int N);
// "H:MM:SS" with unpadded hours. A negative count is shown as "-" followed
// by the text of its magnitude, so a clock that ran backwards still reads
// as a time.
std::string SecondsToHMS(int64_t Secs);
// UTC, no time-zone correction: 25569 + Secs / 86400.
TDateTime UnixToDateTime(int64_t Secs);
// Seconds since 1 January 1970 UTC, truncated toward zero. A value that lies
// within the rounding error of the day count from a whole second counts as
// that second, so DateTimeToUnix(UnixToDateTime(t)) == t. NaN gives 0;
// values beyond the 64-bit range give its nearest limit.
int64_t DateTimeToUnix(TDateTime DT);

// Addr as the socket layer holds it (network byte order, so the first octet
// is the lowest byte on this platform); the result is the address as one
// unsigned decimal number, first octet most significant.
std::string AddrToLongIp(uint32_t Addr);
// Strictly four dotted decimal parts of 0..255 (inet_pton rules: no
// shortened, octal, hexadecimal or single-number forms, nothing around
// them); anything else, and 0.0.0.0, gives "error".
std::string IpToLongIp(const std::string& Dotted);
// A decimal number (blanks around it, sign, fraction and exponent allowed)
// to dotted form: its whole part modulo 2^32, a fraction dropped. A negative
// number is taken the same way (-1 is 255.255.255.255). Text that is no
// number gives "Error"; a whole part beyond the 64-bit signed range gives
// "0000000000".
std::string LongIpToIp(const std::string& Number);

}  // namespace vemba
