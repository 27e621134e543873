// The channel, operator and list commands through the interpreter: line
// in, server lines and status lines out; the mass commands through a real
// channel window's names list; the WHOIS continuation of IGNORE and BAN run
// when the reply is in.

#include "channels/channel_fixture.h"
#include "server/commands_fixture.h"

#include "foundation/addrmask.h"

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Run sends one typed line through the interpreter and SentLines then hands over the server lines
// written since its last call, so each expectation covers the commands run since the one before.
// SetUp fixes the kick text and the ban mask method because the expected KICK and MODE lines
// contain them.
class ChannelCommands : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Win->SetRuntimeOption(&OptionsRecord::DefaultKickMsg, "bye");
    Win->SetRuntimeOption(&OptionsRecord::BanMethod, bmIdentServer);
    View.Lines.clear();
  }
  void Run(TCommandSender Sender, std::string Line) { Win->ExecuteCommand(Sender, Line); }
  // #a with the own nick as operator, bob an operator, carol with a known
  // address, dave voiced without one.
  TMessageWindow& ChannelA() {
    // The list mixes the prefix and suffix forms of the status signs; what follows them is the
    // nick the commands have to match.
    TMessageWindow& w = Open(TWindowKind::Channel, "#a");
    w.FillNamesList({"@me", "@bob", "carol", "dave+"});
    // The noted address lets a ban on carol be built at once; a nick without a known one costs a
    // WHOIS first.
    w.NoteAddress("carol", "c@carol.example.com");
    // Drops the lines that opening the window may have sent, so a test's first SentLines holds its
    // own command's output alone.
    SentLines();
    return w;
  }
  TestAutomation Auto;
};

TEST_F(ChannelCommands, OneServerLineCommands) {
  TMessageWindow& chan = ChannelA();
  // A reason left out still leaves its colon, as in "KICK #a bob :". In the last row the
  // 100-character target is cut to 80 and the nick after it stays whole.
  struct Case {
    std::string Line;
    std::vector<std::string> Sent;
  } cases[] = {
      {"/kick #a bob go away", {"KICK #a bob :go away"}},
      {"/kick #a bob", {"KICK #a bob :"}},
      {"/kill bob you are gone", {"KILL bob :you are gone"}},
      {"/topic #a", {"TOPIC #a :"}},
      {"/topic #a a new topic", {"TOPIC #a :a new topic"}},
      {"/kick " + std::string(100, 'c') + " bob", {"KICK " + std::string(80, 'c') + " bob :"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    Run(&chan, c.Line);
    EXPECT_EQ(SentLines(), c.Sent);
  }
  // A bare /topic reads this stored topic and answers in the window, while "/topic #a" above went
  // to the server with an empty text.
  chan.StoreTopic("the topic");
  ViewOf(chan).Lines.clear();
  Run(&chan, "/topic");
  EXPECT_THAT(SentLines(), IsEmpty());
  EXPECT_THAT(ViewOf(chan).Lines, ElementsAre("\x08#a topic: the topic"));
  Run(Win.get(), "/topic");  // from the status window: nothing
  EXPECT_THAT(SentLines(), IsEmpty());
}

TEST_F(ChannelCommands, ListKeepsItsFilterAndSendsOnlyList) {
  // Min and Max are -1 when the option is absent, has no value ("-min" at the end) or has one that
  // is no number ("abc"). Option names match in either case, the mask is stored in upper case, and
  // of two masks the last one wins: "#a #b" leaves "#B".
  struct Case {
    std::string Line, Network;
    int Min, Max;
    std::string Mask, Sent;
  } cases[] = {
      {"/list -min 5 -max abc", "", 5, -1, "", "LIST"},
      {"/list #chat* -MAX 20", "", -1, 20, "#CHAT*", "LIST"},
      {"/list", "UnderNet", -1, -1, "#CHAT*", "LIST >0"},  // the mask stays without a new one
      {"/list -min", "undernet", -1, -1, "#CHAT*", "LIST >0"},
      {"/list #a #b", "", -1, -1, "#B", "LIST"},
  };
  // The rows depend on their order: the mask is not reset between them, so the third and fourth
  // still see the #CHAT* set by the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    // The network name alone turns the line into "LIST >0", and its case does not matter.
    Win->FNetworkName = c.Network;
    // No row expects 99, so a -1 afterwards shows that the command wrote the field and did not
    // merely leave it alone.
    Win->FListMinMembers = Win->FListMaxMembers = 99;
    Run(Win.get(), c.Line);
    EXPECT_THAT(SentLines(), ElementsAre(c.Sent));
    EXPECT_EQ(Win->FListMinMembers, c.Min);
    EXPECT_EQ(Win->FListMaxMembers, c.Max);
    EXPECT_EQ(Win->FListChannelMask, c.Mask);
  }
}

TEST_F(ChannelCommands, MassCommandsUseTheChannelWindowsNames) {
  TMessageWindow& chan = ChannelA();
  // Built with the same helper as the command uses, so the rows check which address and method go
  // in, not how a mask is spelled.
  const std::string carolMask = MakeAddressMask(bmIdentServer, "carol!c@carol.example.com");
  // Nicks the change would not affect are left out: /massop skips bob (already operator), zed
  // (absent) and me, which leaves carol. /massdeop finds BOB regardless of case but sends him as
  // typed. A final number picks the mask method, and "x" falls back to the BanMethod option. A
  // mask with wildcards passes unchanged, and a full address needs no entry in the names list.
  struct Case {
    std::string Line;
    std::vector<std::string> Sent;
  } cases[] = {
      {"/massop #a bob,carol,zed,me", {"MODE #a +o carol "}},
      {"/massdeop #a me,BOB,carol", {"MODE #a -o BOB "}},
      {"/masskick #a carol,zed", {"KICK #a carol :bye"}},
      {"/ban #a carol", {"MODE #a +b " + carolMask + " "}},
      {"/ban #a carol x", {"MODE #a +b " + carolMask + " "}},
      {"/ban #a carol 0", {"MODE #a +b " + MakeAddressMask(bmUser, "carol!c@carol.example.com") + " "}},
      {"/massban #a *!*@bad.example.com,z!u@h.example.com 4",
       {"MODE #a +bb *!*@bad.example.com " + MakeAddressMask(bmNick, "z!u@h.example.com") + " "}},
      {"/unban #a *!*@bad.example.com", {"MODE #a -b *!*@bad.example.com "}},
      {"/ban #a zed", {"WHOIS zed"}},  // absent: banned by nick once the address is known
      {"/massop #a a1,a2,a3,a4,a5,a6,a7", {}},
  };
  // The commands come from the status window, so the names must be found through the channel named
  // in the line and not through the sender.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    Run(Win.get(), c.Line);
    EXPECT_EQ(SentLines(), c.Sent);
  }
  // The exact match that follows also shows that no row above wrote to the status view, which the
  // loop never clears. The complaint goes there although the sender is a channel window.
  Run(&chan, "/massop #nowhere bob");
  EXPECT_THAT(View.Lines, ElementsAre("\x0fUnable to validate names for #nowhere", "-"));
  View.Lines.clear();
  Run(&chan, "/massop");
  EXPECT_THAT(View.Lines, ElementsAre("\x0fUnable to validate names for ", "-"));
  TMessageWindow& query = Open(TWindowKind::Query, "bob");
  Run(&chan, "/massop bob bob");  // a query window has no names
  EXPECT_THAT(SentLines(), IsEmpty());
  (void)query;
}

TEST_F(ChannelCommands, BatchesOfSixNicksAndThreeMasks) {
  TMessageWindow& w = Open(TWindowKind::Channel, "#big");
  w.FillNamesList({"@me", "n1", "n2", "n3", "n4", "n5", "n6", "n7"});
  // Only the four nicks that the ban below names need an address.
  for (int i = 1; i <= 4; ++i)
    w.NoteAddress("n" + std::to_string(i), "u@h" + std::to_string(i) + ".example.com");
  SentLines();
  // The own nick is dropped before the batches are cut, so seven nicks remain: six in the first
  // line and one in the second.
  Run(&w, "/massop #big n1,n2,n3,n4,n5,n6,n7,me");
  EXPECT_THAT(SentLines(), ElementsAre("MODE #big +oooooo n1 n2 n3 n4 n5 n6 ", "MODE #big +o n7 "));
  Run(&w, "/ban #big n1,n2,n3,n4 5");
  // Kept in a variable because reading the lines also removes them.
  const std::vector<std::string> lines = SentLines();
  ASSERT_EQ(lines.size(), 2u);
  // Three masks fill the first line, of which only the head is checked; the fourth mask, alone in
  // the second line, is compared in full.
  EXPECT_EQ(lines[0].rfind("MODE #big +bbb ", 0), 0u);
  EXPECT_EQ(lines[1], "MODE #big +b " + MakeAddressMask(bmServer, "n4!u@h4.example.com") + " ");
}

TEST_F(ChannelCommands, AUserAliasOfModeTakesTheMassCommandsLines) {
  TMessageWindow& chan = ChannelA();
  Auto.Aliases["MODE"] = {"/echo mode"};
  Run(&chan, "/massop #a carol");
  EXPECT_THAT(SentLines(), IsEmpty());
  ASSERT_EQ(Auto.Runs.size(), 1u);
  EXPECT_EQ(Auto.Runs[0].Word, "MODE");
  // The alias gets the finished arguments, trailing blank included, as its first variable, and
  // nothing goes to the server.
  EXPECT_EQ(Auto.Runs[0].Vars[0].second, "#a +o carol ");
  EXPECT_EQ(Auto.Runs[0].Sender, TCommandSender(&chan));
}

TEST_F(ChannelCommands, OptionListCommands) {
  // A new, empty list makes the count after the removal exact.
  Win->SetRuntimeOption(&OptionsRecord::IgnoreList, std::make_shared<TStringList>());
  const std::string mask2 = MakeAddressMask(bmIdentServer, "bob!u@host.example.com");
  Run(Win.get(), "/ignore bob!u@host.example.com 2");
  EXPECT_EQ(View.Count("\x07" + mask2 + " has been added to the ignore list."), 1);
  EXPECT_TRUE(Win->RuntimeOptions().igEnabled);
  // The entry is removed by the stored mask, not by the address it was made from, and -D works in
  // upper case too.
  Run(Win.get(), "/ignore -D " + mask2);
  EXPECT_EQ(Win->RuntimeOptions().IgnoreList->Count(), 0);
  View.Lines.clear();
  Run(Win.get(), "/ignore bob!u@h 7");
  Run(Win.get(), "/protect bob!u@h x");
  EXPECT_THAT(View.Lines, ElementsAre("\x0fInvalid mask mode : 7", "-", "\x0fInvalid mask mode : x", "-"));
  // A rejected mask mode leaves the feature switched off; an accepted entry switches it on, as
  // /ignore did above.
  EXPECT_FALSE(Win->RuntimeOptions().prEnabled);
  Run(Win.get(), "/autoop carol!*@*");
  ASSERT_TRUE(Win->RuntimeOptions().AutoOpList);
  EXPECT_EQ(Win->RuntimeOptions().AutoOpList->Count(), 1);
  EXPECT_TRUE(Win->RuntimeOptions().opEnabled);
  // Addresses that already contain "!" and "@" need no WHOIS.
  EXPECT_THAT(SentLines(), IsEmpty());

  // Filled beforehand to show that /notify empties the list of nicks known to be online when it
  // changes the notify list.
  Win->FNotifyOnline = {"bob"};
  Run(Win.get(), "/notify bob carol");
  ASSERT_TRUE(Win->RuntimeOptions().NotifyList);
  EXPECT_EQ(Win->RuntimeOptions().NotifyList->Count(), 2);
  EXPECT_TRUE(Win->FNotifyOnline.empty());
}

TEST_F(ChannelCommands, ABareNickIsLookedUpAndTheCommandRunsWithItsAddress) {
  Run(Win.get(), "/ignore -d bob 2");
  EXPECT_THAT(SentLines(), ElementsAre("WHOIS bob"));
  // The 311 reply supplies ident and host, and the 318 reply ends the look-up.
  Receive(
      ":irc.test.local 311 me bob u host.example.com * :Bob\r\n"
      ":irc.test.local 318 me bob :End of WHOIS list\r\n");
  ASSERT_EQ(Auto.Runs.size(), 1u);
  EXPECT_THAT(Auto.Runs[0].Body, ElementsAre("/ignore -d $nick $+ ! $+ $ident $+ @ $+ $address 2"));
  TCommandVariables want = {
      {"#", "irc.test.local"}, {"nick", "bob"}, {"ident", "u"}, {"address", "host.example.com"}};
  EXPECT_EQ(Auto.Runs[0].Vars, want);
  EXPECT_TRUE(Win->FPendingLookups.empty());
}

}  // namespace
}  // namespace vemba::test
