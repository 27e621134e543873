/*
 * Fills a colour scheme from the default tables and brings values from outside back into range
 * entry by entry, so one bad value costs only itself.
 */
#include "textview/colors.h"

#include "textview/txtscrol.h"

#include <algorithm>
#include <climits>

namespace vemba {

TColorScheme::TColorScheme() {
  std::copy(std::begin(DefaultTypeColors), std::end(DefaultTypeColors), TypeColors.begin());
  std::copy(std::begin(DefaultGlyphVariants), std::end(DefaultGlyphVariants), GlyphVariants.begin());
  std::copy(std::begin(DefaultStyleColors), std::end(DefaultStyleColors), StyleColors.begin());
}

TColor ClampColor(std::int64_t Value, TColor Default) {
  if (Value < INT32_MIN || Value > 0xFFFFFFFFLL) return Default;
  // The cast keeps the low 32 bits: -2147483643 becomes 0x80000005, system colour 5, and the same
  // colour written unsigned as 2147483653 gives the same result.
  const std::uint32_t v = static_cast<std::uint32_t>(Value);
  if (!(v & 0x80000000u)) return static_cast<TColor>(v & 0xFFFFFFu);
  // A system colour: the high bit and an index that exists.
  if ((v & 0x7FFFFF00u) == 0 && (v & 0xFFu) < SystemColorCount) return static_cast<TColor>(v);
  return Default;
}

void ClampScheme(TColorScheme& S) {
  const TColorScheme d;
  S.Background = ClampColor(S.Background, d.Background);
  for (std::size_t i = 1; i < S.TypeColors.size(); ++i)
    S.TypeColors[i] = ClampColor(S.TypeColors[i], d.TypeColors[i]);
  for (std::size_t i = 1; i < S.StyleColors.size(); ++i)
    S.StyleColors[i] = ClampColor(S.StyleColors[i], d.StyleColors[i]);
  for (std::size_t i = 1; i < S.GlyphVariants.size(); ++i)
    S.GlyphVariants[i] = std::clamp(S.GlyphVariants[i], 0, GlyphVariantCount - 1);
  if (S.ColorIgnore > ciInvisibilities) S.ColorIgnore = ciNone;
  // Index 0 belongs to no type or style, so the loops start at 1 and it simply gets the default
  // back.
  S.TypeColors[0] = d.TypeColors[0];
  S.StyleColors[0] = d.StyleColors[0];
  S.GlyphVariants[0] = 0;
}

}  // namespace vemba
