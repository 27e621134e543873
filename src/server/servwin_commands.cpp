// The command entry. The interpreter's built-in commands come through the
// host; what it does not take runs here: the entry's checks, QUIT, and the
// fallback that sends the word and the rest of the line to the server.

#include "server/servwin.h"

#include "foundation/utils.h"
#include "server/servwin_commands_msg.h"

namespace vemba {

void TServerWindow::ExecuteCommand(void* Sender, std::string& Line) {
  if (Line.empty() || Line[0] != '/') {
    ShowError(" ***INTERNAL*** " + Line + " *** Not a Command");
    return;
  }
  if (ServerHost().ExecuteCommand(*this, Sender, Line)) return;
  const char* cursor = Line.c_str() + 1;
  std::string word = NextToken(cursor, WordDelims);
  if (word.empty()) return;
  UpperCaseAscii(word);
  std::string rest = cursor;
  std::string outgoing;
  if (RunMessagingCommand(*this, Sender, word, cursor, outgoing)) {
    if (!outgoing.empty()) SendRaw(outgoing);
    return;
  }
  if (word == "QUIT") {
    FUserQuit = true;
    outgoing = "QUIT :" + rest;
  } else {
    outgoing = word + " " + rest;
  }
  if (outgoing.size() > 512) outgoing.resize(512);
  SendRaw(outgoing);
}

}  // namespace vemba
