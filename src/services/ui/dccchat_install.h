#pragma once
// What DCC chat, the file commands, the extension map and the DCC file
// sender window add to the program: the chat and sender hand-overs of the
// DCC commands, the FILECOPY, FILEMOVE and FILEDEL handlers, the main
// window's "Download &Extension Map..." and "&DCC File Sender..." items.
// Called once from the composition root.

#include "platform/strings.h"

class QMainWindow;

namespace vemba {

// ExtMapList: the main window's extension map, which the receive path asks
// and the editor changes.
void InstallDccChat(QMainWindow& Main, TStringList& ExtMapList);

}  // namespace vemba
