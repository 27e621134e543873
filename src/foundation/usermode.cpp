#include "foundation/usermode.h"

#include "foundation/addrmask.h"

#include <string_view>

namespace vemba {

namespace {

// What a walk over one star-free stretch of the pattern came to: a final
// result, or a '*' reached at P with the text at T.
constexpr int ReachedStar = 0;

struct TWalk {
  std::string_view Pattern;
  std::string_view Text;
  size_t P = 0;
  size_t T = 0;

  bool PatternDone() const { return P == Pattern.size(); }
  bool TextDone() const { return T == Text.size(); }
  bool OnlyStarsLeft() const { return Pattern.find_first_not_of('*', P) == std::string_view::npos; }

  // The set that starts at Pattern[P] == '[': moves P past it and tells
  // whether it accepts C, or gives wmBadPattern.
  int MatchSet(unsigned char C) {
    size_t i = P + 1;
    bool invert = false;
    if (i < Pattern.size() && (Pattern[i] == '!' || Pattern[i] == '^')) {
      invert = true;
      ++i;
    }
    if (i >= Pattern.size() || Pattern[i] == ']') return wmBadPattern;
    bool member = false;
    while (i < Pattern.size() && Pattern[i] != ']') {
      unsigned char low = static_cast<unsigned char>(Pattern[i]);
      unsigned char high = low;
      if (i + 1 < Pattern.size() && Pattern[i + 1] == '-') {
        if (i + 2 >= Pattern.size() || Pattern[i + 2] == ']') return wmBadPattern;
        high = static_cast<unsigned char>(Pattern[i + 2]);
        i += 3;
      } else {
        ++i;
      }
      // A range written high-to-low is empty.
      if (low <= C && C <= high) member = true;
    }
    if (i >= Pattern.size()) return wmBadPattern;
    P = i + 1;
    return member != invert ? wmValid : wmRange;
  }

  // Walks until the pattern's next '*', or to a result.
  int Stretch() {
    for (;;) {
      if (PatternDone()) return TextDone() ? wmValid : wmPatternEnd;
      if (TextDone()) return OnlyStarsLeft() ? wmValid : wmTextEnd;
      char pc = Pattern[P];
      if (pc == '*') return ReachedStar;
      if (pc == '[') {
        int r = MatchSet(static_cast<unsigned char>(Text[T]));
        if (r != wmValid) return r;
      } else if (pc == '?' || pc == Text[T]) {
        ++P;
      } else {
        return wmLiteral;
      }
      ++T;
    }
  }

  // The search after the star at P. Its own outcome is final for every
  // earlier star too (an earlier star trying another split would reach this
  // search again with less text), so a stretch that reaches the next star
  // simply continues there: ReachedStar with P and T moved on.
  int AfterStar() {
    while (P < Pattern.size() && (Pattern[P] == '*' || Pattern[P] == '?')) {
      if (Pattern[P] == '?') {
        if (TextDone()) return wmTextEnd;
        ++T;
      }
      ++P;
    }
    if (PatternDone()) return wmValid;
    if (TextDone()) return wmTextEnd;
    const char next = Pattern[P];
    for (size_t pos = T; pos < Text.size(); ++pos) {
      if (next != '[' && next != Text[pos]) continue;
      TWalk trial{Pattern, Text, P, pos};
      int r = trial.Stretch();
      if (r == ReachedStar) {
        P = trial.P;
        T = trial.T;
        return ReachedStar;
      }
      if (r == wmValid || r == wmTextEnd || r == wmBadPattern) return r;
    }
    return wmTextEnd;
  }

  TWildMatchResult Run(bool StartAtStar) {
    int r = StartAtStar ? ReachedStar : Stretch();
    while (r == ReachedStar) r = AfterStar();
    return static_cast<TWildMatchResult>(r);
  }
};

}  // namespace

TWildMatchResult MatchPattern(const std::string& Pattern, const std::string& Text) {
  const std::string pattern = AsciiLowerCase(Pattern);
  const std::string text = AsciiLowerCase(Text);
  return TWalk{pattern, text}.Run(false);
}

TWildMatchResult MatchAfterStar(const std::string& Pattern, const std::string& Text) {
  const std::string pattern = AsciiLowerCase(Pattern);
  const std::string text = AsciiLowerCase(Text);
  return TWalk{pattern, text}.Run(true);
}

bool MatchWildcard(const std::string& Pattern, const std::string& Text) {
  return MatchPattern(Pattern, Text) == wmValid;
}

}  // namespace vemba
