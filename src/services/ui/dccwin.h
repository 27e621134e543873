#pragma once
// The DCC transfer windows: the receive and send windows that show a
// session, the confirmation of a file offer, and the rename question.

#include <string>

namespace vemba {

// Registers the DCC command and offers (InstallDccSubsystem) and shows
// their sessions and questions in these windows.
void InstallDccWindows();

// The save dialog "Rename target file" for FileName: 1 and the chosen path
// in FileName when confirmed, 2 when cancelled.
int AskRenameTarget(std::string& FileName);

}  // namespace vemba
