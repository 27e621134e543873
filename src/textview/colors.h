#pragma once
// The colour scheme of a text view: background, one colour per message type,
// the colours of the six in-line styles, the glyph variant of each type and
// how ^C colour codes are honoured. Colours are the platform's colour values
// (0x00BBGGRR, system colours negative) because that is how the connection
// profile stores them.

#include <array>
#include <cstdint>
#include <string>

namespace vemba {

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// System colours: the high bit set, the low byte the system colour index.
constexpr TColor SystemColor(int Index) { return static_cast<TColor>(0x80000000u | unsigned(Index)); }
constexpr TColor clWindow = SystemColor(5);  // -2147483643
constexpr TColor clWindowText = SystemColor(8);
constexpr int SystemColorCount = 31;  // indexes 0..30 exist

constexpr TColor RGBColor(int R, int G, int B) { return TColor((B << 16) | (G << 8) | R); }
constexpr int ColorRed(TColor C) { return C & 0xFF; }
constexpr int ColorGreen(TColor C) { return (C >> 8) & 0xFF; }
constexpr int ColorBlue(TColor C) { return (C >> 16) & 0xFF; }

constexpr int MessageTypeCount = 19;  // codes 1..19; 19 is Normal
constexpr int GlyphTypeCount = 18;    // Normal has no glyph
constexpr int StyleCount = 6;
constexpr int GlyphVariantCount = 8;

struct TColorScheme {
  TColor Background = clWindow;
  std::array<TColor, MessageTypeCount + 1> TypeColors{};  // [1..19]
  std::uint8_t ColorIgnore = 0;                           // 0..3
  std::array<int, GlyphTypeCount + 1> GlyphVariants{};    // [1..18], 0..7
  std::array<TColor, StyleCount + 1> StyleColors{};       // [1..6]

  TColorScheme();  // the defaults
  bool operator==(const TColorScheme&) const = default;
};

// ColorIgnore values.
enum : std::uint8_t { ciNone = 0, ciColorCodes = 1, ciBackgrounds = 2, ciInvisibilities = 3 };

// A colour read from outside: plain colours keep their 24 RGB bits, system
// colours must name an index that exists; anything else gives Default.
TColor ClampColor(std::int64_t Value, TColor Default);
// A scheme whose every part lies in its range (values from a file).
void ClampScheme(TColorScheme& Scheme);

// The scheme in a connection profile's "Color" and "Glyphs" sections.
TColorScheme LoadColorScheme(const std::string& ProfileFile);
void SaveColorScheme(const std::string& ProfileFile, const TColorScheme& Scheme);

}  // namespace vemba
