// The input line: typed text cut into protocol-sized pieces, each offered
// to "ON INPUT" and sent by HandleInput; the history, the recent targets of
// the non-dedicated window, Tab completion and the style codes.

#include "channels/childwin.h"

#include "platform/prompts.h"
#include "platform/strings.h"
#include "server/servwin.h"

#include <algorithm>
#include <array>

namespace vemba {

using namespace chw;

namespace {

constexpr size_t MaxHistory = 10;
constexpr size_t MaxRecent = 10;
constexpr size_t MaxProtocolLine = 510;  // what SendRaw sends before CR LF
constexpr size_t MaxCommandLine = 512;

bool IsToggle(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u > 0 && u < 32 && c != ccColor && c != ccMarker;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a piece longer than Limit ends: before the last blank that would
// still begin the next piece, so the blank leads the rest (servers drop
// blanks at the end of a message, not at its start); without one at the
// limit, but not inside a UTF-8 sequence.
size_t CutPoint(std::string_view Piece, size_t Limit) {
  size_t blank = Piece.substr(0, Limit + 1).rfind(' ');
  if (blank != std::string_view::npos && blank > 0) return blank;
  size_t cut = Limit;
  for (int back = 0; back < 3 && cut > 1 && IsContinuation(Piece[cut]); ++back) --cut;
  return IsContinuation(Piece[cut]) ? Limit : cut;
}

}  // namespace

size_t ClosingCodesLength(std::string_view Text) {
  std::array<bool, 32> odd{};
  for (char c : Text)
    if (IsToggle(c)) odd[static_cast<unsigned char>(c)] = !odd[static_cast<unsigned char>(c)];
  return size_t(std::count(odd.begin(), odd.end(), true));
}

void CloseFormatCodes(std::string& Text) {
  std::array<bool, 32> odd{};
  for (char c : Text)
    if (IsToggle(c)) odd[static_cast<unsigned char>(c)] = !odd[static_cast<unsigned char>(c)];
  for (int c = 1; c < 32; ++c)
    if (odd[size_t(c)]) Text += char(c);
}

std::vector<std::string> SplitInputText(std::string_view Text, size_t Limit) {
  Limit = std::max<size_t>(Limit, 8);
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos < Text.size()) {
    while (pos < Text.size() && (Text[pos] == '\r' || Text[pos] == '\n')) ++pos;
    if (pos >= Text.size()) break;
    size_t end = Text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view piece = Text.substr(pos, end - pos);
    // The closing codes count against the limit too, and a shorter piece
    // may need fewer of them: shrink until the piece and its codes fit.
    size_t limit = Limit, take = piece.size();
    for (;;) {
      take = piece.size() > limit ? CutPoint(piece, limit) : piece.size();
      const size_t need = take + ClosingCodesLength(piece.substr(0, take));
      if (need <= Limit || limit <= 1) break;
      limit -= std::min(limit - 1, need - Limit);
    }
    pieces.emplace_back(piece.substr(0, take));
    pos += take;
  }
  return pieces;
}

void AddInputHistory(std::deque<std::string>* List, const std::string& Text) {
  if (!List) return;
  List->push_back(Text);
  while (List->size() > MaxHistory) List->pop_front();
}

TRecentTargets& RecentTargets() {
  static TRecentTargets targets;
  return targets;
}

void AddRecentTarget(TRecentTargets& List, const std::string& Nick) {
  auto& items = List.Items;
  items.erase(std::remove_if(items.begin(), items.end(), [&](const std::string& s) { return SameText(s, Nick); }),
              items.end());
  items.push_back(Nick);
  while (items.size() > MaxRecent) items.pop_front();
  List.Index = -1;
}

void InsertFormatCode(std::string& Text, int SelStart, int SelLength, char Code, int& Caret) {
  size_t start = std::min(size_t(std::max(SelStart, 0)), Text.size());
  size_t length = std::min(size_t(std::max(SelLength, 0)), Text.size() - start);
  if (length > 0) {
    Text.insert(start + length, 1, Code);
    Text.insert(start, 1, Code);
    Caret = int(start + length + 2);
  } else {
    Text.insert(start, 1, Code);
    Caret = int(start + 1);
  }
}

size_t TMessageWindow::SplitLimit() const {
  // "PRIVMSG " + target + " :" + piece + closing codes within 510, and room
  // for the ":nick!user@host " that the server puts in front when it passes
  // the line on: the other users' copy must fit its 512 bytes too. Until
  // the own address is seen (the own JOIN), a user name of 10 and a host of
  // 63 characters are assumed.
  const std::string& address = OwnAddressOf(*FServerWindow);
  const size_t prefix = 1 + OwnNick().size() + 1 + (address.empty() ? 10 + 1 + 63 : address.size()) + 1;
  const size_t overhead = 8 + FTarget.size() + 2 + prefix;
  return overhead + 64 >= MaxProtocolLine ? 64 : MaxProtocolLine - overhead;
}

void TMessageWindow::EnterPressed(const std::string& Text) {
  for (const std::string& piece : SplitInputText(Text, SplitLimit())) {
    TEventResult r = FireEvent("ON INPUT", "*", "*@*", "", {}, piece);
    if (r.Show < 0) continue;
    HandleInput(piece, true);
  }
}

void TMessageWindow::HandleInput(const std::string& Typed, bool AddToHistory) {
  std::string Text = Typed;
  CloseFormatCodes(Text);
  if (AddToHistory) AddInputHistory(FInputHistory.get(), Text);
  FHistoryIndex = -1;
  if (!Text.empty() && Text[0] == '/') {
    FServerWindow->ExecuteCommand(this, Text);
    return;
  }
  if (FKind == TWindowKind::DccChat && !FDccClosed) {
    if (Text.empty()) return;
    if (DccSend) DccSend(Text);
    if (Text[0] == '\x01') return;
    const OptionsRecord& opt = Options();
    const bool highlight = opt.hlEnabled || IsHighlightText(opt, Text);
    if (highlight && opt.hlbeep) Prompts().Beep();
    const std::string h = highlight ? std::string(1, ccHilite) : std::string();
    std::string echo = std::string(1, mtNormal) + h + (opt.HideOwnNick ? "> " : "<" + OwnNick() + "> ") + Text + h;
    if (echo.size() > MaxCommandLine) echo.resize(MaxCommandLine);
    AddLine(echo);
    return;
  }
  std::string command = "/PRIVMSG " + FTarget + " " + Text;
  if (command.size() > MaxCommandLine) command.resize(MaxCommandLine);
  FServerWindow->ExecuteCommand(this, command);
}

namespace {

// One step back through a list shown newest first: from -1 (or an index the
// list no longer has) the newest, else the one before, from the oldest
// round to the newest again. The list must not be empty.
int StepBack(int Index, size_t Count) {
  const int newest = int(Count) - 1;
  if (Index < 0 || Index > newest) return newest;
  return Index == 0 ? newest : Index - 1;
}

// The function key's alias: in a conversation window its lines run as a
// popup item's would, in the server window "/" + name goes to the command
// interpreter (which finds the alias by that word).
void RunKeyAlias(TServerWindow& Server, TMessageWindow* Conversation, int Key, TShiftState Shift) {
  const std::string name = FunctionKeyAliasName(Key, Shift);
  if (name.empty()) return;
  std::vector<std::string> lines;
  if (!Automation().FindAlias(Server, name, lines)) return;
  if (Conversation)
    Conversation->RunPopupCommand(lines);
  else
    Server.ProcessCommand(&Server, "/" + name);
}

}  // namespace

int VirtualKeyOf(int QtKey) {
  switch (QtKey) {
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Escape: return VK_ESCAPE;
    default: break;
  }
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F12) return VK_F1 + (QtKey - Qt::Key_F1);
  return 0;
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers) {
  TShiftState shift = 0;
  if (Modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (Modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (Modifiers & Qt::AltModifier) shift |= ssAlt;
  return shift;
}

bool HandleInputKey(TServerWindow& Server, TMessageWindow* Conversation, const TInputKeyWidgets& Widgets,
                    bool MultiLine, TShiftState Shift, int Key, int& HistoryIndex,
                    const std::deque<std::string>* History) {
  // In the multi-line editor Up and Down move the caret, unless Ctrl is held.
  const bool caretKeys = MultiLine && !(Shift & ssCtrl);
  switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
      Widgets.ScrollPage(Key == VK_PRIOR);
      return true;
    case VK_UP:
      if (caretKeys) return false;
      if (!History || History->empty()) {
        HistoryIndex = -1;
        return true;
      }
      HistoryIndex = StepBack(HistoryIndex, History->size());
      Widgets.SetText((*History)[size_t(HistoryIndex)]);
      return true;
    case VK_DOWN: {
      if (caretKeys) return false;
      Widgets.SetText("");
      if (!Conversation || Conversation->Kind() != TWindowKind::NonDedicated) {
        HistoryIndex = -1;
        return true;
      }
      TRecentTargets& recent = RecentTargets();
      if (recent.Items.empty()) return true;
      recent.Index = StepBack(recent.Index, recent.Items.size());
      Widgets.SetText("/msg " + recent.Items[size_t(recent.Index)] + " ");
      return true;
    }
    default:
      if (Key == VK_ESCAPE || (Key >= VK_F1 && Key <= VK_F12)) RunKeyAlias(Server, Conversation, Key, Shift);
      return false;
  }
}

void TMessageWindow::RunPopupCommand(const std::vector<std::string>& Lines) {
  TCommandVariables vars{{"#", FTarget}};
  if (IsChannel()) {
    int n = 0;
    const std::vector<int> selected = FView ? FView->SelectedNames() : std::vector<int>{};
    for (int index : selected)
      if (index >= 0 && index < NamesList.Count())
        vars.SetString(std::to_string(++n), BareNick(NamesList.Item(index).Text));
  } else {
    vars.SetString("nick", FTarget);
    vars.SetString("address", FPartnerAddress);
    vars.SetString("addrmask", FPartnerMask);
    vars.SetString("1", FTarget);
  }
  FServerWindow->RunAliasLines(this, Lines, FTarget, vars, this);
}

bool TMessageWindow::CompleteNick(std::string& Line) const {
  if (!IsChannel() || FMultiLine) return false;
  const size_t firstEnd = std::min(Line.find_first_of("\r\n"), Line.size());
  const size_t blank = Line.substr(0, firstEnd).rfind(' ');
  const size_t start = blank == std::string::npos ? 0 : blank + 1;
  const std::string partial = Line.substr(start, firstEnd - start);
  if (partial.empty()) return false;
  for (const TNameItem& item : NamesList.Items()) {
    std::string nick = BareNick(item.Text);
    if (nick.size() >= partial.size() && SameText(nick.substr(0, partial.size()), partial)) {
      Line = Line.substr(0, start) + nick + " " + Line.substr(firstEnd);
      return true;
    }
  }
  return false;
}

}  // namespace vemba
