/*
 * Builds a font from settings values and reads the style bits back from one.
 */
#include "platform/ui/fonts.h"

#include "platform/text.h"

namespace vemba {

QFont StyledFont(const QFont& Base, const std::string& Family, int PointSize, TFontStyles Style) {
  QFont font = Base;
  if (!Family.empty() && Family != "system") font.setFamily(DisplayText(Family));
  if (PointSize > 0) font.setPointSize(PointSize);
  // Each of these setters also clears: a bold Base with Style fsItalic comes out italic and not
  // bold.
  font.setBold(Style & fsBold);
  font.setItalic(Style & fsItalic);
  font.setUnderline(Style & fsUnderline);
  font.setStrikeOut(Style & fsStrikeOut);
  return font;
}

TFontStyles FontStylesOf(const QFont& Font) {
  return TFontStyles((Font.bold() ? fsBold : 0) | (Font.italic() ? fsItalic : 0) |
                     (Font.underline() ? fsUnderline : 0) | (Font.strikeOut() ? fsStrikeOut : 0));
}

}  // namespace vemba
