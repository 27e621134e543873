#pragma once
// The per-line steps of the receive path as inline code: splitting a line
// and finding its handler, so that the read loop runs them without a call
// and the split's result stays in registers. ircline.h declares the same
// steps as plain functions for everyone else; they run this code.

#include "server/ircline.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vemba::ircscan {

constexpr bool IsTokenDelim(char c) { return c == ' ' || c == '\0'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first bytes of a line as bit masks, bit i for byte i: Delims where
// the byte ends a token (a blank or a NUL), and every bit past the text;
// Bangs where it is a "!". A line's prefix and command word mostly lie in
// them, so one pass of wide compares finds their splits; a library call per
// token would cost more than the scan.
struct THead {
  static constexpr size_t Width = 64;
  uint64_t Delims = 0, Bangs = 0;
};

#if defined(__SSE2__)

constexpr size_t BlockSize = 16;

// The masks of the 16 bytes at P (see THead).
inline uint32_t DelimBits(const char* P, uint32_t& Bangs) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
  Bangs = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('!'))));
  return uint32_t(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_setzero_si128()))));
}

// The masks of the 64 bytes at P, whatever follows the text.
inline THead ScanWholeHead(const char* P) {
  uint32_t b0, b1, b2, b3;
  const uint64_t d0 = DelimBits(P, b0), d1 = DelimBits(P + 16, b1), d2 = DelimBits(P + 32, b2),
                 d3 = DelimBits(P + 48, b3);
  THead head;
  head.Delims = d0 | d1 << 16 | d2 << 32 | d3 << 48;
  head.Bangs = uint64_t(b0) | uint64_t(b1) << 16 | uint64_t(b2) << 32 | uint64_t(b3) << 48;
  return head;
}

#endif

// The head of a text of Size bytes; no byte outside [Line, Line + Size) is
// read.
THead ScanHead(const char* Line, size_t Size);

// The head of a text of Size bytes of which the 64 bytes at Line can be
// read, whatever lies past the text: a line cut in place by TLineAssembler.
inline THead ScanReadableHead(const char* Line, size_t Size) {
#if defined(__SSE2__)
  THead head = ScanWholeHead(Line);
  // Bytes past the text end tokens; a "!" there lies past every prefix.
  if (Size < THead::Width) head.Delims |= ~uint64_t(0) << Size;
  return head;
#else
  return ScanHead(Line, Size);
#endif
}

constexpr uint64_t EachByte(uint8_t Value) { return 0x0101010101010101ull * Value; }

// AsciiUpper of each byte of a packed word.
constexpr uint64_t UpperCaseKey(uint64_t Key) {
  // No byte carries into the next: each sum stays below 0x100.
  const uint64_t low = Key & EachByte(0x7f);
  const uint64_t fromA = low + EachByte(0x80 - 'a');      // high bit: at least "a"
  const uint64_t pastZ = low + EachByte(0x80 - 'z' - 1);  // high bit: above "z"
  const uint64_t lower = fromA & ~pastZ & ~Key & EachByte(0x80);
  return Key ^ (lower >> 2);
}
static_assert(UpperCaseKey(0x7a61605b5a41407bull) == 0x5a41605b5a41407bull);
static_assert(UpperCaseKey(0xfae1e0dbdac1c0ffull) == 0xfae1e0dbdac1c0ffull);

// Word's first eight bytes, the first at the lowest; Available bytes from
// Word.data() on can be read.
inline uint64_t PackWord(std::string_view Word, size_t Available) {
  uint64_t key = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (Available >= 8) {
      std::memcpy(&key, Word.data(), 8);
      return Word.size() >= 8 ? key : key & ((uint64_t(1) << (8 * Word.size())) - 1);
    }
  }
  for (size_t i = 0; i < Word.size() && i < 8; ++i) key |= uint64_t(uint8_t(Word[i])) << (8 * i);
  return key;
}

// Any line, token by token, through the head's masks as far as they reach.
TIrcLine SplitAnyLine(std::string_view Line, const THead& Head);

// The server line scanner: a token runs to the next blank or NUL; the
// blanks and NULs after it are skipped. Nothing is skipped before the
// token. Readable: how many bytes from Line.data() on can be read.
inline TIrcLine SplitWithHead(std::string_view Line, const THead& head, size_t Readable) {
  const size_t size = Line.size();
  // The usual line, its prefix, command word and the start of its
  // parameters inside the head: bit arithmetic on the masks, no loop. Bytes
  // past the text count as delimiters, and the byte before it too.
  const uint64_t delims = head.Delims;
  const uint64_t starts = ~delims & ((delims << 1) | 1);  // first bytes of tokens
  const uint64_t ends = delims & ~((delims << 1) | 1);    // first bytes after them
  const bool hasPrefix = size != 0 && Line[0] == ':';
  // Without the prefix's start and end, the command word's come first.
  const uint64_t commandStarts = hasPrefix ? starts & (starts - 1) : starts;
  const uint64_t commandEnds = hasPrefix ? ends & (ends - 1) : ends;
  const uint64_t restStarts = commandStarts & (commandStarts - 1);
  if ((starts & 1) == 0 || commandStarts == 0 || commandEnds == 0 ||
      (restStarts == 0 && size >= THead::Width)) [[unlikely]]
    return SplitAnyLine(Line, head);
  const size_t commandStart = size_t(std::countr_zero(commandStarts));
  const size_t commandEnd = size_t(std::countr_zero(commandEnds));
  std::string_view prefix, nick, userHost;
  if (hasPrefix) {
    // Inside the head, so shorter than MaxUserHostLength.
    const size_t prefixEnd = size_t(std::countr_zero(ends));
    prefix = Line.substr(1, prefixEnd - 1);
    const uint64_t bangs = head.Bangs & ((uint64_t(1) << prefixEnd) - 1);
    const size_t bang = bangs ? size_t(std::countr_zero(bangs)) : prefixEnd;
    nick = Line.substr(1, std::min(bang - 1, MaxNickLength));
    userHost = bangs ? Line.substr(bang + 1, prefixEnd - bang - 1) : prefix;
  }
  const std::string_view command = Line.substr(commandStart, commandEnd - commandStart);
  const uint64_t key = command.size() <= 8 ? UpperCaseKey(PackWord(command, Readable - commandStart)) : 0;
  const size_t rest = restStarts ? size_t(std::countr_zero(restStarts)) : size;
  return TIrcLine{hasPrefix, prefix, nick, userHost, command, rest, key};
}

// --- Routing ---------------------------------------------------------------------

struct TRouteWord {
  uint64_t Key;  // the name's bytes, the first at the lowest
  uint8_t Size;
  TIrcRoute Route;
};

// The words of the command table whose id has a handler (PRIVMSG and MSG,
// PART and LEAVE, ...), each of at most eight bytes, by their packed form:
// slot (Key * Multiplier) >> 58 holds the only word that key can be, so
// every received line's word costs one multiplication and one compare.
struct TRouteWords {
  std::array<TRouteWord, 64> Slots{};
  uint64_t Multiplier = 0;
  size_t Slot(uint64_t Key) const { return size_t((Key * Multiplier) >> 58); }
};
extern const TRouteWords RouteWords;

// The routes of 0..999 at one index each: a numeric reply is found without
// walking the ranges.
extern const std::array<TIrcRoute, 1000> NumericRouteTable;

inline TIrcRoute RouteNumber(int32_t Numeric, bool LinksAsText) {
  if (Numeric < 0 || Numeric >= 1000) return TIrcRoute::Numeric;
  const TIrcRoute route = NumericRouteTable[size_t(Numeric)];
  return route == TIrcRoute::LinkLine && LinksAsText ? TIrcRoute::Numeric : route;
}

// A word in upper case that the look-up below cannot place: a number of
// another shape ("0433", "+7") or a word without a handler.
TIrcRoute RouteOtherWord(const std::string& Word, bool LinksAsText, int32_t& Numeric);

// Word in upper case, of one to eight bytes; Key its packed form.
inline TIrcRoute RouteShortWord(const std::string& Word, uint64_t Key, bool LinksAsText, int32_t& Numeric) {
  const size_t size = Word.size();
  const char k0 = char(Key), k1 = char(Key >> 8), k2 = char(Key >> 16);
  // No word of the command table is a number, so a numeric reply skips the
  // word look-up.
  if (size == 3 && IsDigit(k0) && IsDigit(k1) && IsDigit(k2)) {
    // The usual shape of a numeric reply.
    Numeric = (k0 - '0') * 100 + (k1 - '0') * 10 + (k2 - '0');
    return RouteNumber(Numeric, LinksAsText);
  }
  if (!IsDigit(k0)) {
    // The size tells "JOIN" from "JOIN" and a NUL.
    const TRouteWord& slot = RouteWords.Slots[RouteWords.Slot(Key)];
    if (slot.Key == Key && slot.Size == size) return slot.Route;
  }
  return RouteOtherWord(Word, LinksAsText, Numeric);
}

// Writes the Size (1 to 8) bytes of a packed word to To, the first at the
// lowest, in two stores that may overlap rather than a call.
inline void StoreShortWord(char* To, uint64_t Key, size_t Size) {
  if (Size >= 4) {
    const uint32_t head = uint32_t(Key), tail = uint32_t(Key >> (8 * (Size - 4)));
    std::memcpy(To, &head, 4);
    std::memcpy(To + Size - 4, &tail, 4);
  } else {
    To[0] = char(Key);
    To[Size / 2] = char(Key >> (8 * (Size / 2)));
    To[Size - 1] = char(Key >> (8 * (Size - 1)));
  }
}

// The route of a split line's command word; Word receives the word in
// upper case.
inline TIrcRoute RouteSplitWord(const TIrcLine& Line, std::string& Word, bool LinksAsText, int32_t& Numeric) {
  const size_t size = Line.Command.size();
  if constexpr (std::endian::native == std::endian::little) {
    if (size - 1 < 8) {
      // Word mostly holds a word of the same length already (the message
      // serves line after line): then no call resizes it.
      if (Word.size() != size) Word.resize(size);
      StoreShortWord(Word.data(), Line.CommandKey, size);
      return RouteShortWord(Word, Line.CommandKey, LinksAsText, Numeric);
    }
  }
  Word.assign(Line.Command);
  return RouteCommand(Word, LinksAsText, Numeric);
}

}  // namespace vemba::ircscan

namespace vemba {

// SplitIrcLine for a line given out by TLineAssembler::NextLine, whose
// buffer lets the scan read the line's first 64 bytes whatever its length.
inline TIrcLine SplitReceivedLine(std::string_view Line) {
  return ircscan::SplitWithHead(Line, ircscan::ScanReadableHead(Line.data(), Line.size()),
                                Line.size() + TLineAssembler::ReadablePastLine);
}

}  // namespace vemba
