/*
 * Lists of inputs and expected results check the keyword look-ups, the clock and date conversions
 * and the two forms of an IP address. The keyword tests first verify the tables themselves, then
 * the look-up functions that return their codes, so a wrong table can show up in both groups. The
 * look-ups convert the caller's string in place, which is why the tests hand them a copy and
 * inspect it afterwards. In the number and address groups the odd inputs matter most: negative and
 * huge values, NaN, stray spaces and embedded nulls.
 */
#include "foundation/ircutil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cmath>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vemba {
namespace {

using namespace std::string_literals;

// --- Tables ------------------------------------------------------------------------

struct TableShape {
  const char* Name;
  std::span<const TKeywordRec> Table;
  // Expected number of entries, kept apart from the table so that an added or lost entry shows up.
  size_t Size;
  // Set when the names are lower case. The look-up for such a table leaves the caller's word in
  // lower case as well.
  bool LowerCase;
};

// Built on first use and then shared. The spans refer to the tables and copy no entries.
const std::vector<TableShape>& AllTables() {
  static const std::vector<TableShape> tables = {
      {"CommandTable", CommandTable, 109, false},      {"CtcpTable", CtcpTable, 15, false},
      {"DccTypeTable", DccTypeTable, 8, false},        {"DccDirectionTable", DccDirectionTable, 2, false},
      {"UrlSchemeTable", UrlSchemeTable, 2, true},     {"FServCommandTable", FServCommandTable, 12, false},
      {"DdeTopicTable", DdeTopicTable, 13, false},     {"SetOptionTable", SetOptionTable, 33, false},
      {"IdentifierTable", IdentifierTable, 31, false},
  };
  return tables;
}

// A name that appeared twice would leave the look-up a choice between two entries. The case check
// refuses letters of the wrong case and lets other characters such as "?" and "#" pass.
TEST(KeywordTables, SizesNamesAndCase) {
  for (const TableShape& t : AllTables()) {
    SCOPED_TRACE(t.Name);
    EXPECT_EQ(t.Table.size(), t.Size);
    std::set<std::string_view> names;
    for (const TKeywordRec& rec : t.Table) {
      // An entry left out of an initializer would show up as an empty name.
      EXPECT_FALSE(rec.Name.empty());
      EXPECT_LE(rec.Name.size(), 21u);
      EXPECT_TRUE(names.insert(rec.Name).second) << "duplicate " << rec.Name;
      for (char c : rec.Name) {
        EXPECT_FALSE(t.LowerCase ? (c >= 'A' && c <= 'Z') : (c >= 'a' && c <= 'z')) << rec.Name;
      }
    }
  }
}

// The counts fit together: codes 1 to 107 without 98 are 106 codes, and three of them have a
// second name, which makes the 109 entries of CommandTable. As each code occurs at least once, the
// total leaves no room for a fourth pair of synonyms or a stray code.
TEST(KeywordTables, CommandCodesCoverOneToHundredSevenButNinetyEight) {
  std::multiset<int> codes;
  for (const TKeywordRec& rec : CommandTable) codes.insert(rec.Code);
  for (int code = 1; code <= 107; ++code) {
    if (code == 98) {
      EXPECT_EQ(codes.count(code), 0u);
    } else {
      EXPECT_GE(codes.count(code), 1u) << code;
    }
  }
  EXPECT_EQ(codes.count(0), 0u);
  EXPECT_EQ(*codes.rbegin(), 107);
  // The three pairs of synonyms, and nothing else shared.
  EXPECT_EQ(codes.count(1), 2u);
  EXPECT_EQ(codes.count(5), 2u);
  EXPECT_EQ(codes.count(31), 2u);
  EXPECT_EQ(codes.size(), 106u + 3u);
}

TEST(KeywordTables, PositionalTablesHaveCodeEqualToIndex) {
  // The two tables differ in length and so in type; turning both into spans lets one loop take
  // them.
  for (std::span<const TKeywordRec> t :
       {std::span<const TKeywordRec>(DccTypeTable), std::span<const TKeywordRec>(DdeTopicTable)}) {
    for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].Code, static_cast<int16_t>(i)) << t[i].Name;
  }
  EXPECT_EQ(DccTypeTable[5].Name, "CHAT");
  EXPECT_EQ(DdeTopicTable.front().Name, "IRC_CHANNELS");
  EXPECT_EQ(DdeTopicTable.back().Name, "IRC_VERSION");
}

// Position and code are separate things in these tables. NOTIFY has code 3 but stands just before
// DEBUG with code 2, and SERVER with code 9 stands before NETID with 8, so sorting the entries by
// code would break these checks.
TEST(KeywordTables, OrderOfEntriesWhereCodesAreOutOfOrder) {
  auto indexOf = [](std::span<const TKeywordRec> t, std::string_view name) {
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i].Name == name) return static_cast<int>(i);
    return -1;
  };
  EXPECT_EQ(indexOf(CommandTable, "SAVEBUFFER") + 1, indexOf(CommandTable, "WHO"));
  EXPECT_EQ(indexOf(CommandTable, "DCCMSG") + 2, indexOf(CommandTable, "COMPILE"));
  EXPECT_EQ(indexOf(CommandTable, "PRIVMSG"), 0);
  EXPECT_EQ(indexOf(CommandTable, "FLUSHINI"), 108);
  EXPECT_EQ(indexOf(SetOptionTable, "NOTIFY") + 1, indexOf(SetOptionTable, "DEBUG"));
  EXPECT_EQ(indexOf(IdentifierTable, "SERVER") + 1, indexOf(IdentifierTable, "NETID"));
}

// --- Look-ups ----------------------------------------------------------------------------

using LookUpFn = int16_t (*)(std::string&);

struct LookUpCase {
  const char* Routine;
  LookUpFn Fn;
  // A std::string rather than a char pointer, so that "JOIN" with a null behind it keeps its
  // length of 5.
  std::string Word;
  int16_t Code;
  std::string After;  // the caller's word afterwards
};

// The answer for an unknown word differs by function: -32767 for KeywordToIndex, 0 for
// UrlSchemeToIndex and -1 for the others. Callers cannot treat 0 alike everywhere, since it means
// no scheme for a URL but is the code of ACTION in CtcpToIndex. The word is converted even when
// nothing is found, and the whole word has to match: a trailing space or null is enough to miss.
TEST(KeywordLookUps, CodesAndInPlaceConversion) {
  const std::vector<LookUpCase> cases = {
      {"KeywordToIndex", KeywordToIndex, "msg", 1, "MSG"},
      {"KeywordToIndex", KeywordToIndex, "PrivMsg", 1, "PRIVMSG"},
      {"KeywordToIndex", KeywordToIndex, "quote", 31, "QUOTE"},
      {"KeywordToIndex", KeywordToIndex, "verbose", 31, "VERBOSE"},
      {"KeywordToIndex", KeywordToIndex, "leave", 5, "LEAVE"},
      {"KeywordToIndex", KeywordToIndex, "part", 5, "PART"},
      {"KeywordToIndex", KeywordToIndex, "?", 84, "?"},
      {"KeywordToIndex", KeywordToIndex, "flushini", 107, "FLUSHINI"},
      {"KeywordToIndex", KeywordToIndex, "", -32767, ""},
      {"KeywordToIndex", KeywordToIndex, "privmsgx", -32767, "PRIVMSGX"},
      {"KeywordToIndex", KeywordToIndex, "PRIVMSG ", -32767, "PRIVMSG "},
      {"KeywordToIndex", KeywordToIndex, "JOIN\0"s, -32767, "JOIN\0"s},
      {"KeywordToIndex", KeywordToIndex, "j\xf6in", -32767, "J\xf6IN"},
      {"CtcpToIndex", CtcpToIndex, "action", 0, "ACTION"},
      {"CtcpToIndex", CtcpToIndex, "Bio", 14, "BIO"},
      {"CtcpToIndex", CtcpToIndex, "xdcc", -1, "XDCC"},
      {"DccTypeToIndex", DccTypeToIndex, "chat", 5, "CHAT"},
      {"DccTypeToIndex", DccTypeToIndex, "video", 7, "VIDEO"},
      {"DccTypeToIndex", DccTypeToIndex, "xmit", -1, "XMIT"},
      {"DccDirectionToIndex", DccDirectionToIndex, "get", 1, "GET"},
      {"DccDirectionToIndex", DccDirectionToIndex, "chat", -1, "CHAT"},
      {"FServCommandToIndex", FServCommandToIndex, "cd", 5, "CD"},
      {"FServCommandToIndex", FServCommandToIndex, "CHDIR", 5, "CHDIR"},
      {"FServCommandToIndex", FServCommandToIndex, "bye", 8, "BYE"},
      {"FServCommandToIndex", FServCommandToIndex, "exit", 8, "EXIT"},
      {"FServCommandToIndex", FServCommandToIndex, "ls", -1, "LS"},
      {"UrlSchemeToIndex", UrlSchemeToIndex, "HTTP", 1, "http"},
      {"UrlSchemeToIndex", UrlSchemeToIndex, "Ftp", 2, "ftp"},
      {"UrlSchemeToIndex", UrlSchemeToIndex, "GOPHER", 0, "gopher"},
      {"UrlSchemeToIndex", UrlSchemeToIndex, "", 0, ""},
      {"SetOptionToIndex", SetOptionToIndex, "debug", 2, "DEBUG"},
      {"SetOptionToIndex", SetOptionToIndex, "notify", 3, "NOTIFY"},
      {"SetOptionToIndex", SetOptionToIndex, "ddetag", 32, "DDETAG"},
      {"SetOptionToIndex", SetOptionToIndex, "colour", -1, "COLOUR"},
      {"IdentifierToIndex", IdentifierToIndex, "#", 0, "#"},
      {"IdentifierToIndex", IdentifierToIndex, "netid", 8, "NETID"},
      {"IdentifierToIndex", IdentifierToIndex, "server", 9, "SERVER"},
      {"IdentifierToIndex", IdentifierToIndex, "activeurltitle", 20, "ACTIVEURLTITLE"},
      {"IdentifierToIndex", IdentifierToIndex, "$me", -1, "$ME"},
  };
  for (const LookUpCase& c : cases) {
    // The function changes its argument, so the row's own word stays intact for the messages.
    std::string word = c.Word;
    EXPECT_EQ(c.Fn(word), c.Code) << c.Routine << " \"" << c.Word << '"';
    EXPECT_EQ(word, c.After) << c.Routine << " \"" << c.Word << '"';
  }
}

// Comparing codes rather than positions lets synonyms pass, as PRIVMSG and MSG both give 1.
TEST(KeywordLookUps, EveryNameFindsItsOwnCodeInAnyCase) {
  struct Pair {
    std::span<const TKeywordRec> Table;
    LookUpFn Fn;
  };
  const std::vector<Pair> pairs = {
      {CommandTable, KeywordToIndex},           {CtcpTable, CtcpToIndex},
      {DccTypeTable, DccTypeToIndex},           {DccDirectionTable, DccDirectionToIndex},
      {FServCommandTable, FServCommandToIndex}, {SetOptionTable, SetOptionToIndex},
      {IdentifierTable, IdentifierToIndex},     {UrlSchemeTable, UrlSchemeToIndex},
  };
  for (const Pair& p : pairs) {
    for (const TKeywordRec& rec : p.Table) {
      std::string flipped(rec.Name);
      // Swapping the case of each letter makes sure the look-up has to convert it. In ASCII the
      // two cases lie 32 apart; digits and signs stay as they are.
      for (char& c : flipped) {
        if (c >= 'a' && c <= 'z')
          c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
          c = static_cast<char>(c + 32);
      }
      EXPECT_EQ(p.Fn(flipped), rec.Code) << rec.Name;
      // Must follow the call above, which turns the flipped word back into the table's spelling.
      EXPECT_EQ(flipped, rec.Name);
    }
  }
}

// --- Clock texts and Unix time -------------------------------------------------------------

TEST(ClockTexts, TwoDigitsAndSecondsToHMS) {
  // TwoDigits pads but does not cut, so 123 stays three digits long. In SecondsToHMS the hours are
  // neither padded nor carried into days: 90061 is 25 * 3600 + 60 + 1 and gives 25:01:01. The sign
  // goes in front of the whole text. INT64_MIN is listed because its magnitude does not fit in an
  // int64_t, so plain negation would overflow.
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(9), "09");
  EXPECT_EQ(TwoDigits(10), "10");
  EXPECT_EQ(TwoDigits(123), "123");
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {3725, "1:02:05"},
      {59, "0:00:59"},
      {90061, "25:01:01"},
      {0, "0:00:00"},
      {3600, "1:00:00"},
      {-59, "-0:00:59"},
      {-3725, "-1:02:05"},
      {INT32_MAX, "596523:14:07"},
      {INT32_MIN, "-596523:14:08"},
      {INT64_MIN, "-2562047788015215:30:08"},
  };
  for (const auto& [secs, text] : cases) EXPECT_EQ(SecondsToHMS(secs), text) << secs;
}

// Day 25569 is 1 January 1970, and the fraction is the time of day, so 43200 seconds add 0.5.
// Going back, part of a second is dropped toward zero: 0.9 seconds before the epoch gives 0, not
// -1. Day 36526 is 10957 days after the epoch, and 10957 * 86400 is 946684800.
TEST(UnixTime, DayCountConversions) {
  EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569.0);
  EXPECT_DOUBLE_EQ(UnixToDateTime(86400), 25570.0);
  EXPECT_DOUBLE_EQ(UnixToDateTime(-86400), 25568.0);
  EXPECT_DOUBLE_EQ(UnixToDateTime(43200), 25569.5);
  EXPECT_EQ(DateTimeToUnix(25569.0), 0);
  EXPECT_EQ(DateTimeToUnix(25569.0 + 0.9 / 86400.0), 0) << "a fraction of a second is dropped";
  EXPECT_EQ(DateTimeToUnix(25569.0 - 0.9 / 86400.0), 0) << "truncated toward zero";
  EXPECT_EQ(DateTimeToUnix(25570.5), 86400 + 43200);
  // 1 January 2000 00:00:00 UTC is day 36526.
  EXPECT_EQ(DateTimeToUnix(36526.0), 946684800);
}

// One second is 1/86400 of a day, which has no exact binary form, so plain truncation on the way
// back could come out a second short. The conversion has to absorb that error and still drop the
// 0.9 seconds of the test above. The values include negative times and both sides of the 32-bit
// limit.
TEST(UnixTime, WholeSecondsRoundTrip) {
  const std::vector<int64_t> times = {1,          -1,         59,          61,
                                      86399,      946684801,  1700000001,  2147483647,
                                      2147483648, 4102444799, -2208988800, 253402300799};
  for (int64_t t : times) EXPECT_EQ(DateTimeToUnix(UnixToDateTime(t)), t) << t;
  // A run of neighbouring seconds meets many different rounding errors. ASSERT stops at the first
  // bad one instead of reporting thousands.
  for (int64_t t = 1700000000; t < 1700000000 + 5000; ++t)
    ASSERT_EQ(DateTimeToUnix(UnixToDateTime(t)), t) << t;
}

// Converting a NaN or an out-of-range double to an integer is undefined in C++, so these inputs
// need answers of their own: 0 for NaN and the nearest int64_t limit for the rest. The smallest
// positive double counts as day 0, which is -25569 * 86400 seconds.
TEST(UnixTime, HostileDayCountsGiveDefinedResults) {
  EXPECT_EQ(DateTimeToUnix(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(DateTimeToUnix(std::numeric_limits<double>::infinity()), INT64_MAX);
  EXPECT_EQ(DateTimeToUnix(-std::numeric_limits<double>::infinity()), INT64_MIN);
  EXPECT_EQ(DateTimeToUnix(1e300), INT64_MAX);
  EXPECT_EQ(DateTimeToUnix(-1e300), INT64_MIN);
  EXPECT_EQ(DateTimeToUnix(std::numeric_limits<double>::denorm_min()), -2209161600)
      << "day 0 is 30 December 1899";
}

// --- Long IP forms ------------------------------------------------------------------------------

uint32_t Addr(const char* Dotted) {
  // Zeroed first, so a text that does not parse records a failure and returns 0 instead of an
  // undefined value. The result is in network byte order, as inet_pton leaves it.
  in_addr a{};
  EXPECT_EQ(inet_pton(AF_INET, Dotted, &a), 1) << Dotted;
  return a.s_addr;
}

TEST(LongIp, AddressToDecimal) {
  EXPECT_EQ(AddrToLongIp(Addr("192.168.1.1")), "3232235777");
  EXPECT_EQ(AddrToLongIp(Addr("0.0.0.1")), "1");
  EXPECT_EQ(AddrToLongIp(Addr("1.0.0.0")), "16777216");
  EXPECT_EQ(AddrToLongIp(Addr("255.255.255.255")), "4294967295");
  EXPECT_EQ(AddrToLongIp(Addr("127.0.0.1")), "2130706433");
}

TEST(LongIp, DottedTextToDecimal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"10.0.0.1", "167772161"},
      {"192.168.1.1", "3232235777"},
      {"255.255.255.255", "4294967295"},
      {"0.0.0.1", "1"},
      {"", "error"},
      {"x.y", "error"},
      {"0.0.0.0", "error"},
      {"10.1", "error"},
      {"167772161", "error"},
      {"0x0a.0.0.1", "error"},
      {"010.0.0.1", "error"},
      {"256.0.0.1", "error"},
      {"10.0.0.1 ", "error"},
      {" 10.0.0.1", "error"},
      {"10.0.0.1.", "error"},
      {"10.0.0.1\0junk"s, "error"},
      {"::1", "error"},
  };
  for (const auto& [dotted, result] : cases) EXPECT_EQ(IpToLongIp(dotted), result) << '"' << dotted << '"';
}

// The text is read as a real number, its fraction dropped and the rest taken modulo 2^32. Thus
// -3232235777 becomes 4294967296 - 3232235777 = 1062731519, which is 63.87.254.255. There are two
// kinds of failure: "Error" for text that is no number, and ten zeros for one too large for 64
// bits. 9223372036854774784 is the largest double below 2^63 and still converts. Spaces around the
// number are allowed, a tab is not.
TEST(LongIp, DecimalToDotted) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"3232235777", "192.168.1.1"},
      {"1", "0.0.0.1"},
      {"0", "0.0.0.0"},
      {"4294967295", "255.255.255.255"},
      {"4294967296", "0.0.0.0"},
      {"4294967297", "0.0.0.1"},
      {"3232235777.9", "192.168.1.1"},
      {"  3232235777  ", "192.168.1.1"},
      {"+3232235777", "192.168.1.1"},
      {"3.232235777e9", "192.168.1.1"},
      {"3232235777E0", "192.168.1.1"},
      {".5", "0.0.0.0"},
      {"1.", "0.0.0.1"},
      {"65536", "0.1.0.0"},
      {"65535", "0.0.255.255"},
      {"1e-400", "0.0.0.0"},
      // Negative numbers: the whole part modulo 2^32.
      {"-1", "255.255.255.255"},
      {"-0.5", "0.0.0.0"},
      {"-4294967296", "0.0.0.0"},
      {"-3232235777", "63.87.254.255"},
      // Whole parts that no 64-bit integer holds.
      {"9223372036854775807", "0000000000"},  // rounds to 2^63 as a real
      {"9223372036854774784", "255.255.252.0"},
      {"-9223372036854775808", "0.0.0.0"},
      {"1e19", "0000000000"},
      {"-1e19", "0000000000"},
      {"1e308", "0000000000"},
      {"1e400", "0000000000"},
      {"1e99999999999999999999", "0000000000"},
      // No number at all.
      {"abc", "Error"},
      {"", "Error"},
      {"   ", "Error"},
      {"-", "Error"},
      {".", "Error"},
      {"1e", "Error"},
      {"1e+", "Error"},
      {"12abc", "Error"},
      {"1 2", "Error"},
      {"1,5", "Error"},
      {"0x10", "Error"},
      {"$10", "Error"},
      {"inf", "Error"},
      {"-infinity", "Error"},
      {"nan", "Error"},
      {"NaN(0x1)", "Error"},
      {"1\0"s, "Error"},
      {"\t1", "Error"},
  };
  for (const auto& [number, dotted] : cases) EXPECT_EQ(LongIpToIp(number), dotted) << '"' << number << '"';
}

TEST(LongIp, RoundTripThroughBothForms) {
  for (const char* dotted : {"192.168.1.1", "10.0.0.1", "127.0.0.1", "255.255.255.255", "1.2.3.4"})
    EXPECT_EQ(LongIpToIp(IpToLongIp(dotted)), dotted);
}

}  // namespace
}  // namespace vemba
