#pragma once
// What the messaging commands share with the CTCP unit.

#include <string>

namespace vemba {

// A file name with ".wav" appended when it has no extension.
std::string WithSoundExtension(const std::string& File);

}  // namespace vemba
