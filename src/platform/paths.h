#pragma once
// The program's folder and the "Windows folder" (the same folder here):
// $VEMBA32_HOME, else $XDG_CONFIG_HOME/vemba32, else ~/.config/vemba32;
// created on first use. Folders are returned with a trailing '/'.

#include <string>

namespace vemba {

std::string ProgramFolder();
std::string WindowsFolder();
// The running program file as the settings code knows it: the program's
// folder + "VEMBA32.EXE" (so the default profile is "VEMBA32.INI" beside it).
std::string ProgramFileName();

// Forgets the cached folder (tests change $VEMBA32_HOME between cases).
void ResetProgramFolder();

// The system spells some files in two cases ("SERVERS.INI", "servers.ini"):
// when Path does not exist as written but its folder holds exactly one entry
// whose name matches its file name without regard to case, that entry's path
// is returned; otherwise Path unchanged. Folders are never case-folded.
std::string ResolveFileCase(const std::string& Path);

// A bare file name (no '/') is placed in the program's folder; anything else
// is returned as it stands. The result goes through ResolveFileCase.
std::string SettingsPath(const std::string& FileName);

}  // namespace vemba
