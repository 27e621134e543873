// Protection, auto-op and clones, driven by the server lines that a channel
// window gets: the revenge for a kick, deop or ban of a protected member,
// the exemptions, the events with their variables, the +o for auto-op
// entries, and "ON CLONES" with the host ban method held while it runs.

#include "channel_fixture.h"

#include "foundation/addrmask.h"

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Passes server events to a channel window through ProcessEvent and checks two results: the lines
// sent to the server and the script events raised. SetUp makes the user an operator among members
// of whom bob and guard are protected. Events collects what was raised, and Answers sets what the
// event hook returns, which decides whether the built-in reaction follows. SentLines empties its
// list when read, so a bare call throws away what came before.
class ProtectTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Chan = &Open(TWindowKind::Channel, "#a");
    Chan->FillNamesList({"@me", "@bob", "@dan", "@guard", "carl"});
    // Addresses are noted after the list is filled, because filling it anew forgets them. carl is
    // left without one.
    Chan->NoteAddress("bob", "bob@bob.host");
    Chan->NoteAddress("dan", "dan@evil.example.org");
    Chan->NoteAddress("guard", "g@guard.host");
    // Without operator status the window sends neither revenge nor auto-op lines.
    Chan->FOwnOp = true;
    auto protect = std::make_shared<TStringList>();
    // The two entries cover both ways to be protected: bob by nick with whatever address, guard by
    // user name and host with whatever nick.
    protect->Add("bob!*@*");
    protect->Add("*!*g@guard.host");
    Win->SetRuntimeOption(&OptionsRecord::prEnabled, true);
    Win->SetRuntimeOption(&OptionsRecord::ProtectList, protect);
    Win->SetRuntimeOption(&OptionsRecord::DefaultKickMsg, "clones out");
    SentLines();
  }
  TMessageWindow* Chan = nullptr;
};

// One server event and what must follow. Sent and Raised are separate because an event can be
// raised without revenge, as for a kick by a protected member.
struct RevengeCase {
  const char* Name;
  int Code;
  std::string Offender, Text;
  std::function<void(OptionsRecord&, TMessageWindow&)> Prepare;
  int Answer;  // the show flag of the event's line; 2: no line matched
  std::vector<std::string> Sent;
  bool Raised = true;
};

TEST_F(ProtectTest, RevengeFollowsTheRulesOfEachKindAndItsExemptions) {
  // Worked out with the mask routine itself, so the expected ban follows its rule for this method
  // and is not fixed text.
  const std::string danMask = MakeAddressMask(bmUser, "dan!dan@evil.example.org");
  // An answer of -1 holds the revenge back, while 1 and 2 let it go ahead. For a ban, one MODE
  // line takes the offender's status, lifts the ban and bans the offender; the kick comes after
  // it.
  const std::vector<RevengeCase> cases = {
      {"kick of a protected member", ecKick, "dan", "bob :bye", nullptr, 2, {"KICK #a dan :Don't kick bob"}},
      {"kick whose event line ends :-", ecKick, "dan", "bob :bye", nullptr, -1, {}},
      {"kick whose event line ends :+",
       ecKick,
       "dan",
       "bob :bye",
       nullptr,
       1,
       {"KICK #a dan :Don't kick bob"}},
      {"kick of an unprotected member", ecKick, "dan", "carl :bye", nullptr, 2, {}},
      {"kick by the channel service X", ecKick, "X", "bob :bye", nullptr, 2, {}, false},
      {"kick by the channel service w", ecKick, "w", "bob :bye", nullptr, 2, {}, false},
      {"kick by the own nick", ecKick, "Me", "bob :bye", nullptr, 2, {}, false},
      {"kick by a protected member", ecKick, "guard", "bob :bye", nullptr, 2, {}},
      {"kick while not operator",
       ecKick,
       "dan",
       "bob :bye",
       [](OptionsRecord&, TMessageWindow& W) { W.FOwnOp = false; },
       2,
       {}},
      {"kick with protection off",
       ecKick,
       "dan",
       "bob :bye",
       [](OptionsRecord& O, TMessageWindow&) { O.prEnabled = false; },
       2,
       {}},
      {"kick of a member protected by an address entry",
       ecKick,
       "dan",
       "guard :bye",
       nullptr,
       2,
       {"KICK #a dan :Don't kick guard"}},
      {"deop of a protected member", ecMode, "dan", "-o bob", nullptr, 2, {"MODE #a -o+o dan bob"}},
      {"deop of a protected member by a protected one", ecMode, "guard", "-o bob", nullptr, 2, {}},
      {"deop of oneself", ecMode, "bob", "-o bob", nullptr, 2, {}, false},
      {"ban hitting a protected member",
       ecMode,
       "dan",
       "+b *!*@bob.host",
       [](OptionsRecord& O, TMessageWindow&) { O.UseBanProtect = true; },
       2,
       {"MODE #a -o-b+b dan *!*@bob.host " + danMask, "KICK #a dan :That was a bad idea"}},
      {"ban by host with the host method",
       ecMode,
       "dan",
       "+b bob!*@*",
       [](OptionsRecord& O, TMessageWindow&) {
         O.UseBanProtect = true;
         O.BanMethod = bmPortServer;
       },
       2,
       {"MODE #a -o-b+b dan bob!*@* *!*@evil.example.org", "KICK #a dan :That was a bad idea"}},
      {"ban hitting a protected member without ban protection",
       ecMode,
       "dan",
       "+b *!*@bob.host",
       nullptr,
       2,
       {}},
      {"ban hitting no protected member",
       ecMode,
       "dan",
       "+b *!*@carl.host",
       [](OptionsRecord& O, TMessageWindow&) { O.UseBanProtect = true; },
       2,
       {}},
  };
  for (const RevengeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs a fresh window and options, since Prepare and the event change both.
    SetUp();
    if (c.Prepare) c.Prepare(Win->OptionsForTesting(), *Chan);
    // For modes the letter after the sign decides: "-o bob" has an o at index 1 and means ON DEOP,
    // "+b *!*@bob.host" means ON BAN.
    const char* event = c.Code == ecKick ? "ON KICK" : c.Text[1] == 'o' ? "ON DEOP" : "ON BAN";
    // For 2 nothing is entered in Answers, which the hook reports as no matching line.
    if (c.Answer != 2) Answers[event] = c.Answer;
    // Drops events raised while the fixture was being set up.
    Events.clear();
    // guard keeps the address that its protection entry matches. The others get their nick as user
    // name at one common host.
    const std::string address = c.Offender == "guard" ? "g@guard.host" : c.Offender + "@evil.example.org";
    Chan->ProcessEvent(c.Code, c.Offender, address, c.Text);
    EXPECT_EQ(SentLines(), c.Sent);
    bool raised = false;
    // Other events may be raised beside the expected one, so this looks for its name and not at
    // the count.
    for (const RaisedEvent& e : Events) raised = raised || e.Name == event;
    EXPECT_EQ(raised, c.Raised);
    TearDown();
  }
  // The loop ended with a TearDown and the framework runs one more after the body, so there must
  // be a fixture for it to take down.
  SetUp();
}

TEST_F(ProtectTest, TheEventsCarryTheOffenderTheVictimAndTheirVariables) {
  Chan->ProcessEvent(ecKick, "dan", "dan@evil.example.org", "bob :out you go");
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0].Name, "ON KICK");
  EXPECT_EQ(Events[0].Nick, "dan");
  EXPECT_EQ(Events[0].Address, "dan@evil.example.org");
  // Victim is the protection entry that matched, while the kicked nick travels in the extra
  // variable below.
  EXPECT_EQ(Events[0].Victim, "bob!*@*");
  EXPECT_THAT(Events[0].Extra, ElementsAre("victim=bob"));
  // The kick's reason, "out you go", is not handed to the event.
  EXPECT_EQ(Events[0].Text, "");

  Events.clear();
  Chan->ProcessEvent(ecMode, "dan", "dan@evil.example.org", "+b *!*@bob.host");
  std::vector<std::string> names;
  for (const RaisedEvent& e : Events) names.push_back(e.Name);
  ASSERT_THAT(names, ElementsAre("ON BAN"));
  // For a ban Victim is the mask itself, and the victim variable is its part before the
  // exclamation mark, here just "*".
  EXPECT_EQ(Events[0].Victim, "*!*@bob.host");
  EXPECT_THAT(Events[0].Extra, ElementsAre("victim=*", "banmask=*!*@bob.host"));
}

TEST_F(ProtectTest, AJoinerGetsOperatorStatusOncePerMatchingAutoOpEntry) {
  // amy matches the first entry by address and the second by nick in spite of its capitals; the
  // third has another host. Two matches give two MODE lines, as repeats are not merged.
  auto autoOp = std::make_shared<TStringList>();
  autoOp->Add("*!*amy@*.example.org");
  autoOp->Add("AMY!*@*");
  autoOp->Add("*!*@elsewhere.net");
  Win->SetRuntimeOption(&OptionsRecord::AutoOpList, autoOp);
  Win->SetRuntimeOption(&OptionsRecord::opEnabled, true);
  Chan->ProcessEvent(ecJoin, "amy", "amy@home.example.org", "");
  EXPECT_THAT(SentLines(), ElementsAre("MODE #a +o amy", "MODE #a +o amy"));
  // zed's host fits the first entry but the user name z does not, so one matching half is not
  // enough.
  Chan->ProcessEvent(ecJoin, "zed", "z@zed.example.org", "");
  EXPECT_THAT(SentLines(), IsEmpty());

  Chan->FOwnOp = false;
  Chan->ProcessEvent(ecJoin, "amy", "amy@home.example.org", "");
  EXPECT_THAT(SentLines(), IsEmpty()) << "only an operator gives status";
  Chan->FOwnOp = true;
  Win->SetRuntimeOption(&OptionsRecord::opEnabled, false);
  Chan->ProcessEvent(ecJoin, "amy", "amy@home.example.org", "");
  EXPECT_THAT(SentLines(), IsEmpty());
}

TEST_F(ProtectTest, ASecondJoinFromAHostRaisesClonesWithTheHostBanMethodHeld) {
  // Differs from the method held during ON CLONES, so that both the switch and the return can be
  // seen.
  Win->SetRuntimeOption(&OptionsRecord::BanMethod, bmNick);
  std::vector<int32_t> methods;
  // Replaces the fixture's hook to note the ban method at the very moment of each event. It still
  // fills Events and looks up Answers, which the checks below rely on.
  SetEventHook([&](TMessageWindow&, const std::string& Name, const std::string& Nick,
                   const std::string& Address, const std::string& Victim,
                   const std::vector<std::string>& Extra, const std::string& Text) {
    Events.push_back({Name, Nick, Address, Victim, Text, Extra});
    methods.push_back(Win->RuntimeOptions().BanMethod);
    auto it = Answers.find(Name);
    // A name without an entry gives the default result; otherwise the line counts as matched with
    // the given flag.
    return it == Answers.end() ? TEventResult{} : TEventResult{true, it->second};
  });
  Chan->ProcessEvent(ecJoin, "zed", "z@zed.host", "");
  // An address without an @ has no host, so this member cannot be counted with others.
  Chan->ProcessEvent(ecJoin, "nohost", "nohost", "");
  EXPECT_THAT(EventNames(), ElementsAre("ON JOIN", "ON JOIN")) << "one member per host, and one without";

  Events.clear();
  methods.clear();
  // bob was noted at bob.host in SetUp, so bob2 is the second member there. ON CLONES comes before
  // ON JOIN.
  Chan->ProcessEvent(ecJoin, "bob2", "b2@bob.host", "");
  ASSERT_THAT(EventNames(), ElementsAre("ON CLONES", "ON JOIN"));
  const RaisedEvent& clones = Events[0];
  EXPECT_EQ(clones.Nick, "bob2");
  EXPECT_EQ(clones.Address, "b2@bob.host");
  EXPECT_EQ(clones.Victim, "");
  EXPECT_THAT(clones.Extra, ElementsAre("CloneMask=*!*@bob.host"));
  // The text is the number of members at the host, the newcomer included.
  EXPECT_EQ(clones.Text, "2");
  // The first entry was noted during ON CLONES and the second during ON JOIN, when the user's own
  // method was back already.
  EXPECT_THAT(methods, ElementsAre(bmPortServer, bmNick)) << "the host method only while ON CLONES runs";
  EXPECT_EQ(Win->RuntimeOptions().BanMethod, bmNick);
  EXPECT_THAT(SentLines(), IsEmpty()) << "without :+ nothing else happens";

  Answers["ON CLONES"] = 1;
  Events.clear();
  // bob, bob2 and bob3 now share the host, which makes the text "3".
  Chan->ProcessEvent(ecJoin, "bob3", "b3@bob.host", "");
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events[0].Text, "3");
  // Only bob holds operator status, so the deop names him alone. The ban goes out before the
  // kicks, and the kicks use the default message from SetUp.
  EXPECT_THAT(SentLines(),
              ElementsAre("MODE #a -o bob ", "MODE #a +ib *!*@bob.host", "KICK #a bob :clones out",
                          "KICK #a bob2 :clones out", "KICK #a bob3 :clones out"));
  EXPECT_EQ(Win->RuntimeOptions().BanMethod, bmNick);
}

TEST_F(ProtectTest, TheUserIsNeverTakenForAClone) {
  Answers["ON CLONES"] = 1;
  // Puts the user on the same host as bob, so that a match by host alone would deop and kick the
  // user too.
  Chan->NoteAddress("me", "me@bob.host");
  Chan->ProcessEvent(ecJoin, "bob2", "b2@bob.host", "");
  EXPECT_THAT(SentLines(), ElementsAre("MODE #a -o bob ", "MODE #a +ib *!*@bob.host",
                                       "KICK #a bob :clones out", "KICK #a bob2 :clones out"));
}

// The clones of a host follow the list through parts, quits, nick changes,
// a second join of a member and a names refill, and come in list order.
TEST_F(ProtectTest, ClonesFollowTheListThroughPartsNickChangesAndRefills) {
  // Joins a member and returns the count that ON CLONES carried, or "none" if it was not raised.
  // Events is cleared first, so an earlier join cannot answer for this one.
  auto clonesOf = [&](const std::string& Nick, const std::string& Address) {
    Events.clear();
    Chan->ProcessEvent(ecJoin, Nick, Address, "");
    for (const RaisedEvent& e : Events)
      if (e.Name == "ON CLONES") return e.Text;
    return std::string("none");
  };
  EXPECT_EQ(clonesOf("zed", "z@zed.host"), "none");
  EXPECT_EQ(clonesOf("zed2", "z2@zed.host"), "2");
  EXPECT_EQ(clonesOf("zed", "z@zed.host"), "2") << "a second join of a member adds no clone";
  // Both ways of leaving must take the member off the host's count, or zed3 below would not be
  // alone.
  Chan->ProcessEvent(ecPart, "zed", "z@zed.host", "");
  Chan->ProcessEvent(ecQuit, "zed2", "z2@zed.host", "bye");
  EXPECT_EQ(clonesOf("zed3", "z3@zed.host"), "none") << "the others left";
  // The new nick comes with a leading colon. The member stays at zed.host as aaron, so zed4 makes
  // two.
  Chan->ProcessEvent(ecNick, "zed3", "z3@zed.host", ":aaron");
  EXPECT_EQ(clonesOf("zed4", "z4@zed.host"), "2") << "a new nick keeps its address";
  // bob (with an address from the set-up) and the host's newcomers in list
  // order: the deop and the kicks name them from the top.
  Answers["ON CLONES"] = 1;
  // Empties the sent lines, so that the next check sees the reaction to abe alone.
  SentLines();
  EXPECT_EQ(clonesOf("abe", "a@bob.host"), "2");
  // bob comes before abe although abe sorts first by name, because operators stand at the top of
  // the list.
  EXPECT_THAT(SentLines(), ElementsAre("MODE #a -o bob ", "MODE #a +ib *!*@bob.host",
                                       "KICK #a bob :clones out", "KICK #a abe :clones out"));
  Answers.clear();
  // A names reply fills the list anew, without addresses.
  Chan->FillNamesList({"@me", "zed4", "aaron"});
  EXPECT_EQ(clonesOf("zed5", "z5@zed.host"), "none");
  // A member whose address is learnt later counts from then on.
  Chan->NoteAddress("aaron", "z3@zed.host");
  // The three are aaron, zed5 and zed6. zed4 is still without an address and does not count.
  EXPECT_EQ(clonesOf("zed6", "z6@zed.host"), "3");
}

TEST(ProtectRoutines, NickFromAddressAndIsAutoOp) {
  // The nick is what stands before the exclamation mark: all of the text if there is none, nothing
  // if it comes first.
  EXPECT_EQ(NickFromAddress("bob!u@h"), "bob");
  EXPECT_EQ(NickFromAddress("bob"), "bob");
  EXPECT_EQ(NickFromAddress("!u@h"), "");
  // Host masks ignore case as well, so "*.NET" matches h.net, while an empty entry matches nobody.
  EXPECT_TRUE(IsAutoOp("Amy", "a@h.net", "*!*@*.NET"));
  EXPECT_FALSE(IsAutoOp("amy", "a@h.net", "bob!*@*"));
  EXPECT_FALSE(IsAutoOp("amy", "a@h.net", ""));
}

}  // namespace
}  // namespace vemba::test
