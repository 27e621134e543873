#pragma once
// The auto-connect list "autoconn.irc" in the program's folder: the
// connection profiles opened and connected when the program starts, one
// profile file name per whole line (names keep their case and blanks),
// lines ended by CR LF.

#include <string>

namespace vemba {

class TStringList;

inline const char* const AutoConnFile = "autoconn.irc";

// The full name of "autoconn.irc" in the program's folder.
std::string AutoConnFileName();

// The lines of the file, as they stand; raises EFOpenError when it exists
// but cannot be read, and reads nothing when it does not exist.
void ReadAutoConnList(const std::string& FileName, TStringList& Lines);
// Replaces the file by Lines (through a temporary file and a rename);
// raises EFCreateError when it cannot be written.
void WriteAutoConnList(const std::string& FileName, const TStringList& Lines);

// The profiles to open at start-up: every non-empty line, whole.
void ReadAutoConnProfiles(const std::string& FileName, TStringList& Profiles);

// A name can be listed when it is not empty and holds no line break (which
// would make it two entries of the file) and no NUL.
bool IsListableProfileName(const std::string& Name);

}  // namespace vemba
