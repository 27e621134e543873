// WHO and USERHOST: the lines they send, the entries they leave for the
// replies, and the continuations those replies run.

#include "server/commands_fixture.h"

namespace vemba::test {
namespace {

using LookupCommands = CommandTest;

// Each WHO leaves one entry in FPendingWho, null when it has no continuation. The replies are
// matched to entries by order, so without the nulls the third command's continuation would run for
// the first list.
TEST_F(LookupCommands, WhoSendsItsTargetAndRunsTheContinuationForEveryReply) {
  Run(Win.get(), "/who #a");
  EXPECT_EQ(Link().Sent, "WHO #a\r\n");
  Run(Win.get(), "/who #a o");
  Run(Win.get(), "/who #A > /msg me $nick");
  // Sent still holds the first line, since nothing clears it in between. The part from ">" on
  // stays out of the WHO line and is kept in the entry.
  EXPECT_EQ(Link().Sent, "WHO #a\r\nWHO #a o\r\nWHO #A\r\n");
  ASSERT_EQ(Win->FPendingWho.size(), 3u);
  EXPECT_EQ(Win->FPendingWho[0], nullptr);
  EXPECT_EQ(Win->FPendingWho[1], nullptr);
  ASSERT_NE(Win->FPendingWho[2], nullptr);
  EXPECT_EQ(Win->FPendingWho[2]->AliasList, std::vector<std::string>{"/msg me $nick"});

  // The first two lists end without a run; the third runs once per member.
  Receive(
      ":irc.test.local 352 me #a u1 h1 irc.test.local bob H :0 Bob\r\n"
      ":irc.test.local 315 me #a :End of WHO list\r\n"
      ":irc.test.local 315 me #a :End of WHO list\r\n"
      ":irc.test.local 352 me #A u2 h2.example irc.test.local carol H@ :0 Carol\r\n"
      ":irc.test.local 352 me #A u3 h3.example irc.test.local dave H :0 Dave\r\n"
      ":irc.test.local 315 me #A :End of WHO list\r\n");
  // bob's reply falls under a null entry and runs nothing; carol's and dave's fall under the third
  // and run once each.
  ASSERT_EQ(Auto.Runs.size(), 2u);
  EXPECT_EQ(Auto.Runs[0].Body, std::vector<std::string>{"/msg me $nick"});
  EXPECT_EQ(Auto.Runs[0].Target, "#A");
  EXPECT_EQ(Auto.Runs[1].Vars,
            (TCommandVariables{{"#", "#A"}, {"nick", "dave"}, {"ident", "u3"}, {"address", "h3.example"}}));
  EXPECT_TRUE(Win->FPendingWho.empty());
}

TEST_F(LookupCommands, UserhostSendsItsNicksAndRunsTheContinuationForTheRepliedNick) {
  Run(Win.get(), "/userhost bob carol");
  EXPECT_EQ(Link().Sent, "USERHOST bob carol\r\n");
  ASSERT_EQ(Win->FPendingUserhost.size(), 1u);
  // The star stands in for a nick when there is no continuation, so the reply still has an entry
  // to remove.
  EXPECT_EQ(Win->FPendingUserhost[0].first, "*");
  Receive(":irc.test.local 302 me :bob=+b@b.example carol=+c@c.example\r\n");
  EXPECT_TRUE(Auto.Runs.empty());
  EXPECT_TRUE(Win->FPendingUserhost.empty());

  Link().Sent.clear();
  Run(Win.get(), "/userhost Bob > /notice $nick seen");
  EXPECT_EQ(Link().Sent, "USERHOST Bob\r\n");
  ASSERT_EQ(Win->FPendingUserhost.size(), 1u);
  // The entry's key is in lower case, while the line sent and the later run's target keep "Bob".
  EXPECT_EQ(Win->FPendingUserhost[0].first, "bob");
  Receive(":irc.test.local 302 me :Bob=+bu@host.example.com\r\n");
  ASSERT_EQ(Auto.Runs.size(), 1u);
  EXPECT_EQ(Auto.Runs[0].Body, std::vector<std::string>{"/notice $nick seen"});
  EXPECT_EQ(Auto.Runs[0].Target, "Bob");
  EXPECT_TRUE(Win->FPendingUserhost.empty());
}

TEST_F(LookupCommands, AContinuationIsCutIntoItsLinesAndRunsWithItsTargetAsHash) {
  Run(Win.get(), "/userhost Bob > /notice $nick seen | ;note | /msg $nick hi");
  Receive(":irc.test.local 302 me :Bob=+bu@host.example.com\r\n");
  ASSERT_EQ(Auto.Runs.size(), 1u);
  // The text is cut at each bar. Blanks after a bar go, the one before it stays ("seen "), and the
  // piece starting with ";" is dropped.
  EXPECT_EQ(Auto.Runs[0].Body, (std::vector<std::string>{"/notice $nick seen ", "/msg $nick hi"}));
  EXPECT_EQ(Auto.Runs[0].Target, "Bob");
  ASSERT_FALSE(Auto.Runs[0].Vars.empty());
  EXPECT_EQ(Auto.Runs[0].Vars[0], (TVariableList::TEntry{"#", "Bob"}));
}

}  // namespace
}  // namespace vemba::test
