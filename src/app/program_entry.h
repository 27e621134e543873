#pragma once
// Between the launcher (the vemba32 executable, which links no Qt) and the
// program library it loads: the library's name, its entry and what the
// launcher hands it. Both sides are built from this header; an entry of
// another interface refuses to run.

namespace vemba {

struct TProgramStart {
  int Interface;
  // Waits for the font configuration read that the launcher began.
  void (*WaitForFonts)();
};

inline constexpr int ProgramInterface = 1;
inline constexpr const char* ProgramLibrary = "libvemba32_program.so";
inline constexpr const char* ProgramEntrySymbol = "VembaProgramMain";
using TProgramEntry = int (*)(int argc, char** argv, const TProgramStart* Start);

// Loads Library (found as ModuleFolders() says) and runs its entry; the
// font configuration is read on a thread of its own meanwhile. A library
// that is missing or cannot be loaded is an error line on stderr and exit
// code LaunchFailed.
int LaunchProgram(int argc, char** argv, const char* Library);
inline constexpr int LaunchFailed = 127;

}  // namespace vemba
