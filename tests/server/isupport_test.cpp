/*
 * Checks how the announcements of an IRC server's 005 reply change a TISupport, which holds the
 * member prefixes, the channel mode groups and the channel types. Single tokens are parsed first,
 * then whole parameter lines, which apply their tokens to the same object one after another. The
 * later tests ask that object which modes take a parameter and which symbol belongs to which mode,
 * and check that symbols and channel types stay apart when both are announced. A refused
 * announcement must leave the earlier values in force.
 */
#include "server/isupport.h"

#include <gtest/gtest.h>

using namespace vemba;

namespace {

// Gathers the mode strings so that one comparison covers them all, and a token that changes a
// group it should not touch is noticed. A to D are the four CHANMODES groups in the order they are
// announced.
struct Shape {
  std::string PrefixModes, PrefixChars, A, B, C, D;
  bool operator==(const Shape&) const = default;
};
// Lets a failed comparison print the strings instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Shape& s) {
  return os << "(" << s.PrefixModes << ")" << s.PrefixChars << " " << s.A << "," << s.B << "," << s.C << ","
            << s.D;
}
Shape ShapeOf(const TISupport& I) {
  return {I.PrefixModes, I.PrefixChars, I.ListModes, I.AlwaysParam, I.SetParam, I.NoParam};
}
// What a new TISupport holds before any announcement; refused tokens below must leave exactly
// this.
const Shape Rfc1459{"ov", "@+", "b", "k", "l", "imnpst"};

}  // namespace

TEST(ISupport, TokensChangeOnlyWhatTheyAnnounce) {
  struct Case {
    const char* Name;
    std::string Token;
    bool Taken;
    Shape After;
  };
  // PREFIX pairs modes and symbols by position, so three modes with two symbols are refused as a
  // whole. CHANMODES replaces all four groups: with only "b,k" given, the last two become empty
  // instead of keeping "l" and "imnpst".
  const std::vector<Case> cases = {
      {"halfop prefix", "PREFIX=(ohv)@%+", true, {"ohv", "@%+", "b", "k", "l", "imnpst"}},
      {"owner and admin", "PREFIX=(qaohv)~&@%+", true, {"qaohv", "~&@%+", "b", "k", "l", "imnpst"}},
      {"no member prefixes", "PREFIX=", true, {"", "", "b", "k", "l", "imnpst"}},
      {"channel modes", "CHANMODES=beI,k,l,imnpstrz", true, {"ov", "@+", "beI", "k", "l", "imnpstrz"}},
      {"fewer groups", "CHANMODES=b,k", true, {"ov", "@+", "b", "k", "", ""}},
      {"extra groups ignored", "CHANMODES=b,k,l,imn,XY", true, {"ov", "@+", "b", "k", "l", "imn"}},
      {"other tokens", "NETWORK=Test", false, Rfc1459},
      {"prefix without parenthesis", "PREFIX=ohv@%+", false, Rfc1459},
      {"prefix unbalanced", "PREFIX=(ohv)@+", false, Rfc1459},
      {"prefix unclosed", "PREFIX=(ohv", false, Rfc1459},
      {"prefix with a repeated symbol", "PREFIX=(ov)@@", false, Rfc1459},
      {"prefix with a control character", std::string("PREFIX=(ov)@\x01"), false, Rfc1459},
      {"a letter in two groups", "CHANMODES=b,b,l,imn", false, Rfc1459},
      {"key case counts", "prefix=(ohv)@%+", false, Rfc1459},
      // Symbols are stripped off every nick of a names list: letters would
      // take letters off nicks, and a channel type off channel names.
      {"letters as symbols", "PREFIX=(ov)ab", false, Rfc1459},
      {"digits as symbols", "PREFIX=(ov)12", false, Rfc1459},
      {"a channel type as a symbol", "PREFIX=(ov)#+", false, Rfc1459},
      {"a mode that is no letter", "PREFIX=(o1)@+", false, Rfc1459},
      {"other punctuation", "PREFIX=(ohv)!%+", true, {"ohv", "!%+", "b", "k", "l", "imnpst"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TISupport info;
    EXPECT_EQ(ParseISupportToken(info, c.Token), c.Taken);
    EXPECT_EQ(ShapeOf(info), c.After);
  }
}

TEST(ISupport, AReplyLineSkipsTheTargetAndTheTrailingText) {
  TISupport info;
  // The first word is the user's own nick, even when it looks like a token.
  ParseISupportParams(
      info, "PREFIX=(q)~ CHANMODES=eIb,k,l,imnpst PREFIX=(ohv)@%+ NETWORK=x :are supported PREFIX=(a)&");
  // Of the three PREFIX tokens only the middle one counts: the first stands in the nick's place
  // and the last behind the " :" that starts the trailing text.
  EXPECT_EQ(ShapeOf(info), (Shape{"ohv", "@%+", "eIb", "k", "l", "imnpst"}));
  EXPECT_TRUE(info.HasPrefix);
  EXPECT_TRUE(info.HasChanModes);

  TISupport untouched;
  ParseISupportParams(untouched, "me SAFELIST CHANTYPES=#& :are supported by this server");
  EXPECT_EQ(ShapeOf(untouched), Rfc1459);
  // The flag tells a real announcement from the defaults, which have the same form.
  EXPECT_FALSE(untouched.HasPrefix);
}

TEST(ISupport, ParametersAndPrefixesFollowTheAnnouncement) {
  TISupport info;
  ParseISupportParams(info, "me PREFIX=(ohv)@%+ CHANMODES=beI,k,l,imnpst :are supported");
  struct Case {
    char Mode;
    bool Plus, Takes;
  };
  // Member modes, list modes and "k" take a parameter both when set and when cleared, "l" only
  // when set. Modes in the last group, unknown letters and NUL take none; a wrong answer would
  // shift the parameters of all modes after it.
  for (Case c : std::vector<Case>{{'h', true, true},
                                  {'h', false, true},
                                  {'o', false, true},
                                  {'e', true, true},
                                  {'I', false, true},
                                  {'k', false, true},
                                  {'l', true, true},
                                  {'l', false, false},
                                  {'t', true, false},
                                  {'x', true, false},
                                  {'\0', true, false}}) {
    SCOPED_TRACE(std::string(1, c.Mode) + (c.Plus ? " set" : " cleared"));
    EXPECT_EQ(info.TakesParameter(c.Mode, c.Plus), c.Takes);
  }
  EXPECT_EQ(info.PrefixOf('h'), '%');
  EXPECT_EQ(info.PrefixOf('b'), 0);
  // NUL needs its own check because a search that counts a string's terminator, as strchr does,
  // would find it.
  EXPECT_EQ(info.PrefixOf('\0'), 0);
  EXPECT_EQ(info.ModeOfPrefix('%'), 'h');
  EXPECT_EQ(info.ModeOfPrefix('!'), 0);
  EXPECT_TRUE(info.IsPrefixChar('%'));
  EXPECT_FALSE(info.IsPrefixChar('\0'));
  // Without an announcement halfops are not known.
  EXPECT_FALSE(TISupport{}.TakesParameter('h', true));
}

TEST(ISupport, MemberSymbolsStayOutsideTheChannelTypes) {
  struct Case {
    const char* Name;
    std::vector<std::string> Lines;
    std::string PrefixChars, ChanTypes;
    // HasPrefix is false again when a clash with the channel types undoes the announced prefix and
    // the defaults return. The customary symbols are exempt: "&" and "+" stay although the server
    // also lists them as channel types.
    bool HasPrefix;
  } cases[] = {
      {"types announced after the prefix on the same line",
       {"me PREFIX=(ov)!+ CHANTYPES=#! :are supported"},
       "@+",
       "#!",
       false},
      {"customary symbols that are channel types too (ngircd)",
       {"me PREFIX=(qaohv)~&@%+ CHANTYPES=#&+ :are supported"},
       "~&@%+",
       "#&+",
       true},
      {"types on a later line take an accepted symbol back",
       {"me PREFIX=(ov)!+ :are supported", "me CHANTYPES=#! :are supported"},
       "@+",
       "#!",
       false},
      {"channel types that are no punctuation are refused",
       {"me CHANTYPES=#a PREFIX=(ov)!+ :are supported"},
       "!+",
       "#&",
       true},
      {"no channel types at all", {"me CHANTYPES= PREFIX=(ov)#+ :are supported"}, "#+", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TISupport info;
    // All lines go into the same object, so a later CHANTYPES meets the prefix accepted from an
    // earlier line.
    for (const std::string& line : c.Lines) ParseISupportParams(info, line);
    EXPECT_EQ(info.PrefixChars, c.PrefixChars);
    // Mode and symbol are matched by index, so the two strings must keep equal length also after a
    // symbol is taken back.
    EXPECT_EQ(info.PrefixModes.size(), info.PrefixChars.size());
    EXPECT_EQ(info.ChanTypes, c.ChanTypes);
    EXPECT_EQ(info.HasPrefix, c.HasPrefix);
  }
}
