/*
 * Turns protocol and script words into small integer codes, and converts between the text and
 * binary forms of times and IPv4 addresses. The word look-ups share one helper, which folds the
 * caller's word to the case of its table and scans from the top, so a table's spelling and the
 * fold chosen for it must agree. The conversions keep no state apart from one cached "C" locale.
 * Bad input is answered with a marker value or text rather than an exception, and the marker
 * differs from function to function.
 */
#include "foundation/ircutil.h"

#include "platform/strings.h"
#include "platform/winsock.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <span>

namespace vemba {

// --- Keyword tables -------------------------------------------------------------

const std::array<TKeywordRec, 109> CommandTable{{
    {"PRIVMSG", 1},     {"MSG", 1},          {"NOTICE", 2},      {"CTCP", 3},        {"JOIN", 4},
    {"LEAVE", 5},       {"PART", 5},         {"QUIT", 6},        {"ME", 7},          {"MODE", 8},
    {"NICK", 9},        {"PING", 10},        {"KICK", 11},       {"WALLOPS", 12},    {"AWAY", 13},
    {"UNAWAY", 14},     {"TOPIC", 15},       {"ISON", 16},       {"PLAYFILE", 17},   {"PLAYPAUSE", 18},
    {"PLAYRESUME", 19}, {"PLAYSTOP", 20},    {"RUNSCRIPT", 21},  {"DCC", 22},        {"QUERY", 23},
    {"INVITE", 24},     {"SOUND", 25},       {"MEDIA", 26},      {"IGNORE", 27},     {"NOTIFY", 28},
    {"PROTECT", 29},    {"CLEAR", 30},       {"VERBOSE", 31},    {"LIST", 32},       {"DISPLAY", 33},
    {"BAN", 34},        {"TEMPBAN", 35},     {"MASSOP", 36},     {"MASSDEOP", 37},   {"MASSKICK", 38},
    {"MASSBAN", 39},    {"MASSKICKBAN", 40}, {"PLAYMEDIA", 41},  {"FLUSH", 42},      {"FINGER", 43},
    {"DNS", 44},        {"SET", 45},         {"DEFINE", 46},     {"UNDEFINE", 47},   {"TIMER", 48},
    {"OPNOTICE", 49},   {"OPMSG", 50},       {"RUN", 51},        {"CLOSE", 52},      {"TILE", 53},
    {"CASCADE", 54},    {"SERVER", 55},      {"BIO", 56},        {"BIOVIEW", 57},    {"EXECREAD", 58},
    {"FILECOPY", 59},   {"FILEMOVE", 60},    {"FILEDEL", 61},    {"ASERV", 62},      {"ACHAN", 63},
    {"AWIN", 64},       {"BEEP", 65},        {"EXIT", 66},       {"KILL", 67},       {"SPEAK", 68},
    {"ADDUSER", 69},    {"REMUSER", 70},     {"CHLEVEL", 71},    {"WRITE", 72},      {"NEWWINDOW", 73},
    {"ENABLE", 74},     {"DISABLE", 75},     {"MIN", 76},        {"MAX", 77},        {"RESTORE", 78},
    {"FOREACH", 79},    {"FETCH", 80},       {"LINKS", 81},      {"SAVEBUFFER", 83}, {"WHO", 82},
    {"?", 84},          {"LOGIN", 85},       {"FACCESS", 86},    {"WRITEINI", 87},   {"PONG", 88},
    {"USERHOST", 89},   {"CALLBACK", 90},    {"ADDQEL", 91},     {"DCCMSG", 93},     {"UNBAN", 94},
    {"COMPILE", 92},    {"AUTOOP", 95},      {"CLEARCACHE", 96}, {"DDEPOKE", 97},    {"QUOTE", 31},
    {"SAVE", 99},       {"WHEREIS", 100},    {"LOADURL", 101},   {"DESCRIBE", 102},  {"EXECUTE", 103},
    {"TRIGGER", 104},   {"CHANMODE", 105},   {"REMINI", 106},    {"FLUSHINI", 107},
}};

// The codes 0 to 14 follow the row order, without aliases.
const std::array<TKeywordRec, 15> CtcpTable{{
    {"ACTION", 0},
    {"PING", 1},
    {"FINGER", 2},
    {"VERSION", 3},
    {"TIME", 4},
    {"USERINFO", 5},
    {"CLIENTINFO", 6},
    {"HELP", 7},
    {"GAME", 8},
    {"SOUND", 9},
    {"MEDIA", 10},
    {"DCC", 11},
    {"DIE", 12},
    {"REMOTE", 13},
    {"BIO", 14},
}};

// Because rows are also picked by index, a new type belongs at the end; a row inserted higher up
// would shift the codes after it.
const std::array<TKeywordRec, 8> DccTypeTable{{
    {"SEND", 0},
    {"TSEND", 1},
    {"GET", 2},
    {"RESUME", 3},
    {"ACCEPT", 4},
    {"CHAT", 5},
    {"WHITEBOARD", 6},
    {"VIDEO", 7},
}};

// These codes are separate from those of DccTypeTable: "GET" is 1 here but 2 there, so a result
// must not be carried from one table to the other.
const std::array<TKeywordRec, 2> DccDirectionTable{{{"SEND", 0}, {"GET", 1}}};

// The codes start at 1 because 0 is what UrlSchemeToIndex returns for an unknown scheme.
const std::array<TKeywordRec, 2> UrlSchemeTable{{{"http", 1}, {"ftp", 2}}};

// CHDIR and CD share code 5, EXIT and BYE share 8. From CD on, a row's code is therefore no longer
// its index.
const std::array<TKeywordRec, 12> FServCommandTable{{
    {"HELP", 0},
    {"GET", 1},
    {"TGET", 2},
    {"PUT", 3},
    {"DIR", 4},
    {"CHDIR", 5},
    {"CD", 5},
    {"READ", 6},
    {"MOTD", 7},
    {"EXIT", 8},
    {"BYE", 8},
    {"WHEREIS", 9},
}};

// Code and index are equal here, so inserting a topic in the middle renumbers those below it.
const std::array<TKeywordRec, 13> DdeTopicTable{{
    {"IRC_CHANNELS", 0},
    {"IRC_COMMAND", 1},
    {"IRC_CONNECTED", 2},
    {"IRC_EXENAME", 3},
    {"IRC_LISTTAGS", 4},
    {"IRC_LOCALPORT", 5},
    {"IRC_MEMBERS", 6},
    {"IRC_NICKNAME", 7},
    {"IRC_PROFILE", 8},
    {"IRC_SERVERPORT", 9},
    {"IRC_TAGINFO", 10},
    {"IRC_VARIABLE", 11},
    {"IRC_VERSION", 12},
}};

// NOTIFY (3) stands before DEBUG (2), so the code must be read from the row and not derived from
// its position.
const std::array<TKeywordRec, 33> SetOptionTable{{
    {"CTCP", 0},        {"FLOOD", 1},         {"NOTIFY", 3},     {"DEBUG", 2},     {"IGNORE", 4},
    {"AUTOOP", 5},      {"SOUND", 6},         {"AUTOMIN", 7},    {"NOPOPUP", 8},   {"EVENTS", 9},
    {"IDENTD", 10},     {"CHANLIST", 11},     {"VERBOSE", 12},   {"HEADERS", 13},  {"CMDBAR", 14},
    {"TOOLBAR", 15},    {"TABS", 16},         {"STATUSBAR", 17}, {"DEBUGWIN", 18}, {"LOGS", 19},
    {"TIMESTAMPS", 20}, {"LOGPATH", 21},      {"SOUNDPATH", 22}, {"GETPATH", 23},  {"SENDPATH", 24},
    {"TAG", 25},        {"HILITEOWNMSG", 26}, {"EDITOR", 27},    {"DCCEOLM", 28},  {"TITLE", 29},
    {"PROTECT", 30},    {"CLIPTEXT", 31},     {"DDETAG", 32},
}};

// SERVER (9) stands before NETID (8), so position and code differ here too.
const std::array<TKeywordRec, 31> IdentifierTable{{
    {"#", 0},
    {"ME", 1},
    {"ACTIVEWIN", 2},
    {"DATE", 3},
    {"TIME", 4},
    {"DAY", 5},
    {"HOST", 6},
    {"IP", 7},
    {"SERVER", 9},
    {"NETID", 8},
    {"USERMODE", 10},
    {"VERSION", 11},
    {"MEDIAFILE", 12},
    {"MEMBERS", 13},
    {"TOPIC", 14},
    {"MODE", 15},
    {"AUDIENCE", 16},
    {"SNICK", 17},
    {"URL", 18},
    {"ACTIVEURL", 19},
    {"ACTIVEURLTITLE", 20},
    {"ACTIVEURLPAGE", 21},
    {"VEMBAPATH", 22},
    {"SOUNDPATH", 23},
    {"LOGPATH", 24},
    {"GETPATH", 25},
    {"SENDPATH", 26},
    {"TITLE", 27},
    {"CLIPTEXT", 28},
    {"IDENTD", 29},
    {"DDETAG", 30},
}};

// --- Look-ups ---------------------------------------------------------------------

namespace {

// The comparison in LookUp is exact, so the fold has to produce the case in which the table is
// written.
enum class TCaseFold { Upper, Lower };

// Folds Word in place, then compares whole names: "pArt" becomes "PART" and gives 5 from
// CommandTable, while "PAR" matches nothing. An empty word gives Absent, since no table holds an
// empty name.
int16_t LookUp(std::span<const TKeywordRec> Table, std::string& Word, TCaseFold Fold, int16_t Absent) {
  // ASCII letters only: other bytes (8-bit text from peers) stay as they are.
  for (char& c : Word) c = Fold == TCaseFold::Upper ? AsciiUpper(c) : AsciiLower(c);
  // A linear scan needs no sorted table, so rows may stand in whatever order reads best.
  for (const TKeywordRec& rec : Table)
    if (rec.Name == Word) return rec.Code;
  return Absent;
}

}  // namespace

// The command codes start at 1, so NoCommand cannot be mistaken for one of them.
int16_t KeywordToIndex(std::string& Word) { return LookUp(CommandTable, Word, TCaseFold::Upper, NoCommand); }
int16_t CtcpToIndex(std::string& Word) { return LookUp(CtcpTable, Word, TCaseFold::Upper, -1); }
int16_t DccTypeToIndex(std::string& Word) { return LookUp(DccTypeTable, Word, TCaseFold::Upper, -1); }
int16_t DccDirectionToIndex(std::string& Word) {
  return LookUp(DccDirectionTable, Word, TCaseFold::Upper, -1);
}
int16_t FServCommandToIndex(std::string& Word) {
  return LookUp(FServCommandTable, Word, TCaseFold::Upper, -1);
}
// The only look-up that folds to lower case, as the scheme names are written that way: "HTTP"
// becomes "http" and gives 1.
int16_t UrlSchemeToIndex(std::string& Word) { return LookUp(UrlSchemeTable, Word, TCaseFold::Lower, 0); }
int16_t SetOptionToIndex(std::string& Word) { return LookUp(SetOptionTable, Word, TCaseFold::Upper, -1); }
int16_t IdentifierToIndex(std::string& Word) { return LookUp(IdentifierTable, Word, TCaseFold::Upper, -1); }

// --- Clock texts and Unix time ----------------------------------------------------------

std::string TwoDigits(int N) { return N < 10 ? "0" + std::to_string(N) : std::to_string(N); }

// Example: 3725 gives 1 hour, 125 / 60 = 2 minutes and 5 seconds, so "1:02:05"; -3725 gives
// "-1:02:05".
std::string SecondsToHMS(int64_t Secs) {
  // The magnitude in unsigned arithmetic, so the most negative count has one.
  uint64_t magnitude = Secs < 0 ? 0 - static_cast<uint64_t>(Secs) : static_cast<uint64_t>(Secs);
  std::string text = Secs < 0 ? "-" : "";
  text += std::to_string(magnitude / 3600);
  // Both remainders are below 60, so narrowing them to int loses nothing.
  text += ':' + TwoDigits(static_cast<int>(magnitude % 3600 / 60));
  text += ':' + TwoDigits(static_cast<int>(magnitude % 60));
  return text;
}

namespace {
constexpr double UnixEpochDay = 25569.0;  // 1 January 1970 in the day count
constexpr double SecondsPerDay = 86400.0;
}  // namespace

// Quotient and remainder both take the sign of Secs: -43200 gives 0 days and -0.5, hence 25568.5,
// noon on 31 December 1969.
TDateTime UnixToDateTime(int64_t Secs) {
  // Whole days and the rest apart, so large counts keep their seconds.
  return UnixEpochDay + static_cast<double>(Secs / 86400) + static_cast<double>(Secs % 86400) / SecondsPerDay;
}

// Scales the distance from the epoch to seconds, snaps it to a whole second when it is close
// enough, then truncates and clamps: 25569.5 gives 43200.
int64_t DateTimeToUnix(TDateTime DT) {
  // NaN would pass both limit tests below and reach the integer conversion, whose result is then
  // undefined.
  if (std::isnan(DT)) return 0;
  double secs = (DT - UnixEpochDay) * SecondsPerDay;
  // The day count holds a whole second only to within its rounding error;
  // without this, 1 second after the epoch would come back as 0.
  double nearest = std::round(secs);
  // The gap to the next larger double, in seconds, times four. Near day 25569 that is about 1.3
  // microseconds, and it grows with the date. The absolute value makes it work for negative day
  // counts too.
  double slack = 4.0 * SecondsPerDay * (std::nextafter(std::fabs(DT), INFINITY) - std::fabs(DT));
  if (std::fabs(secs - nearest) <= slack) secs = nearest;
  // Truncation moves toward zero on both sides of the epoch: 1.5 gives 1 and -1.5 gives -1.
  secs = std::trunc(secs);
  // 2^63 is exact in double: compare before converting, never after.
  constexpr double limit = 9223372036854775808.0;
  // The tests differ because -2^63 fits in int64_t and 2^63 does not. Infinities end here as well.
  if (secs >= limit) return INT64_MAX;
  if (secs < -limit) return INT64_MIN;
  return static_cast<int64_t>(secs);
}

// --- Long IP forms -------------------------------------------------------------------------

std::string AddrToLongIp(uint32_t Addr) { return std::to_string(WsNtohl(Addr)); }

std::string IpToLongIp(const std::string& Dotted) {
  uint32_t addr = 0;
  if (!WsInetPton(Dotted, addr) || addr == 0) return "error";
  return AddrToLongIp(addr);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the run-time real format: blanks, an optional sign, digits with an
// optional '.' and fraction (one digit at least), an optional exponent, and
// blanks. Returns the number without the blanks, or "" when it is none.
std::string RealNumberText(const std::string& S) {
  // Only spaces are trimmed; a tab stays and makes the text invalid.
  size_t begin = S.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  size_t end = S.find_last_not_of(' ') + 1;
  // A view into S, valid only during this call; the return below copies it.
  std::string_view t(S.data() + begin, end - begin);
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Counts the digits on both sides of the point, so "5." and ".5" pass while "." and "+" do not.
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return "";
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
    // An exponent mark needs digits after it: "1e" and "1e+" are rejected.
    if (expDigits == 0) return "";
  }
  // Leftover characters reject the whole text. This keeps forms that strtod would accept, such as
  // "inf" or "0x10", away from ParseReal.
  return i == t.size() ? std::string(t) : "";
}

// strtod in the "C" locale, whatever locale the application set: the
// decimal separator of a protocol number is always '.'.
double ParseReal(const std::string& Text) {
  // Created on the first call and kept for the life of the program, so it is never freed.
  static locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return ::strtod_l(Text.c_str(), nullptr, c);
}

}  // namespace

std::string LongIpToIp(const std::string& Number) {
  std::string text = RealNumberText(Number);
  if (text.empty()) return "Error";
  // Overflow gives an infinity and is caught below; underflow gives 0.
  double whole = std::trunc(ParseReal(text));
  constexpr double limit = 9223372036854775808.0;  // 2^63, exact
  // Checked before the cast, because converting a double outside the int64_t range is undefined.
  if (!(whole < limit && whole >= -limit)) return "0000000000";
  // The signed step comes first, since a negative double may not be converted directly to an
  // unsigned type. The unsigned casts then keep the low 32 bits, so -1 becomes 0xFFFFFFFF.
  uint32_t ip = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole)));
  // The highest byte is the first octet, matching the order AddrToLongIp produces.
  return std::to_string(ip >> 24) + '.' + std::to_string((ip >> 16) & 0xFF) + '.' +
         std::to_string((ip >> 8) & 0xFF) + '.' + std::to_string(ip & 0xFF);
}

}  // namespace vemba
