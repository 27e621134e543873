/*
 * Server windows are made, found and connected here, with the widget work left to the current
 * TMainConnHost. A dialog or profile is loaded into TConnectionSettings, CreateServerWindow copies
 * that into a window's fields and initialises it, and the caller then decides whether to connect.
 * Link files take the same path through ConnectAndJoin unless a window for their host is already
 * in the frame. ConnectionStarted is shared by these routes and keeps WMStartup from acting once
 * one of them has run. Channels to join must be queued in FPendingJoins before the connection is
 * started.
 */
#include "server/mainconn.h"

#include "foundation/utils.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "server/autoconn.h"
#include "server/linkfile.h"
#include "server/servwin.h"
#include "textview/line_codes.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace vemba {

bool ConnectionStarted = false;

namespace {

TMainConnHost DefaultConnHost;
// Never null: SetMainConnHost puts the default host back when it is given null. The pointer does
// not own its host, so an installed host must stay alive until it is replaced.
TMainConnHost* CurrentConnHost = &DefaultConnHost;

const char* const AppTitle = "VEMBA32";

std::vector<std::string> ListOf(const TStringList& List) {
  std::vector<std::string> out;
  for (int i = 0; i < List.Count(); ++i) out.push_back(List[i]);
  return out;
}

TServerWindow* FirstMatch(const std::vector<TServerWindow*>& Windows, const std::string& Wanted,
                          std::string TServerWindow::*Field) {
  // Without this test an empty name would match the first window whose field is still empty.
  if (Wanted.empty()) return nullptr;
  for (TServerWindow* w : Windows)
    if (SameText(w->*Field, Wanted)) return w;
  return nullptr;
}

bool IsPendingJoin(const TServerWindow& Server, const std::string& Channel) {
  return std::any_of(Server.FPendingJoins.begin(), Server.FPendingJoins.end(),
                     [&](const std::string& c) { return SameText(c, Channel); });
}

// A window that neither has nor is building a connection. A window that is
// registered but waits for the end of the MOTD is not idle: connecting it
// again would drop that connection.
bool IsIdle(const TServerWindow& Server) {
  return !Server.FLoggedOn && !Server.FConnecting && !Server.FRegistered && !Server.FSocksPending;
}

void ShowErrorLine(TServerWindow& Server, const std::string& Text) {
  Server.DisplayMessage(TypeTag(mtError) + Text);
}

// A file that exists but cannot be read is reported by name, and the
// program goes on.
template <typename F>
void ReportingFailures(const std::string& FileName, F&& Work) {
  // Only exceptions derived from std::exception are reported; others pass through to the caller.
  try {
    Work();
  } catch (const std::exception& e) {
    Prompts().MessageBox("Cannot read " + FileName + ": " + e.what(), AppTitle, MB_OK | MB_ICONERROR);
  }
}

// Only the space character counts as blank here, so a line holding a tab is not blank. An empty
// line is.
bool IsBlankLine(const std::string& Line) { return Line.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// --- Host ------------------------------------------------------------------------

TConnectionSettings LoadConnectionSettings(const std::string& ProfileFile) {
  TConnectionSettings s;
  // As the dialog does: the window works on the default profile by name.
  s.ProfileFile = ProfileFileOrDefault(ProfileFile);
  s.User = ReadUserSection(s.ProfileFile);
  TStringList list;
  ReadServerEntries(s.User.NetworkPref, list);
  s.ConnectionItems = ListOf(list);
  ReadNetworkNames(list);
  s.NetworkItems = ListOf(list);
  // A profile that names no network takes the first one known; when there are none, the name stays
  // empty.
  if (s.User.NetworkPref.empty() && !s.NetworkItems.empty()) s.User.NetworkPref = s.NetworkItems.front();
  return s;
}

bool TMainConnHost::RunConnectionDialog(const std::string& ProfileFile, bool Show,
                                        TConnectionSettings& Settings) {
  // Settings is filled in even when the answer is false. With this host, a NewConnection that is
  // not automatic therefore ends without making a window.
  Settings = LoadConnectionSettings(ProfileFile);
  return !Show;
}

TServerWindow* TMainConnHost::MakeServerWindow(const std::string& ProfileFile) {
  OwnedWindows.push_back(std::make_unique<TServerWindow>(ProfileFile));
  // The window lies on the heap, so the pointer stays valid when OwnedWindows grows. It ends with
  // this host or when its entry is removed.
  return OwnedWindows.back().get();
}

std::vector<TServerWindow*> TMainConnHost::FrameServerWindows() const {
  return TServerWindow::ServerWindows();
}

void SetMainConnHost(TMainConnHost* Host) { CurrentConnHost = Host ? Host : &DefaultConnHost; }
TMainConnHost& MainConnHost() { return *CurrentConnHost; }

// --- Creating --------------------------------------------------------------------

TServerWindow* CreateServerWindow(const TConnectionSettings& Settings) {
  // Declared outside the try block so that a failure after MakeServerWindow still returns the
  // window; only a failure to make it gives null.
  TServerWindow* w = nullptr;
  try {
    w = MainConnHost().MakeServerWindow(Settings.ProfileFile);
    // A host that returns null is treated like one that throws: both end in the same message.
    if (!w) throw std::runtime_error("no window");
    w->ConnectionItems = Settings.ConnectionItems;
    w->ConnectionText = Settings.User.ServerPref;
    w->NetworkText = Settings.User.NetworkPref;
    w->FNick = Settings.User.Nick1.substr(0, MaxNickLength);
    w->FAltNick = Settings.User.Nick2.substr(0, MaxNickLength);
    w->FModeInvisible = Settings.User.ModeInvisible;
    w->FModeWallops = Settings.User.ModeWallops;
    w->FModeServerMsg = Settings.User.ModeServerMsg;
    w->FModeOper = false;
    // The user name is what stands before the "@", at most 20 characters: with "@" at index 5 it
    // is the first 5 characters, with "@" at index 25 the first 20. Without an "@" it is empty.
    const size_t at = Settings.User.EMail.find('@');
    w->FUserName =
        at == std::string::npos ? std::string() : Settings.User.EMail.substr(0, std::min<size_t>(at, 20));
    w->FRealName = Settings.User.Name.substr(0, 80);
    w->FPassword = Settings.User.Password.substr(0, 45);
    // The fields above are filled first, so that they are in place when the window initialises
    // itself.
    w->InitServerWindow();
    MainConnHost().ShowSettings(*w, Settings);
    // The options are known once the window has read its profile.
    if (w->RuntimeOptions().AutoTile) MainConnHost().TileWindows();
  } catch (const std::exception&) {
    Prompts().MessageBox("Error creating server window", AppTitle, MB_OK | MB_ICONERROR);
  }
  return w;
}

void NewConnection(bool Automatic, const std::string& ProfileFile) {
  // Set before anything can fail, so a refused profile or a cancelled dialog also counts as a
  // start.
  ConnectionStarted = true;
  std::string profile = ProfileFile;
  // An empty name stays empty, because it stands for the default profile; qualifying it would make
  // a path of it.
  if (!profile.empty()) QualifyFileName("", profile);
  // A connection that shows no dialog refuses here what the dialog would.
  if (const std::string problem = Automatic ? CheckProfilePath(profile) : ""; !problem.empty()) {
    Prompts().MessageBox(problem, AppTitle, MB_OK | MB_ICONERROR);
    return;
  }
  TConnectionSettings settings;
  // The host's answer matters only when the dialog was shown. An automatic connection goes on with
  // the settings whatever the host returns.
  if (!MainConnHost().RunConnectionDialog(profile, !Automatic, settings) && !Automatic) return;
  TServerWindow* w = CreateServerWindow(settings);
  if (!w) return;
  // A listed profile that is gone would otherwise open an empty window
  // without a word.
  if (!profile.empty() && FileSizeOf(profile) < 0) ShowErrorLine(*w, "Profile " + profile + " not found");
  // InitServerWindow and ShowSettings have run since this text was first set. Setting it again
  // makes sure that the connect below starts from the profile's server.
  w->ConnectionText = settings.User.ServerPref;
  if (settings.User.AutoConnect) w->ConnectBtnClick();
}

// --- Finding ---------------------------------------------------------------------

TServerWindow* FirstServerWindow() {
  std::vector<TServerWindow*> windows = MainConnHost().FrameServerWindows();
  if (!windows.empty()) return windows.front();
  windows = MainConnHost().TornOffServerWindows();
  return windows.empty() ? nullptr : windows.front();
}

TServerWindow* FindServerByName(const std::string& Network) {
  return FirstMatch(MainConnHost().FrameServerWindows(), Network, &TServerWindow::FNetworkName);
}

TServerWindow* FindServerByHost(const std::string& Host) {
  return FirstMatch(MainConnHost().FrameServerWindows(), Host, &TServerWindow::FServerHost);
}

// --- Link files ------------------------------------------------------------------

void ConnectAndJoin(const std::string& Host, const std::string& Port, const std::string& Title,
                    const std::string& Channel) {
  ConnectionStarted = true;
  std::string channel = Channel;
  const std::string problem = channel.empty() ? std::string() : CheckJoinChannel(channel);

  // An empty Host finds no window, so such a link goes on to the new window below.
  TServerWindow* w = FindServerByHost(Host);
  if (w) {
    MainConnHost().BringToFront(*w);
    // A refused channel does not stop the link: the error is shown, the channel is dropped, and
    // the window is still brought up and connected when idle.
    if (!problem.empty()) {
      ShowErrorLine(*w, problem);
      channel.clear();
    }
    // The notice is made before the channel is queued below. In the other order IsPendingJoin
    // would find the channel just added and report it as already waiting.
    w->DisplayMessage("\x01" + JoinNotice(!channel.empty() && IsPendingJoin(*w, channel), Title, channel));
    if (!channel.empty()) {
      if (w->FLoggedOn)
        w->ProcessCommand(w, LinkJoinCommand(channel));
      else
        w->FPendingJoins.push_back(channel);
    }
    // This comes after the queueing, so the channel is already in FPendingJoins when the
    // connection starts.
    if (IsIdle(*w)) w->ConnectBtnClick();
    return;
  }

  // A new window starts from the default profile; it takes the link's
  // server and port and connects, so that the link does what it names. A
  // link without a server keeps the profile's server and waits.
  TConnectionSettings settings;
  // The answer is ignored because no dialog is shown that could be cancelled.
  MainConnHost().RunConnectionDialog("", false, settings);
  w = CreateServerWindow(settings);
  if (!w) return;
  if (!problem.empty()) {
    ShowErrorLine(*w, problem);
    channel.clear();
  }
  w->DisplayMessage("\x01" + JoinNotice(false, Title, channel));
  if (!channel.empty()) w->FPendingJoins.push_back(channel);
  if (Host.empty()) return;
  // A link without a port gets 6667. The text replaces the profile's server before the connect,
  // which does not depend on the profile's AutoConnect setting.
  w->ConnectionText = Host + ":" + (Port.empty() ? std::string("6667") : Port);
  w->ConnectBtnClick();
}

void OpenLinkFile(const std::string& FileName) {
  TLinkFile link;
  // When nothing was read, ConnectAndJoin is not called and ConnectionStarted stays as it was.
  if (!ReadLinkFile(FileName, link)) return;
  ConnectAndJoin(link.Server, link.Port, link.Title, link.Channel);
}

void WMOpenLinkFile(const std::string& FileName) {
  // A negative size stands for a file that is not there; an existing empty file has size 0 and is
  // passed on.
  if (FileName.empty() || FileSizeOf(FileName) < 0) {
    Prompts().MessageBox(FileName + " not found", AppTitle, MB_OK);
    return;
  }
  ReportingFailures(FileName, [&] { OpenLinkFile(FileName); });
}

// --- Start-up --------------------------------------------------------------------

void WMStartup(const std::vector<std::string>& Arguments) {
  if (ConnectionStarted) return;
  if (!Arguments.empty()) {
    std::string file = Arguments.front();
    QualifyFileName("", file);
    ReportingFailures(file, [&] { OpenLinkFile(file); });
    // Once an argument is given, the auto-connect list is not read, even when the link file could
    // not be opened.
    return;
  }
  // NewConnection sets this too, but an empty list would never reach it.
  ConnectionStarted = true;
  TStringList profiles;
  // After a reported failure the loop below still runs over whatever the list holds.
  ReportingFailures(AutoConnFileName(), [&] { ReadAutoConnProfiles(AutoConnFileName(), profiles); });
  // A profile is the whole line, blanks and all; a line of blanks names none.
  for (int i = 0; i < profiles.Count(); ++i)
    if (!IsBlankLine(profiles[i])) NewConnection(true, profiles[i]);
}

}  // namespace vemba
