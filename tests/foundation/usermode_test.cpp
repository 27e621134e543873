/*
 * Checks the wildcard matcher with tables of pattern, text and expected result code. Each table
 * goes through ExpectPatternCases, which asks MatchPattern for the exact code and MatchWildcard
 * for the plain yes or no, so the two cannot drift apart. The codes tell whether the pattern or
 * the text ran out first, whether a set or a literal refused a character, or whether the pattern
 * is malformed. The remaining tests call MatchAfterStar directly and hold the matcher to long
 * inputs.
 */
#include "foundation/usermode.h"

#include <gtest/gtest.h>

#include <string>

namespace vemba {
namespace {

struct PatternCase {
  std::string pattern;
  std::string text;
  TWildMatchResult result;
};

void ExpectPatternCases(std::initializer_list<PatternCase> Cases) {
  for (const auto& c : Cases) {
    EXPECT_EQ(MatchPattern(c.pattern, c.text), c.result)
        << "pattern '" << c.pattern << "' text '" << c.text << "'";
    // A malformed pattern counts as no match here, since only wmValid maps to true.
    EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.result == wmValid) << c.pattern << " / " << c.text;
  }
}

// The side that runs out first names the result: "ab" against "abc" is wmPatternEnd because "c" is
// left over, and "abcd" against "abc" is wmTextEnd.
TEST(MatchPattern, EveryResult) {
  ExpectPatternCases({
      {"abc", "abc", wmValid},
      {"", "", wmValid},
      {"ab", "abc", wmPatternEnd},
      {"", "a", wmPatternEnd},
      {"abcd", "abc", wmTextEnd},
      {"*a", "", wmTextEnd},
      {"[x-z]bc", "abc", wmRange},
      {"abd", "abc", wmLiteral},
      {"[]x", "x", wmBadPattern},
  });
}

// Case is ignored for ASCII letters only, so the bytes C4 and E4, a letter pair in Latin-1, stay
// different. A '!' or ']' outside a set is an ordinary character.
TEST(MatchPattern, LiteralsAndQuestionMarks) {
  ExpectPatternCases({
      {"ABC", "abc", wmValid},
      {"a?c", "abc", wmValid},
      {"a?c", "ac", wmTextEnd},
      {"???", "ab", wmTextEnd},
      {"a!b", "A!B", wmValid},
      {"a]b", "a]b", wmValid},
      {"\xC4", "\xE4", wmLiteral},
  });
}

// A range running backwards accepts nothing, so "[c-a]" refuses "b". A '-' right after the '['
// stands for itself.
TEST(MatchPattern, CharacterSets) {
  ExpectPatternCases({
      {"[a-c]x", "Bx", wmValid},
      {"[!a-c]x", "bx", wmRange},
      {"[^a-c]x", "dx", wmValid},
      {"[c-a]x", "bx", wmRange},
      {"[abc]x", "cx", wmValid},
      {"[a-cx-z]1", "y1", wmValid},
      {"[a-cx-z]1", "m1", wmRange},
      {"[-a]", "-", wmValid},
      {"[a-a]", "a", wmValid},
      // After a range, a '-' before the ']' is a character of its own.
      {"[b-a-]", "-", wmValid},
      {"[b-a-]", "a", wmRange},
      {"[*?]", "?", wmValid},
      {"[a]", "", wmTextEnd},
  });
}

// A set is checked up to its ']' even if an early member already fits, so "[a" fails against "a".
// A '-' after a single member needs an end point, which makes "[a-]" malformed.
TEST(MatchPattern, MalformedSetsAreBadPatterns) {
  // Whether or not the text character would have been accepted.
  ExpectPatternCases({
      {"[", "a", wmBadPattern},
      {"[a", "a", wmBadPattern},
      {"[ab", "x", wmBadPattern},
      {"[!]x", "x", wmBadPattern},
      {"[^", "x", wmBadPattern},
      {"[a-]", "a", wmBadPattern},
      {"[a-", "a", wmBadPattern},
      {"[ab-]", "a", wmBadPattern},
      {"*[", "abc", wmBadPattern},
      {"x*[]", "xyz", wmBadPattern},
  });
}

// For "*ab" against "abab" the star has to try again, because the first "ab" leaves text over.
// Once a star has been passed, a failed search ends as wmTextEnd and not as wmLiteral, as "*.com"
// against "a.b.org" shows.
TEST(MatchPattern, Stars) {
  ExpectPatternCases({
      {"*", "", wmValid},
      {"*", "anything", wmValid},
      {"*.com", "a.b.com", wmValid},
      {"*.com", "a.b.org", wmTextEnd},
      {"*ab", "xxab", wmValid},
      {"*ab", "abab", wmValid},
      {"a*b", "acb", wmValid},
      {"a*b", "abc", wmTextEnd},
      {"*b", "aaa", wmTextEnd},
      {"*a?", "ab", wmValid},
      {"*??", "a", wmTextEnd},
      {"*[a-c]z", "xxbz", wmValid},
      {"*[a-c]z", "xxbq", wmTextEnd},
      {"n*!*@*.example.com", "Nick!user@host.EXAMPLE.com", wmValid},
      {"n*!*@*.example.com", "Nick!user@host.example.org", wmTextEnd},
  });
}

TEST(MatchPattern, StarsMatchTheEmptyRunEverywhere) {
  // A star that meets the end of the text matches the empty run, however many
  // stars stand together, and a '?' after a star may take the last character.
  ExpectPatternCases({
      {"**", "", wmValid},
      {"a**", "a", wmValid},
      {"a*", "a", wmValid},
      {"*?", "a", wmValid},
      {"*?*", "a", wmValid},
      {"a*?", "ab", wmValid},
      {"*?", "", wmTextEnd},
  });
}

// The pattern is handed over with its star still in front. A malformed rest is reported as
// wmBadPattern even where the search has found its "b".
TEST(MatchAfterStar, SearchesFromEveryPosition) {
  EXPECT_EQ(MatchAfterStar("*c", "abc"), wmValid);
  EXPECT_EQ(MatchAfterStar("*d", "abc"), wmTextEnd);
  EXPECT_EQ(MatchAfterStar("*", "abc"), wmValid);
  EXPECT_EQ(MatchAfterStar("*?c", "bc"), wmValid);
  EXPECT_EQ(MatchAfterStar("*?", ""), wmTextEnd);
  EXPECT_EQ(MatchAfterStar("*b[", "abc"), wmBadPattern);
}

TEST(MatchPattern, ManyStarsAgainstLongTextFinish) {
  const std::string as(100000, 'a');
  // The text holds no "b", so a matcher that went back into each star in turn would try a hopeless
  // number of splits. This call has to finish quickly.
  EXPECT_EQ(MatchPattern("*a*a*a*a*a*a*a*a*b", as), wmTextEnd);
  EXPECT_EQ(MatchPattern("*a*a*a*a*a*a*a*a*", as), wmValid);
  EXPECT_EQ(MatchPattern("*a?a*[a-b]*a*a*a*a*?b", as), wmTextEnd);

  // A long pattern of many stars needs no deep stack.
  std::string manyStars;
  // The 50000 pairs need only 50000 of the 100000 letters, so the pattern matches, and adding "b"
  // makes it fail after the same amount of work.
  for (int i = 0; i < 50000; ++i) manyStars += "*a";
  EXPECT_EQ(MatchPattern(manyStars, as), wmValid);
  EXPECT_EQ(MatchPattern(manyStars + "b", as), wmTextEnd);
  EXPECT_EQ(MatchPattern(std::string(100000, '*'), ""), wmValid);
  EXPECT_EQ(MatchPattern(std::string(100000, '*') + "b", as), wmTextEnd);
}

}  // namespace
}  // namespace vemba
