/*
 * Exercises the handling of IRC text from raw bytes to paced sends. Received chunks go into a
 * TLineAssembler, which cuts them into lines; a line is split into prefix, command word and the
 * offset of the rest; the word then picks a route. Splitting is checked against hand-written
 * tables and against a plain reference splitter, the latter also with stray bytes placed behind
 * the line. The last tests cover the outgoing side, where text becomes one wire line and a counter
 * carried from tick to tick decides when a line may leave.
 */
#include "server/ircline.h"

#include "server/ircline_scan.h"

#include "platform/strings.h"
#include "support/ircline_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace vemba;

namespace {

struct SplitCase {
  std::string Line;
  bool HasPrefix;
  std::string Nick, UserHost, Command, Rest;
};

// Copies by length, so a NUL inside a token survives and takes part in the comparison.
std::string S(std::string_view v) { return std::string(v); }

}  // namespace

TEST(IrcLineSplit, PrefixCommandAndParameters) {
  const std::string longHost(100, 'h');
  const std::string longNick(60, 'n');
  // The long cases follow from two limits: 80 bytes for the prefix, the ":" not counted, and 45
  // for the nick. "n!" plus 100 "h" is cut to 80 bytes, which leaves 78 of the host. With 81 "x"
  // before the "!", the cut holds no "!", so the address is the whole 80 bytes and the nick its
  // first 45.
  const std::vector<SplitCase> cases = {
      {":bob!bobby@host.example PRIVMSG #a :hello there", true, "bob", "bobby@host.example", "PRIVMSG",
       "#a :hello there"},
      // A server prefix holds no "!": it is both the nick and the address.
      {":irc.test.local 001 me :Welcome", true, "irc.test.local", "irc.test.local", "001", "me :Welcome"},
      {"PING :irc.test.local", false, "", "", "PING", ":irc.test.local"},
      {"ERROR :Closing link", false, "", "", "ERROR", ":Closing link"},
      // Blanks after a token are skipped, never before one.
      {":a!b@c   JOIN    #x", true, "a", "b@c", "JOIN", "#x"},
      {" PING x", false, "", "", "", "PING x"},
      {":", true, "", "", "", ""},
      {"", false, "", "", "", ""},
      {":nick!user@host", true, "nick", "user@host", "", ""},
      // The prefix is cut to 80 bytes before the "!" is looked for.
      // A "!" at position 80 is still inside the cut: the address is empty.
      {":" + std::string(79, 'x') + "!u@h CMD", true, std::string(45, 'x'), "", "CMD", ""},
      {":" + std::string(70, 'x') + "!u@h CMD", true, std::string(45, 'x'), "u@h", "CMD", ""},
      {":" + std::string(81, 'x') + "!u@h CMD", true, std::string(45, 'x'), std::string(80, 'x'), "CMD", ""},
      {":n!" + longHost + " CMD r", true, "n", longHost.substr(0, 78), "CMD", "r"},
      {":" + longNick + "!u@h CMD", true, longNick.substr(0, 45), "u@h", "CMD", ""},
      // NUL separates tokens like a blank does.
      {std::string(":a!b@c\0PING\0\0x y", 16), true, "a", "b@c", "PING", "x y"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.Line);
    TIrcLine l = SplitIrcLine(c.Line);
    EXPECT_EQ(l.HasPrefix, c.HasPrefix);
    EXPECT_EQ(S(l.Nick), c.Nick);
    EXPECT_EQ(S(l.UserHost), c.UserHost);
    EXPECT_EQ(S(l.Command), c.Command);
    // substr throws when the offset lies beyond the text, so this also demands that RestOffset is
    // at most the line's length. A line with nothing after the command must give an offset equal
    // to its length, or the rest would not be empty.
    EXPECT_EQ(c.Line.substr(l.RestOffset), c.Rest);
  }
}

namespace {

// Text of Size bytes: Pattern, then "x" up to Size.
std::string Padded(std::string Pattern, size_t Size) {
  // The resize only lengthens and the cut after it only shortens, so a Size below the pattern's
  // length gives the pattern's start: Padded("CMD ", 2) is "CM" and Padded("CMD ", 6) is "CMD xx".
  Pattern.resize(std::max(Pattern.size(), Size), 'x');
  return Pattern.substr(0, Size);
}

// Split: SplitIrcLine, or SplitReceivedLine for a line cut in place.
void ExpectAsReference(std::string_view Line, TIrcLine (*Split)(std::string_view) = SplitIrcLine) {
  const TIrcLine got = Split(Line);
  const TIrcLine want = vemba::testing::ReferenceSplitIrcLine(Line);
  // A mismatch is recorded but does not end the test. That is why the long loops below ask
  // HasFailure() themselves: without it one fault would be reported for thousands of lines.
  EXPECT_TRUE(vemba::testing::SameSplit(got, want))
      << "prefix " << S(got.Prefix) << " / " << S(want.Prefix) << ", nick " << S(got.Nick) << " / "
      << S(want.Nick) << ", address " << S(got.UserHost) << " / " << S(want.UserHost) << ", command "
      << S(got.Command) << " / " << S(want.Command) << ", rest at " << got.RestOffset << " / "
      << want.RestOffset << ", key " << got.CommandKey << " / " << want.CommandKey;
}

// The first 64 bytes are scanned at once; tokens, blanks and "!" on every
// side of that edge and of the 16-byte steps, and texts of every length
// near them.
std::vector<std::string> HeadShapes() {
  // With 40 bytes of host the prefix ":n!u@" plus host ends at byte 45, inside the 64-byte head;
  // with the host twice it ends at byte 85, past it.
  const std::string host(40, 'h');
  std::vector<std::string> lines = {
      ":n!u@h PRIVMSG #c :",           // a trailing ":" parameter
      ":n!u@h PRIVMSG #c :text here",  // ordinary
      ":n!u@h PRIVMSG",                // no parameters
      ":n!u@h PRIVMSG   ",             // only blanks after the word
      ":n!u@h",                        // prefix only
      ":n!u@h ",
      ":",
      ": ",
      ":  PING x",  // an empty prefix
      "PING",
      "PING :x",
      "  ",
      " x",
      std::string("\0PING x", 7),
      std::string(":a\0\0b c", 7),
      ":a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6 7 8 9 0 a b c d e f",  // many
      ":irc.example.net 005 me A B C D E F G H I J K L M N O P Q R S T :are supported",
      ":n!u!v@h JOIN #a",  // a second "!" belongs to the address
      ":!u@h JOIN #a",
      ":n! JOIN #a",
      ":n!u@" + host + " privmsg #c :x",
      ":n!u@" + host + host + " MODE #c +o n",  // prefix past the head
  };
  // The blank after the prefix sits at index prefixEnd. At 63 the command starts at byte 64, the
  // first one outside the head; at 55 the command "PRIVMSG" is the head's last full word and the
  // parameters start at 64. The smallest value, 10, cuts the "@" off the pattern.
  for (size_t prefixEnd = 10; prefixEnd <= 90; ++prefixEnd) {
    // The prefix's end, the command's and the parameters' start move
    // across the head's edge.
    std::string prefix = Padded(":nick!user@", prefixEnd);
    lines.push_back(prefix + " PRIVMSG #chan :hello");
    lines.push_back(prefix + "  JOIN");
    lines.push_back(prefix + " JOIN   ");
    lines.push_back(prefix + " 001 me");
    // Fifteen letters do not fit the eight bytes of CommandKey, so this word must come out whole
    // in Command while its key stays 0.
    lines.push_back(prefix + " LONGERTHANEIGHT x");
    // A "!" at every place of a long prefix, the 80-byte cut included.
    std::string bang = Padded(":", prefixEnd);
    // The ":" is not part of the 80 bytes, so prefixEnd 81 puts 79 "x" before the "!" and it is
    // the last byte kept. At 82 there are 80 "x" before it and the cut removes it.
    bang[prefixEnd - 1] = '!';
    lines.push_back(bang + "x CMD y");
    lines.push_back(Padded("CMD ", prefixEnd));
    lines.push_back(Padded("CMD", prefixEnd) + " y");
  }
  // Sizes 0 to 70 pass the steps at 16, 32, 48 and 64 with a few bytes on either side. Lines made
  // of blanks or "!" alone give a match at each position, and the line with "X" last has its first
  // word byte just after a run of blanks.
  for (size_t size = 0; size <= 70; ++size) {
    lines.push_back(Padded(":n!u@h CMD ", size));
    lines.push_back(std::string(size, ' '));
    lines.push_back(std::string(size, '!'));
    lines.push_back(":" + std::string(size, ' ') + "X");
  }
  return lines;
}

}  // namespace

TEST(IrcLineSplit, ShapesAroundTheScannedHead) {
  for (const std::string& line : HeadShapes()) {
    // PrintToString writes NUL and other unprintable bytes as escapes, so the trace shows where
    // they stand in the line.
    SCOPED_TRACE(::testing::PrintToString(line));
    ExpectAsReference(line);
  }
}

TEST(IrcLineSplit, ReceivedLinesSplitAsTheBytewiseScanWhateverFollowsThem) {
  // A line cut in place has its first 64 bytes scanned at once, past its
  // end too: the NUL after it, then the next line or what earlier lines
  // left there. None of it may count.
  const std::vector<std::string> after = {
      "",  // the line is the last one in the buffer
      std::string(200, ' ') + "\n",
      std::string(200, '!') + "\n",
      std::string(200, '\0') + "\n",
      ":n!u@h PRIVMSG #c :" + std::string(100, 'x') + "\n",
  };
  for (const std::string& next : after)
    for (const char* end : {"\n", "\r\n"}) {
      // One assembler serves all shapes of a round, so the bytes behind a line are a mix of the
      // stale text, earlier shapes and the chosen next line.
      TLineAssembler a;
      // Earlier lines leave the buffer full of blanks and "!".
      const std::string stale = std::string(300, ' ') + "!!  !\n" + std::string(300, '!') + "\n";
      a.Append(stale.data(), stale.size());
      std::span<char> line;
      // Cutting out the two stale lines empties the assembler, so the first shape starts a line of
      // its own instead of continuing old text.
      while (a.NextLine(line)) {
      }
      for (const std::string& shape : HeadShapes()) {
        const std::string chunk = shape + end + next;
        a.Append(chunk.data(), chunk.size());
        ASSERT_TRUE(a.NextLine(line));
        std::string_view text(line.data(), line.size());
        // The assembler ends a line at the LF and leaves a CR on it. Taking the CR off here makes
        // it the first byte behind the text, so the split is also tested with a CR, not only a
        // NUL, directly after the line.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        SCOPED_TRACE(::testing::PrintToString(std::string(text)) + " before " +
                     ::testing::PrintToString(next.substr(0, 8)));
        // Has to hold before the split is compared: if the assembler had delivered another line,
        // the reference would agree on the wrong text and the shape would go untested.
        ASSERT_EQ(text, shape);
        ExpectAsReference(text, SplitReceivedLine);
        // Takes out the line that came from next. Left in the buffer, it would be returned in
        // place of the following shape.
        while (a.NextLine(line)) {
        }
        if (HasFailure()) return;
      }
    }
}

TEST(IrcLineSplit, RandomTextsSplitAsTheBytewiseScan) {
  // Texts of the bytes that matter to the scan, at the lengths around the
  // head, compared with the plain scan.
  std::mt19937 rng(7);
  const char alphabet[] = {' ', ' ', '\0', '!', ':', 'a', 'Z', '7', '\r'};
  for (int i = 0; i < 200000; ++i) {
    const size_t size = std::uniform_int_distribution<size_t>(0, 100)(rng);
    std::string line(size, 'x');
    // A byte is replaced with a chance of one in density + 1: about half of them at 1, one in nine
    // at 8. The texts thus range from many short tokens to long runs of "x" that reach past the
    // head.
    const int density = std::uniform_int_distribution<int>(1, 8)(rng);
    for (char& c : line)
      if (std::uniform_int_distribution<int>(0, density)(rng) == 0)
        c = alphabet[std::uniform_int_distribution<size_t>(0, sizeof alphabet - 1)(rng)];
    // A random ":" in first place would be rare, so half of the texts get one; otherwise the
    // prefix path would hardly be tried.
    if (i % 2 == 0 && !line.empty()) line[0] = ':';
    SCOPED_TRACE(::testing::PrintToString(line));
    ExpectAsReference(line);
    // Cut in place, with such bytes after it.
    std::string buffer = line;
    // SplitReceivedLine may read up to ReadablePastLine bytes behind the text it is given, so
    // these must exist in the buffer. The view passed below ends at the line, and the bytes after
    // it must not change the result.
    for (size_t k = 0; k < TLineAssembler::ReadablePastLine; ++k)
      buffer += alphabet[std::uniform_int_distribution<size_t>(0, sizeof alphabet - 1)(rng)];
    ExpectAsReference(std::string_view(buffer.data(), line.size()), SplitReceivedLine);
    if (HasFailure()) break;
  }
}

TEST(IrcLineSplit, CommandKeyIsTheWordInUpperCase) {
  // Every byte value a word can hold, first and last in a word of one to
  // eight bytes; a longer word has no key.
  for (int b = 1; b < 256; ++b) {
    const char c = char(b);
    if (c == ' ') continue;
    for (size_t size = 1; size <= 9; ++size) {
      std::string word(size, 'q');
      word.front() = c;
      word.back() = c;
      std::vector<std::string> lines = {":n " + word + " x", ":n!u@h " + word};
      if (c != ':') lines.push_back(word);  // else the line starts with a prefix
      for (const std::string& line : lines) {
        const TIrcLine l = SplitIrcLine(line);
        ASSERT_EQ(S(l.Command), word) << b;
        // The expected key holds byte i of the upper-cased word in bits 8*i and up, so "ping"
        // gives 0x474E4950 with "P" lowest. The cast to uint8_t keeps bytes from 128 up from being
        // sign-extended over the higher ones. For nine bytes the loop does not run and the key is
        // 0.
        uint64_t want = 0;
        for (size_t i = 0; size <= 8 && i < size; ++i)
          want |= uint64_t(uint8_t(AsciiUpper(word[i]))) << (8 * i);
        EXPECT_EQ(l.CommandKey, want) << b << " " << size;
      }
    }
  }
}

TEST(IrcLineSplit, ALineEndingAtTheBufferEndIsReadNoFurther) {
  // Lines cut in place, the last one ending with the buffer: the scan reads
  // nothing past a line (the sanitizer build checks the buffer's bounds).
  for (size_t last = 1; last <= 100; ++last) {
    TLineAssembler a;
    const std::string tail = Padded(":n!u@h PRIVMSG #c :", last) + "\n";
    std::string filler;
    // Fills up to exactly FillLimit - 1 bytes, the most that still counts as below the limit.
    // Inside the loop filler and tail together are at most FillLimit - 2, so the subtraction
    // cannot wrap; when fewer than 200 bytes are left, the last filler line shrinks to fit, down
    // to a lone LF.
    while (filler.size() + tail.size() < TLineAssembler::FillLimit - 1)
      filler += Padded(":s 372 me :",
                       std::min<size_t>(200, TLineAssembler::FillLimit - 2 - tail.size() - filler.size())) +
                "\n";
    const std::string data = filler + tail;
    ASSERT_LT(data.size(), TLineAssembler::FillLimit);
    a.Append(data.data(), data.size());
    std::span<char> line;
    std::string seen;
    while (a.NextLine(line)) {
      const std::string_view text(line.data(), line.size());
      ExpectAsReference(text);
      ExpectAsReference(text, SplitReceivedLine);
      // Keeps a copy of the latest line, because the span points into the assembler's buffer. The
      // check after the loop then proves that the tail, the line touching the end of the text, was
      // really reached.
      seen.assign(text);
    }
    EXPECT_EQ(seen + "\n", tail);
  }
}

TEST(IrcLineNumbers, DecimalConversion) {
  struct Case {
    const char* Text;
    bool Ok;
    int32_t Value;
  };
  // The limits of int32_t must convert and one more must fail. The 20-digit number does not fit 64
  // bits either, so a wider intermediate value is no way round the overflow check. A leading blank
  // is refused, unlike with strtol.
  const Case cases[] = {
      {"001", true, 1},
      {"0433", true, 433},
      {"-5", true, -5},
      {"+7", true, 7},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"12a", false, 0},
      {" 12", false, 0},
      {"0x1F", false, 0},
      {"PRIVMSG", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    int32_t v = 0;
    EXPECT_EQ(StrToIntStrict(c.Text, v), c.Ok);
    if (c.Ok) {
      // The value counts only after a success; what a failed conversion leaves in v is not laid
      // down here.
      EXPECT_EQ(v, c.Value);
    }
  }
}

TEST(IrcLineRouting, CommandWordsAndNumerics) {
  struct Case {
    std::string Word;
    bool LinksAsText;
    TIrcRoute Route;
  };
  // The ranges are tested at their edges: 259 is a welcome line and 260 a plain numeric, 401 and
  // 502 are error replies and 400 and 503 are not. LinksAsText changes 364 from LinkLine to
  // Numeric but leaves 365 alone. "0433" routes by its value, so leading zeros do not matter.
  const std::vector<Case> cases = {
      {"privmsg", false, TIrcRoute::Privmsg},
      {"MSG", false, TIrcRoute::Privmsg},
      {"Notice", false, TIrcRoute::Privmsg},
      {"JOIN", false, TIrcRoute::Join},
      {"PART", false, TIrcRoute::Part},
      {"LEAVE", false, TIrcRoute::Part},
      {"QUIT", false, TIrcRoute::Quit},
      {"MODE", false, TIrcRoute::Mode},
      {"nick", false, TIrcRoute::Nick},
      {"PING", false, TIrcRoute::Ping},
      {"KICK", false, TIrcRoute::Kick},
      {"WALLOPS", false, TIrcRoute::Wallops},
      {"TOPIC", false, TIrcRoute::Topic},
      {"INVITE", false, TIrcRoute::Invite},
      // A command-table word without a handler and an unknown word.
      {"AWAY", false, TIrcRoute::Unknown},
      {"CAP", false, TIrcRoute::Unknown},
      {"PRIVMSGX", false, TIrcRoute::Unknown},
      {"", false, TIrcRoute::Unknown},
      {"001", false, TIrcRoute::Welcome},
      {"004", false, TIrcRoute::Welcome},
      {"005", false, TIrcRoute::Numeric},
      {"250", false, TIrcRoute::Welcome},
      {"259", false, TIrcRoute::Welcome},
      {"260", false, TIrcRoute::Numeric},
      {"263", false, TIrcRoute::Welcome},
      {"271", false, TIrcRoute::Welcome},
      {"272", false, TIrcRoute::Welcome},
      {"372", false, TIrcRoute::Welcome},
      {"375", false, TIrcRoute::Welcome},
      {"376", false, TIrcRoute::Welcome},
      {"381", false, TIrcRoute::Welcome},
      {"422", false, TIrcRoute::Welcome},
      {"221", false, TIrcRoute::UserMode},
      {"302", false, TIrcRoute::Userhost},
      {"303", false, TIrcRoute::Ison},
      {"305", false, TIrcRoute::AwayReply},
      {"306", false, TIrcRoute::AwayReply},
      {"317", false, TIrcRoute::WhoisIdle},
      {"321", false, TIrcRoute::ListStart},
      {"322", false, TIrcRoute::ListEntry},
      {"323", false, TIrcRoute::ListEnd},
      {"324", false, TIrcRoute::ChannelMode},
      {"329", false, TIrcRoute::CreationTime},
      {"331", false, TIrcRoute::TopicReply},
      {"332", false, TIrcRoute::TopicReply},
      {"333", false, TIrcRoute::TopicSetBy},
      {"341", false, TIrcRoute::Inviting},
      {"352", false, TIrcRoute::WhoReply},
      {"353", false, TIrcRoute::Names},
      {"364", false, TIrcRoute::LinkLine},
      {"364", true, TIrcRoute::Numeric},
      {"365", false, TIrcRoute::LinksDone},
      {"365", true, TIrcRoute::LinksDone},
      {"366", false, TIrcRoute::EndOfNames},
      {"367", false, TIrcRoute::BanList},
      {"368", false, TIrcRoute::BanList},
      {"400", false, TIrcRoute::Numeric},
      {"401", false, TIrcRoute::ErrorReply},
      {"432", false, TIrcRoute::ErrorReply},
      {"433", false, TIrcRoute::NickInUse},
      {"0433", false, TIrcRoute::NickInUse},
      {"434", false, TIrcRoute::ErrorReply},
      {"502", false, TIrcRoute::ErrorReply},
      {"503", false, TIrcRoute::Numeric},
      {"0", false, TIrcRoute::Numeric},
      {"-1", false, TIrcRoute::Numeric},
      {"999", false, TIrcRoute::Numeric},
      {"1000", false, TIrcRoute::Numeric},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Word);
    std::string w = c.Word;
    // A value no case uses marks the number as not written. Both overloads start from it, so the
    // comparison below also demands that they agree on whether a word sets the number.
    int32_t n = -99;
    EXPECT_EQ(RouteName(RouteCommand(w, c.LinksAsText, n)), RouteName(c.Route));
    // The word of a split line routes the same and comes out the same.
    if (c.Word.empty()) continue;
    // An empty word is skipped above because the blanks would run together here and "x" would
    // become the command.
    const std::string line = ":n!u@h " + c.Word + " x";
    // The overload for split lines writes the word into this string. Starting with other text
    // shows that the old content is replaced and not appended to.
    std::string upper = "left over";
    int32_t splitNumeric = -99;
    EXPECT_EQ(RouteName(RouteCommand(SplitIrcLine(line), upper, c.LinksAsText, splitNumeric)),
              RouteName(c.Route));
    EXPECT_EQ(upper, w);
    EXPECT_EQ(splitNumeric, n);
  }
}

TEST(IrcLineRouting, OneWordStringServesLineAfterLine) {
  // The receive path routes every line of a read into the same string:
  // whatever it held before, it comes out as the line's word.
  const std::vector<std::string> words = {
      "privmsg", "PRIVMSG", "notice", "a",       "ab",     "abc",     "001",      "433",       "join",
      "mode",    "Part",    "x1y2",   "abcde",   "abcdef", "abcdefg", "abcdefgh", "abcdefghi", "001",
      "q",       "1234",    "+7",     "PRIVMSG", "ping",   "PONG",    "z",        "MSG",       "leave"};
  std::string reused;
  // After every fifth word the string is changed as a handler might do: indices 4, 14 and 24 leave
  // a long text in it, 9 and 19 an empty one. The next word then meets both a string with heap
  // storage and one with no content.
  for (size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i]);
    std::string alone = words[i];
    int32_t n = -99, m = -99;
    const TIrcRoute route = RouteCommand(alone, false, n);
    const std::string line = ":n!u@h " + words[i] + " x";
    EXPECT_EQ(RouteName(RouteCommand(SplitIrcLine(line), reused, false, m)), RouteName(route));
    EXPECT_EQ(reused, alone);
    EXPECT_EQ(m, n);
    // A handler may change the word it was given.
    if (i % 5 == 4) reused = i % 2 ? "" : "SOMETHING LONGER THAN SSO";
  }
}

TEST(IrcLineRouting, TheLookUpUpperCasesTheWordInPlace) {
  std::string w = "privMsg";
  int32_t n = 0;
  RouteCommand(w, false, n);
  EXPECT_EQ(w, "PRIVMSG");
  // A word that routes to Unknown is upper-cased as well, so the caller sees one spelling whatever
  // the route.
  w = "cap";
  RouteCommand(w, false, n);
  EXPECT_EQ(w, "CAP");
  w = "0433";
  RouteCommand(w, false, n);
  EXPECT_EQ(n, 433);
}

TEST(IrcLineRouting, LinesWithoutPrefix) {
  struct Case {
    const char* Word;
    TIrcRoute Route;
  };
  // Without a prefix the same word can mean something else: NOTICE goes to Welcome here and to
  // Privmsg in RouteCommand, and PRIVMSG or a numeric is not accepted at all.
  const Case cases[] = {{"ERROR", TIrcRoute::ErrorReply}, {"error", TIrcRoute::ErrorReply},
                        {"NOTICE", TIrcRoute::Welcome},   {"ping", TIrcRoute::Ping},
                        {"PRIVMSG", TIrcRoute::Unknown},  {"001", TIrcRoute::Unknown},
                        {"", TIrcRoute::Unknown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Word);
    std::string w = c.Word;
    EXPECT_EQ(RouteName(RoutePrefixless(w)), RouteName(c.Route));
  }
}

// --- Line assembly ---------------------------------------------------------------

namespace {

// Takes out all finished lines after each chunk, as a reader does between two reads. A last part
// without LF stays in the assembler and is not returned, so callers can still look at it there.
std::vector<std::string> Feed(TLineAssembler& a, const std::vector<std::string>& chunks) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& c : chunks) {
    a.Append(c.data(), c.size());
    while (a.NextLine(line)) lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(IrcLineAssembly, ChunksBecomeLines) {
  struct Case {
    const char* Name;
    std::vector<std::string> Chunks;
    std::vector<std::string> Lines;
  };
  // A line loses its LF but keeps its CR. Of the 3000 "q" the first 1024 are delivered and the
  // other 1976 dropped up to the LF, so they do not appear as a line of their own.
  const std::vector<Case> cases = {
      {"split across reads", {"PING :a", "bc\r\n"}, {"PING :abc\r"}},
      {"several in one read", {"a\r\nb\nc\r\n"}, {"a\r", "b", "c\r"}},
      {"bare LF and CR LF", {"x\ny\r\n"}, {"x", "y\r"}},
      {"no LF yet", {"partial"}, {}},
      {"empty lines", {"\n\r\n"}, {"", "\r"}},
      {"NUL inside a line is kept", {std::string("a\0b\nc\n", 6)}, {std::string("a\0b", 3), "c"}},
      {"NUL does not end the chunk", {std::string("x\0", 2), "y\nz\n"}, {std::string("x\0y", 3), "z"}},
      {"over-long line is cut", {std::string(3000, 'q') + "\nnext\n"}, {std::string(1024, 'q'), "next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TLineAssembler a;
    EXPECT_EQ(Feed(a, c.Chunks), c.Lines);
  }
}

TEST(IrcLineAssembly, ChunksThatDoNotFitWaitInOrder) {
  TLineAssembler a;
  // 32765 bytes without an LF fill the buffer; later chunks wait whole.
  std::string big(32765, 'a');
  a.Append(big.data(), big.size());
  EXPECT_EQ(a.BufferedLength(), 32765u);
  // 32765 + 1 reaches the limit of 32766, so even one byte has to wait. The next chunk must queue
  // behind it: moving in first would swap the order of the stream.
  a.Append("b", 1);
  a.Append("c\n", 2);
  EXPECT_EQ(a.PendingChunkCount(), 2u);
  EXPECT_EQ(a.BufferedLength(), 32765u);
}

TEST(IrcLineAssembly, AChunkMovesInOnlyWhenTheTextStaysBelowTheLimit) {
  TLineAssembler a;
  std::string first(16383, 'x');
  first[100] = '\n';
  a.Append(first.data(), first.size());
  std::string second(16383, 'y');
  second.back() = '\n';
  // 16383 + 16383 = 32766 is not below the limit: the second chunk waits.
  a.Append(second.data(), second.size());
  EXPECT_EQ(a.PendingChunkCount(), 1u);
  std::string line;
  // Removes 100 bytes and the LF, which leaves 16282. With the waiting 16383 that makes 32665,
  // below 32766, so the second chunk fits now.
  ASSERT_TRUE(a.NextLine(line));
  EXPECT_EQ(line, std::string(100, 'x'));
  // Cutting the first line made room: the waiting chunk has moved in.
  EXPECT_EQ(a.PendingChunkCount(), 0u);
  // The rest of the first chunk and the second form one line, 16282 "x" and 16382 "y" before the
  // LF. It is cut to the maximum length and the remainder is discarded, so nothing is left
  // afterwards.
  ASSERT_TRUE(a.NextLine(line));
  EXPECT_EQ(line.size(), MaxIrcLineLength);
  EXPECT_FALSE(a.NextLine(line));
  EXPECT_TRUE(a.Empty());
}

TEST(IrcLineAssembly, AFullBufferWithoutLFIsCutAndTheRestOfThatLineDropped) {
  TLineAssembler a;
  // 81915 bytes without an LF, far more than the buffer takes. They give one line of 1024 bytes;
  // all that follows up to the next LF, the start of the last chunk included, belongs to that line
  // and must not come out as a second one.
  std::vector<std::string> chunks(5, std::string(16383, 'z'));
  chunks.push_back("tail of the long line\nPING :after\r\n");
  std::vector<std::string> lines = Feed(a, chunks);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(1024, 'z'));
  EXPECT_EQ(lines[1], "PING :after\r");
  EXPECT_TRUE(a.Empty());
}

TEST(IrcLineAssembly, EndlessTextWithoutLFStaysBounded) {
  TLineAssembler a;
  std::string chunk(16383, 'w');
  std::string line;
  size_t cut = 0;
  for (int i = 0; i < 200; ++i) {
    a.Append(chunk.data(), chunk.size());
    while (a.NextLine(line)) ++cut;
    ASSERT_LE(a.BufferedLength(), TLineAssembler::FillLimit);
    ASSERT_LE(a.PendingChunkCount(), 2u);
  }
  // Over three million bytes belong to a single line, so one cut is right. A count near 200 would
  // mean that the assembler forgot it was still dropping the rest of that line.
  EXPECT_EQ(cut, 1u);
  // The first LF only ends the line being dropped and yields no empty line; normal cutting starts
  // again with the byte after it.
  a.Append("\nok\n", 4);
  ASSERT_TRUE(a.NextLine(line));
  EXPECT_EQ(line, "ok");
}

TEST(IrcLineAssembly, AChunkLargerThanTheBufferIsTakenInParts) {
  TLineAssembler a;
  std::string huge(70000, 'h');
  huge += "\nend\n";
  // A single Append hands over more than the buffer holds. The remaining parts must move in while
  // Feed keeps asking for lines, since no further chunk arrives to push them.
  std::vector<std::string> lines = Feed(a, {huge});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), MaxIrcLineLength);
  EXPECT_EQ(lines[1], "end");
}

TEST(IrcLineAssembly, ClearDropsTextAndPendingChunks) {
  TLineAssembler a;
  std::string big(32000, 'a');
  a.Append(big.data(), big.size());
  // 64000 bytes do not fit, so this second chunk waits. Clear has to drop it too, or its "a" bytes
  // would later stand before the "x" in the line.
  a.Append(big.data(), big.size());
  a.Clear();
  EXPECT_TRUE(a.Empty());
  std::string line;
  a.Append("x\n", 2);
  ASSERT_TRUE(a.NextLine(line));
  EXPECT_EQ(line, "x");
}

TEST(IrcLineAssembly, LinesAreCutInPlaceWithANulAfterThem) {
  TLineAssembler a;
  std::string chunk = ":s 372 me :one\r\n:s 372 me :" + std::string(1500, 'x') + "\nrest";
  a.Append(chunk.data(), chunk.size());
  std::span<char> line;
  ASSERT_TRUE(a.NextLine(line));
  EXPECT_EQ(std::string(line.data(), line.size()), ":s 372 me :one\r");
  // Reads one byte past the span, which is valid because the line lies inside the assembler's
  // buffer, where the NUL has taken the place of the byte after it.
  EXPECT_EQ(line.data()[line.size()], '\0');
  ASSERT_TRUE(a.NextLine(line));
  // The line is 11 + 1500 bytes long, so the NUL goes in the middle of the "x" run. The 487 bytes
  // behind the cut are skipped, and only "rest", which has no LF yet, stays buffered.
  EXPECT_EQ(line.size(), MaxIrcLineLength);
  EXPECT_EQ(line.data()[line.size()], '\0') << "a cut line ends at the cut";
  EXPECT_FALSE(a.NextLine(line));
  EXPECT_EQ(a.BufferedLength(), 4u);
}

// While a line is held (its handler runs, and may come back here), nothing
// that happens to the buffer moves or changes its bytes; once it is
// released the buffer goes on as if nothing had been held: every line
// after it comes out once, in order.
TEST(IrcLineAssembly, AHeldLineStaysAsItWasWhateverHappensMeanwhile) {
  const std::string filler = ":s 372 me :" + std::string(88, 'f') + "\r\n";  // 101 bytes
  // Comes to 397 filler lines and "last", 40102 bytes in all. That is more than the whole buffer,
  // so part of it must wait as pending chunks while the line is held.
  std::string burst;
  while (burst.size() < 40000) burst += filler;
  burst += "last\n";
  // Works out the expected lines independently of the assembler: split at each LF, cut to the
  // maximum length, text after the last LF left out.
  auto linesOf = [](const std::string& Text) {
    std::vector<std::string> out;
    for (size_t at = 0, lf; (lf = Text.find('\n', at)) != std::string::npos; at = lf + 1)
      out.push_back(Text.substr(at, std::min(lf - at, MaxIrcLineLength)));
    return out;
  };
  auto appendInReads = [&](TLineAssembler& A) {
    for (size_t at = 0; at < burst.size(); at += 16383)
      A.Append(burst.data() + at, std::min<size_t>(16383, burst.size() - at));
  };
  const std::string behind = std::string(20000, 'p') + "\nnext\n";
  struct Case {
    const char* Name;
    // Returns the lines it cut itself.
    std::function<std::vector<std::string>(TLineAssembler&)> Meanwhile;
    std::vector<std::string> Expected;  // every line after the held one
  };
  // The order the stream demands: first the 20000 "p", cut to the maximum, and "next", which were
  // buffered behind the held line, then the burst.
  std::vector<std::string> all = linesOf(behind);
  for (const std::string& l : linesOf(burst)) all.push_back(l);
  const std::vector<Case> cases = {
      {"cleared",
       [](TLineAssembler& A) {
         A.Clear();
         return std::vector<std::string>{};
       },
       {}},
      {"cleared, then more text than fits behind it",
       [&](TLineAssembler& A) {
         A.Clear();
         appendInReads(A);
         return std::vector<std::string>{};
       },
       linesOf(burst)},
      {"a nested reader cuts the lines behind it while more arrive",
       [&](TLineAssembler& A) {
         // Collects what the nested reader got. How the lines divide between it and the loop after
         // Release is left open; only their joined order is checked, so a line delivered twice or
         // lost shows up.
         std::vector<std::string> cut;
         std::span<char> inner;
         while (A.NextLine(inner)) cut.emplace_back(inner.data(), inner.size());
         appendInReads(A);
         while (A.NextLine(inner)) cut.emplace_back(inner.data(), inner.size());
         return cut;
       },
       all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TLineAssembler a;
    const std::string first = ":a!b@c PRIVMSG #x :held\r\n" + behind;
    a.Append(first.data(), first.size());
    std::span<char> line;
    ASSERT_TRUE(a.NextLine(line));
    // Takes one byte more than the line, so the NUL behind it is compared too: a handler may rely
    // on it as the end of the text.
    const std::string copy(line.data(), line.size() + 1);
    a.Hold();
    std::vector<std::string> cut = c.Meanwhile(a);
    // Has to come before Release, since the span may be read only while the hold lasts; afterwards
    // the assembler is free to move or overwrite these bytes.
    EXPECT_EQ(std::string(line.data(), line.size() + 1), copy);
    a.Release();
    std::string rest;
    while (a.NextLine(rest)) cut.push_back(rest);
    EXPECT_EQ(cut, c.Expected);
    EXPECT_TRUE(a.Empty());
  }
}

// --- Outgoing lines and pacing -------------------------------------------------

TEST(IrcLineOutgoing, OneProtocolLinePerSend) {
  struct Case {
    std::string Text, Wire;
  };
  // Text ends at the first CR, LF or NUL, so one call cannot put a second command on the wire. If
  // nothing stands before that byte, nothing is sent, not even a bare CR LF. The cut at 510 leaves
  // room for the CR LF within the 512 bytes of an IRC message.
  const std::vector<Case> cases = {
      {"PRIVMSG #a :hello!", "PRIVMSG #a :hello!\r\n"},
      {"", ""},
      {"\r\nQUIT", ""},
      {"PRIVMSG #a :x\r\nQUIT :bye", "PRIVMSG #a :x\r\n"},
      {"PRIVMSG #a :x\nQUIT", "PRIVMSG #a :x\r\n"},
      {"PRIVMSG #a :x\rQUIT", "PRIVMSG #a :x\r\n"},
      {std::string("PRIVMSG #a :x\0QUIT", 18), "PRIVMSG #a :x\r\n"},
      {std::string(510, 'a'), std::string(510, 'a') + "\r\n"},
      {std::string(511, 'a'), std::string(510, 'a') + "\r\n"},
      {std::string(600, 'a') + "\nQUIT", std::string(510, 'a') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 40));
    EXPECT_EQ(FormatRawLine(c.Text), c.Wire);
  }
  EXPECT_EQ(FormatRawLine("fourteen chars").size(), 16u);
}

namespace {

// The ticks (1-based) at which lines leave when Count lines are queued at once.
std::vector<int> SendTicks(int Count, int32_t Limit, int Ticks) {
  // PacingTick keeps no state of its own that the tests rely on: both counters belong to the
  // caller and must be passed back on each tick.
  int32_t flood = 0, keep = 0;
  int queued = Count;
  std::vector<int> sent;
  for (int t = 1; t <= Ticks; ++t) {
    // The last argument tells whether the queue is empty. A send on such a tick would add a tick
    // to the result, so the exact lists below also check that an empty queue sends nothing.
    TPacingStep s = PacingTick(flood, Limit, keep, queued == 0);
    if (s.SendLine) {
      --queued;
      sent.push_back(t);
    }
  }
  return sent;
}

}  // namespace

TEST(IrcLinePacing, BurstThenOneLineEverySecondTick) {
  // Four lines use up the limit on ticks 1 to 4. From then on each line needs a silent tick before
  // it, so the other six leave on 6, 8 and so on up to 16.
  EXPECT_EQ(SendTicks(10, 4, 30), (std::vector<int>{1, 2, 3, 4, 6, 8, 10, 12, 14, 16}));
  // Before the options are applied the limit is 0: every second tick.
  EXPECT_EQ(SendTicks(4, 0, 30), (std::vector<int>{2, 4, 6, 8}));
  EXPECT_EQ(SendTicks(3, 1, 30), (std::vector<int>{1, 3, 5}));
}

TEST(IrcLinePacing, IdleTicksRebuildTheBurst) {
  int32_t flood = 0, keep = 0;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(PacingTick(flood, 4, keep, false).SendLine);
  EXPECT_EQ(flood, 4);
  // Each idle tick takes one off the counter, from 4 to 1 in three ticks. The two further ticks
  // reach 0 and stay there: going below would allow a later burst of more than four lines.
  for (int i = 0; i < 3; ++i) PacingTick(flood, 4, keep, true);
  EXPECT_EQ(flood, 1);
  PacingTick(flood, 4, keep, true);
  PacingTick(flood, 4, keep, true);
  EXPECT_EQ(flood, 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(PacingTick(flood, 4, keep, false).SendLine);
}

TEST(IrcLinePacing, KeepAliveOnEverySixtyFirstTick) {
  int32_t flood = 0, keep = 0;
  std::vector<int> at;
  // Each third tick is idle, which shows that idle and busy ticks count alike towards the
  // keep-alive. The next one after 183 would be 244, beyond the loop.
  for (int t = 1; t <= 200; ++t)
    if (PacingTick(flood, 4, keep, t % 3 == 0).KeepAlive) at.push_back(t);
  EXPECT_EQ(at, (std::vector<int>{61, 122, 183}));
}

TEST(IrcLinePacing, ANegativeLimitNeverOverflowsTheCounter) {
  // One step above the smallest value: the counter can go down once, and the ticks after that must
  // leave it alone, because another decrement would overflow a signed integer.
  int32_t flood = INT32_MIN + 1, keep = 0;
  for (int i = 0; i < 5; ++i) PacingTick(flood, INT32_MIN, keep, false);
  EXPECT_EQ(flood, INT32_MIN);
}
