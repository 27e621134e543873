#pragma once
// Font style bits, shared by the text view and the font settings.

#include <cstdint>

namespace vemba {

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

}  // namespace vemba
