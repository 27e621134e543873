/*
 * Turns scripted link replies into a TLinkTree and compares the result as indented text. Collected
 * stores the replies latest first, BuildLinkTree works from that list, and Outline follows
 * DisplayOrder to print each node below its parent. The cases cover replies in different orders,
 * uplinks that loop or repeat, a loop of 4096 servers, and names cut to sixty characters.
 */
#include "server/linktree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vemba {
namespace {

// The tree as indented lines: "name [info]", two blanks per level, in the
// order the outline shows it.
std::vector<std::string> Outline(const TLinkTree& Tree) {
  std::vector<std::string> lines;
  for (int id : Tree.DisplayOrder()) {
    int depth = 0;
    // Depth is the number of parent steps up to a root, whose Parent is negative. For C under B
    // under A that is two steps, so C is printed after four blanks.
    for (int p = Tree.Nodes()[size_t(id)].Parent; p >= 0; p = Tree.Nodes()[size_t(p)].Parent) ++depth;
    const TLinkNode& n = Tree.Nodes()[size_t(id)];
    lines.push_back(std::string(size_t(depth) * 2, ' ') + n.Name + (n.HasInfo ? " [" + n.Info + "]" : ""));
  }
  return lines;
}

// Replies as received, collected the latest first as the server window does.
std::deque<std::string> Collected(std::initializer_list<const char*> Received) {
  std::deque<std::string> lines;
  // Each reply goes to the front, so an own server's line that is received last becomes the first
  // one in the list.
  for (const char* r : Received) lines.emplace_front(r);
  return lines;
}

TEST(LinkTree, ParsesTheWordsOfAReply) {
  const TLinkLine l = ParseLinkLine("me  leaf.net   hub.net  :1 A leaf  server");
  EXPECT_EQ(l.Server, "leaf.net");
  EXPECT_EQ(l.Uplink, "hub.net");
  EXPECT_EQ(l.Info, ":1 A leaf  server");
  const TLinkLine empty = ParseLinkLine("me");
  EXPECT_EQ(empty.Server + empty.Uplink + empty.Info, "");
}

// A node made early, because a child's line needed it, has no info, and its own line does not fill
// it in later. That is why "B" and "hub" print without brackets in two of the cases.
TEST(LinkTree, PlacesEveryServerUnderItsUplink) {
  struct Case {
    const char* Name;
    std::deque<std::string> Lines;
    std::vector<std::string> Tree;
  } cases[] = {
      {"leaf first, own server last",
       Collected({"me C B :2 cc", "me B A :1 bb", "me A A :0 aa"}),
       {"A [:0 aa]", "  B [:1 bb]", "    C [:2 cc]"}},
      // C needs B before B's line comes: B is made from its line, without data.
      {"parent after its child",
       Collected({"me B A :1 bb", "me C B :2 cc", "me A A :0 aa"}),
       {"A [:0 aa]", "  B", "    C [:2 cc]"}},
      // The order ngircd answers in when the own server comes first.
      {"own server first",
       Collected({"me hub hub :0 Hub", "me leaf hub :1 Leaf"}),
       {"hub", "  leaf [:1 Leaf]"}},
      {"an uplink no line names stays at the root",
       Collected({"me X Y :1 xx", "me A A :0 aa"}),
       {"A [:0 aa]", "X [:1 xx]"}},
      {"siblings keep the order they came in",
       Collected({"me B A :1 b", "me C A :1 c", "me D A :1 d", "me A A :0 a"}),
       {"A [:0 a]", "  D [:1 d]", "  C [:1 c]", "  B [:1 b]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Outline(BuildLinkTree(c.Lines)), c.Tree) << c.Name;
}

// A loop has no root of its own, so one of its servers is left at the root and the others hang
// below it. In the loop of two, P stands at the root and Q under it keeps the data of its line.
TEST(LinkTree, HostileUplinksEndInATreeWithEveryServerOnce) {
  struct Case {
    const char* Name;
    std::deque<std::string> Lines;
    std::vector<std::string> Tree;
  } cases[] = {
      {"two servers naming each other",
       Collected({"me P Q :1 p", "me Q P :1 q", "me A A :0 a"}),
       {"A [:0 a]", "P", "  Q [:1 q]"}},
      {"a loop of three with a duplicate",
       Collected({"me P Q :1 p", "me Q R :1 q", "me R P :1 r", "me P Q :1 p", "me A A :0 a"}),
       {"A [:0 a]", "P", "  R", "    Q"}},
      {"a server naming itself", Collected({"me S S :1 s", "me A A :0 a"}), {"A [:0 a]", "S [:1 s]"}},
      {"the own server again",
       Collected({"me A A :0 again", "me B A :1 b", "me A A :0 a"}),
       {"A [:0 a]", "  B [:1 b]"}},
      {"a reply without words", Collected({"me", "me A A :0 a"}), {"A [:0 a]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Outline(BuildLinkTree(c.Lines)), c.Tree) << c.Name;
}

TEST(LinkTree, ALongChainAndALongLoopAreBuiltWithoutRecursion) {
  // Each server's uplink is the next one; the listing's cap of lines.
  std::deque<std::string> chain;
  const int count = 4096;
  // The remainder closes the chain into a loop: s0 names s1, and s4095 names s0.
  for (int i = 0; i < count; ++i)
    chain.push_back("me s" + std::to_string(i) + " s" + std::to_string((i + 1) % count) + " :1 x");
  const TLinkTree tree = BuildLinkTree(chain);
  EXPECT_EQ(tree.Nodes().size(), size_t(count));
  std::vector<std::string> names;
  for (const TLinkNode& n : tree.Nodes()) names.push_back(n.Name);
  // Sorting puts equal names side by side, and std::unique finds duplicates only there.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "every server once";
  EXPECT_EQ(tree.DisplayOrder().size(), size_t(count));
}

TEST(LinkTree, NamesAreComparedCutToSixtyCharacters) {
  const std::string longName(70, 'n');
  // The two long names differ only in their 71st character, past the cut at 60, so they give one
  // node and A gives the other.
  const TLinkTree tree = BuildLinkTree(Collected(
      {("me " + longName + "x A :1 a").c_str(), ("me " + longName + "y A :1 b").c_str(), "me A A :0 a"}));
  ASSERT_EQ(tree.Nodes().size(), 2u);
  EXPECT_EQ(tree.Nodes()[1].Name, std::string(60, 'n'));
  // The search cuts its argument the same way, so the full 70 characters still find the node.
  EXPECT_EQ(tree.FindLinkNode(longName), 1);
  EXPECT_EQ(tree.FindLinkNode("missing"), -1);
}

}  // namespace
}  // namespace vemba
