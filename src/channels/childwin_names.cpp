// The names list of a channel window: sorted entries with their addresses,
// and the look-ups the events and the operator actions use.

#include "channels/childwin.h"

#include "foundation/addrmask.h"
#include "platform/strings.h"
#include "server/servwin.h"

#include <algorithm>

namespace vemba {

using namespace chw;

namespace {
constexpr size_t MaxAddress = 80;
constexpr size_t MaxNick = 45;
}  // namespace

std::string StripNickPrefix(std::string_view Item, std::string_view Prefixes) {
  size_t start = 0;
  while (start < Item.size() && Prefixes.find(Item[start]) != std::string_view::npos) ++start;
  std::string_view nick = Item.substr(start);
  if (!nick.empty() && nick.back() == '+') nick.remove_suffix(1);
  return std::string(nick);
}

// The list box's sort: ASCII letters without regard to case.
bool TNamesList::Less(const std::string& A, const std::string& B) { return CompareText(A, B) < 0; }

int TNamesList::Add(std::string Text, std::optional<std::string> Address) {
  if (Address && Address->size() > MaxAddress) Address->resize(MaxAddress);
  auto at = std::upper_bound(FItems.begin(), FItems.end(), Text,
                             [](const std::string& t, const TNameItem& i) { return Less(t, i.Text); });
  int index = int(at - FItems.begin());
  FItems.insert(at, TNameItem{std::move(Text), std::move(Address)});
  if (ItemIndex >= index) ++ItemIndex;
  return index;
}

void TNamesList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
  if (ItemIndex == Index)
    ItemIndex = -1;
  else if (ItemIndex > Index)
    --ItemIndex;
}

int TNamesList::Replace(int Index, std::string Text) {
  if (Index < 0 || Index >= Count()) return -1;
  bool selected = ItemIndex == Index;
  std::optional<std::string> address = std::move(FItems[size_t(Index)].Address);
  Delete(Index);
  int at = Add(std::move(Text), std::move(address));
  if (selected) ItemIndex = at;
  return at;
}

void TNamesList::SetAddress(int Index, std::string Address) {
  if (Index < 0 || Index >= Count()) return;
  if (Address.size() > MaxAddress) Address.resize(MaxAddress);
  FItems[size_t(Index)].Address = std::move(Address);
}

std::string TMessageWindow::BareNick(const std::string& Item) const {
  return StripNickPrefix(Item, ModeSyntaxOf(*FServerWindow).AllPrefixChars()).substr(0, MaxNick);
}

void TMessageWindow::FillNamesList(const std::vector<std::string>& Entries) {
  if (!IsChannel()) return;
  const bool wasEmpty = NamesList.Count() == 0;
  NamesList.Clear();
  for (const std::string& e : Entries)
    if (!e.empty()) NamesList.Add(e);
  if (wasEmpty) {
    const std::string prefixes = ModeSyntaxOf(*FServerWindow).AllPrefixChars();
    for (const std::string& e : Entries) {
      size_t lead = e.find_first_not_of(prefixes);
      if (lead == std::string::npos) lead = e.size();
      if (e.substr(0, lead).find('@') != std::string::npos && SameText(BareNick(e), OwnNick())) {
        FOwnOp = true;
        EnableOpControls(true);
        break;
      }
    }
  }
  FFillingNames = true;
  if (FView) FView->NamesChanged();
}

int TMessageWindow::FindNick(const std::string& Nick) const {
  if (!IsChannel()) return -1;
  for (int i = 0; i < NamesList.Count(); ++i)
    if (BareNick(NamesList.Item(i).Text) == Nick) return i;
  return -1;
}

void TMessageWindow::NoteAddress(const std::string& Nick, const std::string& Address) {
  if (IsChannel()) {
    int i = FindNick(Nick);
    if (i >= 0 && !NamesList.Item(i).Address) NamesList.SetAddress(i, Address);
    return;
  }
  if (SameText(Nick, OwnNick())) return;
  FPartnerAddress = Address.substr(0, MaxAddress);
  FPartnerMask = MakeAddressMask(bmPortServer, FPartnerAddress).substr(0, MaxAddress);
}

bool TMessageWindow::RemoveNick(const std::string& Nick) {
  int i = FindNick(Nick);
  if (i < 0) return false;
  NamesList.Delete(i);
  if (FView) FView->NamesChanged();
  return true;
}

void TMessageWindow::EnableOpControls(bool On) {
  FOpControlsEnabled = On;
  if (FView) FView->OpControlsChanged();
}

}  // namespace vemba

namespace vemba {

void TMessageWindow::SendToAllOps(const std::string& Channel, const std::string& Command, const std::string& Text) {
  const std::string echo = SameText(Channel, FTarget) ? "-CHANOPS- " + Text : "*" + Channel + "* -CHANOPS- " + Text;
  AddLineStr(std::string(1, mtWallop) + echo);
  if (!IsChannel()) return;
  const std::string prefixes = ModeSyntaxOf(*FServerWindow).AllPrefixChars();
  std::vector<std::string> targets;
  for (const TNameItem& item : NamesList.Items()) {
    size_t lead = item.Text.find_first_not_of(prefixes);
    if (item.Text.substr(0, lead).find('@') == std::string::npos) continue;
    std::string nick = BareNick(item.Text.substr(0, 35));
    if (SameText(nick, OwnNick()) || nick == "X" || nick == "W" || nick.empty()) continue;
    targets.push_back(nick);
  }
  for (size_t i = 0; i < targets.size(); i += 8) {
    std::string joined;
    for (size_t j = i; j < std::min(targets.size(), i + 8); ++j) joined += (j > i ? "," : "") + targets[j];
    FServerWindow->SendRaw(Command + " " + joined + " :-CHANOPS- " + Channel + ":" + Text);
  }
}

}  // namespace vemba
