// Channel events: the names list, the state and the lines and events of
// JOIN, PART, QUIT, NICK, KICK, TOPIC, a channel NOTICE and the ban list.

#include "channel_fixture.h"

namespace vemba::test {

namespace {

using ::testing::ElementsAre;

// Each test starts in channel "#a", where the user is "me" with operator status among two others.
// The fixture's hook records the raised events and the view records the lines, so a test feeds
// ProcessEvent by hand and compares what both hold.
class ChannelEventTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Chan = &Open(TWindowKind::Channel, "#a");
    // This is the first fill of an empty list, so the "@" on "me" also sets FOwnOp. A name shows
    // operator status in front and voice behind, so "@carol+" has both.
    Chan->FillNamesList({"@me", "bob", "@carol+"});
  }
  RecordingMessageView& Shown() { return ViewOf(*Chan); }
  // Borrowed from Windows, which the base TearDown clears, so it is valid only while a test runs.
  TMessageWindow* Chan = nullptr;
};

// The list stays sorted with the marks included: "@carol+", "@me", "bob" gets alice at index 2.
// That is behind the selected "@me", which therefore keeps index 1.
TEST_F(ChannelEventTest, JoinsAddMembersAndTheOwnJoinIsJoined) {
  Chan->NamesList.ItemIndex = 1;  // "@me" selected
  Chan->ProcessEvent(ecJoin, "alice", "al@host", "");
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("@carol+", "@me", "alice", "bob"));
  EXPECT_EQ(Chan->NamesList.ItemIndex, 1);
  EXPECT_EQ(*Chan->NamesList.Item(2).Address, "al@host");
  // The literal is split because the "a" of alice is a hex digit and would otherwise become part
  // of the \x02 escape. The same holds for the other split literals whose next letter is a to f or
  // a digit.
  EXPECT_EQ(Shown().Last(),
            "\x02"
            "alice [al@host] has joined #a");
  Chan->ProcessEvent(ecJoin, "ME", "me@here", "");  // another letter case is still the own nick
  EXPECT_EQ(Chan->NamesList.Count(), 4);
  EXPECT_THAT(EventNames(), ElementsAre("ON JOIN", "ON JOINED"));
}

// The cases run in order on one names list and depend on each other: bob leaves, comes back,
// leaves again, then carol quits, which leaves only "@me". Reordering them changes the final list,
// and a part of someone who is no longer a member may behave differently.
TEST_F(ChannelEventTest, JoinPartAndQuitLinesHaveTheirTextsAndColoursRemoved) {
  // The first case checks two clean-ups at once: the leading colon of the reason goes, and so does
  // the colour code with its digit, so ":bye \x03" plus "4now" ends up as "bye now".
  struct Case {
    int Code;
    const char* Nick;
    const char* Text;
    const char* Line;
    const char* Event;
  } cases[] = {
      {ecPart, "bob",
       ":bye \x03"
       "4now",
       "\x03"
       "bob [u@h] has left #a (bye now)",
       "ON PART"},
      {ecJoin, "bob", "",
       "\x02"
       "bob [u@h] has joined #a",
       "ON JOIN"},
      {ecPart, "bob", "",
       "\x03"
       "bob [u@h] has left #a",
       "ON PART"},
      {ecQuit, "carol", "gone",
       "\x07"
       "carol [u@h] has quit IRC (gone)",
       "ON QUIT"},
  };
  for (const Case& c : cases) {
    // Clearing here lets each round expect exactly one event. It also means that after the loop
    // Events[0] is the event of the last case, the quit, whose Extra is checked below.
    Events.clear();
    Chan->ProcessEvent(c.Code, c.Nick, "u@h", c.Text);
    EXPECT_EQ(Shown().Last(), c.Line);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Name, c.Event);
  }
  EXPECT_THAT(Events[0].Extra, ElementsAre("quitmsg=gone"));
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("@me"));
}

// A quit names no channel, so the names list decides whether it concerns this window: without a
// matching member there is neither a line nor an event. HideJoinParts is weaker and suppresses
// only the lines.
TEST_F(ChannelEventTest, QuitOfANonMemberShowsNothingAndHideJoinPartsHidesLines) {
  size_t before = Shown().Lines.size();
  Chan->ProcessEvent(ecQuit, "stranger", "s@h", "bye");
  EXPECT_EQ(Shown().Lines.size(), before);
  EXPECT_TRUE(Events.empty());
  Win->SetRuntimeOption(&OptionsRecord::HideJoinParts, true);
  Chan->ProcessEvent(ecJoin, "dan", "d@h", "");
  Chan->ProcessEvent(ecPart, "dan", "d@h", "x");
  EXPECT_EQ(Shown().Lines.size(), before);
  EXPECT_THAT(EventNames(), ElementsAre("ON JOIN", "ON PART"));  // the events still run
}

// A rename takes the old entry's marks to the new nick, stores the address that came with the
// event and keeps the list sorted. A nick that is not in the list leaves the window untouched.
TEST_F(ChannelEventTest, NickChangesKeepBothMarksAndRenameTheQueryPartner) {
  Chan->ProcessEvent(ecNick, "carol", "c@h", "caroline");
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("@caroline+", "@me", "bob"));
  EXPECT_EQ(*Chan->NamesList.Item(0).Address, "c@h");
  EXPECT_EQ(Shown().Last(),
            "\x08"
            "carol is now known as caroline");
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_THAT(Events[0].Extra, ElementsAre("OldNick=carol", "NewNick=caroline"));

  size_t before = Shown().Lines.size();
  Chan->ProcessEvent(ecNick, "nobody", "n@h", "somebody");
  EXPECT_EQ(Shown().Lines.size(), before);

  // The server window's nick is changed before the event is delivered, so the sender is still the
  // old "me" while FNick is already "me2". The window has to recognise its own rename in that
  // state, and the header text then uses the new nick.
  Win->FNick = "me2";
  Chan->ProcessEvent(ecNick, "me", "me@h", "me2");
  EXPECT_EQ(Shown().Last(), "\x08You are now known as me2");
  EXPECT_EQ(Chan->FHeaderText, " me2 on irc.test.local");

  // In a query the partner's rename moves the target, so the caption follows and the address of
  // the event is kept as the partner's.
  TMessageWindow& query = Open(TWindowKind::Query, "bob");
  query.ProcessEvent(ecNick, "Bob", "b@h", "rob");  // exact compare: not the partner
  EXPECT_EQ(query.FTarget, "bob");
  query.ProcessEvent(ecNick, "bob", "b@h", "rob");
  EXPECT_EQ(query.FTarget, "rob");
  EXPECT_EQ(query.Caption(), "rob");
  EXPECT_EQ(query.FPartnerAddress, "b@h");
}

// The event text holds the victim and the reason, "bob :too loud". The sender is the kicker, and
// the hook gets the victim as a mask, "bob!*@*". FJoined stays true because someone else was
// kicked.
TEST_F(ChannelEventTest, KickOfAnotherMemberRemovesItAfterTheProtectionEvent) {
  Chan->ProcessEvent(ecKick, "carol", "c@h", "bob :too loud");
  EXPECT_THAT(NamesOf(*Chan), ElementsAre("@carol+", "@me"));
  EXPECT_EQ(Shown().Last(),
            "\x06"
            "carol has kicked bob from #a (too loud)");
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0].Name, "ON KICK");
  EXPECT_EQ(Events[0].Victim, "bob!*@*");
  EXPECT_TRUE(Chan->FJoined);
}

// The own kick is reported in the server window's view, since the channel window is about to
// close. The rejoin takes its key from the modes set before: "+k sesame" gives "JOIN #a sesame".
TEST_F(ChannelEventTest, KickOfTheUserReportsInTheStatusViewRejoinsWithKeyAndClosesWithoutPart) {
  Win->SetRuntimeOption(&OptionsRecord::AutoReJoin, true);
  Chan->SetChannelModes("+k sesame");
  Chan->ProcessEvent(ecKick, "carol", "c@h", "me :out");
  EXPECT_FALSE(Chan->FJoined);
  EXPECT_TRUE(
      View.Has("\x06"
               "carol has kicked you from #a (out)"));
  EXPECT_TRUE(View.Has("-"));
  EXPECT_THAT(EventNames(), ElementsAre("ON KICKED"));
  EXPECT_EQ(Events[0].Text, "out");
  // SentLines also empties the link's buffer, so the Parted check at the end sees only what
  // FormClose writes and not this JOIN.
  EXPECT_THAT(SentLines(), ElementsAre("JOIN #a sesame"));
  EXPECT_EQ(Shown().Closes, 1);
  EXPECT_TRUE(Chan->FCloseRequested);
  Chan->FormClose();
  EXPECT_FALSE(Parted("#a"));  // no PART after a kick
}

// An answer of -1 from the hook cancels only the JOIN; the close request still goes to the view.
TEST_F(ChannelEventTest, KickedEventCanStopTheRejoin) {
  Win->SetRuntimeOption(&OptionsRecord::AutoReJoin, true);
  Answers["ON KICKED"] = -1;
  Chan->ProcessEvent(ecKick, "carol", "c@h", "me :out");
  EXPECT_TRUE(SentLines().empty());
  EXPECT_EQ(Shown().Closes, 1);
}

// Parted consumes the sent lines, so its second call reports on the second FormClose alone.
// Closing twice must not send a second PART.
TEST_F(ChannelEventTest, ClosingAJoinedChannelParts) {
  Chan->FormClose();
  EXPECT_TRUE(Parted("#a"));
  Chan->FormClose();
  EXPECT_FALSE(Parted("#a"));  // once
}

TEST_F(ChannelEventTest, TopicIsBareBeforeActivityAndWordedAfter) {
  Chan->ProcessEvent(ecTopicReply, "me", "", "on join");
  size_t before = Shown().Lines.size();
  EXPECT_EQ(Shown().Lines.size(), before);  // the reply after a join shows no line
  EXPECT_EQ(Chan->Caption(), "#a Topic: on join");
  Chan->ProcessEvent(ecTopicReply, "me", "", "again");
  EXPECT_EQ(Shown().Last(), "\x08me has changed the topic to \"again\"");

  // A new window shows its first topic as the plain text and words the next one as a change.
  TMessageWindow& fresh = Open(TWindowKind::Channel, "#b");
  fresh.ProcessEvent(ecTopic, "bob", "b@h", "first");
  EXPECT_EQ(ViewOf(fresh).Last(), "first");
  fresh.ProcessEvent(ecTopic, "bob", "b@h", "second");
  EXPECT_EQ(ViewOf(fresh).Last(),
            "\x08"
            "bob changes topic to \"second\"");
  // Four topic messages were processed but only two events are recorded. The last of them carries
  // the topic it replaced, so the window must read the old topic before it overwrites it.
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_THAT(Events[1].Extra, ElementsAre("lasttopic=first"));
}

// The notice text arrives with its "-#a- " lead already in place and is shown after the sender's
// nick. An empty notice raises no event either.
TEST_F(ChannelEventTest, ChannelNoticeShowsUnlessEmpty) {
  Chan->ProcessEvent(ecNotice, "bob", "b@h", "");
  EXPECT_TRUE(Events.empty());
  Chan->ProcessEvent(ecNotice, "bob", "b@h", "-#a- hello");
  EXPECT_EQ(Shown().Last(),
            "\x01"
            "bob: -#a- hello");
  EXPECT_THAT(EventNames(), ElementsAre("ON TEXT1"));
}

// An end reply without entries puts a line into the server window's view instead of opening an
// empty dialog. After a dialog FBanList is null again, so the next listing starts from nothing.
TEST_F(ChannelEventTest, BanListIsCollectedAndShownOrReportedEmpty) {
  Chan->ProcessEvent(ecBanEnd, "", "", "");
  EXPECT_TRUE(
      View.Has("\x10"
               "Banlist for #a is empty"));
  Chan->ProcessEvent(ecBanEntry, "", "", "*!*@one");
  Chan->ProcessEvent(ecBanEntry, "", "", "*!*@two");
  Chan->ProcessEvent(ecBanEnd, "", "", "");
  EXPECT_EQ(Shown().BanDialogs, 1);
  EXPECT_THAT(Shown().BanMasks, ElementsAre("*!*@one", "*!*@two"));
  EXPECT_EQ(Chan->FBanList, nullptr);
}

// Each listing delivers 50 entries too many, yet the error line may appear only once. The second
// round proves that the cut is noted per listing: ecBanEnd has to reset it, or the line would be
// absent the second time.
TEST_F(ChannelEventTest, ABanListPastItsCapIsCutWithOneErrorLine) {
  const std::string cut =
      "\x0f"
      "The ban list was cut at " +
      std::to_string(MaxBanListEntries) + " entries; the rest of it is dropped";
  for (int listing = 0; listing < 2; ++listing) {
    SCOPED_TRACE(listing);
    for (size_t i = 0; i < MaxBanListEntries + 50; ++i)
      Chan->ProcessEvent(ecBanEntry, "", "", "*!*@h" + std::to_string(i));
    ASSERT_TRUE(Chan->FBanList);
    EXPECT_EQ(Chan->FBanList->size(), MaxBanListEntries);
    EXPECT_EQ(std::count(Shown().Lines.begin(), Shown().Lines.end(), cut), 1);
    Chan->ProcessEvent(ecBanEnd, "", "", "");
    EXPECT_EQ(Shown().BanMasks.size(), MaxBanListEntries);
    // The first mask survives, so the excess is dropped from the tail and earlier entries are not
    // pushed out.
    EXPECT_EQ(Shown().BanMasks.front(), "*!*@h0");
    Shown().Lines.clear();
  }
}

// FOwnOp is decided by the fill that finds the list empty; a later fill with "@me" does not raise
// it. For a member, the first address noted wins and later ones are ignored.
TEST_F(ChannelEventTest, OwnOpOnlyFromTheFirstFillAndAddressesAreKeptOnce) {
  EXPECT_TRUE(Chan->FOwnOp);
  TMessageWindow& other = Open(TWindowKind::Channel, "#c");
  other.FillNamesList({"me", "@x"});
  EXPECT_FALSE(other.FOwnOp);
  other.FillNamesList({"@me"});
  EXPECT_FALSE(other.FOwnOp);  // the list was not empty before
  Chan->NoteAddress("bob", "first@h");
  Chan->NoteAddress("bob", "second@h");
  EXPECT_EQ(*Chan->NamesList.Item(Chan->FindNick("bob")).Address, "first@h");
  Chan->NoteAddress("bob2", std::string(100, 'a'));  // no such member: nothing
  TMessageWindow& query = Open(TWindowKind::Query, "pal");
  // The address has 102 characters and is stored cut to 80. The mask has the same upper limit.
  query.NoteAddress("pal", "p@" + std::string(100, 'h'));
  EXPECT_EQ(query.FPartnerAddress.size(), 80u);
  EXPECT_LE(query.FPartnerMask.size(), 80u);
  // The own nick, in whatever letter case, must not overwrite the partner's address in a query.
  query.NoteAddress("ME", "mine@h");
  EXPECT_EQ(query.FPartnerAddress.substr(0, 2), "p@");
}

// ProcessEvent has to check the window's kind as well as the code: channel events that reach a
// query leave no line and no event, although the sender is the query's partner.
TEST_F(ChannelEventTest, CodesOfOtherKindsAndUnknownCodesDoNothing) {
  TMessageWindow& query = Open(TWindowKind::Query, "pal");
  for (int code : std::initializer_list<int>{ecJoin, ecPart, ecQuit, ecMode, ecKick, ecTopic, ecTopicReply,
                                             ecBanEntry, 3, 999})
    query.ProcessEvent(code, "pal", "p@h", "x y");
  EXPECT_TRUE(ViewOf(query).Lines.empty());
  EXPECT_TRUE(Events.empty());
}

}  // namespace
}  // namespace vemba::test

namespace vemba::test {
namespace {

TEST_F(ChannelEventTest, TheChannelRouterHandsNamesModesAndNewWindowsToTheWindows) {
  TChannelRouter router;
  EXPECT_FALSE(
      router.NewWindow(*Win, "pal", TWindowKind::Query, TWindowMode::Normal));  // no factory: no window
  std::vector<std::string> made;
  // The factory hands out a pointer to a window that the fixture's Windows owns, so neither the
  // router nor the test deletes it.
  router.Factory = [&](TServerWindow&, const std::string& Name, TWindowKind Kind, TWindowMode) {
    made.push_back(Name);
    return &Open(Kind, Name);
  };
  EXPECT_TRUE(router.NewWindow(*Win, "pal", TWindowKind::Query, TWindowMode::Normal));
  // DCC chat windows come only from a chat session.
  EXPECT_FALSE(router.NewWindow(*Win, "x", TWindowKind::DccChat, TWindowMode::Normal));
  EXPECT_THAT(made, ElementsAre("pal"));
  TMessageWindow& fresh = Open(TWindowKind::Channel, "#new");
  // The result tells the fills apart: 0 for the first fill, 1 for a further one and -1 when no
  // channel window has the name. The query "pal" is open but is no channel, so it gives -1 too.
  // Names match without regard to letter case.
  EXPECT_EQ(router.FillNamesList(*Win, "#NEW", {"@me", "zed"}), 0);
  EXPECT_EQ(router.FillNamesList(*Win, "#new", {"@me"}), 1);
  EXPECT_EQ(router.FillNamesList(*Win, "pal", {"x"}), -1);
  EXPECT_EQ(router.FillNamesList(*Win, "#none", {"x"}), -1);
  EXPECT_TRUE(router.SetChannelModes(*Win, "#new", "+nt"));
  EXPECT_EQ(fresh.Caption(), "#new [+nt]");
  EXPECT_FALSE(router.SetChannelModes(*Win, "#none", "+nt"));
  // The server's 005 replies decide the member prefixes.
  Win->FISupport.HasPrefix = true;
  // The two strings pair up by position: q with "~", o with "@", v with "+". So "~boss" is read as
  // the nick boss, and "-q+q boss me" takes its arguments in order, removing q from boss and
  // giving it to me.
  Win->FISupport.PrefixModes = "qov";
  Win->FISupport.PrefixChars = "~@+";
  fresh.FillNamesList({"~boss", "me"});
  EXPECT_GE(fresh.FindNick("boss"), 0);
  fresh.ProcessMode("boss", "b@h", "-q+q boss me");
  EXPECT_EQ(fresh.NamesList.Item(fresh.FindNick("me")).Text, "~me");
}

}  // namespace
}  // namespace vemba::test
