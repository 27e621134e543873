/*
 * Carries the colour scheme between a text view and a profile file, with one plain call each way.
 */
#include "textview/ui/colors.h"
#include "textview/ui/txtscrol.h"

namespace vemba {

void LoadColors(TTextScroller& View, const std::string& ProfileFile) {
  View.SetColorScheme(LoadColorScheme(ProfileFile));
}

void SaveColors(const TTextScroller& View, const std::string& ProfileFile) {
  SaveColorScheme(ProfileFile, View.GetColorScheme());
}

}  // namespace vemba
