// The server message handlers of registration and logon (001, 254, 376,
// 422), the nick conflict (433), PING and the links collection; the others
// live in servwin_messages*.cpp, and those of units still to come show their
// line in the status view until their own unit takes over.

#include "server/servwin.h"

#include "foundation/utils.h"
#include "platform/prompts.h"
#include "textview/line_codes.h"

namespace vemba {

namespace {

const TCharSet PingDelims{'\0', '\r', '\n', ' '};
const TCharSet Blank{' '};

}  // namespace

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
      FLinksListings = 0;  // a new connection: no listing of the last one is under way
      FServerName = std::string(Msg.Prefix.substr(0, MaxUserHostLength));
      SetNewNick(first);
      break;
    case 254: {
      const char* count = text;
      if (!StrToIntStrict(NextToken(count, WordDelims), NetworkChannelCount)) NetworkChannelCount = 0;
      break;
    }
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
    DisplayMessage(TypeTag(mtNote) + "Attempting to log in using alternate nickname: " + FAltNick);
    return;
  }
  std::string nick = FNick;
  auto guard = LifeGuard();
  bool ok = false;
  {
    // The dialog lets other messages run: the user may close the window.
    TCommandDepth depth(*this);
    ok = Prompts().InputQuery("Nickname Conflict",
                              "Your nickname is in conflict with other users on the server. You must enter a "
                              "new unique nickname or you will be disconnected.",
                              nick);
  }
  if (!ok || ClosedMeanwhile(guard)) return;
  // The connection may be gone too.
  if (!FSocket) return;
  FNick = nick.substr(0, MaxNickLength);
  SendNickRetry();
}

bool TServerWindow::AdmitListEntry(TListCap& Cap, size_t Count) {
  std::string error;
  if (Cap.Admit(Count, error)) return true;
  if (!error.empty()) ShowError(error);
  return false;
}

void TServerWindow::BeginLinksListing() {
  if (FLinksListings++ > 0) return;  // a second /LINKS adds to the first one's lines
  FLinkLines.clear();
  FLinkLinesCap.Reset();
}

void TServerWindow::AddLinkLine(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  SkipDelimiters(cursor, Blank);
  if (AdmitListEntry(FLinkLinesCap, FLinkLines.size())) FLinkLines.emplace_front(cursor);
}

void TServerWindow::HandleLinksDone(TIrcMessage& Msg) {
  if (FLinksListings > 0) --FLinksListings;
  if (FLinksAsText)
    HandleNumeric(Msg);
  else if (!FLinksDonePending) {
    // One posted message takes every line collected until it runs.
    FLinksDonePending = true;
    PostMessage(FHandle, WM_LINKSDONE);
  }
  ServerHost().SetBusy(false);
}

void TServerWindow::LinksCompleteMessage() {
  FLinksDonePending = false;
  std::deque<std::string> lines = std::move(FLinkLines);
  FLinkLines.clear();
  FLinkLinesCap.Reset();
  if (lines.empty()) {
    DisplayMessageBreak(TypeTag(mtInfo) + "Link list is empty");
    return;
  }
  if (FView && FView->ShowLinkWindow(lines)) return;
  // Without a links tree the status view shows the servers in the order
  // they came, each without the own nick that leads its reply.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const char* cursor = line->c_str();
    NextToken(cursor, WordDelims);
    SkipDelimiters(cursor, Blank);
    DisplayMessage(std::string(TypeTag(mtInfo)) + cursor);
  }
  DisplayMessage("-");
}

}  // namespace vemba
