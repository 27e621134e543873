/*
 * Builds a tree of servers from link replies, whose lines may name an uplink before its own line
 * comes, and lists it for display. BuildLinkTree parses the replies into a queue and places them
 * from the front; when an uplink is not in the tree yet, AddLinkParent first takes its line, and
 * those above it, out of the queue. Names are cut to one length on parsing, adding and finding, so
 * that long ones still match.
 */
#include "server/linktree.h"

#include "foundation/utils.h"

#include <algorithm>

namespace vemba {
namespace {

const TCharSet Blank{' '};
const TCharSet WordEnd{'\0', ' '};

std::string Word(const char*& Cursor) {
  SkipDelimiters(Cursor, Blank);
  return NextToken(Cursor, WordEnd);
}

std::string Cut(const std::string& Name) { return Name.substr(0, MaxLinkNameLength); }

}  // namespace

TLinkLine ParseLinkLine(const std::string& Line) {
  const char* cursor = Line.c_str();
  TLinkLine l;
  Word(cursor);  // own nick
  l.Server = Cut(Word(cursor));
  l.Uplink = Cut(Word(cursor));
  SkipDelimiters(cursor, Blank);
  l.Info = cursor;
  return l;
}

std::vector<int> TLinkTree::Roots() const {
  std::vector<int> roots;
  for (size_t i = 0; i < FNodes.size(); ++i)
    if (FNodes[i].Parent < 0) roots.push_back(int(i));
  return roots;
}

int TLinkTree::FindLinkNode(const std::string& Name) const {
  auto node = FByName.find(Cut(Name));
  return node == FByName.end() ? -1 : node->second;
}

int TLinkTree::AddNode(int Parent, const std::string& Name, const std::string& Info, bool HasInfo) {
  const int id = int(FNodes.size());
  FNodes.push_back({Cut(Name), Info, HasInfo, Parent, {}});
  // emplace keeps an existing entry, so a name added twice would still be found under its first
  // id.
  FByName.emplace(FNodes.back().Name, id);
  if (Parent >= 0) FNodes[size_t(Parent)].Children.push_back(id);
  return id;
}

std::vector<int> TLinkTree::DisplayOrder() const {
  std::vector<int> order, stack;
  const std::vector<int> roots = Roots();
  // Pushed in reverse, the first child is popped first, and its whole branch comes before its next
  // sibling. With root 0, its children 1 and 3, and 2 below 1, the order is 0, 1, 2, 3.
  stack.assign(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    order.push_back(node);
    const std::vector<int>& children = FNodes[size_t(node)].Children;
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return order;
}

int AddLinkParent(TLinkTree& Tree, const std::string& Name, std::deque<TLinkLine>& Lines) {
  // The chain of servers from Name up to the first uplink already in the
  // tree, each taken with its line; made top-down afterwards.
  std::vector<std::string> chain;
  int parent = -1;
  std::string name = Cut(Name);
  for (;;) {
    auto line =
        std::find_if(Lines.begin(), Lines.end(), [&](const TLinkLine& L) { return L.Server == name; });
    if (line == Lines.end()) break;
    // The uplink is copied because erase destroys the line that holds it. Each round takes one
    // line out of the queue, so the loop ends.
    const std::string uplink = line->Uplink;
    Lines.erase(line);
    chain.push_back(name);
    parent = Tree.FindLinkNode(uplink);
    if (parent >= 0 || std::find(chain.begin(), chain.end(), uplink) != chain.end()) break;
    name = uplink;
  }
  if (chain.empty()) return -1;
  // With A in the tree and lines for C under B and B under A, a call for C gathers C and B, adds B
  // below A and C below B, and returns C's id. When the uplinks run out of lines or lead back into
  // the chain, parent is -1 here and the topmost server becomes a root.
  for (auto n = chain.rbegin(); n != chain.rend(); ++n) parent = Tree.AddNode(parent, *n, "", false);
  return parent;
}

TLinkTree BuildLinkTree(const std::deque<std::string>& Replies) {
  std::deque<TLinkLine> Lines;
  for (const std::string& reply : Replies) Lines.push_back(ParseLinkLine(reply));
  TLinkTree tree;
  bool first = true;
  while (!Lines.empty()) {
    const TLinkLine line = Lines.front();
    Lines.pop_front();
    if (first && line.Server == line.Uplink) {
      first = false;
      tree.AddNode(-1, line.Uplink, line.Info, true);
      continue;
    }
    first = false;
    if (line.Server.empty() || tree.FindLinkNode(line.Server) >= 0) continue;  // placed already
    int parent = tree.FindLinkNode(line.Uplink);
    if (parent < 0 && line.Uplink != line.Server) parent = AddLinkParent(tree, line.Uplink, Lines);
    // The uplinks may have come back to this server and placed it.
    if (tree.FindLinkNode(line.Server) >= 0) continue;
    // The uplink of the first line is the root even when no line names it.
    if (parent < 0 && tree.Nodes().empty() && !line.Uplink.empty())
      parent = tree.AddNode(-1, line.Uplink, "", false);
    tree.AddNode(parent, line.Server, line.Info, true);
  }
  return tree;
}

}  // namespace vemba
