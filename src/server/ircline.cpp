#include "server/ircline.h"

#include "foundation/ircutil.h"
#include "platform/strings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace vemba {

namespace {

constexpr bool IsTokenDelim(char c) { return c == ' ' || c == '\0'; }

// The server line scanner: a token runs to the next blank or NUL; the blanks
// and NULs after it are skipped. Nothing is skipped before the token. The
// ends are found with memchr: every received line passes here.
std::string_view NextLineToken(std::string_view Line, size_t& Pos) {
  const size_t start = Pos;
  if (start >= Line.size()) return {};
  const char* base = Line.data();
  const void* blank = std::memchr(base + start, ' ', Line.size() - start);
  size_t end = blank ? size_t(static_cast<const char*>(blank) - base) : Line.size();
  if (const void* nul = std::memchr(base + start, '\0', end - start))
    end = size_t(static_cast<const char*>(nul) - base);
  Pos = end;
  while (Pos < Line.size() && IsTokenDelim(Line[Pos])) ++Pos;
  return Line.substr(start, end - start);
}

}  // namespace

TIrcLine SplitIrcLine(std::string_view Line) {
  TIrcLine out;
  size_t pos = 0;
  if (!Line.empty() && Line[0] == ':') {
    out.HasPrefix = true;
    pos = 1;
    std::string_view prefix = NextLineToken(Line, pos);
    out.Prefix = prefix;
    std::string_view uh = prefix.substr(0, MaxUserHostLength);
    size_t bang = uh.find('!');
    if (bang != std::string_view::npos) {
      out.Nick = uh.substr(0, std::min(bang, MaxNickLength));
      out.UserHost = uh.substr(bang + 1);
    } else {
      out.Nick = prefix.substr(0, MaxNickLength);
      out.UserHost = uh;
    }
  }
  out.Command = NextLineToken(Line, pos);
  out.RestOffset = pos;
  return out;
}

bool IsValidNick(std::string_view Nick) {
  if (Nick.empty() || Nick.size() > MaxNickLength) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // 0x5B-0x60 and 0x7B-0x7D: [ \ ] ^ _ ` { | }
  auto special = [](char c) { return (c >= '[' && c <= '`') || (c >= '{' && c <= '}'); };
  if (!letter(Nick[0]) && !special(Nick[0])) return false;
  for (char c : Nick.substr(1))
    if (!letter(c) && !special(c) && !(c >= '0' && c <= '9') && c != '-') return false;
  return true;
}

void UpperCaseAscii(std::string& S) { S = AsciiUpperCase(std::move(S)); }

namespace {

struct TWordRoute {
  int16_t Id;
  TIrcRoute Route;
};

// Command ids (of the command table) with a handler of their own: PRIVMSG
// and MSG (1), NOTICE (2), JOIN (4), PART and LEAVE (5), QUIT (6), MODE (8),
// NICK (9), PING (10), KICK (11), WALLOPS (12), TOPIC (15), INVITE (24).
constexpr TWordRoute WordRoutes[] = {
    {1, TIrcRoute::Privmsg}, {2, TIrcRoute::Privmsg},  {4, TIrcRoute::Join},   {5, TIrcRoute::Part},
    {6, TIrcRoute::Quit},    {8, TIrcRoute::Mode},     {9, TIrcRoute::Nick},   {10, TIrcRoute::Ping},
    {11, TIrcRoute::Kick},   {12, TIrcRoute::Wallops}, {15, TIrcRoute::Topic}, {24, TIrcRoute::Invite},
};

struct TNumericRoute {
  int32_t Low, High;
  TIrcRoute Route;
};

// Numeric replies with a handler of their own; every other number gets the
// general display. 422 (no message of the day) ends the logon as 376 does.
constexpr TNumericRoute NumericRoutes[] = {
    {1, 4, TIrcRoute::Welcome},         {250, 259, TIrcRoute::Welcome},
    {263, 263, TIrcRoute::Welcome},     {271, 272, TIrcRoute::Welcome},
    {372, 372, TIrcRoute::Welcome},     {375, 376, TIrcRoute::Welcome},
    {381, 381, TIrcRoute::Welcome},     {422, 422, TIrcRoute::Welcome},
    {221, 221, TIrcRoute::UserMode},    {302, 302, TIrcRoute::Userhost},
    {303, 303, TIrcRoute::Ison},        {305, 306, TIrcRoute::AwayReply},
    {317, 317, TIrcRoute::WhoisIdle},   {321, 321, TIrcRoute::ListStart},
    {322, 322, TIrcRoute::ListEntry},   {323, 323, TIrcRoute::ListEnd},
    {324, 324, TIrcRoute::ChannelMode}, {329, 329, TIrcRoute::CreationTime},
    {331, 332, TIrcRoute::TopicReply},  {333, 333, TIrcRoute::TopicSetBy},
    {341, 341, TIrcRoute::Inviting},    {352, 352, TIrcRoute::WhoReply},
    {353, 353, TIrcRoute::Names},       {364, 364, TIrcRoute::LinkLine},
    {365, 365, TIrcRoute::LinksDone},   {366, 366, TIrcRoute::EndOfNames},
    {367, 368, TIrcRoute::BanList},     {401, 432, TIrcRoute::ErrorReply},
    {433, 433, TIrcRoute::NickInUse},   {434, 502, TIrcRoute::ErrorReply},
};

constexpr const char* RouteNames[] = {
    "HandlePrivmsg",     "HandleJoin",         "HandlePart",       "HandleQuit",       "HandleMode",
    "HandleNick",        "HandlePing",         "HandleKick",       "HandleWallops",    "HandleTopic",
    "HandleInvite",      "HandleWelcome",      "HandleUserMode",   "HandleUserhost",   "HandleIson",
    "HandleAwayReply",   "HandleWhoisIdle",    "HandleListStart",  "HandleListEntry",  "HandleListEnd",
    "HandleChannelMode", "HandleCreationTime", "HandleTopicReply", "HandleTopicSetBy", "HandleInviting",
    "HandleWhoReply",    "HandleNames",        "AddLinkLine",      "HandleLinksDone",  "HandleEndOfNames",
    "HandleBanList",     "HandleErrorReply",   "HandleNickInUse",  "HandleNumeric",    "HandleUnknown",
};
static_assert(std::size(RouteNames) == size_t(TIrcRoute::Count));

}  // namespace

namespace {

// The routes of 0..999 at one index each: a numeric reply is found without
// walking the ranges.
const std::array<TIrcRoute, 1000>& NumericRouteTable() {
  static const std::array<TIrcRoute, 1000> table = [] {
    std::array<TIrcRoute, 1000> out;
    out.fill(TIrcRoute::Numeric);
    // Backwards, so that the first range holding a number gives its route
    // (422 sits inside 401-432).
    for (auto r = std::rbegin(NumericRoutes); r != std::rend(NumericRoutes); ++r)
      for (int32_t n = r->Low; n <= r->High; ++n) out[size_t(n)] = r->Route;
    return out;
  }();
  return table;
}

}  // namespace

TIrcRoute RouteNumeric(int32_t Numeric, bool LinksAsText) {
  if (Numeric < 0 || Numeric >= 1000) return TIrcRoute::Numeric;
  const TIrcRoute route = NumericRouteTable()[size_t(Numeric)];
  return route == TIrcRoute::LinkLine && LinksAsText ? TIrcRoute::Numeric : route;
}

namespace {

// Up to eight bytes of a word as one number. A word holds no NUL, so two
// words of at most eight bytes are the same when their numbers are.
uint64_t PackWord(std::string_view Word) {
  uint64_t key = 0;
  for (size_t i = 0; i < Word.size() && i < 8; ++i) key |= uint64_t(uint8_t(Word[i])) << (8 * i);
  return key;
}

struct TRouteWord {
  std::string_view Name;
  uint64_t Key;
  TIrcRoute Route;
};

// The words of the command table whose id has a handler (PRIVMSG and MSG,
// PART and LEAVE, ...): every received line's word is matched against these
// few instead of walking the whole table, the most frequent (PRIVMSG and
// NOTICE) first.
const std::vector<TRouteWord>& RouteWords() {
  static const std::vector<TRouteWord> words = [] {
    std::vector<TRouteWord> out;
    for (const TWordRoute& r : WordRoutes)
      for (const TKeywordRec& rec : CommandTable)
        if (rec.Code == r.Id) out.push_back({rec.Name, PackWord(rec.Name), r.Route});
    return out;
  }();
  return words;
}

}  // namespace

TIrcRoute RouteCommand(std::string& Word, bool LinksAsText, int32_t& Numeric) {
  // No word of the command table is a number, so a numeric reply skips the
  // word look-up (the word needs no case conversion either).
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (Word.size() == 3 && digit(Word[0]) && digit(Word[1]) && digit(Word[2])) {
    // The usual shape of a numeric reply.
    Numeric = (Word[0] - '0') * 100 + (Word[1] - '0') * 10 + (Word[2] - '0');
    return RouteNumeric(Numeric, LinksAsText);
  }
  if (!Word.empty() && digit(Word[0]) && StrToIntStrict(Word, Numeric))
    return RouteNumeric(Numeric, LinksAsText);
  // The keyword look-up's conversion: the caller goes on with the word in
  // upper case.
  for (char& c : Word) c = AsciiUpper(c);
  if (Word.size() <= 8) {
    const uint64_t key = PackWord(Word);
    for (const TRouteWord& r : RouteWords())
      if (r.Key == key && r.Name.size() == Word.size()) return r.Route;
  } else {
    for (const TRouteWord& r : RouteWords())
      if (r.Name == Word) return r.Route;
  }
  if (!StrToIntStrict(Word, Numeric)) return TIrcRoute::Unknown;
  return RouteNumeric(Numeric, LinksAsText);
}

TIrcRoute RoutePrefixless(std::string& Word) {
  std::string upper = Word;
  UpperCaseAscii(upper);
  if (upper == "ERROR") return TIrcRoute::ErrorReply;
  switch (KeywordToIndex(Word)) {
    case 2:
      return TIrcRoute::Welcome;  // NOTICE AUTH and the like before registration
    case 10:
      return TIrcRoute::Ping;
    default:
      return TIrcRoute::Unknown;
  }
}

const char* RouteName(TIrcRoute Route) {
  size_t i = static_cast<size_t>(Route);
  return i < std::size(RouteNames) ? RouteNames[i] : "?";
}

// --- TLineAssembler -------------------------------------------------------------

TLineAssembler::TLineAssembler() : FText(new char[BufferSize + 1]) {}

bool TLineAssembler::Fits(size_t Count) {
  if (FEnd + Count < BufferSize) return true;
  if (FHolds > 0 || FStart == 0) return false;
  std::memmove(FText.get(), FText.get() + FStart, FEnd - FStart);
  FEnd -= FStart;
  FStart = 0;
  return FEnd + Count < BufferSize;
}

void TLineAssembler::Put(const char* Data, size_t Count) {
  std::memcpy(FText.get() + FEnd, Data, Count);
  FEnd += Count;
}

void TLineAssembler::DropText() {
  // A held line's bytes stay where they are; the text after them is gone
  // all the same.
  if (FHolds == 0) FEnd = 0;
  FStart = FEnd;
  FScanned = 0;
}

void TLineAssembler::Append(const char* Data, size_t Count) {
  if (Count == 0) return;
  Done();
  if (BufferedLength() + Count < FillLimit && FPending.empty() && Fits(Count)) {
    Put(Data, Count);
    return;
  }
  Refill();
  FPending.emplace_back(Data, Count);
  FPendingBytes += Count;
}

char* TLineAssembler::ReceiveArea(size_t Count) {
  Done();
  if (!FPending.empty() || BufferedLength() + Count >= FillLimit || !Fits(Count)) return nullptr;
  return FText.get() + FEnd;
}

void TLineAssembler::Received(size_t Count) { FEnd += Count; }

void TLineAssembler::Refill() {
  while (!FPending.empty()) {
    std::string& front = FPending.front();
    if (front.size() + BufferedLength() >= FillLimit) {
      // Only a chunk larger than the whole buffer is ever split.
      if (BufferedLength() != 0 || front.size() < FillLimit || !Fits(FillLimit - 1)) return;
      Put(front.data(), FillLimit - 1);
      front.erase(0, FillLimit - 1);
      FPendingBytes -= FillLimit - 1;
      return;
    }
    if (!Fits(front.size())) return;
    Put(front.data(), front.size());
    FPendingBytes -= front.size();
    FPending.pop_front();
  }
}

void TLineAssembler::Done() {
  if (!std::exchange(FLineOut, false)) return;
  if (FStart == FEnd && FHolds == 0) FStart = FEnd = 0;
  Refill();
}

bool TLineAssembler::NextLine(std::span<char>& Line) {
  Done();
  for (;;) {
    char* base = FText.get() + FStart;
    const size_t len = BufferedLength();
    void* lf = FScanned < len ? std::memchr(base + FScanned, '\n', len - FScanned) : nullptr;
    if (lf) {
      const size_t cut = size_t(static_cast<char*>(lf) - base);
      const bool skipped = std::exchange(FSkipToLF, false);
      FStart += cut + 1;
      FScanned = 0;
      FLineOut = true;
      if (skipped) {
        Done();
        continue;
      }
      // The LF, or a byte of the tail that is cut off, becomes the NUL.
      const size_t kept = std::min(cut, MaxIrcLineLength);
      base[kept] = '\0';
      Line = {base, kept};
      return true;
    }
    FScanned = len;
    if (FSkipToLF) {
      // Still inside the tail of an over-long line: drop what is here.
      DropText();
      Refill();
      if (BufferedLength() == 0) return false;
      continue;
    }
    Refill();
    if (BufferedLength() != len) continue;
    // Full without an LF: the text can never be cut into a line of its own.
    // (A chunk that waits only for held bytes to go waits on.)
    if (FPending.empty() || len == 0 || FPending.front().size() + len < FillLimit) return false;
    const size_t kept = std::min(len, MaxIrcLineLength);
    base[kept] = '\0';
    Line = {base, kept};
    FSkipToLF = true;
    DropText();
    FLineOut = true;
    return true;
  }
}

bool TLineAssembler::NextLine(std::string& Line) {
  std::span<char> line;
  if (!NextLine(line)) return false;
  Line.assign(line.data(), line.size());
  Done();
  return true;
}

void TLineAssembler::Clear() {
  DropText();
  FSkipToLF = false;
  FLineOut = false;
  FPending.clear();
  FPendingBytes = 0;
}

}  // namespace vemba

namespace vemba {

bool TListCap::Admit(size_t Count, std::string& Error) {
  if (Count < FLimit) return true;
  if (!FCut) {
    FCut = true;
    Error = std::string("The ") + FName + " was cut at " + std::to_string(FLimit) +
            " entries; the rest of it is dropped";
  }
  return false;
}

std::string FormatRawLine(std::string_view Text) {
  size_t end = Text.find_first_of(std::string_view("\r\n\0", 3));
  if (end != std::string_view::npos) Text = Text.substr(0, end);
  if (Text.empty()) return {};
  std::string line(Text.substr(0, MaxRawLineText));
  line += "\r\n";
  return line;
}

TPacingStep PacingTick(int32_t& FloodCount, int32_t FloodLimit, int32_t& KeepAliveTicks, bool QueueEmpty) {
  TPacingStep step;
  if (++KeepAliveTicks > 60) {
    KeepAliveTicks = 0;
    step.KeepAlive = true;
  }
  if (!QueueEmpty) {
    if (FloodCount < FloodLimit) {
      step.SendLine = true;
      ++FloodCount;
    } else if (FloodCount > INT32_MIN) {
      --FloodCount;
    }
  } else if (FloodCount > 0) {
    --FloodCount;
  } else {
    FloodCount = 0;
  }
  return step;
}

}  // namespace vemba
