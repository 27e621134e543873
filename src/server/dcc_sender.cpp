// The seam to the DCC file sender window.

#include "server/dcc_sender.h"

namespace vemba {
namespace {

TDccSenderHook& Hook() {
  static TDccSenderHook hook;
  return hook;
}

}  // namespace

void SetDccSenderHook(TDccSenderHook H) { Hook() = std::move(H); }

bool OpenDccSender(TServerWindow& Server, void* Window, const std::string& Nick, TDccSenderMode Mode) {
  if (!Hook()) return false;
  auto hook = Hook();
  hook(Server, Window, Nick, Mode);
  return true;
}

bool DccSenderInstalled() { return bool(Hook()); }

}  // namespace vemba
