// The input line: typed text cut into protocol-sized pieces, each offered
// to "ON INPUT" and sent by HandleInput; the history, Tab completion and
// the style codes.

#include "channels/childwin.h"

#include "channels/dccchat_seam.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "server/automation_seam.h"
#include "server/servwin.h"
#include "server/url_browser.h"
#include "textview/line_codes.h"

#include <algorithm>
#include <array>

namespace vemba {

namespace {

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
    DccChatSeam().Send(*this, Text);
    if (Text[0] == '\x01') return;
    AddLine(DccChatEcho(Text));
    return;
  }
  std::string command = "/PRIVMSG " + FTarget + " " + Text;
  if (command.size() > MaxCommandLine) command.resize(MaxCommandLine);
  FServerWindow->ExecuteCommand(this, command);
}

std::string TMessageWindow::DccChatEcho(const std::string& Text) const {
  const OptionsRecord& opt = Options();
  const bool highlight = opt.hlEnabled || IsHighlightText(opt, Text);
  if (highlight && opt.hlbeep) Prompts().Beep();
  const std::string h = highlight ? std::string(1, ccHilite) : std::string();
  std::string echo =
      std::string(1, mtNormal) + h + (opt.HideOwnNick ? "> " : "<" + OwnNick() + "> ") + Text + h;
  if (echo.size() > MaxCommandLine) echo.resize(MaxCommandLine);
  return echo;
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

void TMessageWindow::BuildPopups() {
  auto build = [](TPopupKind Kind, std::vector<std::string>& Commands, TPopupMenuItems& Menu) {
    TUserPopup popup = Automation().UserPopup(Kind);
    Commands = std::move(popup.Commands);
    Menu = std::move(popup.Menu);
  };
  FChannelPopupLines.clear();
  FNamesListPopup = {};
  if (IsChannel()) {
    build(TPopupKind::NamesList, FPopupLines, FNamesListPopup);
    build(TPopupKind::ChannelPane, FChannelPopupLines, FTextPanePopup);
  } else if (FKind == TWindowKind::Query || FKind == TWindowKind::DccChat) {
    build(TPopupKind::Query, FPopupLines, FTextPanePopup);
  } else {
    return;
  }
  if (FView) FView->UserPopupsChanged();
}

void TMessageWindow::UserPopupClick(bool NamesList, int Tag) {
  const std::vector<std::string>& commands = NamesList || !IsChannel() ? FPopupLines : FChannelPopupLines;
  if (Tag < 0 || size_t(Tag) >= commands.size()) return;
  const std::vector<std::string> lines = SplitCommandList(commands[size_t(Tag)]);
  if (!lines.empty()) RunPopupCommand(lines);
}

void TMessageWindow::TextScroller1URLClick(const std::string& Url,
                                           const std::vector<std::string>* AliasList) {
  if (AliasList) {
    TCommandVariables vars{{"1", Url}};
    FServerWindow->RunAliasLines(this, *AliasList, FTarget, vars, this);
  } else {
    BrowseUrlFromView(Url);
  }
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
