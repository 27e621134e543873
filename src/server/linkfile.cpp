/*
 * Reads link files into a TLinkFile through a table that pairs key words with its fields, and
 * builds the texts for joining the channel they name. ReadLinkFile loads the lines and
 * ParseLinkLines stores their values; the join functions work on plain strings and send nothing
 * themselves.
 */
#include "server/linkfile.h"

#include "foundation/utils.h"
#include "platform/strings.h"

namespace vemba {
namespace {

struct TLinkKey {
  const char* Key;
  std::string TLinkFile::*Field;
};

const TLinkKey LinkKeys[] = {
    {"SERVER", &TLinkFile::Server},
    {"TITLE", &TLinkFile::Title},
    {"PORT", &TLinkFile::Port},
    {"CHANNEL", &TLinkFile::Channel},
};

}  // namespace

void ParseLinkLines(const TStringList& Lines, TLinkFile& Link) {
  for (int i = 0; i < Lines.Count(); ++i) {
    std::string rest = Lines[i];
    const std::string key = CutFirstWord(rest, WordDelims);
    // Blanks after a value are invisible in an editor; a host, port or
    // channel name never ends in one.
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    for (const TLinkKey& k : LinkKeys)
      if (key == k.Key) Link.*k.Field = rest;
  }
}

bool ReadLinkFile(const std::string& FileName, TLinkFile& Link) {
  if (FileSizeOf(FileName) < 0) return false;
  TStringList lines;
  lines.LoadFromFile(FileName);
  // Link is filled in place, so a field that no line names keeps what it held before, such as the
  // default port.
  ParseLinkLines(lines, Link);
  return true;
}

std::string CheckJoinChannel(const std::string& Channel) {
  // The explicit length 3 keeps the NUL in the search set; without it the string would end before
  // the NUL.
  if (Channel == "0" || Channel.find_first_of(std::string(", \0", 3)) != std::string::npos)
    return "Cannot join \"" + Channel + "\": not a single channel name";
  return {};
}

std::string LinkJoinCommand(const std::string& Channel) { return "/JOIN #" + Channel; }

std::string JoinNotice(bool AlreadyPending, const std::string& Title, const std::string& Channel) {
  std::string text = AlreadyPending ? "Already attempting to join " : "Joining ";
  text += Title;
  if (!Channel.empty()) text += " (#" + Channel + ")";
  return text;
}

}  // namespace vemba
