#pragma once
// Character advances of the view's font in each style and face, cached, so
// that wrapping 100,000 lines measures from a table. The fonts are set up so
// that a drawn run is exactly as wide as the sum of its characters (no
// kerning, no shaping, whole-pixel advances): the layout's x positions are
// then the painted ones.

#include "textview/txtscrol.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>

#include <array>
#include <memory>

namespace vemba {

class TFontMeasurer final : public TTextMeasurer {
 public:
  TFontMeasurer();
  void SetFont(const QFont& Font);
  const QFont& BaseFont() const { return FBase; }
  // The font text in Style (bold, italic, underline bits) and Face is drawn in.
  const QFont& Font(std::uint8_t Style, std::uint8_t Face) const;
  int CharWidth(char32_t Ch, std::uint8_t Style, std::uint8_t Face) const override;
  int Ascent() const { return FAscent; }
  int Height() const { return FHeight; }

 private:
  static constexpr int FontCount = 8 * 3;   // style bits x faces
  static constexpr int WidthCount = 4 * 3;  // bold/italic x faces
  QFont FBase;
  int FAscent = 0, FHeight = 0;
  mutable std::array<std::unique_ptr<QFont>, FontCount> FFonts;
  mutable std::array<std::unique_ptr<QFontMetrics>, WidthCount> FMetrics;
  mutable std::array<std::array<std::int16_t, 256>, WidthCount> FLatin{};
  mutable QHash<quint64, int> FOther;
};

// A font prepared for the view (see above).
QFont PrepareViewFont(QFont Font);

}  // namespace vemba
