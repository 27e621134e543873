#pragma once
// Fonts between the settings' terms (family name, point size, style bits)
// and Qt's.

#include "platform/fontstyle.h"

#include <QFont>

#include <string>

namespace vemba {

// Base with Family (kept when empty or "system", the settings' word for the
// desktop's font), PointSize (kept when not positive) and exactly the style
// bits of Style.
QFont StyledFont(const QFont& Base, const std::string& Family, int PointSize, TFontStyles Style);

// The style bits of Font.
TFontStyles FontStylesOf(const QFont& Font);

}  // namespace vemba
