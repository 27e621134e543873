// Arbitrary bytes as every settings file the program reads at start and per
// connection: a connection profile (options, the five lists, [User],
// [AutoExec], colours), DIVODEVE.INI ([General], [ExtMap], [HyperText],
// [SOCKS]), servers.ini and a link file. Checked: every number the readers
// hand on lies in its range, list entries are never empty, and no count,
// however large, makes a reader loop or allocate by it (the time-out of the
// fuzzer catches one that does).
#include "foundation/proxy.h"
#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "server/autoexec.h"
#include "server/connect.h"
#include "server/linkfile.h"
#include "shell/main_settings.h"
#include "server/option32.h"
#include "textview/colors.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace vemba;

namespace {

std::string Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/vemba_settings_fuzz_XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    ::setenv("VEMBA32_HOME", name, 1);
    ResetProgramFolder();
    return std::string(name) + "/";
  }();
  return folder;
}

void Put(const std::string& Path, std::string_view Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc).write(Bytes.data(), std::streamsize(Bytes.size()));
}

void CheckList(const TStringList& List) {
  for (int i = 0; i < List.Count(); ++i)
    if (List[i].empty()) std::abort();
}

void CheckFont(const std::string& FontString) {
  TFontDesc font;
  try {
    ParseFontString(FontString, font);
  } catch (const EConvertError&) {
    return;
  }
  if (!FontString.empty() && (font.Size < MinFontPointSize || font.Size > MaxFontPointSize)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static int argc = 1;
  static char name[] = "settings_fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  const std::string folder = Folder();
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  const std::string profile = folder + "profile.ini";
  for (const char* file : {"profile.ini", "DIVODEVE.INI", "SERVERS.INI", "link.vmb"})
    Put(folder + file, bytes);
  ResetProfileCache();

  OptionsRecord o;
  LoadOptions(profile, o);
  if (o.EditHeightAdj < MinEditHeightAdj || o.EditHeightAdj > MaxEditHeightAdj) std::abort();
  if (o.ScrollBufSz < 128) std::abort();
  if (o.DCCBufSize < 1 || o.ConnectTimeout < 0 || o.CTCPFloodRate < 0) std::abort();
  for (const TOptionList* l : {&o.HighlightList, &o.NotifyList, &o.IgnoreList, &o.AutoOpList, &o.ProtectList})
    CheckList(**l);
  for (const std::string* f : {&o.ServerFont, &o.ChannelFont, &o.MessageFont, &o.DccChatFont}) CheckFont(*f);
  if (SetEditHeight(&o, 16, 20, 1) > 16 + 4 + 6 + MaxEditHeightAdj) std::abort();

  TMainSettings m;
  ReadMainSettings(UtilityIniName, m);
  if (m.WallpaperLayout < 0 || m.WallpaperLayout > 2 || m.ToolbarPrefs < 0 || m.ToolbarPrefs > 2)
    std::abort();
  CheckList(m.ExtMap);
  CheckList(m.UrlPrefixes);
  if (m.UrlPrefixes.Empty()) std::abort();

  TStringList lines;
  LoadAutoExec(profile, lines);
  CheckList(lines);
  ReadIniList(profile, "NETWORKS", lines);
  if (lines.Count() > MaxIniListCount) std::abort();
  ReadNetworkNames(lines);
  CheckList(lines);
  (void)ReadUserSection(profile);
  const TColorScheme scheme = LoadColorScheme(profile);
  for (size_t i = 1; i < scheme.GlyphVariants.size(); ++i)
    if (scheme.GlyphVariants[i] < 0 || scheme.GlyphVariants[i] > 7) std::abort();
  LoadSocksSettings();
  if (SocksSettings.Userid.size() > SocksUseridMax || SocksSettings.SocksPort.size() > SocksPortMax)
    std::abort();

  TLinkFile link;
  try {
    (void)ReadLinkFile(folder + "link.vmb", link);
  } catch (const std::exception&) {
  }
  (void)CheckJoinChannel(link.Channel);
  FreeOptionLists(o);
  return 0;
}
