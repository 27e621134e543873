/*
 * Feeds server lines about channels to a logged-on window and checks what comes out on three
 * sides: lines in the status view, calls to the recording router, and bytes sent back. A line
 * about a channel goes to that channel's window if the router has one; otherwise it falls back to
 * the status view or, for a kick, to the router's undelivered call. The rows of a table run on the
 * same window, so a nick changed in one row is the current nick in the rows after it.
 */
#include "server/messages_fixture.h"

using namespace vemba;
using namespace vemba::test;

namespace {

// One server line and its complete outcome; an empty list or string means that nothing may come
// out on that side.
struct ChannelCase {
  const char* Name;
  std::vector<std::string> Windows;  // open conversation windows
  std::string Line;
  std::vector<std::string> Shown;
  // A call reads as target, event code, nick, address and, after the bar, the text: "event #a 4
  // bob b@h |" is bob joining #a. The other codes here are 5 part, 6 quit, 8 mode, 9 nick, 11 kick
  // and 15 topic.
  std::vector<std::string> Calls;
  std::string Sent = "";
};

class ChannelEvents : public MessagesTest {
 protected:
  void Run(const std::vector<ChannelCase>& Cases) {
    for (const ChannelCase& c : Cases) {
      SCOPED_TRACE(c.Name);
      Router.Windows.clear();
      // Names go in as lower case, the form in which the router's set holds them.
      for (const std::string& w : c.Windows) Router.Windows.insert(LowerAscii(w));
      // Without this, the mode query sent by an own join would count against the next row.
      Link().Sent.clear();
      EXPECT_EQ(Feed(c.Line), c.Shown);
      EXPECT_EQ(Router.Calls, c.Calls);
      EXPECT_EQ(Link().Sent, c.Sent);
    }
  }
};

}  // namespace

TEST_F(ChannelEvents, MembershipGoesToTheChannelWindowOrTheStatusView) {
  // An own join creates the window before the join event is sent to it, and asks for the modes
  // last. An own part or quit frees windows and raises no event, while the same line from bob is
  // passed on as one.
  Run({
      {"own join opens the window and asks for its modes",
       {},
       ":me!u@h JOIN :#new",
       {},
       {"new #new kind 0 mode 0", "event #new 4 me u@h |"},
       "MODE #new\r\n"},
      {"someone's join with a window", {"#a"}, ":bob!b@h JOIN #a", {}, {"event #a 4 bob b@h |"}},
      {"someone's join without a window", {}, ":bob!b@h JOIN :#a", {L(2, " bob b@h"), Sep}, {}},
      {"own join is case-exact: ME is someone else", {}, ":ME!u@h JOIN #a", {L(2, " ME u@h"), Sep}, {}},
      {"part with a window", {"#a"}, ":bob!b@h PART #a :bye now", {}, {"event #a 5 bob b@h |:bye now"}},
      {"own part frees the window and sends nothing", {"#a"}, ":me!u@h PART #a", {}, {"free #a"}},
      {"part without a window", {}, ":bob!b@h PART :#a", {L(3, "bob b@h from #a"), Sep}, {}},
      {"quit goes to every window",
       {"#a"},
       ":bob!b@h QUIT :gone fishing",
       {},
       {"all 6 bob b@h |gone fishing"}},
      {"own quit frees every window", {"#a", "bob"}, ":me!u@h QUIT :bye", {}, {"free all"}},
      {"kick with a window", {"#a"}, ":op!o@h KICK #a bob :out", {}, {"event #a 11 op o@h |bob :out"}},
      {"kick without a window is not lost",
       {},
       ":op!o@h KICK #a bob :out",
       {},
       {"undelivered #a 11 event op |bob :out"}},
  });
}

TEST_F(ChannelEvents, NickModeAndTopic) {
  // The order of the rows matters: me becomes myself, then again, and each later prefix has to use
  // the new nick to count as an own change. The change goes to all windows under the old nick,
  // with the new one as the text. The refused empty nick leaves "again" in force, which the checks
  // after the table confirm.
  Run({
      {"someone's nick change", {"#a"}, ":bob!b@h NICK :robert", {}, {"all 9 bob b@h |robert"}},
      {"own nick change",
       {},
       ":me!u@h NICK :myself",
       {L(7, "You are now known as myself"), Sep},
       {"all 9 me u@h |myself"}},
      {"a new nick without a colon still counts",
       {},
       ":myself!u@h NICK again",
       {L(7, "You are now known as again"), Sep},
       {"all 9 myself u@h |again"}},
      {"an empty new nick is refused",
       {},
       ":again!u@h NICK :",
       {L(7, "Nick change to \"\" was not valid. Retaining nickname."), Sep},
       {}},
      {"channel mode with a window", {"#a"}, ":op!o@h MODE #a +o bob", {}, {"event #a 8 op o@h |+o bob"}},
      {"channel mode without a window", {}, ":op!o@h MODE #a :+t", {L(5, "+t")}, {}},
      {"topic with a window", {"#a"}, ":bob!b@h TOPIC #a :new topic", {}, {"event #a 15 bob b@h |new topic"}},
      {"topic without a window",
       {},
       ":bob!b@h TOPIC #a :new topic",
       {L(16, "Topic set for #a is: new topic"), Sep},
       {}},
  });
  EXPECT_EQ(Win->FNick, "again");
  EXPECT_EQ(Win->Caption, "irc.test.local:again");
}

// The new nick ends at the first blank or CR, with or without a leading colon, and is cut to 45
// characters, so 60 n's become 45. Own and foreign changes follow the same rule.
TEST_F(ChannelEvents, ANickChangeTakesOneTokenAsTheNewNick) {
  // The rest of the line once became the nick: a query window was renamed
  // to "target words", and the user's reply went to "target".
  Run({
      {"words after the nick", {"bob"}, ":bob!b@h NICK :target words", {}, {"all 9 bob b@h |target"}},
      {"without a colon", {"bob"}, ":bob!b@h NICK target words", {}, {"all 9 bob b@h |target"}},
      {"a CR inside the line ends the nick",
       {"bob"},
       ":bob!b@h NICK :new\rPRIVMSG",
       {},
       {"all 9 bob b@h |new"}},
      {"cut to 45",
       {},
       ":bob!b@h NICK :" + std::string(60, 'n'),
       {},
       {"all 9 bob b@h |" + std::string(45, 'n')}},
      {"own nick",
       {},
       ":me!u@h NICK :mine and more",
       {L(7, "You are now known as mine"), Sep},
       {"all 9 me u@h |mine"}},
  });
  EXPECT_EQ(Win->FNick, "mine");
}

// A mode change alters just the flags it names, unlike numeric 221, which resets them first.
TEST_F(ChannelEvents, OwnUserModeChangesTheModeFlags) {
  Win->FModeInvisible = false;
  Win->FModeWallops = true;
  EXPECT_EQ(Feed(":me MODE me :+i"),
            (std::vector<std::string>{L(7, "Your client mode is modified +i"), Sep}));
  EXPECT_TRUE(Win->FModeInvisible);
  EXPECT_TRUE(Win->FModeWallops);  // other flags are kept
  // ME is accepted as the own nick here, whereas an own JOIN is matched with case.
  Feed(":me MODE ME -w");
  EXPECT_FALSE(Win->FModeWallops);
}

TEST_F(ChannelEvents, OwnJoinWhileMaximizedOrWithoutAWindow) {
  Router.Maximized = true;
  Feed(":me!u@h JOIN #big");
  // A maximized router asks for mode 2 where an ordinary new window gets mode 0. The creation is
  // checked as the first call because the join event can follow only once the window exists.
  EXPECT_EQ(Router.Calls.front(), "new #big kind 0 mode 2");
  Router.CanCreate = false;
  // The join of #big has already sent a mode query, which would hide whether #none sends one.
  Link().Sent.clear();
  // No window: the join shows here, and no mode query goes out for it.
  EXPECT_EQ(Feed(":me!u@h JOIN #none"), (std::vector<std::string>{L(2, " me u@h"), Sep}));
  EXPECT_EQ(Link().Sent, "");
}

// The target of a JOIN can be the name of another server window. The line is then shown in that
// window's view, so the feeding window shows nothing.
TEST_F(ChannelEvents, JoinOfANameThatIsAServerWindowShowsThere) {
  TServerWindow other("", nullptr);
  RecordingView otherView;
  other.SetView(&otherView);
  Router.OtherServer = &other;
  Router.ServerNames.insert("irc.other");
  EXPECT_TRUE(Feed(":bob!b@h JOIN irc.other").empty());
  EXPECT_EQ(otherView.Lines, (std::vector<std::string>{L(2, " bob b@h"), Sep}));
}

TEST_F(ChannelEvents, InvitationsAndAutoJoin) {
  struct Case {
    const char* Name;
    bool AutoJoin;
    bool EventDefault;
    std::string Channel;
    std::vector<std::string> Shown;
    std::string Sent;
  };
  // Joining needs both the AutoJoin option and an ON INVITE event that leaves the default on. In
  // IRC, JOIN 0 leaves all channels, so a 0 anywhere in the list is refused, as is a blank, after
  // which a further word would be read as a key. The invitation itself is shown in all the cases.
  const std::vector<Case> cases = {
      {"shown, not joined", false, true, "#x", {L(1, "You have been invited to #x by bob")}, ""},
      {"auto-joined", true, true, "#x", {L(1, "You have been invited to #x by bob")}, "JOIN #x\r\n"},
      {"the event keeps the default off",
       true,
       false,
       "#x",
       {L(1, "You have been invited to #x by bob")},
       ""},
      {"channel 0 is refused",
       true,
       true,
       "0",
       {L(1, "You have been invited to 0 by bob"), L(1, "Auto Ignoring the invitation!"), Sep},
       ""},
      {"a list that would part everything is refused",
       true,
       true,
       "#x,0",
       {L(1, "You have been invited to #x,0 by bob"), L(1, "Auto Ignoring the invitation!"), Sep},
       ""},
      {"extra words are refused",
       true,
       true,
       "#x key",
       {L(1, "You have been invited to #x key by bob"), L(1, "Auto Ignoring the invitation!"), Sep},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both switches are set anew for each case, because the window and the router keep their
    // values between them.
    Win->SetRuntimeOption(&OptionsRecord::AutoJoin, c.AutoJoin);
    Router.EventDefault["ON INVITE"] = c.EventDefault;
    Link().Sent.clear();
    EXPECT_EQ(Feed(":bob!b@h INVITE me :" + c.Channel), c.Shown);
    // The event is raised for refused invitations too, with the channel as it was received, "#x,0"
    // or "#x key" included.
    EXPECT_EQ(Router.Calls.front(), "fire ON INVITE bob b@h [" + c.Channel + "] [#=" + c.Channel +
                                        "/target=" + c.Channel + "] |" + c.Channel);
    EXPECT_EQ(Link().Sent, c.Sent);
  }
}

// The text keeps its leading colon, so the shown line needs no separator of its own: "oper" and
// ":server going down" simply join. Variable 0 of the event carries the colon as well.
TEST_F(ChannelEvents, WallopsRaiseTheirEventAndKeepTheColon) {
  EXPECT_EQ(Feed(":oper!o@h WALLOPS :server going down"),
            (std::vector<std::string>{L(10, "oper:server going down")}));
  EXPECT_EQ(
      Router.Calls,
      (std::vector<std::string>{"fire ON WALLOPS oper o@h [] [0=:server going down] |:server going down"}));
  // With the default turned off, the event is the only outlet and the line is not shown.
  Router.EventDefault["ON WALLOPS"] = false;
  EXPECT_TRUE(Feed(":oper!o@h WALLOPS :again").empty());
}

TEST_F(ChannelEvents, TheDefaultRouterShowsWhatOnlyAWindowWouldHave) {
  // A null router selects the built-in one, which has no windows: a kick, an own join and a
  // private message all have to end up as readable lines in the status view.
  SetMessageRouter(nullptr);
  EXPECT_EQ(Feed(":op!o@h KICK #a bob :flooding"),
            (std::vector<std::string>{L(6, "op has kicked bob from #a (flooding)")}));
  EXPECT_EQ(Feed(":me!u@h JOIN #a"), (std::vector<std::string>{L(2, " me u@h"), Sep}));
  EXPECT_EQ(Feed(":bob!b@h PRIVMSG me :hello there"), (std::vector<std::string>{L(19, "<bob> hello there")}));
  SetMessageRouter(&Router);
}

// Both lines arrive in one feed. The failure raised while the join is handed over must stay with
// that line: it becomes an error line, no message box opens, and the TOPIC behind it is still
// read.
TEST_F(ChannelEvents, AFailingHandOverBecomesAnErrorLineAndTheNextLineIsHandled) {
  Router.Windows.insert("#a");
  Router.EventFailure = "Window is gone";
  EXPECT_EQ(
      Feed(std::vector<std::string>{":bob!b@h JOIN #a", ":bob!b@h TOPIC #nowin :still read"}),
      (std::vector<std::string>{L(15, "Window is gone"), L(16, "Topic set for #nowin is: still read"), Sep}));
  EXPECT_TRUE(Prompts.Boxes.empty());
  Router.EventFailure.clear();
}
