#pragma once
// The widget-free side of the server line protocol: assembling received bytes
// into lines, splitting one line into sender prefix, command word and
// parameters (RFC 1459, 2.3.1), and choosing the handler of a command word
// or numeric reply. Nothing here knows a window or a socket, so tests and the
// fuzzer call it directly.

#include "foundation/utils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vemba {

// --- Line splitting ---------------------------------------------------------

constexpr size_t MaxNickLength = 45;
constexpr size_t MaxUserHostLength = 80;
// The per-line buffer: longer received lines are cut to this many bytes.
constexpr size_t MaxIrcLineLength = 1024;

// One received line, split. Every view points into the text given to
// SplitIrcLine and stays valid as long as that text does.
struct TIrcLine {
  bool HasPrefix = false;
  std::string_view Prefix;  // the whole prefix without its ":"
  // Sender's nick: the prefix up to "!" (the whole prefix without one), at
  // most 45 bytes; empty without a prefix.
  std::string_view Nick;
  // The prefix after "!" (user@host); the whole prefix without one; the
  // prefix is cut to 80 bytes before the "!" is looked for.
  std::string_view UserHost;
  std::string_view Command;  // as received
  size_t RestOffset = 0;     // where the parameters start in the line
  // A command word of at most eight bytes in upper case (AsciiUpper), its
  // first byte in the lowest eight bits; 0 for a longer word.
  uint64_t CommandKey = 0;
};

// Splits Line (without its LF and CR) as the server line parser reads it:
// tokens end at a blank or NUL, and the blanks and NULs after a token are
// skipped.
TIrcLine SplitIrcLine(std::string_view Line);

// A nick as RFC 2812 (2.3.1) has it, at most MaxNickLength bytes: a letter
// or a special ([ ] \ ^ _ ` { | }) first, then letters, digits, specials and
// "-". Nothing that could end a protocol line, separate targets or start a
// channel name.
bool IsValidNick(std::string_view Nick);

// Upper-cases ASCII a..z in place (the keyword look-ups' conversion).
void UpperCaseAscii(std::string& S);

// --- Routing ------------------------------------------------------------------

// The handlers a server line can reach.
enum class TIrcRoute : uint8_t {
  Privmsg,
  Join,
  Part,
  Quit,
  Mode,
  Nick,
  Ping,
  Kick,
  Wallops,
  Topic,
  Invite,
  Welcome,
  UserMode,
  Userhost,
  Ison,
  AwayReply,
  WhoisIdle,
  ListStart,
  ListEntry,
  ListEnd,
  ChannelMode,
  CreationTime,
  TopicReply,
  TopicSetBy,
  Inviting,
  WhoReply,
  Names,
  LinkLine,   // 364 collected for the links tree
  LinksDone,  // 365 ends the collection
  EndOfNames,
  BanList,
  ErrorReply,
  NickInUse,
  Numeric,
  Unknown,
  Count
};

// The handler of a command word of a line with a prefix. Word is
// upper-cased in place; Numeric receives its number when it is one.
TIrcRoute RouteCommand(std::string& Word, bool LinksAsText, int32_t& Numeric);
// The same for the command word of a split line: Word receives it in upper
// case.
TIrcRoute RouteCommand(const TIrcLine& Line, std::string& Word, bool LinksAsText, int32_t& Numeric);
// The handler of a numeric reply.
TIrcRoute RouteNumeric(int32_t Numeric, bool LinksAsText);
// The handler of a line without a prefix: ERROR, NOTICE (server notices
// sent before registration) and PING; anything else is unknown.
TIrcRoute RoutePrefixless(std::string& Word);

// A printable name of a route (for traces and test messages).
const char* RouteName(TIrcRoute Route);

// --- Line assembly ------------------------------------------------------------

// Received text not yet cut into lines. The line buffer takes chunks while
// its text stays below 32766 bytes; chunks that do not fit wait whole, in
// arrival order, and move in as lines are cut. A NUL byte is ordinary data.
// A buffer that fills up without an LF can never be cut into lines: its
// first MaxIrcLineLength bytes are given out as one (cut) line and the rest
// of that line, up to its LF, is dropped, so memory stays bounded. What it
// holds unparsed, line buffer and waiting chunks together, is capped by its
// reader: the receive path reads no more than Room() at a time, so the cap
// holds without cutting anything off.
//
// Lines are cut in place: NextLine gives a view of the line in the buffer,
// with a NUL written after it, valid until the next NextLine, Append or
// Clear. A reader that runs code which may come back here (a handler with a
// nested loop) holds the line: while any line is held no byte of the buffer
// moves, Clear drops the text without touching it, and chunks wait until
// they fit behind it, so the held line stays as it was.
class TLineAssembler {
 public:
  static constexpr size_t BufferSize = 32768;
  static constexpr size_t FillLimit = 32766;  // text length + chunk must stay below
  static constexpr size_t UnparsedLimit = 65536;
  // Bytes past the end of a line given out (its NUL among them) that can be
  // read: a scan of a line's first bytes needs no bounds check.
  static constexpr size_t ReadablePastLine = 64;

  TLineAssembler();

  // Takes one received chunk.
  void Append(const char* Data, size_t Count);
  // Where up to Count bytes can be received straight into the line buffer,
  // or null when they must go through Append (chunks wait, or Count would
  // not fit). Received then says how many were written there.
  char* ReceiveArea(size_t Count);
  void Received(size_t Count);
  // How many more bytes the cap allows now.
  size_t Room() const { return UnparsedBytes() < UnparsedLimit ? UnparsedLimit - UnparsedBytes() : 0; }
  size_t UnparsedBytes() const { return BufferedLength() + FPendingBytes; }
  // Cuts the next line (without its LF, cut to MaxIrcLineLength) and views
  // it in place; false when no whole line is waiting.
  bool NextLine(std::span<char>& Line) {
    // The usual case inline: a whole line waits in the buffer, nothing
    // waits outside it and no over-long line is being dropped.
    if (FPendingBytes == 0 && !FSkipToLF && FScanned == 0) {
      char* const base = FText.get() + FStart;
      if (void* lf = std::memchr(base, '\n', FEnd - FStart)) {
        const size_t cut = size_t(static_cast<char*>(lf) - base);
        FStart += cut + 1;
        FLineOut = true;
        // The LF, or a byte of the tail that is cut off, becomes the NUL.
        const size_t kept = cut < MaxIrcLineLength ? cut : MaxIrcLineLength;
        base[kept] = '\0';
        Line = {base, kept};
        return true;
      }
    }
    return NextLineCut(Line);
  }
  // The same, copied into Line.
  bool NextLine(std::string& Line);
  // Drops everything (the connection ended).
  void Clear();
  // A line given out is in use until the matching Release (see above).
  void Hold() { ++FHolds; }
  void Release() { --FHolds; }

  size_t BufferedLength() const { return FEnd - FStart; }
  size_t PendingChunkCount() const { return FPending.size(); }
  bool Empty() const { return BufferedLength() == 0 && FPending.empty(); }

 private:
  bool NextLineCut(std::span<char>& Line);
  // The line given out last is done with: its bytes may go.
  void Done();
  void Refill();
  // Moves the text to the front of the buffer unless a line is held; false
  // when nothing moved.
  bool Compact();
  // Whether Count more bytes fit behind the text, compacting when that
  // moves nothing held.
  bool Fits(size_t Count);
  void Put(const char* Data, size_t Count);
  void DropText();

  // The line buffer, one byte more for the NUL after a line at its end and
  // ReadablePastLine more after that; text runs from FStart to FEnd.
  std::unique_ptr<char[]> FText;
  size_t FStart = 0, FEnd = 0;
  size_t FScanned = 0;     // bytes after FStart known to hold no LF
  bool FSkipToLF = false;  // dropping the tail of an over-long line
  bool FLineOut = false;   // a line was given out and nothing has moved since
  int FHolds = 0;
  std::deque<std::string> FPending;
  size_t FPendingBytes = 0;  // the bytes of FPending
};

}  // namespace vemba

namespace vemba {

// --- Lists a server fills -------------------------------------------------------

// A server can send list replies without end, so every list that its
// replies fill has a cap; past it the rest of that listing is dropped and
// the user is told once.
constexpr size_t MaxChannelListEntries = 65536;  // 322 of one listing
constexpr size_t MaxNamesListEntries = 65536;    // 353 until their 366
constexpr size_t MaxBanListEntries = 4096;       // 367 until their 368
constexpr size_t MaxLinkLines = 4096;            // 364 until their 365
// Paced lines waiting to be sent (answers to a server's PINGs and CTCP
// requests among them): at one line a second, hours of output.
constexpr size_t MaxOutQueueLines = 16384;

// The cap of one list while a listing fills it.
class TListCap {
 public:
  TListCap(const char* ListName, size_t Limit) : FName(ListName), FLimit(Limit) {}
  // Whether a list holding Count entries takes one more. The first refusal
  // of a listing fills Error with the line that says the list was cut.
  bool Admit(size_t Count, std::string& Error);
  // A new listing starts.
  void Reset() { FCut = false; }

 private:
  const char* FName;
  size_t FLimit;
  bool FCut = false;
};

// --- Outgoing lines -------------------------------------------------------------

constexpr size_t MaxRawLineText = 510;  // plus CR LF: 512 bytes on the wire

// One protocol line for the queue: Text up to its first CR, LF or NUL, cut
// to 510 bytes, then CR LF. Empty when nothing is left to send. So no text
// from a user, a file, a peer or a script can become a second line.
std::string FormatRawLine(std::string_view Text);

// One tick of the pacing timer over its counters (see NoFloodTimerTimer).
struct TPacingStep {
  bool KeepAlive = false;  // send the keep-alive PONG now
  bool SendLine = false;   // send the oldest queued line now
};
TPacingStep PacingTick(int32_t& FloodCount, int32_t FloodLimit, int32_t& KeepAliveTicks, bool QueueEmpty);

}  // namespace vemba
