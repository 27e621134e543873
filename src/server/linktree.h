#pragma once
// The links tree without widgets: the servers of a LINKS listing (364
// replies: own nick, server, uplink, ":" hop count and description) placed
// under their uplinks. A server already placed is never placed again, so a
// listing whose uplinks loop or name themselves (a hostile server's) still
// ends in a tree.

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace vemba {

// Server names are compared (and shown) cut to this many characters.
constexpr size_t MaxLinkNameLength = 60;

struct TLinkLine {
  std::string Server, Uplink;
  std::string Info;  // the rest of the reply: ":" hop count, a blank, the description
};
// The words of one collected reply (its own nick is dropped; the names cut
// to 60 characters).
TLinkLine ParseLinkLine(const std::string& Line);

struct TLinkNode {
  std::string Name;
  std::string Info;  // empty for a node made only as an uplink
  bool HasInfo = false;
  int Parent = -1;
  std::vector<int> Children;  // in the order they were added
};

class TLinkTree {
 public:
  const std::vector<TLinkNode>& Nodes() const { return FNodes; }
  std::vector<int> Roots() const;
  // The node named Name (cut to 60 characters), -1 when there is none.
  int FindLinkNode(const std::string& Name) const;
  // A new node under Parent (-1: at the root level).
  int AddNode(int Parent, const std::string& Name, const std::string& Info, bool HasInfo);
  // Every node, each before its children: the order the outline shows.
  std::vector<int> DisplayOrder() const;

 private:
  std::vector<TLinkNode> FNodes;
  std::unordered_map<std::string, int> FByName;  // the first node of each name
};

// Makes the node of Name from the line of the remaining (parsed) Lines that names it
// as its server (taking that line out), under its uplink's node, which is
// found or made the same way first. The new node has no information text.
// Returns the node, or -1 when no line names it (or the uplinks came back
// to a server already on the way).
int AddLinkParent(TLinkTree& Tree, const std::string& Name, std::deque<TLinkLine>& Lines);

// The tree of a listing whose replies are given the latest first (the order
// the server window collects them in), worked off from the first.
TLinkTree BuildLinkTree(const std::deque<std::string>& Replies);

}  // namespace vemba
