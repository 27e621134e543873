#pragma once
// The main window's server-window registry: creating server windows from
// the connection dialog, a profile, a link file and the auto-connect list;
// finding them by network or by server host; and the start-up connections.
//
// Nothing here touches a widget. The main window plugs in through
// TMainConnHost: it runs the connection dialog, makes the server window (a
// form, or in tests a plain TServerWindow), and says which windows sit in
// its frame and which are torn off. Every default works without widgets, so
// the logic runs and is tested alone.

#include "server/connect.h"
#include "server/servwin.h"

#include <memory>
#include <string>
#include <vector>

namespace vemba {

// True once a connection of any kind was started (link file, dialog,
// profile, auto-connect list); from then on the start message opens
// nothing. False when the main window is created.
extern bool ConnectionStarted;

// What a new server window takes from the connection dialog once it
// closed with OK (or, for an automatic connection, once the profile was
// loaded into it): the profile file, the server entries and networks of
// its lists, and the [User] values of its controls (ServerPref is the
// server combo's text, NetworkPref the network combo's).
struct TConnectionSettings {
  std::string ProfileFile;  // "" is the default profile
  std::vector<std::string> ConnectionItems;
  std::vector<std::string> NetworkItems;
  TUserSection User;
};

// The profile loaded the way the connection dialog loads it: [User] of
// ProfileFile (the default profile when empty), the networks of
// "servers.ini", and the server entries of the profile's network.
TConnectionSettings LoadConnectionSettings(const std::string& ProfileFile);

// The main window's side of the registry.
class TMainConnHost {
 public:
  virtual ~TMainConnHost() = default;
  // Creates a connection dialog, loads ProfileFile into it (when not
  // empty; otherwise it holds the default profile) and, when Show, shows
  // it modally. False when the user cancelled the shown dialog. The
  // default loads the profile without a dialog and refuses to show one.
  virtual bool RunConnectionDialog(const std::string& ProfileFile, bool Show, TConnectionSettings& Settings);
  // Creates a server window owned by the main window, not yet initialised
  // (the registry fills its fields and calls InitServerWindow). Raises on
  // failure. The default makes a plain window that this host keeps.
  virtual TServerWindow* MakeServerWindow(const std::string& ProfileFile);
  // A new window took Settings: its form shows the network list and text.
  virtual void ShowSettings(TServerWindow& Server, const TConnectionSettings& Settings) {
    (void)Server, (void)Settings;
  }
  // Tiles the windows of the frame (the AutoTile option of a new window).
  virtual void TileWindows() {}
  // Brings a server window to the front.
  virtual void BringToFront(TServerWindow& Server) { (void)Server; }
  // The server windows in the frame and those torn off, each oldest first.
  // The defaults: every server window is in the frame, none torn off.
  virtual std::vector<TServerWindow*> FrameServerWindows() const;
  virtual std::vector<TServerWindow*> TornOffServerWindows() const { return {}; }

  // The windows the default MakeServerWindow made.
  std::vector<std::unique_ptr<TServerWindow>> OwnedWindows;
};
void SetMainConnHost(TMainConnHost* Host);  // null: the default
TMainConnHost& MainConnHost();

// --- The registry ---------------------------------------------------------------

// A server window from the dialog's values; "Error creating server window"
// when a step fails, and the window as far as it was made (none when it
// could not be created at all).
TServerWindow* CreateServerWindow(const TConnectionSettings& Settings);

// A new connection from the dialog (shown unless Automatic) or from
// ProfileFile (a name without a folder lies in the program's folder). The
// window connects when the profile's Auto Connect box is set.
void NewConnection(bool Automatic, const std::string& ProfileFile);

// The first server window of the frame, else the first torn-off one.
TServerWindow* FirstServerWindow();
// The server window of the frame on Network, or whose server is Host;
// both compared without regard to case. Empty names match no window.
TServerWindow* FindServerByName(const std::string& Network);
TServerWindow* FindServerByHost(const std::string& Host);

// Brings up the window of Host (making one on Host:Port when there is
// none) and joins #Channel there: at once when it is logged on, else at
// logon. An idle window connects.
void ConnectAndJoin(const std::string& Host, const std::string& Port, const std::string& Title,
                    const std::string& Channel);

// Opens a link file; a missing file does nothing.
void OpenLinkFile(const std::string& FileName);

// A link file handed over by a second start: "<name> not found" when it is
// missing, else OpenLinkFile.
void WMOpenLinkFile(const std::string& FileName);

// The start message: the first command-line argument is opened as a link
// file, or else "autoconn.irc" connects each profile it lists; once only.
void WMStartup(const std::vector<std::string>& Arguments);

}  // namespace vemba
