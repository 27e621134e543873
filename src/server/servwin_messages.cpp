// Channel membership and the other command words a server sends: JOIN,
// PART, QUIT, NICK, KICK, MODE, TOPIC, INVITE and WALLOPS. Each hands its
// event to the conversation window it concerns (through the message
// router) or, without one, shows it in the status view.

#include "server/servwin.h"

#include "foundation/utils.h"
#include "platform/strings.h"
#include "textview/line_codes.h"

namespace vemba {

namespace {

const TCharSet BlankColon{' ', ':'};
const TCharSet NulBlank{'\0', ' '};
// A nick ends at a blank and at anything that would end a protocol line.
const TCharSet NickDelims{'\0', ' ', '\r', '\n'};
const TCharSet NickFirstDelims{'\0', ' ', '\r', '\n', ':'};

// The rest of the text up to its first CR or LF.
std::string RestOfLine(const char* Cursor) {
  const char* end = Cursor;
  while (*end != '\0' && *end != '\r' && *end != '\n') ++end;
  return std::string(Cursor, size_t(end - Cursor));
}

struct TSender {
  std::string Nick, UserHost;
  explicit TSender(const TIrcMessage& Msg) : Nick(Msg.Nick), UserHost(Msg.UserHost) {}
};

}  // namespace

void TServerWindow::HandleJoin(TIrcMessage& Msg) {
  const TSender from(Msg);
  const char* cursor = Msg.Rest;
  SkipDelimiters(cursor, ParamDelims);
  const std::string channel = NextToken(cursor, WordDelims);
  TMessageRouter& router = MessageRouter();
  if (from.Nick == FNick) {
    const TWindowMode mode = router.ActiveChildMaximized() ? TWindowMode::Maximised : TWindowMode::Normal;
    if (router.NewWindow(*this, channel, TWindowKind::Channel, mode)) {
      router.ProcessEvent(*this, channel, ecJoin, from.Nick, from.UserHost, "");
      SendRaw("MODE " + channel);
      return;
    }
    // No window could be made: the join is shown here like anyone's.
  } else {
    TRouteTarget target = router.Find(*this, channel);
    if (target.Conversation) {
      router.ProcessEvent(*this, channel, ecJoin, from.Nick, from.UserHost, "");
      return;
    }
    if (target.Server) {
      target.Server->DisplayMessageBreak(TypeTag(mtJoin) + " " + from.Nick + " " + from.UserHost);
      return;
    }
  }
  DisplayMessageBreak(TypeTag(mtJoin) + " " + from.Nick + " " + from.UserHost);
}

void TServerWindow::HandlePart(TIrcMessage& Msg) {
  const TSender from(Msg);
  const char* cursor = Msg.Rest;
  SkipDelimiters(cursor, BlankColon);
  const std::string channel = NextToken(cursor, WordDelims);
  TMessageRouter& router = MessageRouter();
  if (!router.Find(*this, channel).Conversation) {
    DisplayMessageBreak(TypeTag(mtPart) + from.Nick + " " + from.UserHost + " from " + channel);
    return;
  }
  if (from.Nick == FNick)
    router.FreeWindow(*this, channel);
  else
    router.ProcessEvent(*this, channel, ecPart, from.Nick, from.UserHost, cursor);
}

void TServerWindow::HandleQuit(TIrcMessage& Msg) {
  const TSender from(Msg);
  const char* cursor = Msg.Rest;
  SkipDelimiters(cursor, NulBlank);
  SkipColon(cursor);
  TMessageRouter& router = MessageRouter();
  if (from.Nick == FNick)
    router.FreeAllWindows(*this);
  else
    router.ProcessEventAll(*this, ecQuit, from.Nick, from.UserHost, cursor);
}

void TServerWindow::HandleNick(TIrcMessage& Msg) {
  const TSender from(Msg);
  const char* cursor = Msg.Rest;
  // One token, as 001 and JOIN take theirs: words after it never become
  // part of a window's target. RFC 1459 lets the nick come without a ":"
  // ("NICK new"); then the first word is the nick itself.
  std::string newNick = NextToken(cursor, NickFirstDelims);
  if (newNick.empty()) newNick = NextToken(cursor, NickDelims);
  newNick = newNick.substr(0, MaxNickLength);
  if (newNick.empty()) {
    DisplayMessageBreak(TypeTag(mtNote) + "Nick change to \"" + newNick +
                        "\" was not valid. Retaining nickname.");
    return;
  }
  MessageRouter().ProcessEventAll(*this, ecNick, from.Nick, from.UserHost, newNick);
  if (SameText(from.Nick, FNick)) {
    DisplayMessageBreak(TypeTag(mtNote) + "You are now known as " + newNick);
    SetNewNick(newNick);
  }
}

void TServerWindow::HandleKick(TIrcMessage& Msg) {
  const TSender from(Msg);
  const char* cursor = Msg.Rest;
  const std::string channel = NextToken(cursor, WordDelims);
  const std::string rest = RestOfLine(cursor);
  TMessageRouter& router = MessageRouter();
  if (router.Find(*this, channel).Conversation)
    router.ProcessEvent(*this, channel, ecKick, from.Nick, from.UserHost, rest);
  else
    router.Undelivered(*this, channel, 11, false, from.Nick, from.UserHost, rest);
}

void TServerWindow::HandleMode(TIrcMessage& Msg) {
  const TSender from(Msg);
  const char* cursor = Msg.Rest;
  const std::string target = NextToken(cursor, WordDelims);
  SkipColon(cursor);
  const std::string modes = cursor;
  if (SameText(target, FNick)) {
    DecodeUserMode(modes, false);
    DisplayMessageBreak(TypeTag(mtNote) + "Your client mode is modified " + modes);
    return;
  }
  TMessageRouter& router = MessageRouter();
  if (router.Find(*this, target).Conversation)
    router.ProcessEvent(*this, target, ecMode, from.Nick, from.UserHost, modes);
  else
    DisplayMessage(TypeTag(mtMode) + modes);
}

void TServerWindow::HandleTopic(TIrcMessage& Msg) {
  const TSender from(Msg);
  const char* cursor = Msg.Rest;
  const std::string channel = NextToken(cursor, WordDelims);
  SkipColon(cursor);
  const std::string topic = cursor;
  TMessageRouter& router = MessageRouter();
  if (router.Find(*this, channel).Conversation)
    router.ProcessEvent(*this, channel, ecTopic, from.Nick, from.UserHost, topic);
  else
    DisplayMessageBreak(TypeTag(mtInfo) + "Topic set for " + channel + " is: " + topic);
}

void TServerWindow::HandleInvite(TIrcMessage& Msg) {
  const TSender from(Msg);
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  SkipColon(cursor);
  const std::string channel = cursor;
  DisplayMessage(
      "\x01"
      "You have been invited to " +
      channel + " by " + from.Nick);
  const TCommandVariables extra{{"#", channel}, {"target", channel}};
  if (!MessageRouter().FireServerEvent(*this, "ON INVITE", from.Nick, from.UserHost, channel, extra, channel))
    return;
  if (!FOptions.AutoJoin) return;
  // Only one plain channel name is joined: "0" (or a list holding it) would
  // make the server part every channel, and further words would become a
  // key or more channels of the inviter's choosing.
  const bool plain = !channel.empty() && channel.find_first_of(" ,") == std::string::npos;
  if (!plain || channel[0] == '0') {
    DisplayMessageBreak(
        "\x01"
        "Auto Ignoring the invitation!");
    return;
  }
  ProcessCommand(this, "/JOIN " + channel);
}

void TServerWindow::HandleWallops(TIrcMessage& Msg) {
  const TSender from(Msg);
  const std::string text = Msg.Rest;
  if (!MessageRouter().FireServerEvent(*this, "ON WALLOPS", from.Nick, from.UserHost, "", {{"0", text}},
                                       text))
    return;
  DisplayMessage(TypeTag(mtWallop) + from.Nick + text);
}

}  // namespace vemba
