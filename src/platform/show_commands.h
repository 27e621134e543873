#pragma once
// The platform's window show commands, as window placements keep them in
// their settings files.

namespace vemba {

enum : int {
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOWMINNOACTIVE = 7,
  SW_SHOWNA = 8,
};

}  // namespace vemba
