/*
 * Keeps one table, shared by the whole program, from a conversation window to the window receiving
 * its fetched pages.
 */
#include "server/fetch_record.h"

#include <unordered_map>

namespace vemba {
namespace {
std::unordered_map<const TTargetWindow*, HWND>& Receivers() {
  static std::unordered_map<const TTargetWindow*, HWND> receivers;
  return receivers;
}
}  // namespace

void SetFetchReceiver(const TTargetWindow* Window, HWND Receiver) {
  // Only this call erases an entry; the look-up leaves a dead receiver's entry in place.
  if (Receiver == NullWindow)
    Receivers().erase(Window);
  else
    Receivers()[Window] = Receiver;
}

HWND FetchReceiverOf(const TTargetWindow* Window) {
  auto it = Receivers().find(Window);
  // A receiver window that is gone takes nothing.
  return it != Receivers().end() && IsWindow(it->second) ? it->second : NullWindow;
}

}  // namespace vemba
