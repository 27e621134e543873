// The notify list over a scripted connection: the ISON check, the report of
// its replies with their events and the notify window's branch, the
// follow-up look-ups, where the lines go, the typed /ISON, and the timer
// that neither overlaps an outstanding ISON nor stays stopped without one.

#include "messages_fixture.h"
#include "server/notify_display.h"

#include <gmock/gmock.h>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Calls keeps the order of the display calls, with the number of lines for an add; Branch holds
// the lines of the latest update.
class RecordingDisplay final : public TNotifyDisplay {
 public:
  std::vector<std::string> Calls;
  std::vector<std::string> Branch;
  void AddNetworkLines(const std::string& Network, const std::vector<std::string>& Lines) override {
    Calls.push_back("add " + Network + " " + std::to_string(Lines.size()));
  }
  void UpdateNetworkLines(const std::string& Network, const std::vector<std::string>& Lines) override {
    Calls.push_back("update " + Network);
    Branch = Lines;
  }
  void RemoveNetwork(const std::string& Network) override { Calls.push_back("remove " + Network); }
};

// A conversation window as the current tab.
class RecordingTarget final : public TTargetWindow {
 public:
  // Unlike a registered window, this one is handed to the router by the test, as part of
  // Router.CurrentKind.
  explicit RecordingTarget(TServerWindow& Server) : FServer(Server) {}
  std::vector<std::string> Lines;
  TServerWindow* ServerWindow() const override { return &FServer; }
  std::string Target() const override { return "#chat"; }
  TWindowKind Kind() const override { return TWindowKind::Channel; }
  void AddLine(const std::string& Text) override { Lines.push_back(Text); }

 private:
  TServerWindow& FServer;
};

// The character that starts the expected notify lines. As a separate string it cannot swallow the
// nick: in "\x07bob" the b would count as a hex digit.
const std::string Note(1, '\x07');

class NotifyTest : public MessagesTest {
 protected:
  // The display is installed before the base set-up, since that already adds the network's branch.
  // The options follow once Win exists, and the output sent so far is dropped so that tests see
  // their own commands.
  void SetUp() override {
    SetNotifyDisplay(&Display);
    MessagesTest::SetUp();
    Win->SetRuntimeOption(&OptionsRecord::noEnabled, true);
    Win->SetRuntimeOption(&OptionsRecord::NotifyList, std::make_shared<TStringList>());
    Link().Sent.clear();
  }
  // The display goes last, so calls made while the base tears down still reach a live object.
  void TearDown() override {
    MessagesTest::TearDown();
    SetNotifyDisplay(nullptr);
  }
  void List(std::initializer_list<const char*> Entries) {
    Win->RuntimeOptions().NotifyList->Clear();
    for (const char* e : Entries) Win->RuntimeOptions().NotifyList->Add(e);
  }
  // Takes the output: a second call returns just what was sent since. The text is split at each
  // CRLF, and the min turns a missing one into the end of the string, so an unfinished last line
  // is kept too.
  std::vector<std::string> Sent() {
    std::vector<std::string> lines;
    const std::string all = Link().Sent;
    Link().Sent.clear();
    for (size_t pos = 0; pos < all.size();) {
      const size_t end = std::min(all.find("\r\n", pos), all.size());
      lines.push_back(all.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }
  // One notify check answered by Reply (the nicks after ":").
  std::vector<std::string> Check(const std::string& Reply) {
    // Calls the timer's handler directly, so no test has to wait for the interval. The ISON it
    // sends stays in the link's output until Sent() is called.
    Win->NotificationTimer1Timer();
    return Feed(":irc.test.local 303 me :" + Reply);
  }
  void Run(std::string Line) { Win->ExecuteCommand(Win.get(), Line); }
  std::vector<std::string> Fired() const {
    std::vector<std::string> fired;
    for (const std::string& c : Router.Calls)
      if (c.rfind("fire ", 0) == 0) fired.push_back(c);
    return fired;
  }

  RecordingDisplay Display;
};

TEST_F(NotifyTest, TheCheckSendsTheListedNicksAndRestsUntilTheReply) {
  List({"?bob", "carol!*@*.example.org", "dave"});
  Win->NotificationTimer.SetEnabled(true);
  Win->NotificationTimer1Timer();
  // Both the leading "?" and the part from "!" on are options of an entry and are not sent:
  // "carol!*@*.example.org" asks for carol.
  EXPECT_THAT(Sent(), ElementsAre("ISON bob carol dave "));
  EXPECT_TRUE(Win->FIsonByTimer);
  EXPECT_FALSE(Win->NotificationTimer.Enabled()) << "no check while an ISON is outstanding";
  EXPECT_TRUE(Win->IsonReplyTimer.Enabled());
  // A reply without nicks is still a reply: it ends the wait and restarts the checks.
  Feed(":irc.test.local 303 me :");
  EXPECT_TRUE(Win->NotificationTimer.Enabled());
  EXPECT_FALSE(Win->IsonReplyTimer.Enabled());

  List({});
  Win->NotificationTimer1Timer();
  EXPECT_THAT(Sent(), IsEmpty()) << "an empty list asks nothing";
}

TEST_F(NotifyTest, AFirstEmptyCheckSaysSoOnceAndLaterEmptyChecksSayNothing) {
  List({"bob"});
  // This message comes without the separator that follows arrivals and departures.
  EXPECT_THAT(Check(""), ElementsAre(Note + "No one in your notify list is on IRC"));
  EXPECT_THAT(Check(""), IsEmpty());
  EXPECT_THAT(Fired(), IsEmpty());
}

TEST_F(NotifyTest, ArrivalsAndDeparturesAreReportedWithTheirEventsAndTheBranchFollows) {
  Win->FNetworkName = "TestNet";
  List({"bob", "carol", "dave"});
  struct Step {
    std::string Reply;
    std::vector<std::string> Lines, Fired, Branch;
  };
  // The steps build on each other, as each reply is compared with the branch left by the step
  // before. In the fourth, CAROL counts as the known carol, so no arrival is reported, but the
  // branch takes the new spelling; dave's arrival is listed before bob's departure.
  const std::vector<Step> steps = {
      {"bob", {Note + "bob is on IRC", Sep}, {"fire ON NOTIFY bob *@* [] [] |"}, {"bob"}},
      {"bob carol", {Note + "carol is on IRC", Sep}, {"fire ON NOTIFY carol *@* [] [] |"}, {"bob", "carol"}},
      {"bob carol", {}, {}, {"bob", "carol"}},
      {"CAROL dave",
       {Note + "dave is on IRC", Note + "bob has left IRC", Sep},
       {"fire ON NOTIFY dave *@* [] [] |", "fire ON NOTIFYOFF bob *@* [] [] |"},
       {"CAROL", "dave"}},
      {"",
       {Note + "CAROL has left IRC", Note + "dave has left IRC", Sep},
       {"fire ON NOTIFYOFF CAROL *@* [] [] |", "fire ON NOTIFYOFF dave *@* [] [] |"},
       {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("reply '" + s.Reply + "'");
    Display.Calls.clear();
    EXPECT_EQ(Check(s.Reply), s.Lines);
    EXPECT_EQ(Fired(), s.Fired);
    EXPECT_EQ(Win->FNotifyOnline, s.Branch);
    // The branch is updated once per reply, even in the third step, where nobody came or went.
    EXPECT_THAT(Display.Calls, ElementsAre("update TestNet"));
    EXPECT_EQ(Display.Branch, s.Branch);
  }
}

TEST_F(NotifyTest, AWhoisEntryAsksOnceAndAnAddressEntryRaisesTheEventOnlyWithTheReply) {
  List({"?bob", "dave!*@*.example.org"});
  Check("bob dave");
  // bob's entry leads to one WHOIS line, dave's to two, yet just one look-up is left pending, the
  // one for dave.
  EXPECT_THAT(Sent(), ElementsAre("ISON bob dave ", "WHOIS bob", "WHOIS dave", "WHOIS dave"));
  EXPECT_THAT(Fired(), ElementsAre("fire ON NOTIFY bob *@* [] [] |")) << "dave waits for his address";
  ASSERT_EQ(Win->FPendingLookups.size(), 1u);
  EXPECT_EQ(Win->FPendingLookups[0].first, "dave");
  // The event is held back as a command whose variables the WHOIS reply fills in.
  EXPECT_THAT(Win->FPendingLookups[0].second->AliasList,
              ElementsAre("/TRIGGER NOTIFY irc.test.local $nick  $ident $+ @ $+ $address -"));
  EXPECT_EQ(Win->FPendingLookups[0].second->TargetName, "irc.test.local");

  // The 311 reply gives ident du and host.example.org, which fits dave's mask; after the 318 the
  // look-up is gone from the queue and its command has been run.
  Feed({":irc.test.local 311 me dave du host.example.org * :Dave", ":irc.test.local 318 me dave :End"});
  EXPECT_TRUE(Win->FPendingLookups.empty());
  bool ran = false;
  for (const std::string& c : Router.Calls) ran = ran || c.find("run irc.test.local") == 0;
  EXPECT_TRUE(ran) << ::testing::PrintToString(Router.Calls);
}

TEST_F(NotifyTest, RedirectedLinesGoToTheCurrentWindowOrNowhere) {
  List({"bob"});
  Win->SetRuntimeOption(&OptionsRecord::NotifyRedir, true);
  RecordingTarget conversation(*Win);
  RecordingView otherView;
  auto other = MakeTestServerWindow(otherView, "elsewhere");

  // Dropping the line does not drop the result: bob is now known as online, which is why the next,
  // empty reply reports that he left.
  Router.Current = nullptr;
  EXPECT_THAT(Check("bob"), IsEmpty()) << "no current window: dropped, and no separator";

  Router.Current = &Router.Window;
  Router.CurrentKind = TRouteTarget{true, Win.get(), &conversation};
  EXPECT_THAT(Check(""), IsEmpty());
  EXPECT_THAT(conversation.Lines, ElementsAre(Note + "bob has left IRC"));

  Router.Current = &Router.Window;
  Router.CurrentKind = TRouteTarget{false, other.get(), nullptr};
  EXPECT_THAT(Check("bob"), IsEmpty());
  EXPECT_THAT(otherView.Lines, ElementsAre(Note + "bob is on IRC"));

  Router.Current = &Router.Window;
  // Even with this server's own window as the current one, a redirected check ends without a
  // separator.
  Router.CurrentKind = TRouteTarget{false, Win.get(), nullptr};
  EXPECT_THAT(Check(""), ElementsAre(Note + "bob has left IRC"));

  // A typed ISON's separator follows only a line this window showed.
  Run("/ISON bob");
  EXPECT_THAT(Feed(":irc.test.local 303 me :bob"), ElementsAre(Note + "bob is on IRC", Sep));
  Router.Current = &Router.Window;
  Router.CurrentKind = TRouteTarget{false, other.get(), nullptr};
  Run("/ISON bob");
  // The message went to the other window, so this one shows neither it nor a separator.
  EXPECT_THAT(Feed(":irc.test.local 303 me :"), IsEmpty());
  EXPECT_EQ(otherView.Lines.back(), Note + "No one listed in the ISON command is on IRC");
}

TEST_F(NotifyTest, ATypedIsonReportsItsNicksAndLeavesTheNotifyStateAlone) {
  // A nick that is in neither the list nor a reply, so any change to the notify state by the typed
  // command would show.
  Win->FNotifyOnline = {"zed"};
  Win->NotificationTimer.SetEnabled(true);
  Run("/ISON amy bob");
  // The typed nicks go out as they were written, without the trailing space of a timed check.
  EXPECT_THAT(Sent(), ElementsAre("ISON amy bob"));
  EXPECT_FALSE(Win->NotificationTimer.Enabled());
  EXPECT_THAT(Feed(":irc.test.local 303 me :amy bob"),
              ElementsAre(Note + "amy is on IRC", Note + "bob is on IRC", Sep));
  EXPECT_TRUE(Win->NotificationTimer.Enabled());
  Run("/ISON carl");
  EXPECT_THAT(Feed(":irc.test.local 303 me :"),
              ElementsAre(Note + "No one listed in the ISON command is on IRC", Sep));
  EXPECT_THAT(Win->FNotifyOnline, ElementsAre("zed"));
  EXPECT_THAT(Fired(), IsEmpty());
}

TEST_F(NotifyTest, NotifyChecksAtOnceAndReportsEveryListedNickAgain) {
  List({"bob"});
  Check("bob");
  // Throws away the first check's ISON, so the next expectation sees the one from /notify alone.
  Sent();
  Run("/notify");
  EXPECT_THAT(Sent(), ElementsAre("ISON bob "));
  EXPECT_THAT(Feed(":irc.test.local 303 me :bob"), ElementsAre(Note + "bob is on IRC", Sep));
  Run("/notify carol");
  // A nick given to /notify is asked for after the listed ones.
  EXPECT_THAT(Sent(), ElementsAre("ISON bob carol "));
  EXPECT_THAT(Feed(":irc.test.local 303 me :"), IsEmpty())
      << "the known nicks were dropped, and the first check's 'No one' line is not said again";
}

TEST_F(NotifyTest, ALostIsonReplyDelaysTheNextCheckOnlyUntilTheTimeOut) {
  List({"bob"});
  Win->NotificationTimer.SetInterval(20);
  Win->IsonReplyTimer.SetInterval(300);
  Win->NotificationTimer.SetEnabled(true);
  ASSERT_TRUE(WaitUntil([&] { return !Link().Sent.empty(); }, 2000));
  EXPECT_THAT(Sent(), ElementsAre("ISON bob "));
  // 150 ms is several 20 ms check intervals but about half of the 300 ms reply time-out, so a
  // check that failed to wait would show up here.
  PumpFor(150);
  EXPECT_THAT(Sent(), IsEmpty()) << "the reply is still awaited";
  ASSERT_TRUE(WaitUntil([&] { return !Link().Sent.empty(); }, 3000)) << "the checks went on";
  EXPECT_THAT(Sent(), ElementsAre("ISON bob "));
  // A connection's end stops both.
  Win->CloseConnection();
  EXPECT_FALSE(Win->NotificationTimer.Enabled());
  EXPECT_FALSE(Win->IsonReplyTimer.Enabled());
}

TEST_F(NotifyTest, TheNetworksBranchComesWithTheLogonAndGoesWithTheConnection) {
  // The branch was added during set-up, when the network had no name and no lines; hence the two
  // spaces before the 0.
  EXPECT_THAT(Display.Calls, ElementsAre("add  0"));
  Display.Calls.clear();
  // The name is set after the logon, and the removal uses the name held when the connection
  // closes.
  Win->FNetworkName = "TestNet";
  Win->CloseConnection();
  EXPECT_THAT(Display.Calls, ElementsAre("remove TestNet"));
}

}  // namespace
}  // namespace vemba::test
