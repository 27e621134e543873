#pragma once
// Event matching: which event line of a connection's event set applies to
// the user who caused an event, and which command text it runs.
//
// An event line is "head:fields:command". The head is the event name
// ("ON TEXT", ...) after optional prefixes: "=" only in the user's own level,
// "@" only while the program's user is channel operator, "<" and ">" ignored.
// The fields depend on the event's family (EventFamily); the command is the
// rest of the line, ":" included. "ON ANY" matches every event but ON INPUT.

#include "automation/bots.h"
#include "server/automation_seam.h"

#include <string>
#include <vector>

namespace vemba {

// The fields an event's line carries before its command.
enum class TEventFamily {
  None,          // ON INCOMING, ON QUIT, ... and every unknown name
  TextChannel,   // text patterns : channel list (text family)
  Text,          // text patterns
  Channel,       // channel list
  FileChannel,   // file patterns : channel list
  CloneChannel,  // clone field : channel list
  LevelChannel,  // level comparison : channel list
  File,          // file patterns
};
TEventFamily EventFamily(const std::string& EventName);

// The field tests, each on one field of a line (exposed for the tests).
// Text patterns: ";"-separated, every one must match Text (no regard to case).
bool MatchTextPatterns(const std::string& Field, const std::string& Text);
// Channel list; TextFamily admits "?" (not in a channel) and reads "#" as
// "in a channel"; other families read "#" and "*" as any channel.
bool MatchChannelList(const std::string& Field, const std::string& Channel, bool IsChannel, bool TextFamily);
// File patterns: ";"-separated wildcard patterns, the first match decides.
bool MatchFilePatterns(const std::string& Field, const std::string& FileName);
// Clone field: "*" or (lower-cased) equal to Text.
bool MatchCloneField(const std::string& Field, const std::string& Text);
// Level comparison of the causer's level (L) with the victim's (V): "*",
// "=", ">", ">=", "<", "<=", "<>"; any other text passes, as does an empty V.
bool MatchLevelComparison(const std::string& Field, const std::string& L, const std::string& V);

// True with Command set to the command text (fields removed, not empty) of
// the line that applies. NickAddress is the causer's nick!user@host and
// Victim the affected user's (both lower-cased in place by the level
// look-up); Channel the channel or target; Text the event's text; IsChannel
// whether the event happened in a channel window, IsOp whether the program's
// user is operator there. Command is emptied first.
bool MatchEvent(std::string& NickAddress, std::string& Victim, const std::string& Channel,
                const std::string& EventName, const std::string& Text, std::string& Command, bool IsChannel,
                bool IsOp, const TEventSystemRec* EventSet);
// The same for the server's question.
bool MatchEvent(const TEventQuery& Query, std::string& Command, const TEventSystemRec* EventSet);

// One event line cut into its parts (the parser behind MatchEvent; the
// events editor and the fuzz target use it too).
struct TEventLine {
  std::string Head;       // the event name, prefixes removed
  bool OwnLevel = false;  // "="
  bool NeedsOp = false;   // "@"
  std::string Rest;       // everything after the head's ":"
};
// False when the line has no ":" after its head.
bool ParseEventLine(const std::string& Line, TEventLine& Parsed);
// Cuts the family's fields from the front of Rest into Fields; the rest is
// the command. False when a field is missing.
bool SplitEventFields(TEventFamily Family, const std::string& Rest, std::vector<std::string>& Fields,
                      std::string& Command);

}  // namespace vemba
