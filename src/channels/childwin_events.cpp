// Channel events: what JOIN, PART, QUIT, MODE, NICK, KICK, TOPIC, a channel
// NOTICE and the replies 332, 367 and 368 do to a conversation window.

#include "channels/childwin.h"

#include "foundation/utils.h"
#include "server/servwin.h"
#include "textview/txtscrol.h"

namespace vemba {

namespace {

// A blank or a colon ends the victim's nick in a KICK text, so "bob :flooding" is cut after "bob";
// WithoutColon then takes care of a colon that still leads the reason.
const TCharSet KickDelims{'\0', ' ', ':'};

std::string Typed(char Type, const std::string& Text) { return std::string(1, Type) + Text; }

// Drops one leading colon at most: ":bye" becomes "bye" and "::)" becomes ":)". An empty string
// comes back empty.
std::string WithoutColon(const std::string& S) { return !S.empty() && S[0] == ':' ? S.substr(1) : S; }

}  // namespace

void TMessageView::PostBanListEnd(TMessageWindow& Window) { Window.ShowBanList(); }

// A case reports its result through line, event and extra, and the two statements at the end print
// the line and then fire the event. A case that returns early skips both, so it must do its own
// output first.
void TMessageWindow::ProcessEvent(int Code, const std::string& Nick, const std::string& Address,
                                  const std::string& Text) {
  bool hide = true;
  std::string line, event;
  std::vector<std::string> extra;
  const std::string& channel = FTarget;
  const OptionsRecord& opt = Options();
  auto show = [&](std::string Line) {
    line = std::move(Line);
    hide = false;
  };
  switch (Code) {
    case ecJoin: {
      if (!IsChannel()) return;
      const bool own = SameText(Nick, OwnNick());
      // SplitLimit reads this address to reckon how much room the sender prefix takes in a line
      // the server passes on; until it is set, that method assumes a length.
      if (own) OwnAddressOf(*FServerWindow) = Address.substr(0, 80);
      // A nick that is listed already (a repeated JOIN) keeps its item.
      if (!own) Names().Add(Nick, Address);
      // Both checks may run commands that close this window.
      auto guard = FServerWindow->LifeGuard();
      const TTargetWindow* self = this;
      // The order of the tests matters: FClosing is a member and may be read only once the two
      // tests before it have shown that the window still exists.
      auto gone = [&] { return guard.expired() || !IsTargetWindow(self) || FClosing; };
      if (!own && FOwnOp) CheckAutoOp(Nick, Address);
      if (gone()) return;
      CheckClones(Nick, Address);
      if (gone()) return;
      if (!opt.HideJoinParts)
        show(Typed(mtJoin, StripColorCodes(Nick + " [" + Address + "] has joined " + channel)));
      event = own ? "ON JOINED" : "ON JOIN";
      break;
    }
    case ecPart: {
      if (!IsChannel()) return;
      RemoveNick(Nick);
      const std::string reason = WithoutColon(Text);
      const std::string tail = reason.empty() ? std::string() : " (" + reason + ")";
      if (!opt.HideJoinParts)
        show(Typed(mtPart, StripColorCodes(Nick + " [" + Address + "] has left " + channel + tail)));
      if (Nick != OwnNick()) event = "ON PART";
      break;
    }
    case ecQuit: {
      if (!IsChannel()) return;
      const std::string reason = WithoutColon(Text);
      // A QUIT for a nick that is not listed here ends without a line or an event.
      if (!RemoveNick(Nick)) return;
      if (!opt.HideJoinParts)
        show(Typed(mtNote, StripColorCodes(Nick + " [" + Address + "] has quit IRC (" + reason + ")")));
      if (Nick != OwnNick()) {
        event = "ON QUIT";
        extra.push_back("quitmsg=" + reason);
      }
      break;
    }
    case ecMode:
      if (!IsChannel()) return;
      NoteAddress(Nick, Address);
      ProcessMode(Nick, Address, Text);
      UpdateCaption();
      show(Typed(mtChanNotice, StripColorCodes(Nick + " sets mode: " + Text)));
      break;
    case ecNick: {
      std::string newNick = WithoutColon(Text);
      if (!IsChannel()) {
        // In a window that is not a channel only the partner's own change counts, compared with
        // exact case. The window then follows the partner to the new nick.
        if (Nick != FTarget) return;
        NoteAddress(Nick, Address);
        FTarget = newNick;
        if (FView) FView->TabRenamed();
        UpdateCaption();
        return;
      }
      int i = FindNick(Nick);
      if (i < 0) return;
      NoteAddress(Nick, Address);
      const std::string item = NamesList.Item(i).Text;
      const std::string bare = BareNick(item);
      // The member prefixes in front and the voice mark behind stay.
      const size_t at = item.find(bare);
      // With item "@bob+" and new nick "rob", bare is "bob" and at is 1, so the pieces "@", "rob"
      // and "+" give "@rob+".
      std::string renamed = item.substr(0, at) + newNick + item.substr(at + bare.size());
      // The new text can sort to another row, and Replace may delete an entry that already has the
      // new nick. The address therefore goes to the row Replace returns, not to i.
      NamesList.SetAddress(NamesList.Replace(i, renamed), Address);
      if (Nick == OwnNick() || newNick == OwnNick()) {
        show(Typed(mtChanNotice, "You are now known as " + newNick));
        UpdateHeader(newNick);
      } else {
        show(Typed(mtChanNotice, Nick + " is now known as " + newNick));
        event = "ON NICK";
        extra = {"OldNick=" + Nick, "NewNick=" + newNick};
      }
      break;
    }
    case ecKick: {
      if (!IsChannel()) return;
      std::string rest = Text;
      const std::string victim = CutFirstWord(rest, KickDelims);
      const std::string reason = WithoutColon(rest);
      if (victim != OwnNick()) {
        NoteAddress(Nick, Address);
        ProtectUser(Nick + "!" + Address, victim + "!*@*", TProtectKind::Kick);
        RemoveNick(victim);
        show(Typed(mtKick, Nick + " has kicked " + victim + " from " + channel + " (" + reason + ")"));
        break;
      }
      FJoined = false;
      // The report goes to the status line because this window is about to close. The case returns
      // by itself, so the shared ending is not reached.
      SendStatusLine(Typed(mtKick, Nick + " has kicked you from " + channel + " (" + reason + ")"), true);
      TEventResult r = FireEvent("ON KICKED", Nick, Address, "", {}, reason);
      if (r.Show != -1 && opt.AutoReJoin)
        FServerWindow->ProcessCommand(this, "/JOIN " + channel + (FKey.empty() ? "" : " " + FKey));
      // The window goes once this call has returned to the server window.
      FCloseRequested = true;
      if (FView) FView->CloseLater();
      return;
    }
    case ecTopic: {
      if (!IsChannel()) return;
      NoteAddress(Nick, Address);
      // Copied before StoreTopic overwrites FTopic, as the event passes the old topic on as
      // "lasttopic".
      const std::string previous = FTopic;
      const bool seen = FActivitySeen;
      StoreTopic(Text);
      FActivitySeen = true;
      if (seen || Nick == OwnNick())
        show(Typed(mtChanNotice, Nick + " changes topic to \"" + Text + "\""));
      else
        show(Text);
      if (Nick != OwnNick()) {
        event = "ON TOPIC";
        extra.push_back("lasttopic=" + previous);
      }
      break;
    }
    case ecNotice:
      if (Text.empty()) return;
      NoteAddress(Nick, Address);
      show(Typed(mtNotice, Nick + ": " + Text));
      if (Nick != OwnNick()) event = "ON TEXT1";
      break;
    case ecTopicReply:
      if (!IsChannel()) return;
      StoreTopic(Text);
      // The first topic reply only fills FTopic and sets the flag; a later one, or one after a
      // TOPIC event, is printed too.
      if (FActivitySeen) show(Typed(mtChanNotice, Nick + " has changed the topic to \"" + Text + "\""));
      FActivitySeen = true;
      break;
    case ecBanEntry:
      if (!IsChannel()) return;
      // The first entry of a listing creates the list and restarts its cap. The list then grows
      // until ShowBanList takes it away.
      if (!FBanList) {
        FBanList = std::make_unique<std::vector<std::string>>();
        FBanListCap.Reset();
      }
      if (std::string error; !FBanListCap.Admit(FBanList->size(), error)) {
        if (!error.empty()) AddLineStr(Typed(mtError, error));
        return;
      }
      FBanList->push_back(Text);
      return;
    case ecBanEnd:
      if (FView)
        FView->PostBanListEnd(*this);
      else
        ShowBanList();
      return;
    default:
      return;
  }
  if (!hide) AddLineStr(line);
  if (!event.empty()) FireEvent(event, Nick, Address, "", extra, "");
}

// Control codes below 32 are left out, which removes colour and style codes. The unsigned cast
// keeps bytes from 128 up, which would be negative where char is signed. At most 200 bytes are
// stored.
void TMessageWindow::StoreTopic(const std::string& Topic) {
  FTopic.clear();
  for (char c : Topic)
    if (static_cast<unsigned char>(c) >= 32) FTopic += c;
  if (FTopic.size() > 200) FTopic.resize(200);
  UpdateCaption();
}

void TMessageWindow::ShowTopic() {
  if (IsChannel()) AddLineStr(Typed(mtChanNotice, FTarget + " topic: " + FTopic));
}

void TMessageWindow::ShowBanList() {
  // Taking the list out first leaves FBanList null on every path, so the next ban entry starts a
  // new listing. No list and an empty list are reported alike.
  std::unique_ptr<std::vector<std::string>> list = std::move(FBanList);
  if (!IsChannel()) return;
  if (list && !list->empty()) {
    if (FView) FView->ShowBanListDialog(*list);
    return;
  }
  SendStatusLine(Typed(mtInfo, "Banlist for " + FTarget + " is empty"), true);
}

}  // namespace vemba
