// Incoming text and window output: messages, notices, actions and sound
// lines through ProcessText; every shown line through AddLine/AddLineStr.

#include "channels/childwin.h"

#include "platform/prompts.h"
#include "server/servwin.h"

namespace vemba {

// The type byte mtNormal comes first, in front of any ccHilite, and a highlighted line carries
// ccHilite on both ends. Nick "bob" with text "hi" gives mtNormal, ccHilite, "<bob> hi", ccHilite;
// with the own nick hidden the prefix shrinks to ">".
std::string TMessageWindow::ComposeHilite(const std::string& Nick, const std::string& Text,
                                          bool Highlight) const {
  const std::string h = Highlight ? std::string(1, ccHilite) : std::string();
  const bool hidden = Options().HideOwnNick && Nick == OwnNick();
  const std::string prefix = hidden ? h + ">" : h + "<" + Nick + ">";
  return std::string(1, mtNormal) + prefix + " " + Text + h;
}

void TMessageWindow::ProcessText(int Code, const std::string& Nick, const std::string& Address,
                                 const std::string& Text) {
  // Stays 0 for ecPrivmsg, whose type byte comes from ComposeHilite instead.
  char type = 0;
  std::string event;
  switch (Code) {
    case ecPrivmsg:
      event = "ON TEXT";
      break;
    case ecNotice:
      type = mtNotice;
      event = "ON NOTICE";
      break;
    case ecOpNotice:
      type = mtWallop;
      event = "ON NOTICE";
      break;
    case ecAction:
    case ecActionOther:
      type = mtAction;
      event = "ON ACTION";
      break;
    // No event name is set, so sound lines never reach FireEvent.
    case ecSound:
      type = mtMedia;
      break;
    default:
      return;
  }
  // Only messages and notices are dropped when empty; an action or sound without text still shows
  // its nick.
  if ((Code == ecPrivmsg || Code == ecNotice || Code == ecOpNotice) && Text.empty()) return;
  if (Code == ecPrivmsg && FKind == TWindowKind::NonDedicated) AddRecentTarget(RecentTargets(), Nick);
  NoteAddress(Nick, Address);
  const OptionsRecord& opt = Options();
  const bool own = Nick == OwnNick();
  std::string line;
  if (Code == ecPrivmsg) {
    bool highlight = (own && opt.hlEnabled) || IsHighlightText(opt, Text);
    if (highlight && opt.hlbeep) Prompts().Beep();
    line = ComposeHilite(Nick, Text, highlight);
  } else {
    line = std::string(1, type) + Nick + (Code == ecNotice || Code == ecOpNotice ? ": " : " ") + Text;
  }
  // The user's own lines fire no event, so no handler can hide them.
  if (own) event.clear();
  if (Code == ecPrivmsg && !own) FActivitySeen = true;
  bool shown = true;
  if (!event.empty()) {
    TEventResult r = FireEvent(event, Nick, Address, "", {}, Text);
    // A Show of 0 leaves the line visible. A negative one hides the line only: the beep and
    // FActivitySeen came earlier, and addresses in the text are still caught below.
    if (r.Show < 0) shown = false;
    if (r.Show > 0) shown = true;
  }
  if (shown) AddLine(line);
  if (Code == ecPrivmsg || Code == ecNotice || Code == ecActionOther) CatchUrlsOf(Text);
}

namespace {

// Without a view the window counts as active, so it is neither marked nor beeps. In an active
// window of a background application FNewText stays false, so each further line calls TabsChanged
// again. PChar adds the beep for that same case.
void NoteOutput(TMessageWindow& W, bool PChar) {
  TMessageView* view = W.View();
  const bool active = view ? view->IsActiveForm() : true;
  const bool appActive = view ? view->ApplicationActive() : true;
  if (!W.FNewText && (!active || !appActive)) {
    W.FNewText = !active;
    if (view) view->TabsChanged();
  }
  if (W.Options().BeepOnInactive && (!active || (PChar && !appActive))) Prompts().Beep();
}

}  // namespace

// The log is written even when there is no view.
void TMessageWindow::AddLine(const std::string& Line) {
  NoteOutput(*this, true);
  if (FView) FView->AddLine(Line, true);
  WriteLog(Line);
}

void TMessageWindow::AddLineStr(const std::string& Line) {
  NoteOutput(*this, false);
  if (FView) FView->AddLine(Line, false);
  WriteLog(Line);
}

}  // namespace vemba
