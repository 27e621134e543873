#pragma once
// The DDE client's transport over the session D-Bus (QtDBus).

namespace vemba {

// Makes the DDE calls of platform/dde.h go over the session bus.
void InstallSessionBusDde();

}  // namespace vemba
