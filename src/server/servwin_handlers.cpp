// The server message handlers. The logon (001, 376, 422), the nick
// conflict (433), PING and the links collection live here in full; the
// others show their line in the status view until their own unit takes over.

#include "server/servwin.h"

#include "foundation/utils.h"
#include "platform/prompts.h"

namespace vemba {

namespace {

const TCharSet TargetDelims{'\0', ' ', ':'};
const TCharSet PingDelims{'\0', '\r', '\n', ' '};

}  // namespace

void TServerWindow::ShowRaw(const TIrcMessage& Msg) {
  std::string text = "\x10";
  if (!Msg.Nick.empty()) text.append(Msg.Nick).append(" ");
  text.append(Msg.Command).append(" ").append(Msg.Rest);
  DisplayMessage(text);
}

// Lines whose handlers are not here yet: shown as they came.
#define VEMBA_SHOW_LINE(Name) \
  void TServerWindow::Name(TIrcMessage& Msg) { ShowRaw(Msg); }
VEMBA_SHOW_LINE(HandlePrivmsg)
VEMBA_SHOW_LINE(HandleJoin)
VEMBA_SHOW_LINE(HandlePart)
VEMBA_SHOW_LINE(HandleQuit)
VEMBA_SHOW_LINE(HandleMode)
VEMBA_SHOW_LINE(HandleKick)
VEMBA_SHOW_LINE(HandleWallops)
VEMBA_SHOW_LINE(HandleTopic)
VEMBA_SHOW_LINE(HandleInvite)
VEMBA_SHOW_LINE(HandleUserMode)
VEMBA_SHOW_LINE(HandleUserhost)
VEMBA_SHOW_LINE(HandleIson)
VEMBA_SHOW_LINE(HandleAwayReply)
VEMBA_SHOW_LINE(HandleWhoisIdle)
VEMBA_SHOW_LINE(HandleListStart)
VEMBA_SHOW_LINE(HandleListEntry)
VEMBA_SHOW_LINE(HandleListEnd)
VEMBA_SHOW_LINE(HandleChannelMode)
VEMBA_SHOW_LINE(HandleCreationTime)
VEMBA_SHOW_LINE(HandleTopicReply)
VEMBA_SHOW_LINE(HandleTopicSetBy)
VEMBA_SHOW_LINE(HandleInviting)
VEMBA_SHOW_LINE(HandleWhoReply)
VEMBA_SHOW_LINE(HandleNames)
VEMBA_SHOW_LINE(HandleEndOfNames)
VEMBA_SHOW_LINE(HandleBanList)
#undef VEMBA_SHOW_LINE

void TServerWindow::HandleNick(TIrcMessage& Msg) {
  // The new nick with or without its ":" (both forms are seen on the wire).
  const char* cursor = Msg.Rest;
  SkipDelimiters(cursor, TargetDelims);
  std::string nick = NextToken(cursor, TCharSet{'\0', '\r', '\n', ' '}).substr(0, MaxNickLength);
  if (nick.empty()) {
    DisplayMessageBreak("\x07Nick change to \"" + nick + "\" was not valid. Retaining nickname.");
    return;
  }
  ShowRaw(Msg);
  if (Msg.Nick != FNick) return;
  DisplayMessageBreak("\x07You are now known as " + nick);
  SetNewNick(nick);
}

void TServerWindow::HandleNumeric(TIrcMessage& Msg) {
  const char* text = Msg.Rest;
  NextToken(text, WordDelims);
  DisplayMessage(std::string("\x10") + text);
}

void TServerWindow::HandleErrorReply(TIrcMessage& Msg) {
  const char* text = Msg.Rest;
  NextToken(text, TargetDelims);
  const char* suffix = " ";
  switch (Msg.Numeric) {
    case 473: suffix = " [ Channel is invite only ]"; break;
    case 474: suffix = " [ You have been banned ]"; break;
    case 475: suffix = " [ Channel key required ]"; break;
    default: break;
  }
  DisplayMessageBreak(std::string("\x0f") + text + suffix);
}

void TServerWindow::HandlePing(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  std::string argument = NextToken(cursor, PingDelims).substr(0, 120);
  if (!FOptions.HidePingPong) DisplayMessage("\x01*** PING, PONG ***");
  SendRaw("PONG " + argument);
}

void TServerWindow::HandleWelcome(TIrcMessage& Msg) {
  const char* text = Msg.Rest;
  std::string first = NextToken(text, WordDelims);
  DisplayPChar(text);
  switch (Msg.Numeric) {
    case 1:
      FServerName = std::string(Msg.Prefix.substr(0, MaxUserHostLength));
      SetNewNick(first);
      break;
    case 376:
    case 422:
      // A server without a message of the day ends it with 422.
      DisplayMessage("-");
      Logon();
      break;
    default:
      break;
  }
}

void TServerWindow::HandleNickInUse(TIrcMessage& Msg) {
  const char* text = Msg.Rest;
  NextToken(text, WordDelims);
  ShowError(text);
  if (FLoggedOn) return;
  if (!FAltNickTried && !FAltNick.empty()) {
    FAltNickTried = true;
    FNick = FAltNick;
    SendNickRetry();
    DisplayMessage("\x07" "Attempting to log in using alternate nickname: " + FAltNick);
    return;
  }
  std::string nick = FNick;
  if (!Prompts().InputQuery("Nickname Conflict",
                            "Your nickname is in conflict with other users on the server. You must enter a "
                            "new unique nickname or you will be disconnected.",
                            nick))
    return;
  // The dialog let other messages run: the connection may be gone.
  if (!FSocket) return;
  FNick = nick.substr(0, MaxNickLength);
  SendNickRetry();
}

void TServerWindow::AddLinkLine(TIrcMessage& Msg) { FLinkLines.emplace_back(Msg.Rest); }

void TServerWindow::HandleLinksDone(TIrcMessage& Msg) {
  if (FLinksAsText)
    HandleNumeric(Msg);
  else
    PostMessage(FHandle, WM_LINKSDONE);
  ServerHost().SetBusy(false);
}

}  // namespace vemba
