#pragma once
// What WM_FETCHDONE carries for a page fetched into memory, and which
// window takes the pages fetched for a conversation window (its MOTD panel
// registers one). The fetcher lives above the server; what both sides need
// of it is here.

#include "platform/messages.h"

#include <string>

namespace vemba {

class TTargetWindow;

// Handed with WM_FETCHDONE (lParam) for a page: the received bytes followed
// by 10 zero bytes, and the address. It lives while the message is handled;
// the receiver copies what it needs. For a file, lParam points to the
// target file's name (a std::string).
struct TFetchRecord {
  const std::string* Stream = nullptr;
  std::string Url;
};

// The window that receives the pages fetched for Window; NullWindow
// removes it.
void SetFetchReceiver(const TTargetWindow* Window, HWND Receiver);
// NullWindow when Window has none: its pages are dropped.
HWND FetchReceiverOf(const TTargetWindow* Window);

}  // namespace vemba
