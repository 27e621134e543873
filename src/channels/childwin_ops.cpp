// The operator actions on a channel's members: entries built from the names
// list, the MODE and KICK lines of the op, voice, kick and ban actions in
// batches, the kick prompt, and the members' masks into the option lists.
// Every line goes through the server window's interpreter with this window
// as the issuing window, so a user alias of MODE or KICK takes part.

#include "channels/childwin.h"

#include "foundation/addrmask.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "server/dcc_sender.h"
#include "server/servwin.h"

#include <algorithm>

namespace vemba {

namespace {

// Turns members of the names list into entry strings of the form "@nick!user@host", in which the
// "@" marks an operator and the part from "!" on is there only when the address is known. Actions
// that send several lines work on copies, never on list items, since a line run through
// IssueWindowCommand may change the list or close the window. A false result from it ends the
// batch, and the callers then leave the window alone. Mode changes are packed several to a line,
// while KICK, WHOIS and CTCP go out one line per member.
constexpr size_t NicksPerModeLine = 6;  // operator status and voice
constexpr size_t MasksPerBanLine = 3;
constexpr size_t OpBtnItemLength = 25;

// An entry's nick: without a leading "@" and cut at "!".
std::string EntryNick(const std::string& Entry) {
  // "@nick!user@host" gives "nick". Only the first character is tested, so the "@" inside the
  // address plays no part. Without a "!" find returns npos and substr keeps the whole string.
  std::string nick = !Entry.empty() && Entry[0] == '@' ? Entry.substr(1) : Entry;
  return nick.substr(0, nick.find('!'));
}

// Reads the mark that EntryOfItem and LookupNicks put in front. An entry made from a bare nick
// therefore counts as no operator.
bool EntryIsOp(const std::string& Entry) { return !Entry.empty() && Entry[0] == '@'; }

// From + Count must not exceed the size of Args. The sign stands once and the letter Count times:
// '+', 'o' and three nicks a, b, c on #x give "/MODE #x +ooo a b c ".
std::string ModeLine(const std::string& Channel, char Sign, char Letter, const std::vector<std::string>& Args,
                     size_t From, size_t Count) {
  std::string line = "/MODE " + Channel + " " + Sign + std::string(Count, Letter) + " ";
  for (size_t i = From; i < From + Count; ++i) line += Args[i] + " ";
  return line;
}

}  // namespace

// True means that Window may still be used. After false the caller must not touch it, because the
// command may have closed or destroyed it.
bool IssueWindowCommand(TMessageWindow& Window, const std::string& Line) {
  TServerWindow& server = Window.Server();
  // Taken before the command runs: afterwards neither the server nor the window can be asked
  // directly whether it still exists.
  auto guard = server.LifeGuard();
  const TTargetWindow* self = &Window;
  server.ProcessCommand(&Window, Line);
  // The order matters. FClosing is read only once the server is known to live and the window's
  // pointer is still a registered one, otherwise this would read freed memory.
  return !guard.expired() && IsTargetWindow(self) && !Window.FClosing;
}

// MODE lines of at most PerLine arguments each; false once the window went.
static bool SendModeBatches(TMessageWindow& Window, char Sign, char Letter,
                            const std::vector<std::string>& Args, size_t PerLine) {
  // Eight nicks at six per line give one line of six and one of two. An empty list sends nothing
  // and counts as success.
  for (size_t i = 0; i < Args.size(); i += PerLine) {
    const size_t n = std::min(PerLine, Args.size() - i);
    if (!IssueWindowCommand(Window, ModeLine(Window.FTarget, Sign, Letter, Args, i, n))) return false;
  }
  return true;
}

// --- Entries -----------------------------------------------------------------------

namespace {

// Looks for "@" anywhere among the leading prefix characters, so an operator who carries another
// prefix in front of it is still found. A text made of prefixes alone gives npos, which min turns
// into the full length.
bool ItemIsOp(const TMessageWindow& W, const std::string& Text) {
  const std::string prefixes = ModeSyntaxOf(*W.FServerWindow).AllPrefixChars();
  const size_t lead = std::min(Text.find_first_not_of(prefixes), Text.size());
  return Text.substr(0, lead).find('@') != std::string::npos;
}

// Voice is read from the end of the item's text, unlike operator status, which is read from its
// front.
bool ItemIsVoiced(const std::string& Text) { return !Text.empty() && Text.back() == '+'; }

// An item without an address yields an entry without "!", which BanNicks takes as the sign that it
// must look the host up first.
std::string EntryOfItem(const TMessageWindow& W, const TNameItem& Item) {
  std::string entry = (ItemIsOp(W, Item.Text) ? "@" : "") + W.BareNick(Item.Text);
  if (Item.Address) entry += "!" + *Item.Address;
  return entry;
}

// The pointers lead into NamesList and hold only until the list changes. Callers must copy what
// they need before they issue a command or open a prompt.
std::vector<const TNameItem*> SelectedItems(const TMessageWindow& W) {
  std::vector<const TNameItem*> items;
  if (!W.IsChannel() || !W.View()) return items;
  // The view keeps its own row numbers, so each is checked against the list before it is used as
  // an index.
  for (int index : W.View()->SelectedNames())
    if (index >= 0 && index < W.NamesList.Count()) items.push_back(&W.NamesList.Item(index));
  return items;
}

}  // namespace

// Splits a comma-separated list into entries. The operator mark comes from the names list and not
// from a prefix typed in the word.
std::vector<std::string> TMessageWindow::LookupNicks(const std::string& Nicks, bool SkipUnknown) const {
  std::vector<std::string> entries;
  if (!IsChannel()) return entries;
  const std::string prefixes = ModeSyntaxOf(*FServerWindow).AllPrefixChars();
  size_t start = 0;
  // For "a,b" start runs 0, 2, 4 and the loop ends at 4, past the size of 3. When no comma is
  // left, end becomes the size, so the last word is taken too.
  while (start <= Nicks.size()) {
    const size_t end = std::min(Nicks.find(',', start), Nicks.size());
    const std::string word = Nicks.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    // A word with "!" is already a full address or a mask and passes unchanged, even when
    // SkipUnknown is set.
    if (word.find('!') != std::string::npos) {
      entries.push_back(word);
      continue;
    }
    const std::string nick = StripNickPrefix(word, prefixes);
    if (nick.empty()) continue;
    const int row = Names().Find(nick, true);
    const TNameItem* found = row >= 0 ? &NamesList.Item(row) : nullptr;
    if (found) {
      std::string entry = (ItemIsOp(*this, found->Text) ? "@" : "") + nick;
      if (found->Address) entry += "!" + *found->Address;
      entries.push_back(entry);
    } else if (!SkipUnknown) {
      entries.push_back(nick);
    }
  }
  return entries;
}

// The strings are copies, so they stay valid while commands alter the names list.
std::vector<std::string> TMessageWindow::GetSelectedEntries() const {
  std::vector<std::string> entries;
  for (const TNameItem* item : SelectedItems(*this)) entries.push_back(EntryOfItem(*this, *item));
  return entries;
}

// N counts from 1. The test for N < 1 comes first so that the cast to size_t never sees a negative
// number. On false, Nick keeps its old value.
bool TMessageWindow::GetSelectedNick(int N, std::string& Nick) const {
  const std::vector<const TNameItem*> items = SelectedItems(*this);
  if (N < 1 || size_t(N) > items.size()) return false;
  Nick = BareNick(items[size_t(N - 1)]->Text);
  return true;
}

// --- Operator status, kicks and bans -------------------------------------------------

void TMessageWindow::SetOpStatus(const std::vector<std::string>& Entries, char Sign) {
  if (!IsChannel()) return;
  std::vector<std::string> nicks;
  for (const std::string& e : Entries) {
    const std::string nick = EntryNick(e);
    // The user's own nick is left out, so selecting the whole channel for a deop does not cost the
    // user operator status.
    if (nick.empty() || nick == OwnNick()) continue;
    // Keeps only members whose status would change: with '-' those marked as operators, with '+'
    // those not marked.
    if (EntryIsOp(e) == (Sign == '-')) nicks.push_back(nick);
  }
  SendModeBatches(*this, Sign, 'o', nicks, NicksPerModeLine);
}

namespace {

bool KickWith(TMessageWindow& W, const std::vector<std::string>& Entries, const std::string& Message) {
  const std::string channel = W.FTarget;
  for (const std::string& e : Entries) {
    const std::string nick = EntryNick(e);
    if (nick.empty()) continue;
    if (!IssueWindowCommand(W, "/KICK " + channel + " " + nick + " " + Message)) return false;
  }
  return true;
}

}  // namespace

void TMessageWindow::KickNicks(const std::vector<std::string>& Entries) {
  // Uses the default reason and asks nothing; the prompts belong to KickBanClick.
  if (IsChannel()) KickWith(*this, Entries, Options().DefaultKickMsg);
}

void TMessageWindow::BanNicks(const std::vector<std::string>& Entries, int MaskType, bool Unban) {
  if (!IsChannel()) return;
  // A type outside 0 to 5 stands for the configured ban method. KickBanClick passes -1 for this.
  if (MaskType < 0 || MaskType > 5) MaskType = Options().BanMethod;
  const char sign = Unban ? '-' : '+';
  const std::string command = Unban ? "/unban" : "/ban";
  std::vector<std::string> masks, unknown;
  for (const std::string& e : Entries) {
    // The operator mark has to go first, or its "@" would pass for the one in the address in the
    // test below.
    const std::string entry = EntryIsOp(e) ? e.substr(1) : e;
    if (entry.empty()) continue;
    // "nick!user@host" is turned into a mask of the chosen type, an entry with "*" is a mask
    // already and goes out as it is, and a bare nick waits for its host.
    if (entry.find('!') != std::string::npos && entry.find('@') != std::string::npos)
      masks.push_back(entry.find('*') != std::string::npos ? entry
                                                           : MakeAddressMask(TBanMethod(MaskType), entry));
    else
      unknown.push_back(entry);
  }
  // The delayed command carries the channel and the settled mask type in its text, so a later
  // change of the ban option does not alter it.
  const std::string channel = FTarget;
  TServerWindow& server = *FServerWindow;
  if (!SendModeBatches(*this, sign, 'b', masks, MasksPerBanLine)) return;
  // The ban of a member whose address is not known runs again once the
  // WHOIS reply has given it.
  for (const std::string& nick : unknown)
    server.LookupHostCommand(
        nick, command + " " + channel + " $nick $+ ! $+ $ident $+ @ $+ $address " + std::to_string(MaskType));
}

namespace {

// The selected members grouped by whether they hold the status, each nick
// taken from the item cut to 25 characters.
void ToggleSelected(TMessageWindow& W, bool Voice) {
  // Both groups are filled before the first line is sent, since the items may be gone after it.
  std::vector<std::string> give, take;
  for (const TNameItem* item : SelectedItems(W)) {
    const std::string text = item->Text.substr(0, OpBtnItemLength);
    const bool has = Voice ? ItemIsVoiced(text) : ItemIsOp(W, text);
    const std::string nick = W.BareNick(text);
    if (nick.empty()) continue;
    (has ? take : give).push_back(nick);
  }
  const char letter = Voice ? 'v' : 'o';
  // Nothing is taken if the window went while status was being given.
  if (SendModeBatches(W, '+', letter, give, NicksPerModeLine))
    SendModeBatches(W, '-', letter, take, NicksPerModeLine);
}

}  // namespace

void TMessageWindow::OpBtnClick() { ToggleSelected(*this, false); }
void TMessageWindow::SetVoiceClick() { ToggleSelected(*this, true); }

void TMessageWindow::KickBanClick(bool Kick, bool Ban) {
  // Settled before any prompt, so the action meets the members selected at the click, whatever
  // happens to the selection meanwhile.
  const std::vector<std::string> entries = GetSelectedEntries();
  if (entries.empty()) return;
  const OptionsRecord& options = Options();
  // Serves as the text offered in the prompt and, when there is no prompt, as the reason itself.
  std::string message = options.DefaultKickMsg;
  auto guard = FServerWindow->LifeGuard();
  const TTargetWindow* self = this;
  auto gone = [&] { return guard.expired() || !IsTargetWindow(self) || FClosing; };
  if (Kick) {
    const std::string channel = FTarget;
    bool go = true;
    // The prompt for a reason takes the place of the yes/no question when both options are set.
    // With neither set the kick goes ahead unasked.
    if (options.KickPrompt)
      go = Prompts().InputQuery(
          "Kick", "Enter the reason for kicking the selected user(s) from " + channel + "...", message);
    else if (options.KickConfirm)
      go = Prompts().MessageBox("Are you sure you want to kick the selected user(s) from " + channel + "?",
                                "Kick", MB_YESNO | MB_ICONQUESTION) == IDYES;
    // The prompt runs the message loop: the window may have gone meanwhile.
    if (!go || gone()) return;
  }
  // Status is removed first, then the ban is set, and the kick comes last, so that a kicked member
  // cannot rejoin before the ban stands.
  if (Ban && options.DeopOnBan) {
    DeopNicks(entries);
    if (gone()) return;
  }
  if (Ban) {
    BanNicks(entries, -1, false);
    if (gone()) return;
  }
  // Goes to KickWith directly because KickNicks would put the default reason in place of the one
  // typed.
  if (Kick) KickWith(*this, entries, message);
}

TMessageWindow::TSelectionCaptions TMessageWindow::SelectionCaptions() const {
  TSelectionCaptions c;
  const std::vector<const TNameItem*> items = SelectedItems(*this);
  // Without this return, zero of zero members would count as all of them and the captions would
  // read "Take".
  if (items.empty()) return c;
  c.Any = true;
  auto caption = [&](auto Has, const char* Word) {
    size_t with = 0;
    for (const TNameItem* item : items) with += Has(item->Text) ? 1 : 0;
    // With three members selected, three operators give "Take Ops", none gives "Give Ops" and one
    // or two give "Toggle Ops". This matches ToggleSelected, which flips each member separately.
    const char* verb = with == items.size() ? "Take " : with == 0 ? "Give " : "Toggle ";
    return verb + std::string(Word);
  };
  c.OpCaption = caption([this](const std::string& t) { return ItemIsOp(*this, t); }, "Ops");
  c.VoiceCaption = caption(ItemIsVoiced, "Voice");
  return c;
}

// --- The option lists ------------------------------------------------------------------

namespace {

struct TOptionListWords {
  const char *Title, *Name;
};

// Returns the record's own pointer and creates the list on first use, so the caller never gets a
// null list.
TOptionList& OptionListOf(OptionsRecord& O, TMessageWindow::TOptionListKind Kind) {
  using K = TMessageWindow::TOptionListKind;
  TOptionList& list = Kind == K::Ignore    ? O.IgnoreList
                      : Kind == K::Protect ? O.ProtectList
                      : Kind == K::AutoOp  ? O.AutoOpList
                                           : O.NotifyList;
  if (!list) list = std::make_shared<TStringList>();
  return list;
}

}  // namespace

void TMessageWindow::AddToOptionList(TOptionListKind Kind) {
  // Indexed by the number of the kind, so the rows must keep the order of the enumerators.
  static constexpr TOptionListWords Words[] = {
      {"Ignore", "ignore"}, {"Protect", "protection"}, {"Auto Op", "auto op"}, {"Notify", "notification"}};
  const TOptionListWords& words = Words[int(Kind)];
  // A copy of what is needed from each item: the WHOIS and the prompt below can change the names
  // list during the loop.
  struct TMember {
    std::string Nick;
    std::optional<std::string> Address;
  };
  std::vector<TMember> members;
  for (const TNameItem* item : SelectedItems(*this)) members.push_back({BareNick(item->Text), item->Address});
  TServerWindow& server = *FServerWindow;
  auto guard = server.LifeGuard();
  const TTargetWindow* self = this;
  for (const TMember& m : members) {
    // The prompt below runs the message loop: the window may have gone.
    if (guard.expired() || !IsTargetWindow(self) || FClosing) return;
    if (m.Nick.empty()) continue;
    // The user's own nick goes into none of the lists, but only the protect list says so.
    if (SameText(m.Nick, server.FNick)) {
      if (Kind == TOptionListKind::Protect)
        server.DisplayMessage(std::string(1, mtError) + "You can not add yourself to the protection list.");
      continue;
    }
    std::string mask;
    if (m.Address) {
      // The nick is left open, so the entry still fits after the member changes nick.
      mask = "*!" + *m.Address;
    } else {
      // The reply is not awaited. The mask for this round is built from the nick alone, with user
      // and host left open.
      if (!IssueWindowCommand(*this, "/WHOIS " + m.Nick)) return;
      mask = m.Nick + "!*@*";
    }
    if (Kind == TOptionListKind::Protect) server.FOptions.prEnabled = true;
    TOptionList list = OptionListOf(server.FOptions, Kind);  // held across the prompt
    bool matched = false;
    // The stored entry is the pattern, so a wider mask already in the list also counts as a match.
    for (int i = 0; i < list->Count() && !matched; ++i) matched = MatchAddress((*list)[i], mask, true);
    if (matched) {
      server.DisplayMessage(std::string(1, mtError) + "A matching mask for " + m.Nick +
                            " is already in the " + words.Name + " list");
      continue;
    }
    // The notify list is offered the bare nick, the others the mask. The user may edit the text
    // before it is added.
    std::string text = Kind == TOptionListKind::Notify ? m.Nick : mask;
    // Cancelling ends the whole run, and the remaining members are not asked about.
    if (!Prompts().InputQuery(words.Title,
                              std::string("Add the following entry to the ") + words.Name + " list.", text))
      return;
    // An emptied entry would match nothing and only clutter the list.
    if (!text.empty()) list->Add(text);
  }
}

// --- Commands per member ------------------------------------------------------------------

void TMessageWindow::WhoisSelected() {
  // The temporary list lives until the loop ends, so the entries survive whatever WHOIS does to
  // the window.
  for (const std::string& e : GetSelectedEntries())
    if (!IssueWindowCommand(*this, "/WHOIS " + EntryNick(e))) return;
}

void TMessageWindow::QuerySelected() {
  std::string nick;
  if (GetSelectedNick(1, nick)) IssueWindowCommand(*this, "/QUERY " + nick);
}

void TMessageWindow::CtcpSelected(const std::string& Request) {
  for (const std::string& e : GetSelectedEntries())
    if (!IssueWindowCommand(*this, "/CTCP " + EntryNick(e) + " " + Request)) return;
}

void TMessageWindow::ChatSelected() {
  std::string nick;
  if (GetSelectedNick(1, nick)) IssueWindowCommand(*this, "/DCC CHAT " + nick);
}

void TMessageWindow::SendSelected(bool DragDrop) {
  std::string nick;
  // The result may be ignored: with nothing selected nick stays empty, and the sender opens
  // without a recipient.
  if (!DragDrop) GetSelectedNick(1, nick);
  const TDccSenderMode mode = DragDrop ? TDccSenderMode::DragDrop : TDccSenderMode::Full;
  OpenDccSender(*FServerWindow, this, nick, mode);
}

void TMessageWindow::OfferDroppedFile(const std::string& Nick, const std::string& Path,
                                      const std::string& Word) {
  if (Nick.empty() || Path.empty()) return;
  // Word picks the DCC request, so "SEND" gives "/DCC SEND nick path".
  IssueWindowCommand(*this, "/DCC " + Word + " " + Nick + " " + Path);
}

void TMessageWindow::LookupUserIP() {
  // Whole items are copied because a DNS command may change the list between two members.
  std::vector<TNameItem> items;
  for (const TNameItem* item : SelectedItems(*this)) items.push_back(*item);
  for (const TNameItem& item : items) {
    if (item.Address) {
      if (!IssueWindowCommand(*this, "/DNS " + *item.Address)) return;
    } else {
      // A member without an address is only reported, and the loop goes on to the next.
      FServerWindow->DisplayMessage(std::string(1, mtInfo) + "No user info registered for " +
                                    BareNick(item.Text));
    }
  }
}

}  // namespace vemba
