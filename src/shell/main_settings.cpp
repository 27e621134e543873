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
  std::transform(Settings.Bitmap.begin(), Settings.Bitmap.end(), Settings.Bitmap.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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

std::string MainWindowCaption(const std::string& Text) {
  if (Text.empty()) return "VEMBA32";
  return "VEMBA32 [" + Text + "]";
}

bool ColorRefToRgb(std::int32_t Color, int& Red, int& Green, int& Blue) {
  auto c = static_cast<std::uint32_t>(Color);
  if (c & 0xFF000000u) return false;
  Red = static_cast<int>(c & 0xFF);
  Green = static_cast<int>((c >> 8) & 0xFF);
  Blue = static_cast<int>((c >> 16) & 0xFF);
  return true;
}

namespace {
std::vector<std::string>& arguments() {
  static std::vector<std::string> args;
  return args;
}
std::string& helpFile() {
  static std::string file = "Vemba32.hlp";
  return file;
}
}  // namespace

const std::vector<std::string>& CommandLineArguments() { return arguments(); }
void SetCommandLineArguments(std::vector<std::string> Arguments) { arguments() = std::move(Arguments); }

const std::string& ApplicationHelpFile() { return helpFile(); }
void SetApplicationHelpFile(const std::string& FileName) { helpFile() = FileName; }

std::string ProgramHelpFile() {
  std::string path = ProgramFileName();
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + ".hlp";
}

}  // namespace vemba
