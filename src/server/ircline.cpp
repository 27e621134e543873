#include "server/ircline.h"

#include "server/ircline_scan.h"

#include "foundation/ircutil.h"
#include "platform/strings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace vemba {

namespace ircscan {

// No byte outside Line[0, Size) is read.
THead ScanHead(const char* Line, size_t Size) {
  THead head;
  size_t done = 0;
#if defined(__SSE2__)
  if (Size >= THead::Width) return ScanWholeHead(Line);
  if (Size >= BlockSize) {
    for (size_t at = 0; at < THead::Width && at < Size; at += BlockSize) {
      uint32_t bangs = 0, delims = 0;
      if (Size - at >= BlockSize) {
        delims = DelimBits(Line + at, bangs);
      } else {
        // The last bytes: the block that ends with the text, without what
        // the block before held.
        const size_t overlap = BlockSize - (Size - at);
        delims = DelimBits(Line + Size - BlockSize, bangs) >> overlap;
        bangs >>= overlap;
      }
      head.Delims |= uint64_t(delims) << at;
      head.Bangs |= uint64_t(bangs) << at;
    }
    done = THead::Width;
  }
#endif
  for (size_t i = done; i < Size && i < THead::Width; ++i) {
    head.Delims |= uint64_t(IsTokenDelim(Line[i])) << i;
    head.Bangs |= uint64_t(Line[i] == '!') << i;
  }
  if (Size < THead::Width) head.Delims |= ~uint64_t(0) << Size;
  return head;
}

namespace {

// The first byte from Pos on that ends a token (Delim) or that does not,
// else Size.
size_t FindFrom(const THead& Head, std::string_view Line, size_t Pos, bool Delim) {
  if (Pos < THead::Width) {
    if (const uint64_t bits = (Delim ? Head.Delims : ~Head.Delims) >> Pos)
      return std::min(Line.size(), Pos + size_t(std::countr_zero(bits)));
    Pos = THead::Width;
  }
  while (Pos < Line.size() && IsTokenDelim(Line[Pos]) != Delim) ++Pos;
  return std::min(Pos, Line.size());
}

}  // namespace

TIrcLine SplitAnyLine(std::string_view Line, const THead& head) {
  const bool hasPrefix = !Line.empty() && Line[0] == ':';
  std::string_view prefix, nick, userHost;
  size_t pos = 0;
  if (hasPrefix) {
    const size_t prefixEnd = FindFrom(head, Line, 1, true);
    prefix = Line.substr(1, prefixEnd - 1);
    // The prefix is cut to MaxUserHostLength bytes before the "!" is
    // looked for.
    userHost = prefix.substr(0, MaxUserHostLength);
    const uint64_t inPrefix = prefixEnd >= THead::Width ? ~uint64_t(0) : (uint64_t(1) << prefixEnd) - 1;
    size_t bang = std::string_view::npos;
    if (const uint64_t bangs = head.Bangs & inPrefix)
      bang = size_t(std::countr_zero(bangs)) - 1;
    else if (prefixEnd > THead::Width)
      bang = userHost.find('!', THead::Width - 1);
    if (bang < userHost.size()) {
      nick = userHost.substr(0, std::min(bang, MaxNickLength));
      userHost.remove_prefix(bang + 1);
    } else {
      nick = prefix.substr(0, MaxNickLength);
    }
    pos = FindFrom(head, Line, prefixEnd, false);
  }
  const size_t commandEnd = FindFrom(head, Line, pos, true);
  const std::string_view command = Line.substr(pos, commandEnd - pos);
  const uint64_t key = command.size() <= 8 ? UpperCaseKey(PackWord(command, Line.size() - pos)) : 0;
  return TIrcLine{hasPrefix, prefix, nick, userHost, command, FindFrom(head, Line, commandEnd, false), key};
}

}  // namespace ircscan

TIrcLine SplitIrcLine(std::string_view Line) {
  return ircscan::SplitWithHead(Line, ircscan::ScanHead(Line.data(), Line.size()), Line.size());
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

constexpr std::array<TIrcRoute, 1000> MakeNumericRouteTable() {
  std::array<TIrcRoute, 1000> out{};
  out.fill(TIrcRoute::Numeric);
  // Backwards, so that the first range holding a number gives its route
  // (422 sits inside 401-432).
  for (size_t r = std::size(NumericRoutes); r-- > 0;)
    for (int32_t n = NumericRoutes[r].Low; n <= NumericRoutes[r].High; ++n)
      out[size_t(n)] = NumericRoutes[r].Route;
  return out;
}

ircscan::TRouteWords MakeRouteWords() {
  using ircscan::TRouteWord;
  std::vector<TRouteWord> words;
  for (const TWordRoute& r : WordRoutes)
    for (const TKeywordRec& rec : CommandTable) {
      if (rec.Code != r.Id) continue;
      // A longer name could never match a word packed into eight bytes.
      if (rec.Name.size() > 8) std::abort();
      words.push_back({ircscan::PackWord(rec.Name, 0), uint8_t(rec.Name.size()), r.Route});
    }
  // Odd multipliers of a fixed sequence until each word has a slot of its
  // own: for so few words in 64 slots, a few tries.
  ircscan::TRouteWords out;
  for (uint64_t seed = 1;; ++seed) {
    out.Slots.fill({});
    out.Multiplier = (seed * 0x9e3779b97f4a7c15ull) | 1;
    bool apart = true;
    for (const TRouteWord& w : words) {
      TRouteWord& slot = out.Slots[out.Slot(w.Key)];
      apart = apart && slot.Size == 0;
      slot = w;
    }
    if (apart) return out;
  }
}

}  // namespace

namespace ircscan {

constexpr std::array<TIrcRoute, 1000> NumericRouteTable = MakeNumericRouteTable();

// The command table is constant data, ready before any initialisation
// that runs code.
const TRouteWords RouteWords = MakeRouteWords();

TIrcRoute RouteOtherWord(const std::string& Word, bool LinksAsText, int32_t& Numeric) {
  if (!StrToIntStrict(Word, Numeric)) return TIrcRoute::Unknown;
  return RouteNumber(Numeric, LinksAsText);
}

}  // namespace ircscan

TIrcRoute RouteNumeric(int32_t Numeric, bool LinksAsText) {
  return ircscan::RouteNumber(Numeric, LinksAsText);
}

TIrcRoute RouteCommand(std::string& Word, bool LinksAsText, int32_t& Numeric) {
  // The keyword look-up's conversion: the caller goes on with the word in
  // upper case.
  for (char& c : Word) c = AsciiUpper(c);
  const size_t size = Word.size();
  if (size - 1 < 8) return ircscan::RouteShortWord(Word, ircscan::PackWord(Word, 0), LinksAsText, Numeric);
  return ircscan::RouteOtherWord(Word, LinksAsText, Numeric);
}

TIrcRoute RouteCommand(const TIrcLine& Line, std::string& Word, bool LinksAsText, int32_t& Numeric) {
  return ircscan::RouteSplitWord(Line, Word, LinksAsText, Numeric);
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

// Zeroed, so that what a scan reads past the text is never undefined.
TLineAssembler::TLineAssembler() : FText(new char[BufferSize + 1 + ReadablePastLine]()) {}

bool TLineAssembler::Compact() {
  if (FHolds > 0 || FStart == 0) return false;
  std::memmove(FText.get(), FText.get() + FStart, FEnd - FStart);
  FEnd -= FStart;
  FStart = 0;
  return true;
}

bool TLineAssembler::Fits(size_t Count) {
  if (FEnd + Count < BufferSize) return true;
  return Compact() && FEnd + Count < BufferSize;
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
  // What is left is at most the start of a line: moved to the front, it
  // lets every read land on the same bytes, which stay in the cache.
  if (FPending.empty() && BufferedLength() < MaxIrcLineLength) Compact();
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
  if (!FPending.empty()) Refill();
}

bool TLineAssembler::NextLineCut(std::span<char>& Line) {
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
