// CTCP requests and replies through a logged-on server window over a
// scripted connection: what the status view shows, what goes to the server,
// which events are raised, the flood guard and the "Disable CTCP" item.

#include "server/servwin_fixture.h"
#include "server/ui/servwin_form.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>

#include <map>
#include <set>

using namespace vemba;
using namespace vemba::test;

namespace {

// The default delivery, with the user's events and the ignore list scripted.
class EventRouter final : public TMessageRouter {
 public:
  // One string for each event, in the form "NAME nick address [channel] |text". The brackets and
  // the bar keep empty fields visible in a comparison.
  std::vector<std::string> Fired;
  std::map<std::string, bool> EventDefault;  // absent: the default stays on
  std::set<std::string> Ignored;             // nick!user@host

  // The result tells the window whether to go on with its built-in reaction. A test turns that off
  // for one event by storing false under its name.
  bool FireServerEvent(TServerWindow&, const std::string& EventName, const std::string& Nick,
                       const std::string& Address, const std::string& Channel, const TCommandVariables&,
                       const std::string& Text) override {
    Fired.push_back(EventName + " " + Nick + " " + Address + " [" + Channel + "] |" + Text);
    auto it = EventDefault.find(EventName);
    return it == EventDefault.end() || it->second;
  }
  // Compares the full mask literally, without wildcards, so a test has to insert the exact
  // nick!user@host.
  bool IsIgnoredAddress(TServerWindow&, const std::string& Mask) override { return Ignored.count(Mask) > 0; }
};

std::string Q(const std::string& Text) { return "\x0c" + Text; }  // a CTCP query line
std::string R(const std::string& Text) { return "\x0d" + Text; }  // a CTCP reply line
std::string N(const std::string& Text) { return "\x01" + Text; }  // a notice line
// A CTCP message is enclosed in the character 1 on both sides, for requests and replies alike.
std::string Ctcp(const std::string& Body) { return "\x01" + Body + "\x01"; }
// The whole line expected for an answer. It is always a NOTICE, since CTCP replies must not be
// sent as PRIVMSG, which would count as a new request.
std::string Answer(const std::string& Nick, const std::string& Body) {
  return "NOTICE " + Nick + " :" + Ctcp(Body) + "\r\n";
}

class CtcpTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    SetMessageRouter(&Router);
    LogOn();
    // Replaces the clock by the fixture's Tick, so the flood tests move time by hand and need not
    // wait.
    Win->FTickCount = [this] { return Tick; };
    // Drops the lines, events and bytes of the logon, so each test starts from empty records.
    Reset();
  }
  void TearDown() override {
    SetMessageRouter(nullptr);
    ServerWindowTest::TearDown();
  }
  void Reset() {
    View.Lines.clear();
    Router.Fired.clear();
    Link().Sent.clear();
  }
  // A server line; returns the status lines it showed.
  std::vector<std::string> Feed(const std::string& Line) {
    // Cleared first, so the result holds the lines of this one message. Events and sent bytes go
    // on collecting until Reset.
    View.Lines.clear();
    Receive(Line + "\r\n");
    return View.Lines;
  }
  // Everything written or still queued for the server.
  std::string Sent() {
    // Output may be held back in the window's queue, so the queued lines are appended to those
    // already written, in the order they would go out.
    std::string all = Link().Sent;
    for (const std::string& l : Win->FOutQueue) all += l;
    return all;
  }
  std::string Request(const std::string& From, const std::string& Body, const std::string& To = "me") {
    return ":" + From + " PRIVMSG " + To + " :" + Ctcp(Body);
  }

  EventRouter Router;
  uint32_t Tick = 100000;
};

// Shown is the exact list of status lines and Sent the exact bytes. Both empty means that the
// request is passed over in silence.
struct AnswerCase {
  const char* Name;
  std::string Line;
  std::vector<std::string> Shown;
  std::string Sent;
};

TEST_F(CtcpTest, KnownRequestsAreAnsweredWithOneNoticeToTheRequester) {
  Win->SetRuntimeOption(&OptionsRecord::CTCPFinger, "Gone fishing");
  Win->SetRuntimeOption(&OptionsRecord::CTCPUserInfo, "Just a user");
  const std::string help =
      "HELP Available CTCP Commands are: HELP, USERINFO, CLIENTINFO, VERSION, FINGER, DCC, SOUND, MEDIA";
  // The request word is matched without regard to case and answered in upper case. A ping returns
  // only the first word of its argument, cut to 30 characters: forty sevens and " more" come back
  // as thirty sevens. The answer goes to the sender's nick even when the request was made to a
  // channel.
  const std::vector<AnswerCase> cases = {
      {"version, word upper-cased",
       Request("bob!b@h", "version"),
       {Q("[bob VERSION]")},
       Answer("bob", "VERSION " + TServerWindow::CTCPVersionText())},
      {"ping echoes its argument",
       Request("bob!b@h", "PING 123"),
       {Q("[bob PING]")},
       Answer("bob", "PING 123")},
      {"ping argument cut to 30",
       Request("bob!b@h", "PING " + std::string(40, '7') + " more"),
       {Q("[bob PING]")},
       Answer("bob", "PING " + std::string(30, '7'))},
      {"finger", Request("bob!b@h", "FINGER"), {Q("[bob FINGER]")}, Answer("bob", "FINGER Gone fishing")},
      {"userinfo",
       Request("bob!b@h", "USERINFO"),
       {Q("[bob USERINFO]")},
       Answer("bob", "USERINFO Just a user")},
      {"clientinfo",
       Request("bob!b@h", "ClientInfo"),
       {Q("[bob CLIENTINFO]")},
       Answer("bob", "CLIENTINFO VEMBA32 Home Page at http://www.vemba32.example/")},
      {"help", Request("bob!b@h", "HELP"), {Q("[bob HELP]")}, Answer("bob", help)},
      {"game",
       Request("bob!b@h", "GAME"),
       {Q("[bob GAME]")},
       Answer("bob", "GAME Unable to locate game modules")},
      {"a channel request is answered to the nick",
       Request("bob!b@h", "PING 9", "#chan"),
       {Q("[bob PING]")},
       Answer("bob", "PING 9")},
      {"unknown word: no answer", Request("bob!b@h", "FOO bar"), {}, ""},
      {"die: no answer", Request("bob!b@h", "DIE"), {}, ""},
      {"remote: no answer", Request("bob!b@h", "REMOTE x"), {}, ""},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    EXPECT_EQ(Feed(c.Line), c.Shown);
    EXPECT_EQ(Sent(), c.Sent);
  }
}

TEST_F(CtcpTest, VersionAndTimeTexts) {
  const std::string version = TServerWindow::CTCPVersionText();
  EXPECT_EQ(version.rfind("VEMBA32:WIN 95/WIN NT:", 0), 0u) << version;
  // The part behind the last colon is a date of eight characters with dots at positions 2 and 5.
  // Its digits change, so only the shape is checked.
  const std::string date = version.substr(version.rfind(':') + 1);
  ASSERT_EQ(date.size(), 8u) << version;
  EXPECT_EQ(date[2], '.');
  EXPECT_EQ(date[5], '.');

  Feed(Request("bob!b@h", "TIME"));
  const std::string sent = Sent();
  // The time differs from run to run, so the frame is checked instead: the right start, something
  // between the markers, the right end, and no line feed before the last character.
  EXPECT_EQ(sent.rfind("NOTICE bob :\x01TIME ", 0), 0u) << sent;
  EXPECT_GT(sent.size(), std::string("NOTICE bob :\x01TIME \x01\r\n").size());
  EXPECT_EQ(sent.substr(sent.size() - 3), "\x01\r\n");
  EXPECT_EQ(sent.find('\n'), sent.size() - 1);
}

TEST_F(CtcpTest, RequestsRaiseTheirWordAsEvent) {
  Feed(Request("bob!b@h", "version", "#chan"));
  Feed(Request("bob!b@h", "foo some text"));
  // The event is named after the request word in upper case. The brackets hold the target, a
  // channel or the user's own nick, and the text behind the word follows the bar.
  EXPECT_EQ(Router.Fired,
            (std::vector<std::string>{"VERSION bob b@h [#chan] |", "FOO bob b@h [me] |some text"}));

  Reset();
  // With the default turned off the request is still shown, now with a blank after the bracket,
  // but no answer is sent.
  Router.EventDefault["PING"] = false;
  EXPECT_EQ(Feed(Request("bob!b@h", "PING 5")), std::vector<std::string>{Q("[bob PING] ")});
  EXPECT_EQ(Sent(), "");
}

TEST_F(CtcpTest, PeerTextCannotAddALine) {
  // A server line cannot carry CR or LF, but a text handed over inside the
  // client can; and the user's own answer texts can hold anything.
  int code = 1;
  std::string text = "\x01PING 1\rQUIT :bye\x01";
  // A true result means the message is dealt with here, and the emptied text leaves the caller
  // nothing to show.
  EXPECT_TRUE(Win->HandleCTCP(code, "b@h", "bob", "me", text, false));
  EXPECT_EQ(text, "");
  Win->SetRuntimeOption(&OptionsRecord::CTCPFinger, "line one\nQUIT :gone");
  Feed(Request("bob!b@h", "FINGER"));
  // Both texts are cut at the first line break: "PING 1\rQUIT :bye" is answered as "PING 1" and
  // the finger text as "line one". There is no Reset in between, so both answers stand one after
  // the other.
  EXPECT_EQ(Sent(), Answer("bob", "PING 1") + Answer("bob", "FINGER line one"));

  // Without a sender nick the request's text must not become the target.
  Reset();
  code = 1;
  text = Ctcp("VERSION");
  EXPECT_TRUE(Win->HandleCTCP(code, "", "", "me", text, false));
  EXPECT_EQ(Sent(), "");
}

TEST_F(CtcpTest, ASenderWhoseNickIsNotAValidNickGetsNoAnswer) {
  // The answer goes to the sender's nick: a CR in it cut the NOTICE to a
  // one-word line, a blank or comma sends it to another target.
  struct Case {
    const char* Name;
    std::string From;
    bool Answered;
  } cases[] = {
      {"a CR in the nick", "bo\rb!b@h", false}, {"a comma: two targets", "bob,#chan!b@h", false},
      {"a channel name", "#chan!b@h", false},   {"a leading digit", "9bob!b@h", false},
      {"a leading dash", "-bob!b@h", false},    {"specials are nick characters", "[b`o^b]_{|}-9!b@h", true},
  };
  // Each sender makes two requests, one answered with a fixed text and one echoing the sender's
  // own argument, so both kinds of answer are held to the nick check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Feed(Request(c.From, "VERSION"));
    Feed(Request(c.From, "PING 5"));
    const std::string nick = c.From.substr(0, c.From.find('!'));
    EXPECT_EQ(Sent(), c.Answered ? Answer(nick, "VERSION " + TServerWindow::CTCPVersionText()) +
                                       Answer(nick, "PING 5")
                                 : "");
  }
  Win->FDccOffers.clear();
  Feed(Request("bo\rb!b@h", "DCC SEND f.txt 2130706433 5000 12"));
  EXPECT_TRUE(Win->FDccOffers.empty()) << "an offer no one can be answered to waits for nothing";
}

TEST_F(CtcpTest, ActionsGoBackToTheCaller) {
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    Win->DisableCTCPChecked = disabled;
    int code = 1;
    // The literal is split because A and C are hex digits: written in one piece, the escape would
    // swallow them as part of the character's number.
    std::string text =
        "\x01"
        "ACTION waves\x01";
    // False hands the message back to the caller to be shown, with the code changed from 1 to 0
    // and the text stripped down to "waves". The CTCP switch makes no difference to this.
    EXPECT_FALSE(Win->HandleCTCP(code, "b@h", "bob", "me", text, false));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text, "waves");
    EXPECT_EQ(Sent(), "");
  }
}

TEST_F(CtcpTest, DisableCtcpShowsRequestsWithoutAnswering) {
  Win->DisableCTCPChecked = true;
  // With the switch on, the line names the full address and the argument, where the normal line
  // has only the nick and the word. No event is raised either.
  EXPECT_EQ(Feed(Request("bob!b@h", "PING 123")), std::vector<std::string>{Q("[bob!b@h PING] 123")});
  EXPECT_EQ(Feed(Request("bob!b@h", "VERSION")), std::vector<std::string>{Q("[bob!b@h VERSION] ")});
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(Router.Fired.empty());

  // A sound request still goes to the player and back to the caller.
  int code = 1;
  std::string text = "\x01SOUND boom.wav hello\x01";
  // False again leaves the showing to the caller: the code becomes 25, and the word and file name
  // are cut off, so only "hello" remains.
  EXPECT_FALSE(Win->HandleCTCP(code, "b@h", "bob", "me", text, false));
  EXPECT_EQ(code, 25);
  EXPECT_EQ(text, "hello");

  // The form's menu item drives the same switch.
  Win->DisableCTCPChecked = false;
  Feed(Request("bob!b@h", "PING 1"));
  EXPECT_EQ(Sent(), Answer("bob", "PING 1"));
}

TEST_F(CtcpTest, IgnoredSenderRaisesOnIgnoreOnly) {
  Router.Ignored.insert("bob!b@h");
  EXPECT_TRUE(Feed(Request("bob!b@h", "VERSION")).empty());
  EXPECT_EQ(Sent(), "");
  // The VERSION event itself is not raised. The event for ignored senders carries neither the
  // target nor the request's text.
  EXPECT_EQ(Router.Fired, std::vector<std::string>{"ON IGNORE bob b@h [] |"});
}

TEST_F(CtcpTest, FloodGuardDropsFastRepeatsFromOneHost) {
  Win->SetRuntimeOption(&OptionsRecord::CTCPControl, true);
  Win->SetRuntimeOption(&OptionsRecord::CTCPFloodRate, 2000);
  EXPECT_EQ(Feed(Request("bob!b@flood.example", "PING 1")), std::vector<std::string>{Q("[bob PING]")});
  Tick += 2000;  // not more than the rate: dropped, the host marked
  // The guard goes by host, without regard to case: nick and user differ from the first request,
  // yet it counts as a repeat. The gap is 2000 at a rate of 2000, and only a larger one passes.
  EXPECT_EQ(Feed(Request("bob2!c@FLOOD.example", "PING 2")),
            std::vector<std::string>{N("Ignoring CTCP flood from FLOOD.example")});
  EXPECT_EQ(Sent(), Answer("bob", "PING 1"));
  Tick += 2001;  // slower than the rate again: answered
  EXPECT_EQ(Feed(Request("bob!b@flood.example", "PING 3")), std::vector<std::string>{Q("[bob PING]")});

  // Another host sweeps the old tracker away, with the ignore it carried.
  Tick += 10;
  // Requests from a second host clear out the first one's tracker, even after only 10 ticks. The
  // notice about the lifted ignore comes before the answer's own line.
  EXPECT_EQ(Feed(Request("al!a@other.example", "PING 4")),
            (std::vector<std::string>{N("Removing CTCP ignore from flood.example"), "-", Q("[al PING]")}));
  EXPECT_EQ(Win->FCTCPTrackers.size(), 1u);
  Tick += 5;
  // Only 15 ticks have passed since this host's last request, but its tracker is gone, so it is
  // treated as a first request.
  EXPECT_EQ(Feed(Request("bob!b@flood.example", "PING 5")), std::vector<std::string>{Q("[bob PING]")});
}

TEST_F(CtcpTest, FloodGuardSkipsSoundAndWaitsForItsOption) {
  Win->SetRuntimeOption(&OptionsRecord::CTCPFloodRate, 2000);
  int answered = 0;
  // Returns the code as HandleCTCP leaves it and counts the shown ping lines afresh each time.
  // Clearing the view therefore also restarts the count.
  auto request = [&](const std::string& Body) {
    int code = 1;
    std::string text = Ctcp(Body);
    Win->HandleCTCP(code, "b@h", "bob", "me", text, false);
    answered = int(std::count(View.Lines.begin(), View.Lines.end(), Q("[bob PING]")));
    return code;
  };
  request("PING 1");
  request("PING 2");
  EXPECT_EQ(answered, 2) << "the guard is off";

  Win->SetRuntimeOption(&OptionsRecord::CTCPControl, true);
  View.Lines.clear();
  // Moves far past the rate, so the two pings before cannot make the next request look like a
  // repeat.
  Tick += 100000;
  EXPECT_EQ(request("SOUND a.wav"), 25);
  EXPECT_EQ(request("SOUND b.wav"), 25) << "sound requests are never checked";
  EXPECT_EQ(request("MEDIA c.avi"), 25) << "the first checked request";
  // The clock has not moved since the request before, so the gap is 0. A dropped request leaves
  // the code at 10 instead of 25.
  EXPECT_EQ(request("MEDIA d.avi"), 10) << "a media request is checked and dropped";
  EXPECT_EQ(View.Lines, std::vector<std::string>{N("Ignoring CTCP flood from h")});
}

TEST_F(CtcpTest, TickCountWrapIsNoFlood) {
  Win->SetRuntimeOption(&OptionsRecord::CTCPControl, true);
  Win->SetRuntimeOption(&OptionsRecord::CTCPFloodRate, 2000);
  // The counter is 256 ticks short of wrapping. Up to 5000 that makes 5256 in unsigned arithmetic,
  // above the rate of 2000, while a comparison of the plain values would see time run backwards.
  Tick = 0xFFFFFF00u;
  Feed(Request("bob!b@h", "PING 1"));
  Tick = 5000;  // the counter wrapped: 5,000 and a bit later
  Feed(Request("bob!b@h", "PING 2"));
  EXPECT_EQ(Sent(), Answer("bob", "PING 1") + Answer("bob", "PING 2"));
}

TEST_F(CtcpTest, DccAndBioOffersWaitForTheOfferTimer) {
  EXPECT_FALSE(Win->Dcctimer.Enabled());
  EXPECT_TRUE(Feed(Request("bob!b@h", "DCC SEND f.txt 2130706433 5000 12")).empty());
  Feed(Request("bob!b@h", "BIO offer"));
  // Offers are stored and not acted on at once: the sender's full address, then the request
  // without its first word. The timer, idle until now, is started to work through them.
  EXPECT_EQ(Win->FDccOffers, std::vector<std::string>{"bob!b@h SEND f.txt 2130706433 5000 12"});
  EXPECT_EQ(Win->FBioOffers, std::vector<std::string>{"bob!b@h offer"});
  EXPECT_TRUE(Win->Dcctimer.Enabled());
  EXPECT_EQ(Sent(), "");
  // Sends twice as many as may wait. The surplus is discarded, so a peer cannot make the list grow
  // without limit.
  for (size_t i = 0; i < 2 * TServerWindow::MaxPendingOffers; ++i)
    Feed(Request("bob!b@h", "DCC SEND x 1 2 3"));
  EXPECT_EQ(Win->FDccOffers.size(), TServerWindow::MaxPendingOffers);
}

TEST_F(CtcpTest, RemoteSoundNamesOnlyABareFile) {
  // A name from a requester is reduced to its last part, with both slashes counting as separators,
  // and gets ".wav" if it has no extension. "sub/.." leaves no usable file name and gives an empty
  // one. With no requester the user's own folder is kept: "local/boom" becomes "local/boom.wav".
  struct {
    std::string Requester, File, Expected;
  } cases[] = {
      {"bob", "../../etc/passwd", "passwd.wav"},
      {"bob", "C:\\sounds\\boom.wav", "boom.wav"},
      {"bob", "sub/..", ""},
      {"", "local/boom", "local/boom.wav"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.File);
    std::string file = c.File;
    // The name is rewritten in place, so each case works on a copy. The last argument is true just
    // when there is a requester.
    Win->PlayMedia(c.Requester, "b@h", "me", file, !c.Requester.empty());
    EXPECT_EQ(file, c.Expected);
  }
}

TEST_F(CtcpTest, RepliesToOwnRequestsAreShown) {
  const int64_t sent = int64_t(std::time(nullptr)) - 100;
  const std::vector<std::string> ping = Feed(":bob!b@h NOTICE me :" + Ctcp("PING " + std::to_string(sent)));
  ASSERT_EQ(ping.size(), 2u);
  // The clock may move on by a second between taking the stamp and handling the reply, so 101 is
  // accepted too.
  EXPECT_TRUE(ping[0] == R("[bob PING Response]: 100 seconds") ||
              ping[0] == R("[bob PING Response]: 101 seconds"))
      << ping[0];
  EXPECT_EQ(ping[1], "-");

  EXPECT_EQ(Feed(":bob!b@h NOTICE me :" + Ctcp("version Peer 1.0")),
            (std::vector<std::string>{R("[bob VERSION Response]: Peer 1.0"), "-"}));
  // A stamp must be a complete number: letters, trailing characters and an empty text show
  // nothing. The long one does not fit into 64 bits, and the last one fits but would overflow when
  // subtracted from the present time.
  for (const char* stamp : {"abc", "12x", "", "99999999999999999999999999", "-9223372036854775807"}) {
    SCOPED_TRACE(stamp);
    EXPECT_TRUE(Feed(":bob!b@h NOTICE me :" + Ctcp("PING " + std::string(stamp))).empty());
  }
  // The event decides whether a reply is shown at all. Its text is the whole reply, including the
  // word.
  Router.EventDefault["ON CTCPREPLY"] = false;
  EXPECT_TRUE(Feed(":bob!b@h NOTICE me :" + Ctcp("VERSION x")).empty());
  EXPECT_EQ(Router.Fired.back(), "ON CTCPREPLY bob b@h [] |VERSION x");
  EXPECT_EQ(Sent(), "");
}

TEST(CtcpForm, DisableCtcpMenuItemStopsTheAnswers) {
  RecordingHost host;
  SetServerHost(&host);
  std::vector<std::shared_ptr<FakeLinkState>> links;
  UseFakeLinks(links);
  {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    TServerWindowForm* form = TServerWindowForm::CreateServerWindow(&area, "");
    TServerWindow& s = form->Server();
    s.FNick = "me";
    s.FUserName = "user";
    s.FRealName = "Real";
    s.ConnectionText = "irc.test.local";
    s.ConnectBtnClick();
    ASSERT_FALSE(links.empty());
    FakeLinkState& link = *links.back();
    link.Connected = true;
    link.Events.OnConnect();
    link.Inbound += ":irc.test.local 001 me :Welcome\r\n:irc.test.local 376 me :End\r\n";
    link.Events.OnRead();
    ASSERT_TRUE(s.FLoggedOn);
    // Feeds one request through the link and returns the answer. Both the written bytes and the
    // queue are emptied first, so an earlier ping cannot be mistaken for this one's answer.
    auto ping = [&](const std::string& Stamp) {
      link.Sent.clear();
      s.FOutQueue.clear();
      link.Inbound += ":bob!b@h PRIVMSG me :\x01PING " + Stamp + "\x01\r\n";
      link.Events.OnRead();
      std::string all = link.Sent;
      for (const std::string& l : s.FOutQueue) all += l;
      return all;
    };
    // Triggering the item toggles its check mark, so the first call disables the answers and the
    // second allows them again.
    form->DisableCTCP->trigger();
    EXPECT_TRUE(form->DisableCTCP->isChecked());
    EXPECT_EQ(ping("1"), "");
    form->DisableCTCP->trigger();
    EXPECT_EQ(ping("2"), Answer("bob", "PING 2"));
    s.FRegistered = false;
    area.closeAllSubWindows();
    ProcessMessages();
    // Running the event loop by hand need not carry out deferred deletions, so they are forced
    // here. The closed forms are then gone before the link factory and the host they use are taken
    // away.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  SetServerLinkFactory(nullptr);
  SetServerHost(nullptr);
}

}  // namespace
