// The notify list: the check that asks the server which listed nicks are
// on IRC (ISON), the report of arrivals and departures from its reply
// (303), the follow-up look-ups of an arriving nick, and where the lines go.

#include "server/notify_display.h"
#include "server/servwin.h"

#include "foundation/utils.h"
#include "platform/strings.h"
#include "textview/line_codes.h"

#include <algorithm>

namespace vemba {

namespace {

TNotifyDisplay DefaultDisplay;
TNotifyDisplay* CurrentDisplay = &DefaultDisplay;

const TCharSet IsonDelims{'\0', ' ', '\r', '\n'};
constexpr size_t NotifyEntryLength = 65;

}  // namespace

void SetNotifyDisplay(TNotifyDisplay* Display) { CurrentDisplay = Display ? Display : &DefaultDisplay; }
TNotifyDisplay& NotifyDisplay() { return *CurrentDisplay; }

void TServerWindow::NotificationTimer1Timer() {
  if (!FOptions.NotifyList) return;
  std::string line = "/ISON ";
  if (!BuildIsonList(*FOptions.NotifyList, line)) return;
  FIsonByTimer = true;
  ExecuteCommand(this, line);
}

void TServerWindow::IsonRequested() {
  NotificationTimer.SetEnabled(false);
  // A reply the server never sends would otherwise end the checks for good.
  IsonReplyTimer.SetEnabled(false);
  IsonReplyTimer.SetEnabled(true);
}

void TServerWindow::HandleIson(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  SkipColon(cursor);
  IsonReplyTimer.SetEnabled(false);
  NotificationTimer.SetEnabled(FOptions.noEnabled);
  std::vector<std::string> nicks;
  while (*cursor) {
    std::string nick = NextToken(cursor, IsonDelims);
    if (!nick.empty()) nicks.push_back(std::move(nick));
  }
  if (FIsonByTimer) {
    FIsonByTimer = false;
    auto guard = LifeGuard();
    ReportNotifyChange(nicks);
    if (ClosedMeanwhile(guard)) return;
    if (!FNotifyReported && FNotifyOnline.empty())
      ShowNotifyLine(TypeTag(mtNote) + "No one in your notify list is on IRC");
    FNotifyReported = true;
    return;
  }
  bool here = false;
  for (const std::string& nick : nicks) here = ShowNotifyLine(TypeTag(mtNote) + nick + " is on IRC") || here;
  if (nicks.empty()) here = ShowNotifyLine(TypeTag(mtNote) + "No one listed in the ISON command is on IRC");
  if (here) DisplayMessage("-");
}

void TServerWindow::ReportNotifyChange(const std::vector<std::string>& Nicks) {
  std::vector<std::string> gone = FNotifyOnline;
  std::vector<std::string> arrived;
  for (const std::string& nick : Nicks) {
    auto known =
        std::find_if(gone.begin(), gone.end(), [&](const std::string& n) { return SameText(n, nick); });
    if (known != gone.end())
      gone.erase(known);
    else
      arrived.push_back(nick);
  }
  // The new state is settled before any event line runs: one may start a
  // check of its own.
  FNotifyOnline = Nicks;
  auto guard = LifeGuard();
  TCommandDepth depth(*this);
  bool shown = false;
  for (const std::string& nick : arrived) {
    const int followUp = NotifyFollowUp(nick);
    if (ClosedMeanwhile(guard)) return;
    ShowNotifyLine(TypeTag(mtNote) + nick + " is on IRC");
    shown = true;
    // With an address look-up under way, its reply raises the event with
    // the nick's real address.
    if ((followUp & 2) == 0) {
      MessageRouter().FireServerEvent(*this, "ON NOTIFY", nick, "*@*", "", {}, "");
      if (ClosedMeanwhile(guard)) return;
    }
  }
  for (const std::string& nick : gone) {
    ShowNotifyLine(TypeTag(mtNote) + nick + " has left IRC");
    shown = true;
    MessageRouter().FireServerEvent(*this, "ON NOTIFYOFF", nick, "*@*", "", {}, "");
    if (ClosedMeanwhile(guard)) return;
  }
  NotifyDisplay().UpdateNetworkLines(FNetworkName, FNotifyOnline);
  if (shown && !FOptions.NotifyRedir) DisplayMessage("-");
}

int TServerWindow::NotifyFollowUp(const std::string& Nick) {
  if (!FOptions.NotifyList) return 0;
  // The list may change under the commands sent below.
  const TOptionList list = FOptions.NotifyList;
  for (int i = 0; i < list->Count(); ++i) {
    std::string entry = (*list)[i].substr(0, NotifyEntryLength);
    int result = 0;
    if (!entry.empty() && entry[0] == '?') {
      entry.erase(0, 1);
      if (SameText(entry, Nick)) {
        ProcessCommand(this, "/WHOIS " + Nick);
        result = 1;
      }
    }
    const size_t bang = entry.find('!');
    if (bang != std::string::npos && SameText(entry.substr(0, bang), Nick)) {
      ProcessCommand(this, "/WHOIS " + Nick);
      LookupAddress(Nick, "/WHOIS", "/TRIGGER NOTIFY " + FServerHost + " $nick  $ident $+ @ $+ $address -",
                    FServerHost);
      result |= 2;
    }
    if (result != 0) return result;
  }
  return 0;
}

bool TServerWindow::ShowNotifyLine(const std::string& Text) {
  if (!FOptions.NotifyRedir) {
    DisplayMessage(Text);
    return true;
  }
  TMessageRouter& router = MessageRouter();
  const TRouteTarget current = router.WindowKind(router.CurrentWindow());
  if (current.Conversation) {
    if (current.Window) current.Window->AddLine(Text);
    return false;
  }
  if (!current.Server) return false;
  current.Server->DisplayMessage(Text);
  return current.Server == this;
}

}  // namespace vemba
