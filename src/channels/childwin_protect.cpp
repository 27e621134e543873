// What a channel window does on its own while the user is channel
// operator: operator status for the users of the auto-op list as they join,
// revenge on whoever kicks, deops or bans a user of the protect list, and
// the report of members joining from a host that is already on the channel.
// Each raises the user's event first, so that an event line can decide.

#include "channels/childwin.h"

#include "foundation/addrmask.h"
#include "platform/strings.h"
#include "server/servwin.h"

#include <array>

namespace vemba {

namespace {

constexpr size_t OffenderPartLength = 60;
constexpr size_t ProtectEntryLength = 80;
constexpr size_t CloneAddressLength = 100;
constexpr size_t RevengeMaskLength = 60;
constexpr std::array<const char*, 3> ProtectEventNames = {"ON KICK", "ON DEOP", "ON BAN"};

// Channel services act for the channel's owners: they are never answered.
bool IsChannelService(const std::string& Nick) { return SameText(Nick, "X") || SameText(Nick, "W"); }

// A real user's full address: a protect entry without a nick ("*!user@host")
// covers it. A mask, or a nick whose address is not known ("nick!*@*"),
// meets entries nick for nick, or every such entry would cover it.
bool IsUserAddress(const std::string& Address) {
  const size_t bang = Address.find('!');
  const size_t at = bang == std::string::npos ? bang : Address.find('@', bang);
  return bang != std::string::npos && bang > 0 && at != std::string::npos && at > bang + 1 &&
         at + 1 < Address.size() && Address.find('*') == std::string::npos;
}

// Holds the server window's ban method at Method while a check runs, and
// gives the old one back however the check ends (unless the window went).
class TBanMethodScope {
 public:
  TBanMethodScope(TServerWindow& Server, int32_t Method)
      : FServer(Server), FGuard(Server.LifeGuard()), FOld(Server.RuntimeOptions().BanMethod) {
    Server.SetRuntimeOption(&OptionsRecord::BanMethod, Method);
  }
  ~TBanMethodScope() {
    if (!FGuard.expired()) FServer.SetRuntimeOption(&OptionsRecord::BanMethod, FOld);
  }
  TBanMethodScope(const TBanMethodScope&) = delete;
  TBanMethodScope& operator=(const TBanMethodScope&) = delete;

 private:
  TServerWindow& FServer;
  std::weak_ptr<const TServerWindow> FGuard;
  int32_t FOld;
};

// Whether Window is still there to act after commands or event lines ran.
class TWindowGuard {
 public:
  explicit TWindowGuard(TMessageWindow& Window)
      : FWindow(Window), FServer(Window.Server().LifeGuard()), FSelf(&Window) {}
  bool Gone() const { return FServer.expired() || !IsTargetWindow(FSelf) || FWindow.FClosing; }

 private:
  TMessageWindow& FWindow;
  std::weak_ptr<const TServerWindow> FServer;
  const TTargetWindow* FSelf;
};

}  // namespace

std::string NickFromAddress(const std::string& Address) { return Address.substr(0, Address.find('!')); }

bool IsAutoOp(const std::string& Nick, const std::string& Address, const std::string& Entry) {
  return MatchString(AsciiUpperCase(Entry), AsciiUpperCase(Nick + "!" + Address), mmWildcard);
}

void TMessageWindow::CheckAutoOp(const std::string& Nick, const std::string& Address) {
  const OptionsRecord& options = Options();
  if (!options.opEnabled || !options.AutoOpList) return;
  // Held: the commands sent may change the options.
  const TOptionList list = options.AutoOpList;
  const std::string line = "/MODE " + FTarget + " +o " + Nick;
  for (int i = 0; i < list->Count(); ++i)
    if (IsAutoOp(Nick, Address, (*list)[i]) && !IssueWindowCommand(*this, line)) return;
}

bool TMessageWindow::IsProtected(const std::string& Address) const {
  const TOptionList& list = Options().ProtectList;
  if (!list) return false;
  const std::string address = AsciiUpperCase(Address);
  const bool strict = !IsUserAddress(address);
  for (int i = 0; i < list->Count(); ++i)
    if (MatchAddress(AsciiUpperCase((*list)[i].substr(0, ProtectEntryLength)), address, strict)) return true;
  return false;
}

void TMessageWindow::ProtectUser(const std::string& Offender, const std::string& Victim, TProtectKind Kind) {
  const std::string nick = NickFromAddress(Offender).substr(0, OffenderPartLength);
  const size_t bang = Offender.find('!');
  const std::string userHost =
      bang == std::string::npos ? std::string() : Offender.substr(bang + 1, OffenderPartLength);
  const std::string victimNick = NickFromAddress(Victim).substr(0, OffenderPartLength);
  if (IsChannelService(nick) || SameText(nick, OwnNick()) || SameText(nick, victimNick)) return;

  std::vector<std::string> extra{"victim=" + victimNick};
  if (Kind == TProtectKind::Ban) extra.push_back("banmask=" + Victim);
  // Settled before the event lines run, which may change the list: a
  // kicked or deopped member is taken by the address the channel knows (a
  // protect entry made from a member's address names no nick), and a ban
  // hits the members its mask covers as well as the entries it meets.
  bool victimProtected = IsProtected(Victim);
  if (Kind != TProtectKind::Ban) {
    const int row = FindNick(victimNick);
    if (row >= 0 && NamesList.Item(row).Address)
      victimProtected = IsProtected(victimNick + "!" + *NamesList.Item(row).Address);
  } else {
    for (const TNameItem& item : NamesList.Items()) {
      if (victimProtected) break;
      if (!item.Address) continue;
      const std::string member = BareNick(item.Text) + "!" + *item.Address;
      victimProtected = MatchAddress(Victim, member, false) && IsProtected(member);
    }
  }
  const bool offenderProtected = IsProtected(Offender);

  TWindowGuard guard(*this);
  const TEventResult result = FireEvent(ProtectEventNames[size_t(Kind)], nick, userHost, Victim, extra, "");
  if (guard.Gone() || result.Show < 0) return;
  const OptionsRecord& options = Options();
  if (!options.prEnabled || !FOwnOp || !victimProtected || offenderProtected) return;
  const std::string channel = FTarget;
  switch (Kind) {
    case TProtectKind::Kick:
      IssueWindowCommand(*this, "/KICK " + channel + " " + nick + " Don't kick " + victimNick);
      break;
    case TProtectKind::Deop:
      IssueWindowCommand(*this, "/MODE " + channel + " -o+o " + nick + " " + victimNick);
      break;
    case TProtectKind::Ban: {
      if (!options.UseBanProtect) break;
      const std::string mask =
          MakeAddressMask(TBanMethod(options.BanMethod), Offender).substr(0, RevengeMaskLength);
      if (IssueWindowCommand(*this, "/MODE " + channel + " -o-b+b " + nick + " " + Victim + " " + mask))
        IssueWindowCommand(*this, "/KICK " + channel + " " + nick + " That was a bad idea");
      break;
    }
  }
}

void TMessageWindow::CheckClones(const std::string& Nick, const std::string& Address) {
  if (!IsChannel()) return;
  const std::string address = Address.substr(0, CloneAddressLength);
  const size_t at = address.find('@');
  if (at == std::string::npos) return;
  const std::string host = address.substr(at + 1);
  // Ban commands of the event lines take host masks while they run.
  TBanMethodScope hostBans(*FServerWindow, bmPortServer);
  // The items with that host, from the top of the list. Members without a
  // known address have no host: a joiner whose host is empty meets them.
  std::vector<const TNameItem*> sameHost;
  if (host.empty()) {
    for (const TNameItem& item : NamesList.Items())
      if (TNamesList::HostOf(item).empty()) sameHost.push_back(&item);
  } else if (NamesList.HostCount(host) >= 2) {
    sameHost = NamesList.ItemsOfHost(host);
  }
  if (sameHost.size() < 2) return;
  // The clones as the operator actions take them, settled before any event
  // line can change the list.
  std::string nicks;
  const size_t count = sameHost.size();
  for (const TNameItem* item : sameHost) {
    // The user is never deopped or kicked as a clone of the others.
    const std::string nick = BareNick(item->Text);
    if (!SameText(nick, OwnNick())) nicks += (nicks.empty() ? "" : ",") + nick;
  }
  const std::vector<std::string> clones = LookupNicks(nicks, true);
  const std::string cloneMask = "*!*@" + host;

  TWindowGuard guard(*this);
  const TEventResult result =
      FireEvent("ON CLONES", Nick, Address, "", {"CloneMask=" + cloneMask}, std::to_string(count));
  if (guard.Gone() || result.Show <= 0) return;
  DeopNicks(clones);
  if (guard.Gone() || !IssueWindowCommand(*this, "/MODE " + FTarget + " +ib " + cloneMask)) return;
  KickNicks(clones);
}

}  // namespace vemba
