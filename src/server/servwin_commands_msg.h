#pragma once
// The interpreter's messaging commands: PRIVMSG/MSG, NOTICE, ME, DESCRIBE,
// CTCP, PING, SOUND, MEDIA, WALLOPS, AWAY/UNAWAY, QUOTE/VERBOSE,
// OPNOTICE/OPMSG and DCCMSG. Each builds at most one server line and echoes
// what it sent in the issuing window or the status view.

#include <functional>
#include <string>

namespace vemba {

class TServerWindow;

// Runs Word (upper case) with the text after it; Outgoing receives the
// server line to send (empty for none). False when Word is not one of the
// messaging commands.
bool RunMessagingCommand(TServerWindow& Server, void* Sender, const std::string& Word, const char* Rest,
                         std::string& Outgoing);
bool IsMessagingCommand(const std::string& Word);

// The local player of sound and media requests (the CTCP unit's PlayMedia):
// Requester is the own nick, File the name as the command gave it.
using TPlayMediaHook = std::function<void(TServerWindow& Server, const std::string& Requester, std::string& File)>;
void SetPlayMediaHook(TPlayMediaHook Hook);

// A file name with ".wav" appended when it has no extension.
std::string WithSoundExtension(const std::string& File);

}  // namespace vemba
