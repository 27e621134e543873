#pragma once
// The program's own bitmaps, drawn in code and looked up by their resource
// names: the toolbar's glyphs ("BMP_LOGIN" ... "BMP_PREF"), the animated
// logo's frame strips ("RAR_UZAZIV", "BMP_VEMBAM", "BMP_VEMBA") and the
// IRC menu's side logo ("BMP_MENULOGO").

#include <QPixmap>

#include <string_view>

namespace vemba {

// The bitmap named Name; a null pixmap for a name the program has none of.
QPixmap ProgramBitmap(std::string_view Name);
// The width of "BMP_MENULOGO", known before it is drawn.
inline constexpr int MenuLogoWidth = 21;

// The size of one toolbar glyph.
constexpr int GlyphSize = 24;

}  // namespace vemba
