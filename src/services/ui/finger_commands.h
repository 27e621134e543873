#pragma once
// The interpreter's FINGER and DNS words, built on the finger window's
// session.

namespace vemba {

// Registers the handlers of FINGER and DNS in the server's command table.
void InstallFingerCommands();

}  // namespace vemba
