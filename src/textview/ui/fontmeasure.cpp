/*
 * Gives the advance of a character in each style and face, measured once and then read from
 * tables. SetFont prepares the base font and empties the caches; Font and CharWidth refill them on
 * demand, so references from Font end with the next SetFont.
 */
#include "textview/ui/fontmeasure.h"

#include <QString>

namespace vemba {

QFont PrepareViewFont(QFont Font) {
  Font.setKerning(false);
  Font.setStyleStrategy(QFont::StyleStrategy(Font.styleStrategy() | QFont::PreferNoShaping));
  Font.setHintingPreference(QFont::PreferFullHinting);
  return Font;
}

TFontMeasurer::TFontMeasurer() { SetFont(QFont()); }

void TFontMeasurer::SetFont(const QFont& Font) {
  FBase = PrepareViewFont(Font);
  for (auto& f : FFonts) f.reset();
  for (auto& m : FMetrics) m.reset();
  // -1 marks a width not yet measured, since 0 is a real advance.
  for (auto& row : FLatin) row.fill(-1);
  FOther.clear();
  QFontMetrics fm(FBase);
  FAscent = fm.ascent();
  FHeight = fm.height();
}

const QFont& TFontMeasurer::Font(std::uint8_t Style, std::uint8_t Face) const {
  const int index = (Style & 7) * 3 + (Face % 3);
  auto& slot = FFonts[static_cast<std::size_t>(index)];
  if (!slot) {
    QFont f = FBase;
    if (Face == faceFixed) f.setFamily(QStringLiteral("Courier New"));
    if (Face == faceSymbol) f.setFamily(QStringLiteral("Symbol"));
    if (Style & fsBold) f.setBold(true);
    if (Style & fsItalic) f.setItalic(true);
    if (Style & fsUnderline) f.setUnderline(true);
    slot = std::make_unique<QFont>(PrepareViewFont(f));
  }
  return *slot;
}

int TFontMeasurer::CharWidth(char32_t Ch, std::uint8_t Style, std::uint8_t Face) const {
  // Underline does not change an advance, so bold and italic alone pick the row: style 5 and face
  // 1 give 1 * 3 + 1 = 4, where Font uses slot 16.
  const int index = (Style & 3) * 3 + (Face % 3);
  auto& latin = FLatin[static_cast<std::size_t>(index)];
  if (Ch < 256 && latin[Ch] >= 0) return latin[Ch];
  // The row sits above the 32 bits of the code point, so equal characters in different styles stay
  // apart.
  const quint64 key = (quint64(index) << 32) | Ch;
  if (Ch >= 256) {
    auto it = FOther.constFind(key);
    if (it != FOther.constEnd()) return it.value();
  }
  auto& metrics = FMetrics[static_cast<std::size_t>(index)];
  if (!metrics) metrics = std::make_unique<QFontMetrics>(Font(Style & 3, Face));
  const char32_t ucs[1] = {Ch};
  int w = metrics->horizontalAdvance(QString::fromUcs4(ucs, 1));
  if (Ch < 256) {
    latin[Ch] = static_cast<std::int16_t>(w);
  } else {
    if (FOther.size() >= 65536) FOther.clear();  // text from outside can name every code point
    FOther.insert(key, w);
  }
  return w;
}

}  // namespace vemba
