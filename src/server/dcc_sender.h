#pragma once
// The DCC file sender window is built above the server; the windows' menu
// items (the status view's, the names list's, the main window's) open it
// through this seam. Without a sender installed nothing opens.

#include <functional>
#include <string>

namespace vemba {

class TServerWindow;

enum class TDccSenderMode {
  Options,     // the drag-and-drop form when the option asks for it, else the full form
  StatusView,  // as Options, but the files are always offered as SEND
  Full,        // the full form
  DragDrop,    // the drag-and-drop form
};

// Window: the window whose commands offer the files (a server or
// conversation window); Nick: the target to preset, or empty.
using TDccSenderHook =
    std::function<void(TServerWindow& Server, void* Window, const std::string& Nick, TDccSenderMode Mode)>;
void SetDccSenderHook(TDccSenderHook Hook);
// False when no sender is installed.
bool OpenDccSender(TServerWindow& Server, void* Window, const std::string& Nick, TDccSenderMode Mode);
bool DccSenderInstalled();

// The drag of files from the sender's file list: the MIME format that
// carries the offer word ("SEND" or "TSEND") beside the files' URLs.
inline constexpr const char* DccOfferMimeType = "application/x-vemba-dcc-offer";

}  // namespace vemba
