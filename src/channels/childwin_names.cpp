// The names list of a channel window: sorted entries with their addresses,
// and the look-ups the events and the operator actions use.

#include "channels/childwin.h"

#include "foundation/addrmask.h"
#include "platform/strings.h"
#include "server/servwin.h"

#include <algorithm>

namespace vemba {

namespace {
constexpr size_t MaxAddress = 80;
// BareNick cuts nicks to this length and Find turns longer ones away, since no stored key could
// match them.
constexpr size_t MaxNick = 45;
}  // namespace

// Strips the whole leading run but only one trailing '+': "@+bob+" gives "bob". An item of
// prefixes alone gives an empty string.
std::string StripNickPrefix(std::string_view Item, std::string_view Prefixes) {
  size_t start = 0;
  while (start < Item.size() && Prefixes.find(Item[start]) != std::string_view::npos) ++start;
  std::string_view nick = Item.substr(start);
  if (!nick.empty() && nick.back() == '+') nick.remove_suffix(1);
  return std::string(nick);
}

namespace {
// Orders nodes by text, then by arrival.
bool NodeBefore(const std::string& TextA, uint64_t SeqA, const std::string& TextB, uint64_t SeqB) {
  // Equal texts are ordered by sequence number, so no two nodes tie. RowOf needs this to find one
  // exact node by binary search.
  const int c = CompareText(TextA, TextB);
  return c < 0 || (c == 0 && SeqA < SeqB);
}
}  // namespace

TNamesList::TNamesList() : FPrefixes("~&@%+") {}
TNamesList::~TNamesList() { FreeRows(); }

// The rows own the nodes, while FHosts and FIndex hold plain pointers to them. FIndex is not
// cleared here, so a caller that goes on using the list must do it, as Assign does.
void TNamesList::FreeRows() {
  for (TNameNode* n : FRows) delete n;
  FRows.clear();
  FHosts.clear();
}

std::string_view TNamesList::HostOf(const TNameItem& Item) {
  if (!Item.Address) return {};
  const size_t at = Item.Address->find('@');
  return at == std::string::npos ? std::string_view() : std::string_view(*Item.Address).substr(at + 1);
}

void TNamesList::AddToHost(TNameNode& Node) {
  const std::string_view host = HostOf(Node.Item);
  if (host.empty()) return;
  std::vector<TNameNode*>& nodes = FHosts[std::string(host)];
  Node.HostSlot = nodes.size();
  nodes.push_back(&Node);
}

void TNamesList::RemoveFromHost(const TNameNode& Node) {
  const std::string_view host = HostOf(Node.Item);
  if (host.empty()) return;
  auto it = FHosts.find(std::string(host));
  if (it == FHosts.end()) return;
  std::vector<TNameNode*>& nodes = it->second;
  const size_t slot = Node.HostSlot;
  if (slot >= nodes.size() || nodes[slot] != &Node) return;
  // The last node fills the gap, so removal needs no shifting: taking A from A, B, C leaves C, B,
  // with C's slot set to 0. The order within a host is therefore arbitrary.
  nodes[slot] = nodes.back();
  nodes[slot]->HostSlot = slot;
  nodes.pop_back();
  if (nodes.empty()) FHosts.erase(it);
}

void TNamesList::SetNodeAddress(TNameNode& Node, std::optional<std::string> Address) {
  // The node must leave its old host first, because RemoveFromHost derives the host from the
  // address that is about to be replaced.
  RemoveFromHost(Node);
  Node.Item.Address = std::move(Address);
  AddToHost(Node);
}

size_t TNamesList::HostCount(std::string_view Host) const {
  auto it = FHosts.find(std::string(Host));
  return it == FHosts.end() ? 0 : it->second.size();
}

std::vector<const TNameItem*> TNamesList::ItemsOfHost(std::string_view Host) const {
  std::vector<const TNameItem*> items;
  auto it = FHosts.find(std::string(Host));
  if (it == FHosts.end()) return items;
  // A copy is sorted into row order, so the slots stored in the nodes stay right. The returned
  // pointers are good only while their entries stay in the list.
  std::vector<const TNameNode*> nodes(it->second.begin(), it->second.end());
  std::sort(nodes.begin(), nodes.end(), [](const TNameNode* A, const TNameNode* B) {
    return NodeBefore(A->Item.Text, A->Seq, B->Item.Text, B->Seq);
  });
  items.reserve(nodes.size());
  for (const TNameNode* n : nodes) items.push_back(&n->Item);
  return items;
}

std::string TNamesList::BareNick(std::string_view Text) const {
  return StripNickPrefix(Text, FPrefixes).substr(0, MaxNick);
}

// Prefixes, voice mark and ASCII case do not count, so "@Bob" and "bob+" share the key "bob" and
// cannot both have a row.
std::string TNamesList::KeyOf(std::string_view Text) const { return AsciiLowerCase(BareNick(Text)); }

size_t TNamesList::InsertionPoint(const std::string& Text, uint64_t Seq) const {
  auto at = std::upper_bound(FRows.begin(), FRows.end(), 0, [&](int, const TNameNode* n) {
    return NodeBefore(Text, Seq, n->Item.Text, n->Seq);
  });
  return size_t(at - FRows.begin());
}

// The search relies on sorted rows and on the node still having the text and sequence number it
// was placed with. Change either only together with the row's position.
int TNamesList::RowOf(const TNameNode& Node) const {
  auto at = std::lower_bound(FRows.begin(), FRows.end(), 0, [&](const TNameNode* n, int) {
    return NodeBefore(n->Item.Text, n->Seq, Node.Item.Text, Node.Seq);
  });
  return int(at - FRows.begin());
}

void TNamesList::Unindex(const TNameNode& Node) {
  auto it = FIndex.find(Node.Key);
  // The key may be held by another node after a clash, and that node's entry must stay.
  if (it != FIndex.end() && it->second == &Node) FIndex.erase(it);
}

void TNamesList::RebuildIndex() const {
  FIndex.clear();
  for (TNameNode* n : FRows) {
    n->Key = KeyOf(n->Item.Text);
    FIndex.emplace(n->Key, n);  // the first of a clash is found
  }
}

// Keys depend on which symbols count as prefixes, so a new set forces a new index. The rows stay
// in place, as their texts do not change. The early return keeps the frequent calls from Names()
// cheap.
void TNamesList::SetPrefixes(std::string_view Prefixes) const {
  if (Prefixes == FPrefixes) return;
  FPrefixes = std::string(Prefixes);
  RebuildIndex();
}

int TNamesList::Find(std::string_view Nick, bool IgnoreCase) const {
  if (Nick.size() > MaxNick) return -1;
  auto it = FIndex.find(AsciiLowerCase(std::string(Nick)));
  if (it == FIndex.end()) return -1;
  // The index ignores case, so an exact search compares again: "bob" does not find "Bob" unless
  // IgnoreCase is set. Nick is expected without prefixes.
  if (!IgnoreCase && BareNick(it->second->Item.Text) != Nick) return -1;
  return RowOf(*it->second);
}

int TNamesList::Add(std::string Text, std::optional<std::string> Address) {
  if (Address && Address->size() > MaxAddress) Address->resize(MaxAddress);
  std::string key = KeyOf(Text);
  if (auto it = FIndex.find(key); it != FIndex.end()) {
    // A nick that is already listed keeps its text and row, and its address changes only when one
    // is given.
    if (Address) SetNodeAddress(*it->second, std::move(Address));
    return RowOf(*it->second);
  }
  auto node =
      std::make_unique<TNameNode>(TNameNode{TNameItem{std::move(Text), std::move(Address)}, FNextSeq++, key});
  const size_t at = InsertionPoint(node->Item.Text, node->Seq);
  // The listener is told before the rows change and again afterwards, with the selection already
  // adjusted by then. Delete, Replace and Assign keep to the same pairing.
  if (FListener) FListener->BeginInsert(int(at));
  FIndex.emplace(std::move(key), node.get());
  AddToHost(*node);
  FRows.insert(FRows.begin() + ptrdiff_t(at), node.release());
  // Keeps the selection on the same entry. The value -1 for no selection is below every row and
  // stays.
  if (ItemIndex >= int(at)) ++ItemIndex;
  if (FListener) FListener->EndInsert();
  return int(at);
}

void TNamesList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  if (FListener) FListener->BeginRemove(Index);
  TNameNode* gone = FRows[size_t(Index)];
  Unindex(*gone);
  RemoveFromHost(*gone);
  FRows.erase(FRows.begin() + Index);
  delete gone;
  if (ItemIndex == Index)
    ItemIndex = -1;
  else if (ItemIndex > Index)
    --ItemIndex;
  if (FListener) FListener->EndRemove();
}

int TNamesList::Replace(int Index, std::string Text) {
  if (Index < 0 || Index >= Count()) return -1;
  std::string key = KeyOf(Text);
  // Another entry with the new nick is deleted first, so a key never has two rows. If it stood
  // above this one, Index moves up with its row.
  if (auto it = FIndex.find(key); it != FIndex.end() && it->second != FRows[size_t(Index)]) {
    const int other = RowOf(*it->second);
    Delete(other);
    if (other < Index) --Index;
  }
  TNameNode& node = *FRows[size_t(Index)];
  const uint64_t seq = FNextSeq++;
  size_t at = InsertionPoint(Text, seq);
  // The insertion point is counted with the row still in its old place, so a target further down
  // is one too high. Turning "a" in a, b, c, d into "cc" gives at 3 and to 2, hence b, c, cc, d.
  const int to = int(at > size_t(Index) ? at - 1 : at);
  if (to != Index) {
    if (FListener) FListener->BeginMove(Index, to);
    auto first = FRows.begin();
    if (to > Index)
      std::rotate(first + Index, first + Index + 1, first + to + 1);
    else
      std::rotate(first + to, first + Index, first + Index + 1);
    if (ItemIndex == Index)
      ItemIndex = to;
    else if (to > Index && ItemIndex > Index && ItemIndex <= to)
      --ItemIndex;
    else if (to < Index && ItemIndex >= to && ItemIndex < Index)
      ++ItemIndex;
  }
  // Text and sequence number change only after the row has moved, because the searches above need
  // the old values to see the rows in order.
  node.Item.Text = std::move(Text);
  node.Seq = seq;
  if (key != node.Key) {
    // Unindex looks the node up by its old key, so it must run before the key is replaced.
    Unindex(node);
    node.Key = std::move(key);
    FIndex.emplace(node.Key, &node);
  }
  if (FListener) {
    if (to != Index) FListener->EndMove();
    FListener->Changed(to);
  }
  return to;
}

void TNamesList::SetAddress(int Index, std::string Address) {
  if (Index < 0 || Index >= Count()) return;
  if (Address.size() > MaxAddress) Address.resize(MaxAddress);
  SetNodeAddress(*FRows[size_t(Index)], std::move(Address));
}

void TNamesList::Assign(const std::vector<std::string>& Texts) {
  if (FListener) FListener->BeginReset();
  FreeRows();
  FIndex.clear();
  ItemIndex = -1;
  for (const std::string& t : Texts) {
    std::string key = KeyOf(t);
    // The first of several entries with the same key wins. Rows are merely collected here and
    // sorted once after the loop.
    if (FIndex.count(key)) continue;
    auto node = std::make_unique<TNameNode>(TNameNode{TNameItem{t, std::nullopt}, FNextSeq++, key});
    FIndex.emplace(std::move(key), node.get());
    FRows.push_back(node.release());
  }
  std::stable_sort(FRows.begin(), FRows.end(), [](const auto& A, const auto& B) {
    return NodeBefore(A->Item.Text, A->Seq, B->Item.Text, B->Seq);
  });
  if (FListener) FListener->EndReset();
}

void TNamesList::Clear() { Assign({}); }

std::string TMessageWindow::BareNick(const std::string& Item) const { return Names().BareNick(Item); }

// Access through Names() first brings the prefixes in line with the server's mode syntax, so nicks
// are stripped by the current set. Code that uses NamesList directly does without this step.
const TNamesList& TMessageWindow::Names() const {
  NamesList.SetPrefixes(ModeSyntaxOf(*FServerWindow).AllPrefixChars());
  return NamesList;
}

TNamesList& TMessageWindow::Names() {
  NamesList.SetPrefixes(ModeSyntaxOf(*FServerWindow).AllPrefixChars());
  return NamesList;
}

void TMessageWindow::FillNamesList(const std::vector<std::string>& Entries) {
  if (!IsChannel()) return;
  // Read before Assign fills the list. Operator status is taken from the names only on a first
  // fill, as with "@me"; after that ApplyOp keeps it up to date.
  const bool wasEmpty = NamesList.Count() == 0;
  std::vector<std::string> entries;
  entries.reserve(Entries.size());
  for (const std::string& e : Entries)
    if (!e.empty()) entries.push_back(e);
  // Assign builds new entries without addresses, so those known before are lost until later events
  // supply them again.
  Names().Assign(entries);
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
}

int TMessageWindow::FindNick(const std::string& Nick) const {
  if (!IsChannel()) return -1;
  return Names().Find(Nick, false);
}

void TMessageWindow::NoteAddress(const std::string& Nick, const std::string& Address) {
  if (IsChannel()) {
    int i = FindNick(Nick);
    // In a channel an address is only filled in where none is known; a query window takes over the
    // latest one each time and derives its mask from it.
    if (i >= 0 && !NamesList.Item(i).Address) NamesList.SetAddress(i, Address);
    return;
  }
  if (SameText(Nick, OwnNick())) return;
  SetPartnerAddress(Address);
  FPartnerMask = MakeAddressMask(bmPortServer, FPartnerAddress).substr(0, MaxAddress);
}

void TMessageWindow::SetPartnerAddress(const std::string& Address) {
  FPartnerAddress = Address.substr(0, MaxAddress);
}

// The result tells the caller whether the nick was listed, which ecQuit uses to stay silent in
// channels the user was not in.
bool TMessageWindow::RemoveNick(const std::string& Nick) {
  int i = FindNick(Nick);
  if (i < 0) return false;
  NamesList.Delete(i);
  return true;
}

void TMessageWindow::EnableOpControls(bool On) {
  FOpControlsEnabled = On;
  if (FView) FView->OpControlsChanged();
}

}  // namespace vemba

namespace vemba {

void TMessageWindow::SendToAllOps(const std::string& Channel, const std::string& Command,
                                  const std::string& Text) {
  const std::string echo =
      SameText(Channel, FTarget) ? "-CHANOPS- " + Text : "*" + Channel + "* -CHANOPS- " + Text;
  AddLineStr(std::string(1, mtWallop) + echo);
  // The echo above appears in any window, but only a channel has a names list to send to.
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
  // Up to eight nicks share a line, joined by commas: 19 operators make lines of 8, 8 and 3.
  // Without targets nothing is sent.
  for (size_t i = 0; i < targets.size(); i += 8) {
    std::string joined;
    for (size_t j = i; j < std::min(targets.size(), i + 8); ++j) joined += (j > i ? "," : "") + targets[j];
    FServerWindow->SendRaw(Command + " " + joined + " :-CHANOPS- " + Channel + ":" + Text);
  }
}

}  // namespace vemba
