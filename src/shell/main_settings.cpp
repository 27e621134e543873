/*
 * Moves the main window's settings between the ini file and a TMainSettings record, and holds a
 * few program-wide values. Reading covers more than writing: the ExtMap and UrlPrefixes lists are
 * loaded here, but only the [General] desktop keys are written back. The command line and the help
 * file name live in function-local statics behind getter and setter pairs, while the caption,
 * colour and path helpers compute their results afresh.
 */
#include "shell/main_settings.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <algorithm>
#include <cctype>

namespace vemba {

void ReadMainSettings(const std::string& FileName, TMainSettings& Settings) {
  TIniFile ini(FileName);
  const std::string general = "General";
  Settings.Toolbar = ini.ReadBool(general, "toolbar", true);
  Settings.DeskColor = ini.ReadInteger(general, "deskcolor", clAppWorkSpace);
  Settings.WallpaperLayout = ini.ReadBoundedInteger(general, "wplayout", 1, 0, 2);
  Settings.Bitmap = ini.ReadString(general, "Bitmap", "default");
  Settings.WindowTabs = ini.ReadBool(general, "WindowTabs", true);
  Settings.HintBar = ini.ReadBool(general, "hintbar", true);
  Settings.ToolbarPrefs = ini.ReadBoundedInteger(general, "toolbarprefs", 0, 0, 2);

  ReadNumberedIniList(FileName, "ExtMap", "em", Settings.ExtMap, TListGaps::Skip);
  ReadNumberedIniList(FileName, "HyperText", "Tag", Settings.UrlPrefixes, TListGaps::Skip);
  if (Settings.UrlPrefixes.Empty()) {
    Settings.UrlPrefixes.Add("http://");
    Settings.UrlPrefixes.Add("ftp://");
    Settings.UrlPrefixes.Add("mailto://");
  }
}

void WriteDesktopSettings(const std::string& FileName, const TMainSettings& Settings) {
  // Declared before ini and so destroyed after it, which makes the batch span all the writes
  // below.
  TProfileBatch batch;
  TIniFile ini(FileName);
  const std::string general = "General";
  ini.WriteInteger(general, "deskcolor", Settings.DeskColor);
  ini.WriteInteger(general, "wplayout", Settings.WallpaperLayout);
  ini.WriteString(general, "Bitmap", Settings.Bitmap);
  ini.WriteBool(general, "toolbar", Settings.Toolbar);
  ini.WriteInteger(general, "toolbarprefs", Settings.ToolbarPrefs);
  ini.WriteBool(general, "WindowTabs", Settings.WindowTabs);
  ini.WriteBool(general, "hintbar", Settings.HintBar);
}

bool IsDefaultDesktopPicture(const std::string& Name) {
  // The lengths are compared first because std::equal takes its range from Name alone and would
  // run past the end of word for a longer name. Only Name's side is lowered, so word must stay in
  // lower case.
  static const std::string word = "default";
  return Name.size() == word.size() && std::equal(Name.begin(), Name.end(), word.begin(), [](char a, char b) {
           // tolower is undefined for negative values other than EOF, which a plain char above 127
           // can be, hence the cast.
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

std::string MainWindowCaption(const std::string& Text) {
  if (Text.empty()) return "VEMBA32";
  return "VEMBA32 [" + Text + "]";
}

bool ColorRefToRgb(std::int32_t Color, int& Red, int& Green, int& Blue) {
  // Red sits in the low byte: 0x00FF8000 gives red 0, green 128 and blue 255. Any non-zero top
  // byte, as in clAppWorkSpace, returns false and leaves the three outputs untouched.
  auto c = static_cast<std::uint32_t>(Color);
  if (c & 0xFF000000u) return false;
  Red = static_cast<int>(c & 0xFF);
  Green = static_cast<int>((c >> 8) & 0xFF);
  Blue = static_cast<int>((c >> 16) & 0xFF);
  return true;
}

namespace {
// Built on the first call, so it can be used even while other files' globals are still being
// initialised.
std::vector<std::string>& arguments() {
  static std::vector<std::string> args;
  return args;
}
std::string& helpFile() {
  static std::string file = "Vemba32.hlp";
  return file;
}
}  // namespace

// The caller gets a reference to the stored list, so a later SetCommandLineArguments changes what
// it sees and invalidates references to its elements.
const std::vector<std::string>& CommandLineArguments() { return arguments(); }
void SetCommandLineArguments(std::vector<std::string> Arguments) { arguments() = std::move(Arguments); }

const std::string& ApplicationHelpFile() { return helpFile(); }
void SetApplicationHelpFile(const std::string& FileName) { helpFile() = FileName; }

std::string ProgramHelpFile() {
  std::string path = ProgramFileName();
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot counts only after the last slash. "/opt/vemba.exe" gives "/opt/vemba.hlp", while
  // "/opt/v1.2/vemba" keeps its folder name and gives "/opt/v1.2/vemba.hlp".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + ".hlp";
}

}  // namespace vemba
