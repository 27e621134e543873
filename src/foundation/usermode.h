#pragma once
// The general wildcard matcher of user levels and scripts.
//
// Pattern characters: '?' matches any one character, '*' any run (empty
// included), "[...]" a set of single characters and ascending ranges c-d,
// inverted by a leading '!' or '^'. There is no escape character. Pattern and
// text are folded to lower case (ASCII only) before they are compared.

#include <string>

namespace vemba {

enum TWildMatchResult : int {
  wmValid = 1,
  wmPatternEnd = 2,  // the pattern ended before the text
  wmTextEnd = 3,     // the text ended before the pattern
  wmRange = 4,       // a character set did not accept the text character
  wmLiteral = 5,     // a character did not match
  wmBadPattern = 6,  // an empty or unterminated set, or a range into ']'
};

// Matches the whole Text against Pattern.
//
// Once a '*' is reached, the outcome of the rest of the pattern is final: a
// later star that runs out of text proves that no other split of the text
// can succeed either. The matcher therefore never returns to an earlier star,
// which keeps the work at most |Pattern| x |Text| character steps, and it walks
// iteratively, so a long pattern needs no deep stack.
TWildMatchResult MatchPattern(const std::string& Pattern, const std::string& Text);

// The search after a star: Pattern starts with '*'.
TWildMatchResult MatchAfterStar(const std::string& Pattern, const std::string& Text);

// MatchPattern (Pattern, Text) == wmValid.
bool MatchWildcard(const std::string& Pattern, const std::string& Text);

}  // namespace vemba
