// The scheme's place in a connection profile: section "Color" holds the
// background ("bkg"), one key per message type, one per style and
// "ColorIgnore"; section "Glyphs" the glyph variant of each type. Every value
// is a decimal signed 32-bit number.

#include "textview/colors.h"

#include "platform/profile.h"
#include "textview/txtscrol.h"

#include <string>

namespace vemba {

namespace {
const char* const ColorSection = "Color";
const char* const GlyphSection = "Glyphs";
const char* const BackgroundKey = "bkg";
const char* const IgnoreKey = "ColorIgnore";
}  // namespace

TColorScheme LoadColorScheme(const std::string& ProfileFile) {
  TIniFile ini(ProfileFile);
  TColorScheme s;
  s.Background = ini.ReadInteger(ColorSection, BackgroundKey, s.Background);
  for (int i = 1; i <= MessageTypeCount; ++i)
    s.TypeColors[static_cast<std::size_t>(i)] =
        ini.ReadInteger(ColorSection, MessageTypeKeys[i], s.TypeColors[static_cast<std::size_t>(i)]);
  for (int i = 1; i <= StyleCount; ++i)
    s.StyleColors[static_cast<std::size_t>(i)] =
        ini.ReadInteger(ColorSection, StyleNames[i], s.StyleColors[static_cast<std::size_t>(i)]);
  int ignore = ini.ReadInteger(ColorSection, IgnoreKey, 0);
  // 4 and more (and anything negative) read as 0.
  s.ColorIgnore = static_cast<std::uint8_t>(ignore >= 0 && ignore <= ciInvisibilities ? ignore : 0);
  for (int i = 1; i <= GlyphTypeCount; ++i)
    s.GlyphVariants[static_cast<std::size_t>(i)] =
        ini.ReadInteger(GlyphSection, MessageTypeKeys[i], s.GlyphVariants[static_cast<std::size_t>(i)]);
  ClampScheme(s);
  return s;
}

void SaveColorScheme(const std::string& ProfileFile, const TColorScheme& Scheme) {
  TIniFile ini(ProfileFile);
  ini.WriteInteger(ColorSection, BackgroundKey, Scheme.Background);
  for (int i = 1; i <= MessageTypeCount; ++i)
    ini.WriteInteger(ColorSection, MessageTypeKeys[i], Scheme.TypeColors[static_cast<std::size_t>(i)]);
  for (int i = 1; i <= StyleCount; ++i)
    ini.WriteInteger(ColorSection, StyleNames[i], Scheme.StyleColors[static_cast<std::size_t>(i)]);
  ini.WriteInteger(ColorSection, IgnoreKey, Scheme.ColorIgnore);
  for (int i = 1; i <= GlyphTypeCount; ++i)
    ini.WriteInteger(GlyphSection, MessageTypeKeys[i], Scheme.GlyphVariants[static_cast<std::size_t>(i)]);
  ini.UpdateFile();
}

}  // namespace vemba
