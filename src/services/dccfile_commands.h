#pragma once
// The interpreter's file commands: FILECOPY and FILEMOVE (source and
// destination, relative to the current folder), FILEDEL ([-q] path, after
// a confirmation unless -q).

#include "server/servwin_commands.h"

namespace vemba {

void FileCopyCommand(TCommandCall& Call);  // FILECOPY and FILEMOVE
void FileDelCommand(TCommandCall& Call);

// Registers the three words' handlers.
void RegisterFileCommands();

}  // namespace vemba
