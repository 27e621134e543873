// Channel modes: the caption's mode text, the 324 reply, MODE lines with
// the RFC 1459 letters and with the letters a server names in its 005.

#include "channel_fixture.h"

namespace vemba::test {

namespace {

using ::testing::ElementsAre;

// Every test starts with the channel #a, where the own nick "me" and bob are operators, erin has
// "%" and dave has voice. The marks are part of the item text and take part in the sorting: "%"
// comes before "@" and "@" before letters, so a mode change can move a member to another row.
class ModeTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Chan = &Open(TWindowKind::Channel, "#a");
    Chan->FillNamesList({"@me", "@bob", "carol", "dave+", "%erin"});
  }
  TMessageWindow* Chan = nullptr;
};

// The fixed order is m, i, n, t, s, k, l, p, whatever order the reply used: "+spmi" reads back as
// "+misp". With true the unset letters follow behind a minus sign, and key and limit come after
// both groups.
TEST_F(ModeTest, ModeTextListsSetLettersInFixedOrderThenKeyAndLimit) {
  struct Case {
    const char* Reply;
    const char* Without;
    const char* With;
  } cases[] = {
      {"+ntkl x 20", "+ntkl x 20", "+ntkl-misp x 20"},
      {"+spmi", "+misp", "+misp-ntkl"},
      {"", "", "-mintsklp"},
  };
  for (const Case& c : cases) {
    // A reply replaces the whole state: n, t, k and l of the first case are gone in the second,
    // and an empty reply clears everything.
    Chan->SetChannelModes(c.Reply);
    EXPECT_EQ(Chan->ComposeModeString(false), c.Without) << c.Reply;
    EXPECT_EQ(Chan->ComposeModeString(true), c.With) << c.Reply;
  }
}

TEST_F(ModeTest, CaptionShowsModeAndTopicOnlyWhenPresent) {
  EXPECT_EQ(Chan->Caption(), "#a");
  Chan->SetChannelModes("+nt");
  EXPECT_EQ(Chan->Caption(), "#a [+nt]");
  Chan->StoreTopic("hello\x02 there\x01");
  EXPECT_EQ(Chan->Caption(), "#a [+nt] Topic: hello there");
}

TEST_F(ModeTest, ParseModeStringLettersBeforeAnySignClearTheirFlag) {
  Chan->SetChannelModes("+nt");
  // Unlike SetChannelModes, ParseModeString changes only the letters it meets: n stands before any
  // sign and is cleared, k takes "key", and t stays set.
  Chan->ParseModeString("n+k key", false);
  EXPECT_FALSE(Chan->FModeN);
  EXPECT_TRUE(Chan->FModeT);
  EXPECT_EQ(Chan->FKey, "key");
  // Here l takes the 5 and no word is left for -k, which clears the key all the same.
  Chan->ParseModeString("+l-k 5", false);
  EXPECT_EQ(Chan->FLimit, "5");
  EXPECT_EQ(Chan->FKey, "");
}

TEST_F(ModeTest, ParametersAreTakenOnlyByTheLettersThatNeedThem) {
  struct Case {
    const char* Change;
    const char* Key;
    const char* Limit;
    const char* Mode;
  } cases[] = {
      {"+l 10", "", "10", "+l 10"},
      {"-l", "", "", ""},
      {"-l+k secret", "secret", "", "+k secret"},
      {"-k secret", "", "", ""},
      {"+kl pw 7", "pw", "7", "+kl pw 7"},
      {"+b-k *!*@bad pw", "", "7", "+l 7"},  // b takes its mask, -k its key
  };
  // The cases build on each other, since the channel is not reset between them. In "-l+k secret"
  // the limit of 10 is already gone, and -l must not take the word or the key would stay empty.
  // The limit 7 in the last case comes from the case before it.
  for (const Case& c : cases) {
    Chan->ProcessMode("bob", "b@host", c.Change);
    EXPECT_EQ(Chan->FKey, c.Key) << c.Change;
    EXPECT_EQ(Chan->FLimit, c.Limit) << c.Change;
    EXPECT_EQ(Chan->FModeText, c.Mode) << c.Change;
  }
}

TEST_F(ModeTest, OpAndDeopMoveTheMarkAndRaiseTheRightEvents) {
  Chan->ProcessMode("bob", "b@host", "+o-o carol bob");
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("%erin", "@carol", "@me", "bob", "dave+"));
  // Only o letters: no ON MODE; the deop of another user goes to protection.
  EXPECT_THAT(EventNames(), ElementsAre("ON OP"));
  ASSERT_EQ(Events[0].Extra.size(), 1u);
  EXPECT_EQ(Events[0].Extra[0], "opnick=carol");
  EXPECT_EQ(Events[0].Nick, "bob");
}

TEST_F(ModeTest, OwnOpStateFollowsModesOnTheOwnNick) {
  EXPECT_TRUE(Chan->FOwnOp);
  Chan->ProcessMode("bob", "b@host", "-o me");
  EXPECT_FALSE(Chan->FOwnOp);
  EXPECT_FALSE(Chan->FOpControlsEnabled);
  // When a server gives the status there is no user to name, so the event carries the wildcards
  // "*" and "*@*".
  Chan->ProcessMode("irc.test.local", "irc.test.local", "+o me");
  EXPECT_TRUE(Chan->FOwnOp);
  EXPECT_THAT(EventNames(), ElementsAre("ON DEOPED", "ON SERVEROPED"));
  EXPECT_EQ(Events[1].Nick, "*");
  EXPECT_EQ(Events[1].Address, "*@*");
}

TEST_F(ModeTest, ServerOpOfAnotherUserCarriesVictimAndServer) {
  Win->FServerName = "irc.test.local";
  // The event names the member who was opped, not the one who set the mode, so the address
  // reported is the one noted here for carol. A user's +o works the other way round and reports
  // the setter as its nick.
  Chan->NoteAddress("carol", "c@home");
  Chan->ProcessMode("irc.test.local", "irc.test.local", "+o carol");
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0].Name, "ON SERVEROP");
  EXPECT_EQ(Events[0].Nick, "carol");
  EXPECT_EQ(Events[0].Address, "c@home");
  EXPECT_THAT(Events[0].Extra, ElementsAre("opnick=carol", "opserver=irc.test.local"));
}

TEST_F(ModeTest, VoiceIsTheMarkBehindTheNickAndCountsAsAChange) {
  // Parameters are used up from left to right: +v takes carol, -v takes dave. The mode text stays
  // empty before and after, yet ON MODE is raised, which does not happen for changes made of o
  // letters alone.
  Chan->ProcessMode("bob", "b@host", "+v-v carol dave");
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("%erin", "@bob", "@me", "carol+", "dave"));
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0].Name, "ON MODE");
  EXPECT_THAT(Events[0].Extra, ElementsAre("key=", "lastkey=", "lastmode=", "lastlimit=", "limit=", "mode="));
}

TEST_F(ModeTest, ModeEventCarriesOldAndNewStateAndServerChangesAreServerMode) {
  Chan->SetChannelModes("+k old");
  // l takes 5 and -k takes "old". The "last" values are the state before the line, the others the
  // state after it.
  Chan->ProcessMode("bob", "b@host", "+l-k 5 old");
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_THAT(Events[0].Extra,
              ElementsAre("key=", "lastkey=old", "lastmode=+k old", "lastlimit=", "limit=5", "mode=+l 5"));
  Chan->ProcessMode("irc.test.local", "irc.test.local", "+m");
  EXPECT_EQ(Events.back().Name, "ON SERVERMODE");
  // Earlier events are dropped so that the empty list below speaks for the own change alone.
  Events.clear();
  Chan->ProcessMode("me", "me@here", "+i");
  EXPECT_TRUE(Events.empty());  // the own change raises nothing
}

TEST_F(ModeTest, WithoutIsupportUnknownLettersTakeNoParameter) {
  // "h" is unknown: it takes nothing, so "carol" goes to +o.
  Chan->ProcessMode("bob", "b@host", "+ho carol");
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("%erin", "@bob", "@carol", "@me", "dave+"));
}

TEST_F(ModeTest, IsupportPrefixesAndChanmodesDecideParametersAndMarks) {
  // These are the parameters of a 005 reply as they arrive: the own nick first, the closing text
  // last, and the tokens between them.
  ParseISupportParams(
      Win->FISupport,
      "me CHANMODES=beI,kf,lj,psmntirRcOAQKVCuzNSMTGZ PREFIX=(qaohv)~&@%+ NETWORK=t :are supported");
  TChannelModeSyntax& syntax = ModeSyntaxOf(*Win);
  EXPECT_EQ(syntax.PrefixChars, "~&@%+");
  // The second argument says whether the mode is being set. f is in the second group and takes a
  // parameter when cleared too, j in the third only when set, z in the fourth not at all.
  EXPECT_TRUE(syntax.TakesParameter('f', false));
  EXPECT_TRUE(syntax.TakesParameter('j', true));
  EXPECT_FALSE(syntax.TakesParameter('j', false));
  EXPECT_FALSE(syntax.TakesParameter('z', true));
  // h gives carol "%", e takes a mask, j takes one only when set, then o.
  Chan->ProcessMode("bob", "b@host", "+hej-j+o carol *!*@x 3 dave");
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("%carol", "%erin", "@bob", "@dave+", "@me"));
  // -h on a "%" entry and +o on it: "@" leads, the run in rank order.
  Chan->ProcessMode("bob", "b@host", "+o erin");
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("%carol", "@%erin", "@bob", "@dave+", "@me"));
  Chan->ProcessMode("bob", "b@host", "-h-o erin erin");
  // A failed search gives -1, which must not reach Item, so the test stops here in that case.
  ASSERT_GE(Chan->FindNick("erin"), 0);
  EXPECT_EQ(Chan->NamesList.Item(Chan->FindNick("erin")).Text, "erin");
}

TEST_F(ModeTest, PrefixedNicksAreFoundByTheirBareNick) {
  ParseISupportToken(Win->FISupport, "PREFIX=(qaohv)~&@%+");
  // The marks stand in front here, voice included, and "@%both" has two of them. The search has to
  // skip the whole run, and -v has to find the "+" in front as well as behind.
  Chan->FillNamesList({"~owner", "&admin", "@%both", "+voiced", "plain"});
  for (const char* nick : {"owner", "admin", "both", "voiced", "plain"})
    EXPECT_GE(Chan->FindNick(nick), 0) << nick;
  EXPECT_EQ(Chan->FindNick("Owner"), -1);  // exact, as the server spells it
  Chan->ProcessMode("x", "x@y", "-v voiced");
  EXPECT_GE(Chan->FindNick("voiced"), 0);
  EXPECT_EQ(Chan->NamesList.Item(Chan->FindNick("voiced")).Text, "voiced");
}

TEST_F(ModeTest, MalformedIsupportTokensLeaveTheSyntaxAsItWas) {
  // The tokens fail for different reasons: two letters with one mark, no parentheses, an unclosed
  // parenthesis, and a name that only begins like CHANMODES.
  for (const char* bad : {"PREFIX=(ov)@", "PREFIX=ov@+", "PREFIX=(ov", "CHANMODESX=a"})
    ParseISupportToken(Win->FISupport, bad);
  EXPECT_EQ(ModeSyntaxOf(*Win).PrefixModes, "ov");
  EXPECT_EQ(ModeSyntaxOf(*Win).PrefixChars, "@+");
  // A token with a single group is accepted. The groups it does not name are left empty and not
  // filled up with built-in letters.
  ParseISupportToken(Win->FISupport, "CHANMODES=b");
  EXPECT_EQ(ModeSyntaxOf(*Win).ListModes, "b");
  EXPECT_EQ(ModeSyntaxOf(*Win).AlwaysParam, "");
}

}  // namespace
}  // namespace vemba::test
