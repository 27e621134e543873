// The DDE service's answers, worked out from a window list of the test's
// own: two server windows and conversation windows of the first.

#include "shell/ui/dde_server.h"

#include "channels/channel_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace vemba::test {
namespace {

// Calls the DDE server object directly, with a window list filled by hand in place of the real
// frame. The fixture builds two server windows and three conversations of the first, and the
// server under test looks windows up through that list, so a test that changes the order, the
// current window or a window's tag sees the effect in its next call. A request that is refused
// comes back as no value, while the DDEERR texts are ordinary answers to a request that was
// accepted.
constexpr const char* InvalidId = "DDEERR: Invalid Window Id";
constexpr const char* NoSuch = "DDEERR: No such nick/channel";

// Hands back whatever the test stored last: ids are looked up along Order, and "active" is
// whatever Now holds.
class ListedWindows final : public TDdeWindowSource {
 public:
  std::vector<TDdeWindow> Order;
  TDdeWindow Now;
  std::vector<TDdeWindow> SearchOrder() const override { return Order; }
  TDdeWindow Current() const override { return Now; }
};

class DdeServerTest : public ChannelTest {
 protected:
  void SetUp() override {
    // The base setup has to come first, because Win is used right after it.
    ChannelTest::SetUp();
    Win->SetWindowTag("a");
    Win->FProfileFile = "/profiles/a.ini";
    Win->FNetworkName = "TestNet";
    Other = MakeTestServerWindow(OtherView, "irc.other.local");
    Other->SetWindowTag("b");
    Chan = &Open(TWindowKind::Channel, "#c");
    // The names go in as @op, plain, +voiced, while the members topic is expected to answer
    // "+voiced @op plain": the answer follows the sorted list and not the order of arrival.
    Chan->FillNamesList({"@op", "plain", "+voiced"});
    Chan->FTopic = "the topic";
    Chan->FModeText = "+nt";
    Second = &Open(TWindowKind::Channel, "#d");
    Query = &Open(TWindowKind::Query, "pal");
    // The frame from the last window to the first: b, #d, pal, #c, a.
    Windows.Order = {
        {Other.get(), nullptr}, {nullptr, Second}, {nullptr, Query}, {nullptr, Chan}, {Win.get(), nullptr}};
    // With a channel current, "active" fails for topics that want a server window, but the profile
    // topic still answers for the channel's server.
    Windows.Now = {nullptr, Chan};
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the second server window goes while the base
    // fixture still stands.
    Other.reset();
    ChannelTest::TearDown();
  }
  // Keeps a refusal apart from an empty answer: IRC_CHANNELS for "b" gives "", IRC_COMMAND gives
  // no value.
  std::optional<std::string> Ask(const std::string& Topic, const std::string& Item) {
    std::string data;
    if (!Dde.Request(Topic, Item, data)) return std::nullopt;
    return data;
  }

  RecordingView OtherView;
  std::unique_ptr<TServerWindow> Other;
  TMessageWindow* Chan = nullptr;
  TMessageWindow* Second = nullptr;
  TMessageWindow* Query = nullptr;
  ListedWindows Windows;
  // Declared after Windows because it is built from it; members are constructed in the order of
  // their declaration.
  TDdeServer Dde{Windows, "/usr/bin/vemba32"};
};

TEST_F(DdeServerTest, EveryTopicAnswersByItsWindowIdAndFields) {
  // The caption up to its first colon, or the whole caption if it has none. As a member target it
  // leads to the server window itself, which is the wrong class of window for that topic.
  const std::string serverName = Win->Caption.substr(0, Win->Caption.find(':'));
  // In the answer "b,,,,a" each of the four windows after b adds a comma, and the three
  // conversations between the two servers add no text of their own.
  const struct {
    const char* Topic;
    std::string Item;
    std::optional<std::string> Data;
  } cases[] = {
      {"IRC_NICKNAME", "a", "me"},
      {"irc_nickname", "a", "me"},            // topics are names without regard to case
      {"IRC_NICKNAME", "active", InvalidId},  // the current window is a channel
      {"IRC_NICKNAME", "zzz", InvalidId},
      {"IRC_NICKNAME", "", std::nullopt},  // a topic that takes an item needs one
      {"IRC_CONNECTED", "a", "1"},
      {"IRC_CONNECTED", "b", "0"},
      {"IRC_CONNECTED", "c", InvalidId},
      {"IRC_CHANNELS", "a", "#d #c"},
      {"IRC_CHANNELS", "b", ""},
      {"IRC_CHANNELS", "zzz", ""},
      {"IRC_LISTTAGS", "x", "b,,,,a"},
      {"IRC_MEMBERS", "a,#c", "+voiced @op plain"},  // as the list shows them
      {"IRC_MEMBERS", "a,pal", "pal"},
      {"IRC_MEMBERS", "a,nobody", NoSuch},
      {"IRC_MEMBERS", "a," + serverName, "DDEERR: Invalid function for window class"},
      {"IRC_MEMBERS", "zzz,#c", InvalidId},
      {"IRC_TAGINFO", "a", "0,irc.test.local,me," + Win->EncodeUserMode() + ",TestNet"},
      {"IRC_TAGINFO", "a,#c", "1,#c,me,+nt,the topic"},
      {"IRC_TAGINFO", "a,\"pal\"", ",,pal,me,2"},
      {"IRC_TAGINFO", "a,nobody", NoSuch},
      {"IRC_TAGINFO", "zzz", InvalidId},
      {"IRC_VARIABLE", "a,me", "me"},
      {"IRC_VARIABLE", "a,notanidentifier", InvalidId},
      {"IRC_VARIABLE", "zzz,me", InvalidId},
      {"IRC_PROFILE", "active", "/profiles/a.ini"},  // a channel answers for its server
      {"IRC_PROFILE", "a", "/profiles/a.ini"},
      {"IRC_PROFILE", "zzz", InvalidId},
      {"IRC_EXENAME", "", "/usr/bin/vemba32"},
      {"IRC_VERSION", "x", "VembaDDE 1.0"},
      {"IRC_COMMAND", "a", std::nullopt},
      {"IRC_LOCALPORT", "a", std::nullopt},
      {"IRC_SERVERPORT", "a", std::nullopt},
      {"IRC_NOSUCHTOPIC", "a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.Topic, c.Item), c.Data) << c.Topic << " " << c.Item;
}

TEST_F(DdeServerTest, ServerWindowsAnswerByTheirIdAndTheQuotesOrActiveNameTheCurrentOne) {
  // A server window is current now, so "active" and a pair of quotes both lead to it.
  Windows.Now = {Win.get(), nullptr};
  EXPECT_EQ(Ask("IRC_NICKNAME", "active"), "me");
  EXPECT_EQ(Ask("IRC_NICKNAME", "\"\""), "me");
  EXPECT_EQ(Ask("IRC_NICKNAME", "Active"), InvalidId);  // "active" is compared exactly
  // The first match of the search wins, and ids count on 25 characters.
  Other->SetWindowTag("a");
  // Both windows carry the tag "a" at this point; the different nick shows which of them answered.
  // Other stands first in Order.
  Other->FNick = "first";
  EXPECT_EQ(Ask("IRC_NICKNAME", "a"), "first");
  // A tag of 30 characters and a request of 40 still meet, since they agree in the first 25.
  Win->SetWindowTag(std::string(30, 't'));
  Other->SetWindowTag("b");
  EXPECT_EQ(Ask("IRC_NICKNAME", std::string(40, 't')), "me");
}

TEST_F(DdeServerTest, TheListOfIdsPutsACommaBeforeEveryWindowAfterTheFirstText) {
  // The channel adds only its comma and b adds a comma and its text, which gives "a,,b".
  Windows.Order = {{Win.get(), nullptr}, {nullptr, Chan}, {Other.get(), nullptr}};
  EXPECT_EQ(Ask("IRC_LISTTAGS", "x"), "a,,b");
}

TEST_F(DdeServerTest, APokeOnTheCommandTopicRunsOneLineInTheNamedWindow) {
  // A server window: the command interpreter.
  EXPECT_TRUE(Dde.Poke("IRC_COMMAND", "a", "/quote PRIVMSG x :hi\r\nQUIT :gone"));
  // Only the text before the line break was run, so no QUIT is among the lines. Each of these
  // checks sees just what its own poke sent.
  EXPECT_EQ(SentLines(), (std::vector<std::string>{"PRIVMSG x :hi"}));
  // The current channel window: typed input, said to the channel.
  EXPECT_TRUE(Dde.Poke("IRC_COMMAND", "active", "hello all"));
  EXPECT_EQ(SentLines(), (std::vector<std::string>{"PRIVMSG #c :hello all"}));
  // A line without "/" in a server window is no command, and says so.
  View.Lines.clear();
  // The poke is acknowledged although the line fails as a command: true means that a window took
  // the line, not that the line worked.
  EXPECT_TRUE(Dde.Poke("IRC_COMMAND", "a", "hello"));
  EXPECT_TRUE(SentLines().empty());
  ASSERT_FALSE(View.Lines.empty());
  EXPECT_NE(View.Lines.back().find("Not a Command"), std::string::npos);
  // Other topics, missing windows: no acknowledgement.
  EXPECT_FALSE(Dde.Poke("IRC_NICKNAME", "a", "/quote PING x"));
  EXPECT_FALSE(Dde.Poke("IRC_COMMAND", "zzz", "/quote PING x"));
  // Neither a server nor a conversation is current, so "active" names no window.
  Windows.Now = {};
  EXPECT_FALSE(Dde.Poke("IRC_COMMAND", "active", "/quote PING x"));
  // Covers all three refused pokes above: none of them sent its PING.
  EXPECT_TRUE(SentLines().empty());
}

TEST_F(DdeServerTest, ConnectionsAndAdviseLinksAreCountedAndBounded) {
  EXPECT_TRUE(Dde.Connect("IRC_VERSION"));
  EXPECT_FALSE(Dde.Connect("IRC_NOTHING"));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // An empty service or topic is a wildcard. Without a topic there is one pair with an empty
  // topic, and with one the pair carries its upper case name.
  EXPECT_EQ(Dde.WildConnect("", ""), (Pairs{{"VEMBA", ""}}));
  EXPECT_EQ(Dde.WildConnect("VEMBA", ""), (Pairs{{"VEMBA", ""}}));
  EXPECT_EQ(Dde.WildConnect("", "irc_members"), (Pairs{{"VEMBA", "IRC_MEMBERS"}}));
  // With both names given nothing is left open, so the wild connect offers no pair.
  EXPECT_EQ(Dde.WildConnect("VEMBA", "IRC_MEMBERS"), Pairs{});
  EXPECT_EQ(Dde.WildConnect("OTHER", ""), Pairs{});
  EXPECT_EQ(Dde.WildConnect("", "IRC_NOTHING"), Pairs{});

  // The same topic and item every time: repeated links count separately, so this alone reaches the
  // limit.
  for (int i = 0; i < TDdeServer::MaxAdviseLinks; ++i) ASSERT_TRUE(Dde.AdviseStart("IRC_NICKNAME", "a"));
  EXPECT_FALSE(Dde.AdviseStart("IRC_NICKNAME", "a"));
  // One stop frees one place, which the next start takes, and the count is back at the limit.
  EXPECT_TRUE(Dde.AdviseStop("IRC_NICKNAME", "a"));
  EXPECT_TRUE(Dde.AdviseStart("IRC_NICKNAME", "a"));
  EXPECT_EQ(Dde.AdviseLinks(), TDdeServer::MaxAdviseLinks);
  // Runs one time more than there are links. The extra stop still returns true, and the count
  // stays at 0 instead of going negative.
  for (int i = 0; i <= TDdeServer::MaxAdviseLinks; ++i) EXPECT_TRUE(Dde.AdviseStop("IRC_NICKNAME", "a"));
  EXPECT_EQ(Dde.AdviseLinks(), 0);
}

}  // namespace
}  // namespace vemba::test
