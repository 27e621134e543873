#pragma once
// The program-wide utility settings file (main window, channel list,
// placements).

namespace vemba {

// Opened by its bare name, so the profile layer keeps it in the settings
// folder. Every form that keeps its placement there uses this one spelling,
// so that a case-sensitive file system never ends up with two files.
inline constexpr const char* UtilityIniName = "DIVODEVE.INI";

}  // namespace vemba
