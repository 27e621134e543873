// Server events and window look-up: the user's events for happenings of the
// connection, the conversation-window registry with FindTargetWindow, the
// broadcast commands, the ignore test and the firing point of /TIMER timers.

#include "server/servwin.h"

#include "server/automation_seam.h"
#include "server/servwin_commands.h"

#include "foundation/addrmask.h"
#include "platform/strings.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

namespace vemba {

// --- Automation seam --------------------------------------------------------------

namespace {

TAutomation DefaultAutomation;
TAutomation* CurrentAutomation = &DefaultAutomation;
std::vector<TTargetWindow*> TargetRegistry;

}  // namespace

// Null puts the built-in default back, so CurrentAutomation is never null and Automation() can
// dereference it unchecked. The pointer is only stored: whoever passes an object keeps ownership
// and must reset the seam before destroying it.
void SetAutomation(TAutomation* Automation) {
  CurrentAutomation = Automation ? Automation : &DefaultAutomation;
}
TAutomation& Automation() { return *CurrentAutomation; }

// --- Conversation-window registry -------------------------------------------------

namespace {

// The first word of a caption, cut at NUL or blank.
std::string CaptionName(const std::string& Caption) {
  // The length 2 is needed because the literal holds a NUL that would otherwise end it. Without a
  // blank or NUL, find_first_of gives npos and substr returns the whole caption.
  size_t end = Caption.find_first_of(std::string(" \0", 2));
  return Caption.substr(0, end);
}

// The key of a name in the index: equal keys for names SameText holds equal.
std::string NameKey(const std::string& Name) { return AsciiLowerCase(Name); }

bool EndsWith(const std::string& S, const char* Tail) {
  size_t n = std::char_traits<char>::length(Tail);
  return S.size() >= n && S.compare(S.size() - n, n, Tail) == 0;
}

// Each window's place in the order of registration and the name it is
// indexed under; the windows of a name in the order they registered.
struct TRegistered {
  unsigned long long Order;
  std::string Key;
};
// The two maps and TargetRegistry describe the same set of windows and must change together.
// RegisteredWindows is keyed by the bare pointer, so asking whether a window is still there never
// dereferences it.
std::unordered_map<const TTargetWindow*, TRegistered> RegisteredWindows;
std::unordered_map<std::string, std::vector<TTargetWindow*>> WindowsByName;
unsigned long long NextOrder = 0;

// Window must already be in RegisteredWindows, as must the others under this key, because at()
// throws for an unknown one. Inserting before the first higher Order keeps the list in order of
// registration even after a rename: with orders 1 and 5 present, a window of order 3 goes between
// them.
void IndexUnder(TTargetWindow* Window, const TRegistered& Entry) {
  std::vector<TTargetWindow*>& named = WindowsByName[Entry.Key];
  auto at = std::find_if(named.begin(), named.end(),
                         [&](const TTargetWindow* w) { return RegisteredWindows.at(w).Order > Entry.Order; });
  named.insert(at, Window);
}

void Unindex(const TTargetWindow* Window, const std::string& Key) {
  auto it = WindowsByName.find(Key);
  if (it == WindowsByName.end()) return;
  std::erase(it->second, Window);
  // An emptied list goes with its key, so names no longer in use do not pile up in the index.
  if (it->second.empty()) WindowsByName.erase(it);
}

}  // namespace

void RegisterTargetWindow(TTargetWindow* Window) {
  // A second registration of the same window is ignored, which keeps it from appearing twice in
  // TargetRegistry and from getting a new Order.
  if (!Window || IsTargetWindow(Window)) return;
  TargetRegistry.push_back(Window);
  const TRegistered& entry =
      RegisteredWindows.emplace(Window, TRegistered{NextOrder++, NameKey(CaptionName(Window->Caption()))})
          .first->second;
  IndexUnder(Window, entry);
}

void UnregisterTargetWindow(TTargetWindow* Window) {
  auto it = RegisteredWindows.find(Window);
  if (it != RegisteredWindows.end()) {
    // The index entry is removed first, while the key stored in RegisteredWindows still exists;
    // erasing the record destroys that string.
    Unindex(Window, it->second.Key);
    RegisteredWindows.erase(it);
  }
  TargetRegistry.erase(std::remove(TargetRegistry.begin(), TargetRegistry.end(), Window),
                       TargetRegistry.end());
  // No /TIMER timer outlives the window it was made in.
  for (TServerWindow* s : TServerWindow::ServerWindows()) s->KillWindowTimers(Window);
}

// Must be called after the caption has changed, since the new key is read from it. The window
// keeps its Order and so its rank among windows of the same name.
void TargetWindowRenamed(TTargetWindow* Window) {
  auto it = RegisteredWindows.find(Window);
  if (it == RegisteredWindows.end()) return;
  std::string key = NameKey(CaptionName(Window->Caption()));
  if (key == it->second.Key) return;
  // The old key is still needed to find the list the window sits in, so it is overwritten only
  // after Unindex.
  Unindex(Window, it->second.Key);
  it->second.Key = std::move(key);
  IndexUnder(Window, it->second);
}

// Compares pointers only, so it may be asked about a window that has since been destroyed.
bool IsTargetWindow(const TTargetWindow* Window) { return RegisteredWindows.count(Window) != 0; }

// Returns a copy, torn-off windows first and each group in order of registration. Callers can loop
// over it while windows open or close, but must recheck each entry with IsTargetWindow before
// using it.
std::vector<TTargetWindow*> TargetWindows() {
  std::vector<TTargetWindow*> out;
  for (TTargetWindow* w : TargetRegistry)
    if (w->TornOff()) out.push_back(w);
  for (TTargetWindow* w : TargetRegistry)
    if (!w->TornOff()) out.push_back(w);
  return out;
}

// Looks in three steps: torn-off windows, this server window, then the windows in the frame. At
// most one of Window and Server is set in the result. With Dcc, "bob" is looked up as "DCC-bob",
// and the server step is skipped.
TFoundWindow TServerWindow::FindTargetWindow(const std::string& Name, bool Dcc) const {
  const std::string name = Dcc ? "DCC-" + Name : Name;
  // Gives the conditional below an object to refer to when the name is unknown, so the list is
  // bound by reference and not copied.
  static const std::vector<TTargetWindow*> None;
  auto named = WindowsByName.find(NameKey(name));
  const std::vector<TTargetWindow*>& windows = named == WindowsByName.end() ? None : named->second;
  // The index spans the windows of every server, hence the owner test. The caption is compared
  // again because the index only follows it through TargetWindowRenamed.
  auto matches = [&](TTargetWindow* w) {
    if (w->ServerWindow() != this) return false;
    if (Dcc && w->Kind() != TWindowKind::DccChat) return false;
    return SameText(CaptionName(w->Caption()), name);
  };
  TFoundWindow found;
  for (TTargetWindow* w : windows)
    if (w->TornOff() && matches(w)) return found.Window = w, found;
  // Among the MDI children a server window comes before the conversation
  // windows it owns, and only this window itself counts.
  if (!Dcc && SameText(Caption.substr(0, Caption.find(':')), name)) {
    found.Server = const_cast<TServerWindow*>(this);
    return found;
  }
  for (TTargetWindow* w : windows)
    if (!w->TornOff() && matches(w)) return found.Window = w, found;
  return found;
}

// --- Server events -------------------------------------------------------------------

bool TServerWindow::FireServerEvent(const std::string& EventName, const std::string& Nick,
                                    const std::string& Address, const std::string& Channel,
                                    const TCommandVariables& ExtraVars, const char* Text, bool& DoDefault) {
  // Returns whether an event matched, even when its command holds no lines. DoDefault is left as
  // the caller set it unless the matched command ends in ":+" or ":-".
  TEventQuery query;
  query.SenderMask = Nick + "!" + Address;
  query.Channel = Channel;
  query.EventName = EventName;
  query.Text = Text ? Text : "";
  std::string command;
  if (!Automation().MatchEvent(*this, query, command)) return false;
  // The suffix is a switch for the default handling and is cut off before the command runs:
  // "/beep:-" sets DoDefault to false and runs "/beep".
  if (command.size() > 2 && EndsWith(command, ":+")) {
    DoDefault = true;
    command.resize(command.size() - 2);
  } else if (EndsWith(command, ":-")) {
    DoDefault = false;
    command.resize(command.size() - 2);
  }

  TCommandVariables vars;
  if (Text) vars.SetString("0", Text);
  // The lines run against the server host unless an extra variable named "#" supplies another
  // target.
  std::string target = FServerHost;
  for (const auto& [fullName, value] : ExtraVars) {
    const std::string name = fullName.substr(0, 80);
    vars.SetString(name, value);
    if (name == "#") target = value;
  }
  // Set again after the extras, so non-empty text takes precedence over an extra that is also
  // named "0".
  if (Text && *Text) vars.SetString("0", Text);

  std::vector<std::string> lines = SplitCommandList(command);
  if (!lines.empty()) {
    vars.SetString("nick", Nick);
    vars.SetString("address", Address);
    // The user's lines may close this window, so no member is touched after this call.
    RunAliasLines(this, lines, target, vars);
  }
  return true;
}

// --- The user's popup items --------------------------------------------------------

void TServerWindow::BuildUserPopup() {
  TUserPopup popup = Automation().UserPopup(TPopupKind::Server);
  // Commands and menu are replaced together, before the view is told, because a menu tag is an
  // index into FPopupCommands.
  FPopupCommands = std::move(popup.Commands);
  FPopupMenu = std::move(popup.Menu);
  if (FView) FView->UserPopupChanged();
}

void TServerWindow::UserPopupClick(int Tag) {
  if (Tag < 0 || size_t(Tag) >= FPopupCommands.size()) return;
  // The command is split into a list of its own before it runs, so a rebuild of the popup by one
  // of its lines does not disturb the loop.
  const std::vector<std::string> lines = SplitCommandList(FPopupCommands[size_t(Tag)]);
  TCommandVariables vars;
  RunAliasLines(this, lines, FServerHost, vars);
}

// --- Broadcast ----------------------------------------------------------------------

void TServerWindow::BroadcastCommand(bool ToServers, bool ToChannels, const std::string& Text,
                                     bool ToAllWindows) {
  auto guard = LifeGuard();
  if (ToChannels || ToAllWindows) {
    // Any window may close while another runs the text: each is checked
    // against the registry just before its turn.
    for (TTargetWindow* w : TargetWindows()) {
      if (guard.expired()) return;
      if (!IsTargetWindow(w)) continue;
      if (ToAllWindows || w->Kind() == TWindowKind::Channel) w->HandleInput(Text, false);
    }
  }
  if (ToServers) {
    std::vector<TServerWindow*> servers = ServerWindows();
    for (TServerWindow* s : servers) {
      if (guard.expired()) return;
      // The servers list is a snapshot. Looking each pointer up in the current list keeps a server
      // closed by an earlier command from being called.
      const auto& live = ServerWindows();
      if (std::find(live.begin(), live.end(), s) == live.end()) continue;
      std::string line = Text;
      s->ExecuteCommand(this, line);
    }
  }
}

// --- Ignore list ----------------------------------------------------------------------

bool TServerWindow::IsIgnoredAddress(const std::string& Address, bool StrictNick) const {
  // The first matching mask decides. Only the first 80 characters of an entry are compared, and a
  // disabled or absent list ignores nobody.
  if (!FOptions.igEnabled || !FOptions.IgnoreList) return false;
  const TStringList& list = *FOptions.IgnoreList;
  for (int i = 0; i < list.Count(); ++i)
    if (MatchAddress(list[i].substr(0, 80), Address, StrictNick)) return true;
  return false;
}

// --- /TIMER timers -------------------------------------------------------------------

namespace {

// Drops the first five characters of the name, so "TIMER3" gives "3"; a name of five characters or
// fewer gives an empty text.
std::string TimerNumber(const TUserTimer& Entry) {
  return Entry.Name.size() > 5 ? Entry.Name.substr(5) : std::string();
}

std::vector<TUserTimer>::iterator FindTimer(std::vector<TUserTimer>& Timers, TTimer* Timer) {
  return std::find_if(Timers.begin(), Timers.end(),
                      [Timer](const TUserTimer& t) { return t.Timer.get() == Timer; });
}

}  // namespace

void TServerWindow::ReleaseUserTimer(std::vector<TUserTimer>::iterator Entry) {
  // The timer may be the one whose tick is running: it stops now and goes
  // with the next release or with the window.
  Entry->Timer->SetEnabled(false);
  // Ownership must move out before the erase: destroying the timer here could free the callback
  // that is still running. Entry and other iterators at or behind it are invalid afterwards.
  FFinishedTimers.push_back(std::move(Entry->Timer));
  UserTimers.erase(Entry);
}

// The name must match exactly, case included. The pointer leads into the vector, so adding or
// releasing a timer can invalidate it.
TUserTimer* TServerWindow::FindUserTimer(const std::string& Name) {
  for (TUserTimer& t : UserTimers)
    if (t.Name == Name) return &t;
  return nullptr;
}

TUserTimer& TServerWindow::AddUserTimer(const std::string& Name, const std::string& Command,
                                        TTargetWindow* Owner, int IntervalMs, int Ticks) {
  TUserTimer entry;
  entry.Name = Name;
  entry.Command = Command;
  entry.Owner = Owner;
  entry.Timer = std::make_unique<TTimerIterate>();
  TTimerIterate* timer = entry.Timer.get();
  timer->SetEnabled(false);
  timer->SetInterval(IntervalMs);
  timer->SetNumTicks(Ticks);
  // The callbacks capture the raw timer pointer, not the entry, because entries move within
  // UserTimers while the timer object stays in place.
  timer->SetOnTimer([this, timer] { UserTimerExec(timer); });
  timer->SetOnLastTick([this, timer](TTimerIterate&, int) { UserTimerFinished(timer); });
  UserTimers.push_back(std::move(entry));
  // Started only once the entry is in the list, since both callbacks look their timer up there and
  // do nothing if it is missing.
  timer->SetEnabled(true);
  return UserTimers.back();
}

void TServerWindow::KillWindowTimers(const TTargetWindow* Window) {
  // Timers without a window have a null Owner, so without this test a null argument would kill all
  // of those.
  if (!Window) return;
  for (auto it = UserTimers.begin(); it != UserTimers.end();) {
    if (it->Owner != Window) {
      ++it;
      continue;
    }
    const std::string number = TimerNumber(*it);
    const size_t index = size_t(it - UserTimers.begin());
    ReleaseUserTimer(it);
    DisplayMessage("\x01Timer " + number + " has been killed");
    // The erase invalidated the iterator, and showing the line may change the list too. The
    // position is rebuilt from the index, clamped to the size: after releasing the last of three,
    // index 2 equals the size and the loop ends.
    it = UserTimers.begin() + std::ptrdiff_t(std::min(index, UserTimers.size()));
  }
}

void TServerWindow::UserTimerExec(TTimer* Timer) {
  // Frees timers released earlier, but spares the one now ticking, whose callback is on the stack.
  std::erase_if(FFinishedTimers,
                [Timer](const std::unique_ptr<TTimerIterate>& t) { return t.get() != Timer; });
  auto entry = FindTimer(UserTimers, Timer);
  if (entry == UserTimers.end() || entry->Command.empty()) return;
  // Copied, because the command may release its own timer and with it the entry; the error message
  // still needs the text.
  const std::string command = entry->Command;
  TTargetWindow* owner = entry->Owner && IsTargetWindow(entry->Owner) ? entry->Owner : nullptr;
  auto guard = LifeGuard();
  try {
    if (owner)
      owner->HandleInput(command, false);
    else
      ProcessCommand(this, command);
  } catch (const std::exception&) {
    if (guard.expired()) return;
    // The list may have changed while the command ran, so the old iterator cannot be used. A timer
    // whose command throws is released and does not tick again.
    entry = FindTimer(UserTimers, Timer);
    if (entry != UserTimers.end()) ReleaseUserTimer(entry);
    DisplayMessage(TypeTag(mtError) + "Unable to process timer command: " + command);
  }
}

void TServerWindow::UserTimerFinished(TTimer* Timer) {
  std::erase_if(FFinishedTimers,
                [Timer](const std::unique_ptr<TTimerIterate>& t) { return t.get() != Timer; });
  auto entry = FindTimer(UserTimers, Timer);
  if (entry == UserTimers.end()) return;
  // Read before the release, which erases the entry.
  const std::string number = TimerNumber(*entry);
  ReleaseUserTimer(entry);
  DisplayMessageBreak(TypeTag(mtInfo) + "Timer " + number + " has expired.");
}

// --- Window operations -------------------------------------------------------------

void TServerWindow::CloseWindow() {
  if (FView) FView->CloseWindow();
}

bool TServerWindow::CloseChannelWindows() {
  // The windows in the frame first, then the torn-off ones.
  std::vector<TTargetWindow*> windows = TargetWindows();
  std::stable_partition(windows.begin(), windows.end(), [](TTargetWindow* w) { return !w->TornOff(); });
  for (TTargetWindow* w : windows) {
    // The registry test comes first, so a window that vanished while another was closing is never
    // dereferenced. DCC chats stay open.
    if (!IsTargetWindow(w) || w->ServerWindow() != this || w->Kind() == TWindowKind::DccChat) continue;
    // A refusal ends the loop at once; windows closed before it stay closed.
    if (!w->CloseQuery()) return false;
    w->ClearJoined();
    w->CloseWindow();
  }
  return true;
}

void TServerWindow::SetWindowState(int State) {
  if (FView) FView->SetWindowState(State);
}

void TServerWindow::ClearView() {
  if (FView) FView->ClearView();
}

}  // namespace vemba
