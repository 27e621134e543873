#pragma once
// The utility settings that the main window reads from DIVODEVE.INI when it
// is created, as a plain record, and the small program-wide values of the
// start (command line, help file, caption).

#include "platform/strings.h"
#include "server/utility_ini.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vemba {

// The Windows colour of the application work space, a system colour: it
// stands for "the desktop's own colour" until the user picks one.
inline constexpr std::int32_t clAppWorkSpace = static_cast<std::int32_t>(0x8000000C);

struct TMainSettings {
  bool Toolbar = true;
  std::int32_t DeskColor = clAppWorkSpace;
  int WallpaperLayout = 1;         // 0 none, 1 tiled, 2 centred
  std::string Bitmap = "default";  // as the user named it: folders keep their case
  bool WindowTabs = true;
  bool HintBar = true;
  int ToolbarPrefs = 0;  // 0 text only, 1 icons only, 2 text and icons
  TStringList ExtMap;
  TStringList UrlPrefixes;
};

// Reads [General], [ExtMap] (prefix "em") and [HyperText] (prefix "Tag").
// A missing file, section or key gives the defaults; a [HyperText] section
// that lists at least one prefix gives exactly those prefixes.
void ReadMainSettings(const std::string& FileName, TMainSettings& Settings);

// Writes the desktop keys of [General]: deskcolor, wplayout, Bitmap,
// toolbar, toolbarprefs, WindowTabs and hintbar, in one rewrite.
void WriteDesktopSettings(const std::string& FileName, const TMainSettings& Settings);

// The wallpaper name that stands for the built-in picture ("default", in
// any case).
bool IsDefaultDesktopPicture(const std::string& Name);

// "VEMBA32" for an empty text, else "VEMBA32 [" + Text + "]".
std::string MainWindowCaption(const std::string& Text);

// A Windows colour value (0x00BBGGRR) as red, green and blue; false for a
// system colour (high bit set), which the widget's own palette stands for.
bool ColorRefToRgb(std::int32_t Color, int& Red, int& Green, int& Blue);

// The program's arguments after the program name, as the entry point got them.
const std::vector<std::string>& CommandLineArguments();
void SetCommandLineArguments(std::vector<std::string> Arguments);

// The help file the help commands open (the application's help file).
const std::string& ApplicationHelpFile();
void SetApplicationHelpFile(const std::string& FileName);
// The program's path with its extension replaced by ".hlp".
std::string ProgramHelpFile();

}  // namespace vemba
