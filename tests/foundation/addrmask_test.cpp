/*
 * Tables of addresses and patterns pin down how an address of the form nick!user@host is cut into
 * parts, turned into a ban mask and compared with another address. The groups build on one
 * another: the host division checked for SplitAddress shows again in the masks of MakeAddressMask,
 * and MatchAddress is then asked whether a mask covers the address it was made from. MatchString
 * is covered mode by mode, with GetPatternMode as the function that picks a mode for a pattern.
 * The loops use non-fatal checks with the input in the message, so one run reports each bad row.
 */
#include "foundation/addrmask.h"

#include <gtest/gtest.h>

#include <string>

namespace vemba {
namespace {

// The array is indexed by TBanMethod value, so a method moved in the enum without its text would
// leave an item describing another mask. The texts are compared exactly, uneven spacing included.
TEST(BanMethodItemTexts, AreTheOptionsDialogItemsInMethodOrder) {
  EXPECT_STREQ(BanMethodItemTexts[bmUser], "User (nick!user@example.com)");
  EXPECT_STREQ(BanMethodItemTexts[bmIdentPortServer], "Ident, Port & Server (*!user@example.com)");
  EXPECT_STREQ(BanMethodItemTexts[bmIdentServer], "Ident,Server (*!ident@*server)");
  EXPECT_STREQ(BanMethodItemTexts[bmPortServer], "Port,Server ( *!*@port.server )");
  EXPECT_STREQ(BanMethodItemTexts[bmNick], "Nick (nick!*@*)");
  EXPECT_STREQ(BanMethodItemTexts[bmServer], "Server (*!*@*server)");
}

// An '@' counts when it stands somewhere after a '!', and the parts may be empty. In "a@b!c" the
// sole '@' comes too early, while "a@b!c@d" has a second one behind the '!' and passes.
TEST(AddressShape, FullAddressNeedsAtAfterBang) {
  struct Case {
    const char* s;
    bool full;
  } cases[] = {
      {"a!b@c", true}, {"a@b!c", false}, {"", false},       {"nick", false},
      {"!@", true},    {"a!b", false},   {"a@b!c@d", true}, {"a!b!c@d", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFullAddress(c.s), c.full) << c.s;
}

TEST(SplitAddress, CutsNickUserAndHostParts) {
  struct Case {
    const char* address;
    // A missing or empty part is expected as "*". Text without any separator lands in domain, not
    // in nick.
    const char *nick, *user, *hostPart, *domain;
    // True for a host of digits and dots, the case in which the cut moves to the last dot.
    bool numeric;
  } cases[] = {
      {"nick!~user@example.com", "nick", "~user", "example.", "com", false},
      {"nick!ident@1.2.3.4", "nick", "ident", ".4", "1.2.3", true},
      {"nick!ident@host.example.com", "nick", "ident", "host.", "example.com", false},
      {"nick!user@localhost", "nick", "user", "*", "localhost", false},
      {"nick", "*", "*", "*", "nick", false},
      {"user@host.net", "*", "user", "host.", "net", false},
      {"", "*", "*", "*", "*", false},
      {"nick!user@", "nick", "user", "*", "*", false},
      // A separator in first place does not count; repeated separators are
      // dropped with the part they follow.
      {"!x@y.z", "*", "!x", "y.", "z", false},
      {"nick!!user@@a.b", "nick", "user", "a.", "b", false},
      {"n!u@.lead.org", "n", "u", "*", ".lead.org", false},
      {"n!u@10.0.0.", "n", "u", ".", "10.0.0", true},
      // All digits: nothing to split off.
      {"n!u@1234", "n", "u", "", "1234", true},
  };
  for (const auto& c : cases) {
    TAddressParts p = SplitAddress(c.address);
    EXPECT_EQ(p.Nick, c.nick) << c.address;
    EXPECT_EQ(p.User, c.user) << c.address;
    EXPECT_EQ(p.HostPart, c.hostPart) << c.address;
    EXPECT_EQ(p.Domain, c.domain) << c.address;
    EXPECT_EQ(p.Numeric, c.numeric) << c.address;
  }
}

// One address with its expected mask for each ban method.
struct MaskRow {
  const char* address;
  // Columns follow the numeric values of TBanMethod, because the loop below casts the column
  // number to the method. A row left short would hold a null pointer in the missing place.
  const char* masks[BanMethodCount];
};

TEST(MakeAddressMask, EveryMethodForEveryAddressShape) {
  const MaskRow rows[] = {
      {"nick!~user@example.com",
       {"nick!*user@example.com", "*!*user@example.com", "*!*user@*.com", "*!*@example.com", "nick!*@*",
        "*!*@*.com"}},
      {"nick!ident@1.2.3.4",
       {"nick!*ident@1.2.3.4", "*!*ident@1.2.3.4", "*!*ident@1.2.3.*", "*!*@1.2.3.4", "nick!*@*",
        "*!*@1.2.3.*"}},
      {"nick!ident@host.example.com",
       {"nick!*ident@host.example.com", "*!*ident@host.example.com", "*!*ident@*.example.com",
        "*!*@host.example.com", "nick!*@*", "*!*@*.example.com"}},
      // A user part that already starts with a star keeps it.
      {"nick!*ident@example.com",
       {"nick!*ident@example.com", "*!*ident@example.com", "*!*ident@*.com", "*!*@example.com", "nick!*@*",
        "*!*@*.com"}},
      {"nick!ident@localhost",
       {"nick!*ident@*.localhost", "*!*ident@*.localhost", "*!*ident@*.localhost", "*!*@*.localhost",
        "nick!*@*", "*!*@*.localhost"}},
      // Missing parts: a bare nick is taken for a host; "*!*@*" falls back to
      // the nick part, which is "*" here.
      {"nick", {"*!*@*.nick", "*!*@*.nick", "*!*@*.nick", "*!*@*.nick", "*", "*!*@*.nick"}},
      {"user@host.net",
       {"*!*user@host.net", "*!*user@host.net", "*!*user@*.net", "*!*@host.net", "*", "*!*@*.net"}},
      {"nick!user@", {"nick!*user@*.*", "*!*user@*.*", "*!*user@*.*", "*!*@*.*", "nick!*@*", "*!*@*.*"}},
      {"n!u@.lead.org",
       {"n!*u@*.lead.org", "*!*u@*.lead.org", "*!*u@*.lead.org", "*!*@*.lead.org", "n!*@*",
        "*!*@*.lead.org"}},
      {"n!u@10.0.0.",
       {"n!*u@10.0.0.", "*!*u@10.0.0.", "*!*u@10.0.0.*", "*!*@10.0.0.", "n!*@*", "*!*@10.0.0.*"}},
      // A domain that already ends in a dot gets no second one.
      {"n!u@1.2.3..",
       {"n!*u@1.2.3..", "*!*u@1.2.3..", "*!*u@1.2.3.*", "*!*@1.2.3..", "n!*@*", "*!*@1.2.3.*"}},
      {"n!u@1234", {"n!*u@1234", "*!*u@1234", "*!*u@1234.*", "*!*@1234", "n!*@*", "*!*@1234.*"}},
      {"n!~@h.net", {"n!*@h.net", "*!*@h.net", "*!*@*.net", "*!*@h.net", "n!*@*", "*!*@*.net"}},
  };
  for (const auto& row : rows)
    for (int m = 0; m < BanMethodCount; ++m)
      EXPECT_EQ(MakeAddressMask(static_cast<TBanMethod>(m), row.address), row.masks[m])
          << row.address << " method " << m;
}

// Values above and below the enum are both tried. The result is what bmUser gives for the same
// address in the table above: nick, starred user and full host.
TEST(MakeAddressMask, UnknownMethodKeepsEveryPart) {
  EXPECT_EQ(MakeAddressMask(static_cast<TBanMethod>(9), "nick!~user@example.com"), "nick!*user@example.com");
  EXPECT_EQ(MakeAddressMask(static_cast<TBanMethod>(-1), "nick!ident@1.2.3.4"), "nick!*ident@1.2.3.4");
}

// A mask has to hit the address it was built from, whichever method made it. StrictNick is false
// because the methods that replace the nick by "*" would otherwise fail on the nick alone. The
// mixed-case address must match itself as well.
TEST(MakeAddressMask, MaskCoversTheAddressItCameFrom) {
  const char* addresses[] = {"nick!~user@example.com", "nick!ident@1.2.3.4", "Nick!Ident@Host.Example.COM"};
  for (const char* a : addresses)
    for (int m = 0; m < BanMethodCount; ++m)
      EXPECT_TRUE(MatchAddress(MakeAddressMask(static_cast<TBanMethod>(m), a), a, false)) << a << " " << m;
}

// Holds bare pointers, so texts built at run time must outlive the call that reads them.
struct StringCase {
  const char* pattern;
  const char* text;
  bool match;
};

// The mode is printed as a number with each failure, since a pattern such as "*" is used under
// several modes with different meanings.
void ExpectStringCases(TMatchMode Mode, std::initializer_list<StringCase> Cases) {
  for (const auto& c : Cases)
    EXPECT_EQ(MatchString(c.pattern, c.text, Mode), c.match)
        << "mode " << Mode << " pattern '" << c.pattern << "' text '" << c.text << "'";
}

// The star is an ordinary character in these modes: "a*" does not equal "ab", and "*" is contained
// in "a*b" but not in "ab". The "abcd" patterns are longer than their texts and have to fail. An
// empty pattern equals an empty text and is a prefix of "x".
TEST(MatchString, PlainModes) {
  ExpectStringCases(mmExact,
                    {{"Abc", "aBC", true}, {"abc", "abcd", false}, {"", "", true}, {"a*", "ab", false}});
  ExpectStringCases(mmPrefix,
                    {{"ab", "AbC", true}, {"bc", "abc", false}, {"", "x", true}, {"abcd", "abc", false}});
  ExpectStringCases(mmSuffix, {{"bc", "ABC", true}, {"ab", "abc", false}, {"abcd", "bcd", false}});
  ExpectStringCases(mmContains,
                    {{"B", "abc", true}, {"x", "abc", false}, {"*", "a*b", true}, {"*", "ab", false}});
}

// In the second row the trailing x is folded, while the byte before it has to be equal as it
// stands.
TEST(MatchString, CaseFoldingIsAsciiOnly) {
  // Latin-1 A-umlaut and a-umlaut are different bytes and stay different.
  ExpectStringCases(mmExact, {{"\xC4", "\xE4", false}, {"\xC4x", "\xC4X", true}});
  ExpectStringCases(mmWildcard, {{"*\xC4", "a\xE4", false}});
}

// What stands before the first star must open the text, what follows the last star must close it,
// and middle segments are found in order between them. A star may stand for nothing, so "a**"
// matches "a", yet an empty text fails even against "*". For "abc*c" against "abc" the head uses
// up all three characters and leaves no c for the tail.
TEST(MatchString, WildcardStarStandsForAnyRun) {
  ExpectStringCases(mmWildcard, {
                                    {"*.com", "user@example.com", true},
                                    {"*.server", "user@example.com", false},
                                    {"ab*", "AbC", true},
                                    {"", "x", false},
                                    {"x", "", false},
                                    {"*", "", false},
                                    {"*", "x", true},
                                    {"abc", "abc", true},
                                    {"abc", "abcd", false},
                                    {"abc", "xabc", false},
                                    {"a*c", "abbbc", true},
                                    {"a*c", "abcb", false},
                                    {"*abc", "abc", true},
                                    {"x*abc", "abc", false},
                                    // The anchored tail may not reuse text of the head.
                                    {"abc*c", "abc", false},
                                    {"*ab*ab", "abab", true},
                                    {"*ab*ab", "ab", false},
                                    {"a*b*c", "abc", true},
                                    {"a*b*c", "acb", false},
                                    {"*b*", "abc", true},
                                    {"*x*", "abc", false},
                                    {"a**c", "ac", true},
                                    {"a**", "a", true},
                                    // No character but the star is special.
                                    {"?", "x", false},
                                    {"a?c", "A?C", true},
                                    {"[a]", "[A]", true},
                                    {"[a]", "a", false},
                                });
}

// Two stars in a row mean the same as one, so "x**y**z" accepts xyz but still insists on the order
// and refuses xzy. The empty text is refused here too.
TEST(MatchString, DoubleStarMatchesAsTheFoldedPattern) {
  ExpectStringCases(mmDoubleStar, {
                                      {"**abc", "xabc", true},
                                      {"a**c", "abc", true},
                                      {"a**c", "abd", false},
                                      {"**", "x", true},
                                      {"**", "", false},
                                      {"*.com**", "a.com", true},
                                      {"x**y**z", "xyz", true},
                                      {"x**y**z", "xzy", false},
                                  });
}

// The rows point into temporary strings. That works because temporaries live until the end of the
// full expression, here until ExpectStringCases returns; moved into a named array, the pointers
// would dangle. The texts differ at character 201 of a segment, placed in turn at the head, in the
// middle and at the tail of the pattern.
TEST(MatchString, LongLiteralSegmentsAreComparedWhole) {
  const std::string head(200, 'a');
  ExpectStringCases(mmWildcard, {
                                    {(head + "b").c_str(), (head + "c").c_str(), false},
                                    {(head + "b").c_str(), (head + "b").c_str(), true},
                                    {("*" + head + "b*").c_str(), ("x" + head + "c").c_str(), false},
                                    {("*" + head + "b*").c_str(), ("x" + head + "bx").c_str(), true},
                                    {("x*" + head + "b").c_str(), ("xy" + head + "c").c_str(), false},
                                });
}

// The input punishes backtracking: a matcher that retries earlier stars after each failure would
// try a huge number of placements before giving up on the missing b. Taking the leftmost fit for
// each segment and not going back is enough. The pattern with 50000 stars would also nest that
// deep in a matcher that recurses for each star.
TEST(MatchString, ManyStarsAgainstLongTextFinish) {
  const std::string text(100000, 'a');
  EXPECT_FALSE(MatchString("*a*a*a*a*a*a*a*a*b", text, mmWildcard));
  EXPECT_TRUE(MatchString("*a*a*a*a*a*a*a*a*", text, mmWildcard));
  std::string manyStars;
  for (int i = 0; i < 50000; ++i) manyStars += "*a";
  EXPECT_TRUE(MatchString(manyStars, text, mmWildcard));
  EXPECT_FALSE(MatchString(manyStars + "b", text, mmWildcard));
}

// Upper-casing covers the full length, but the search for "**" covers the first 180 characters.
// After 178 letters the stars take places 179 and 180 and are seen; after 179 letters the second
// star is character 181 and is missed. A pattern with no star, or an empty one, also gets
// mmWildcard.
TEST(GetPatternMode, UpperCasesInPlaceAndSpotsDoubleStars) {
  struct Case {
    std::string pattern;
    std::string upper;
    TMatchMode mode;
  } cases[] = {
      {"abc**d", "ABC**D", mmDoubleStar},
      {"a*b*c", "A*B*C", mmWildcard},
      {"#chan\xE4", "#CHAN\xE4", mmWildcard},
      {"", "", mmWildcard},
      // Only the leading characters are searched.
      {std::string(178, 'x') + "**", std::string(178, 'X') + "**", mmDoubleStar},
      {std::string(179, 'x') + "**", std::string(179, 'X') + "**", mmWildcard},
  };
  for (auto& c : cases) {
    // The call rewrites its argument, so it gets a copy and the message can still show the pattern
    // as given.
    std::string p = c.pattern;
    EXPECT_EQ(GetPatternMode(p), c.mode) << c.pattern;
    EXPECT_EQ(p, c.upper);
  }
}

// A pattern of stars alone leaves an empty string. The 82-character host must come back uncut.
TEST(StripStars, DropsEveryStarAndKeepsTheRestWhole) {
  EXPECT_EQ(StripStars("*a*b**"), "ab");
  EXPECT_EQ(StripStars("***"), "");
  const std::string longHost = std::string(70, 'h') + ".example.com";
  EXPECT_EQ(StripStars("*" + longHost), longHost);
}

// Both results stand side by side because strictness narrows the match: no row is refused loosely
// and accepted strictly.
struct AddressCase {
  std::string a;
  std::string b;
  bool loose;   // StrictNick false
  bool strict;  // StrictNick true
};

// Either address may carry the wildcards, so the loose result is the same when mask and address
// swap places. StrictNick refuses a bare "*" nick unless the other nick is a bare "*" too, while a
// partial pattern such as "ni*" still counts.
TEST(MatchAddress, NickRulesWithAndWithoutStrictNick) {
  const AddressCase cases[] = {
      {"*!*@*.com", "nick!user@example.com", true, false},
      {"*!*@*.server", "nick!user@example.com", false, false},
      {"nick!user@example.com", "*!*@*.com", true, false},
      {"*!*@*.com", "*!user@example.com", true, true},
      {"nick!*@*", "NICK!u@h", true, true},
      {"ni*!*@*", "nick!u@h", true, true},
      {"nick!*@*", "ni*!u@h", true, true},
      {"nx*!*@*", "nick!u@h", false, false},
      // An empty nick is open only without StrictNick.
      {"!*@*.com", "nick!user@example.com", true, false},
      {"!*@*", "!u@h", true, false},
      // Without '!' the address is all nick; user and host are then open.
      {"nick", "nick!u@h", true, true},
      {"nick", "other!u@h", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchAddress(c.a, c.b, false), c.loose) << c.a << " vs " << c.b;
    EXPECT_EQ(MatchAddress(c.a, c.b, true), c.strict) << c.a << " vs " << c.b << " strict";
  }
}

TEST(MatchAddress, UserAndHostParts) {
  const AddressCase cases[] = {
      {"*!*user@*", "n!~user@h", true, false},
      {"*!*bob@*", "n!alice@h", false, false},
      {"*!*@*.org", "n!u@example.com", false, false},
      {"*!*@*.EXAMPLE.com", "N!U@host.example.COM", true, false},
      {"n!u", "n!u@anything", true, true},
      {"n!*@", "n!u@h", true, true},
      {"n!u@h", "n!u@h.x", false, false},
      {"n!u@1.2.3.*", "n!u@1.2.3.4", true, true},
      {"n!u@1.2.3.*", "n!u@1.2.30.4", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchAddress(c.a, c.b, false), c.loose) << c.a << " vs " << c.b;
    EXPECT_EQ(MatchAddress(c.a, c.b, true), c.strict) << c.a << " vs " << c.b << " strict";
  }
}

TEST(MatchAddress, LongPartsAreComparedWhole) {
  // A host whose first 50 characters end in the trusted suffix.
  const std::string trusted = "*!*@*.trusted.org";
  const std::string lead(38, 'x');
  const std::string spoof = lead + ".trusted.org.evil.com";
  // The 38 letters and the 12 characters of the suffix make 50. With other lengths the suffix
  // would no longer end at that edge, and the two checks below would prove less.
  ASSERT_EQ((lead + ".trusted.org").size(), 50u);
  EXPECT_FALSE(MatchAddress(trusted, "n!u@" + spoof, false));
  // The same pair swapped, as wildcards are honoured in either argument.
  EXPECT_FALSE(MatchAddress("n!u@" + spoof, trusted, false));
  // Here the suffix starts at character 81, and a host that really ends in it must match.
  EXPECT_TRUE(MatchAddress(trusted, "n!u@" + std::string(80, 'y') + ".trusted.org", false));

  // Nicks and users that differ only past their 60th character.
  const std::string same(61, 'a');
  // The nicks first differ at character 62. Strict matching fits here since neither nick is a bare
  // star; the user check below has to be loose, or its "*" nick would be refused whatever the
  // users were.
  EXPECT_FALSE(MatchAddress(same + "b!*@*", same + "c!u@h", true));
  EXPECT_FALSE(MatchAddress("*!" + same + "b@*", "n!" + same + "c@h", false));
  EXPECT_TRUE(MatchAddress(same + "b!*@*", same + "b!u@h", true));
}

}  // namespace
}  // namespace vemba
