#pragma once
// The local player of the sound and media requests of the messaging
// commands (the CTCP unit's PlayMedia): Requester is the own nick, File the
// name as the command gave it.

#include <functional>
#include <string>

namespace vemba {

class TServerWindow;

using TPlayMediaHook =
    std::function<void(TServerWindow& Server, const std::string& Requester, std::string& File)>;
void SetPlayMediaHook(TPlayMediaHook Hook);

// A file name with ".wav" appended when it has no extension.
std::string WithSoundExtension(const std::string& File);

}  // namespace vemba
