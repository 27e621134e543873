#pragma once
// Link files: small text files that name a server and a channel. Each line
// is a key word (compared with case), blanks and a value, the rest of the
// line: SERVER (the host), TITLE (a text for the join notice), PORT and
// CHANNEL (the channel name without its leading "#"). A later line
// overrides an earlier one; other lines are ignored.

#include <string>

namespace vemba {

class TStringList;

struct TLinkFile {
  std::string Server;
  std::string Title;
  std::string Port = "6667";
  std::string Channel;

  bool operator==(const TLinkFile&) const = default;
};

// Fills Link from the lines of a link file.
void ParseLinkLines(const TStringList& Lines, TLinkFile& Link);
// False (Link untouched) when no such file exists; raises EFOpenError when
// it exists but cannot be read.
bool ReadLinkFile(const std::string& FileName, TLinkFile& Link);

// Empty when Channel can be joined as one channel; else the Error line to
// show. A name holding "," or a blank would join several channels, and "0"
// would leave every channel; neither is ever sent.
std::string CheckJoinChannel(const std::string& Channel);
// The command that joins the channel of a link ("/JOIN #" and the name).
std::string LinkJoinCommand(const std::string& Channel);

// The notice a server window shows when a link asks it to join:
// "Joining " (or "Already attempting to join " when the channel is already
// waiting for logon), the title, and " (#channel)" when there is a channel.
std::string JoinNotice(bool AlreadyPending, const std::string& Title, const std::string& Channel);

}  // namespace vemba
