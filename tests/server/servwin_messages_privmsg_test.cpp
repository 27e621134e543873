/*
 * Follows PRIVMSG and NOTICE lines from the server to the place where their text ends up: a query
 * window, the shared messages window, a channel window, the current window, the status view or
 * nowhere. The ignore list, the CTCP answers, the user's options and the script events each get a
 * say on the way, and the recorded router calls show in which order. Each row starts from default
 * options and a mostly reset router, then applies its own Setup before the line is fed.
 */
#include "server/messages_fixture.h"

using namespace vemba;
using namespace vemba::test;

namespace {

// Name of the window that private messages share when DedicatedMsgWins is off. Its marks are the
// single bytes 0xAB and 0xBB, not UTF-8 sequences.
const std::string Messages =
    "\xAB"
    "Messages"
    "\xBB";

// In Calls, the number after the target is the message code: 0 action, 1 message, 2 notice, 25
// sound request, 49 operator notice. For a new window, kind 0 is a channel, 1 a query and 2 the
// shared window; mode 1 is minimised and 2 maximised.
struct PrivmsgCase {
  const char* Name;
  std::string Line;
  std::vector<std::string> Shown;
  std::vector<std::string> Calls;
  std::vector<std::string> Windows = {};
  std::function<void(OptionsRecord&, RecordingRouter&)> Setup = nullptr;
};

class Privmsg : public MessagesTest {
 protected:
  // Setup runs after the resets, or they would undo it. Maximized, Current, CurrentKind,
  // ServerNames and the beep count are not reset, so a value set by one row reaches the rows after
  // it.
  void Run(const std::vector<PrivmsgCase>& Cases) {
    for (const PrivmsgCase& c : Cases) {
      SCOPED_TRACE(c.Name);
      Win->OptionsForTesting() = OptionsRecord{};
      Router.Windows.clear();
      Router.EventDefault.clear();
      Router.CanCreate = true;
      Router.Ignored.clear();
      Router.Ctcp = nullptr;
      for (const std::string& w : c.Windows) Router.Windows.insert(LowerAscii(w));
      if (c.Setup) c.Setup(Win->OptionsForTesting(), Router);
      EXPECT_EQ(Feed(c.Line), c.Shown);
      EXPECT_EQ(Router.Calls, c.Calls);
    }
  }
};

}  // namespace

TEST_F(Privmsg, PrivateMessagesFindOrOpenTheirWindow) {
  // An open window gets the text straight away. Without one, ON INCOMING is raised first, and if
  // it leaves the default on, a window is created and the text follows. The ignore check comes
  // before all of this, so an ignored bob raises ON IGNORE alone even with his window open.
  Run({
      {"query window exists", ":bob!b@h PRIVMSG me :hi", {}, {"text bob 1 bob b@h |hi"}, {"bob"}},
      {"target compared without case", ":bob!b@h PRIVMSG ME :hi", {}, {"text bob 1 bob b@h |hi"}, {"bob"}},
      {"new query window after ON INCOMING",
       ":bob!b@h PRIVMSG me :hi",
       {},
       {"fire ON INCOMING bob b@h [] [] |hi", "new bob kind 1 mode 0", "text bob 1 bob b@h |hi"}},
      {"ON INCOMING turns the default off: no window, and the text is not shown",
       ":bob!b@h PRIVMSG me :hi",
       {},
       {"fire ON INCOMING bob b@h [] [] |hi"},
       {},
       [](OptionsRecord&, RecordingRouter& r) { r.EventDefault["ON INCOMING"] = false; }},
      {"ON INCOMING turns the default off for the shared messages window too",
       ":bob!b@h PRIVMSG me :hi",
       {},
       {"fire ON INCOMING bob b@h [] [] |hi"},
       {},
       [](OptionsRecord& o, RecordingRouter& r) {
         o.DedicatedMsgWins = false;
         r.EventDefault["ON INCOMING"] = false;
       }},
      {"a window that cannot be made: the text goes to the status view",
       ":bob!b@h PRIVMSG me :hi",
       {},
       {"fire ON INCOMING bob b@h [] [] |hi", "new bob kind 1 mode 0", "undelivered bob 1 text bob |hi"},
       {},
       [](OptionsRecord&, RecordingRouter& r) { r.CanCreate = false; }},
      {"shared messages window exists",
       ":bob!b@h PRIVMSG me :hi",
       {},
       {"text " + Messages + " 1 bob b@h |hi"},
       {Messages},
       [](OptionsRecord& o, RecordingRouter&) { o.DedicatedMsgWins = false; }},
      {"shared messages window is made, minimised",
       ":bob!b@h PRIVMSG me :hi",
       {},
       {"fire ON INCOMING bob b@h [] [] |hi", "new " + Messages + " kind 2 mode 1",
        "text " + Messages + " 1 bob b@h |hi"},
       {},
       [](OptionsRecord& o, RecordingRouter&) {
         o.DedicatedMsgWins = false;
         o.AutoMinNewMsgs = true;
       }},
      {"no interruptions: the focus stays",
       ":bob!b@h PRIVMSG me :hi",
       {},
       {"fire ON INCOMING bob b@h [] [] |hi", "new bob kind 1 mode 2", "text bob 1 bob b@h |hi",
        "keep focus bob if active"},
       {},
       [](OptionsRecord& o, RecordingRouter& r) {
         o.NoMsgInterrupts = true;
         r.Maximized = true;
       }},
      {"ignored sender raises ON IGNORE only",
       ":bob!b@h PRIVMSG me :hi",
       {},
       {"fire ON IGNORE bob b@h [] [] |hi"},
       {"bob"},
       [](OptionsRecord&, RecordingRouter& r) { r.Ignored.insert("bob!b@h"); }},
  });
  // Run does not reset this flag, which the row about interruptions has set.
  Router.Maximized = false;
}

TEST_F(Privmsg, ServerNoticesAndCtcp) {
  // A prefix without "!user@host" marks a server, whose name then fills both the nick and the
  // address of ON SNOTICE. A CTCP handler that returns true ends the handling, so neither a call
  // nor a line follows.
  Run({
      {"a server prefix is a server notice",
       ":irc.test.local NOTICE me :*** You are exempt",
       {L(9, "*** You are exempt")},
       {"fire ON SNOTICE irc.test.local irc.test.local [] [] |*** You are exempt"}},
      {"ON SNOTICE can hide it",
       ":irc.test.local NOTICE me :x",
       {},
       {"fire ON SNOTICE irc.test.local irc.test.local [] [] |x"},
       {},
       [](OptionsRecord&, RecordingRouter& r) { r.EventDefault["ON SNOTICE"] = false; }},
      {"the CTCP answers consume the line",
       ":bob!b@h PRIVMSG me :\x01VERSION\x01",
       {},
       {},
       {},
       [](OptionsRecord&, RecordingRouter& r) { r.Ctcp = [](int&, std::string&) { return true; }; }},
      {"an action goes on with code 0",
       ":bob!b@h PRIVMSG me :\x01"
       "ACTION waves\x01",
       {},
       {"text bob 0 bob b@h |waves"},
       {"bob"},
       [](OptionsRecord&, RecordingRouter& r) {
         // Returning false lets the line go on with whatever the handler has put into Code and
         // Text, which is how code 0 and the bare "waves" reach the window.
         r.Ctcp = [](int& Code, std::string& Text) {
           Code = 0, Text = "waves";
           return false;
         };
       }},
      {"nothing left after the colon", ":bob!b@h PRIVMSG me :", {}, {}, {"bob"}},
      {"one trailing CR is removed", ":bob!b@h PRIVMSG me :hi\r", {}, {"text bob 1 bob b@h |hi"}, {"bob"}},
  });
}

TEST_F(Privmsg, PrivateNoticesGoWherePrivNoticeDestSays) {
  // D is captured by value because the returned function runs after dest has returned.
  auto dest = [](int D) { return [D](OptionsRecord& o, RecordingRouter&) { o.PrivNoticeDest = D; }; };
  // ON NOTICE is raised just where the text goes to the status view. An operator notice ignores
  // the destination option: it raises ON OPNOTICE and goes to the window of the channel named in
  // its text, or in full to the status view if that window is not open.
  Run({
      {"0: the status view, even with a query open",
       ":bob!b@h NOTICE me :psst",
       {L(1, "[bob] : psst")},
       {"fire ON NOTICE bob b@h [] [] |psst"},
       {"bob"},
       dest(0)},
      {"1: the query window", ":bob!b@h NOTICE me :psst", {}, {"text bob 2 bob b@h |psst"}, {"bob"}, dest(1)},
      {"1: a new window without ON INCOMING",
       ":bob!b@h NOTICE me :psst",
       {},
       {"new bob kind 1 mode 0", "text bob 2 bob b@h |psst"},
       {},
       dest(1)},
      {"2: the current conversation window",
       ":bob!b@h NOTICE me :psst",
       {},
       {"current 2 bob b@h |psst"},
       {},
       [](OptionsRecord& o, RecordingRouter& r) {
         o.PrivNoticeDest = 2;
         r.Current = &r.Window;
         r.CurrentKind.Conversation = true;
       }},
      {"2: no current window",
       ":bob!b@h NOTICE me :psst",
       {L(1, "[bob] : psst")},
       {"fire ON NOTICE bob b@h [] [] |psst"},
       {},
       [](OptionsRecord& o, RecordingRouter& r) {
         o.PrivNoticeDest = 2;
         // Undoes the row above, because Run leaves Current as it was.
         r.Current = nullptr;
       }},
      {"3: nothing", ":bob!b@h NOTICE me :psst", {}, {}, {}, dest(3)},
      {"operator notice to the channel window",
       ":bob!b@h NOTICE me :-CHANOPS- to #ops :op meeting",
       {},
       {"fire ON OPNOTICE bob b@h [#ops] [#=#ops] |op meeting", "text #ops 49 bob b@h |op meeting"},
       {"#ops"}},
      {"operator notice without its window",
       ":bob!b@h NOTICE me :-CHANOPS- to #ops :op meeting",
       {L(1, "[bob] : -CHANOPS- to #ops :op meeting"), Sep},
       {"fire ON OPNOTICE bob b@h [#ops] [#=#ops] |op meeting"}},
  });
}

TEST_F(Privmsg, ABeepForNoticesWhenAsked) {
  Win->SetRuntimeOption(&OptionsRecord::BeepNotice, true);
  Feed(":bob!b@h NOTICE me :psst");
  // The second line shows that an ordinary message adds no beep to the one from the notice.
  Feed(":bob!b@h PRIVMSG me :not a notice");
  EXPECT_EQ(Prompts.Beeps, 1);
}

TEST_F(Privmsg, ChannelTextAndOtherTargets) {
  TServerWindow other("", nullptr);
  Router.OtherServer = &other;
  Router.ServerNames.insert("irc.other");
  // A channel message is passed on as text, a channel notice as an event with "-#a- " in front. An
  // ignored sender in a channel is dropped without ON IGNORE, unlike in a private message. The
  // name of a server window is no place for a conversation and gives an error line.
  Run({
      {"channel message", ":bob!b@h PRIVMSG #a :hello", {}, {"text #a 1 bob b@h |hello"}, {"#a"}},
      {"channel notice is an event",
       ":bob!b@h NOTICE #a :hello",
       {},
       {"event #a 2 bob b@h |-#a- hello"},
       {"#a"}},
      {"channel without a window", ":bob!b@h PRIVMSG #a :hello", {L(1, "bob: -#a- hello")}, {}},
      {"a server window's name",
       ":bob!b@h PRIVMSG irc.other :x",
       {L(15, " ***INTERNAL***   Unable to locate Destination")},
       {}},
      {"ignored sender in a channel",
       ":bob!b@h PRIVMSG #a :hello",
       {},
       {},
       {"#a"},
       [](OptionsRecord&, RecordingRouter& r) { r.Ignored.insert("bob!b@h"); }},
  });
  // The last row left bob on the ignore list, which would swallow the long message below.
  Router.Ignored.clear();
  std::string longText(600, 'x');
  std::vector<std::string> shown = Feed(":bob!b@h PRIVMSG #nowin :" + longText);
  ASSERT_EQ(shown.size(), 1u);
  // The limit of 512 covers the kind byte and the "bob: -#nowin- " in front, so fewer than 512 of
  // the 600 x's remain.
  EXPECT_EQ(shown[0].size(), 512u);
}

TEST_F(Privmsg, ASoundRequestLeftByTheCtcpAnswersGoesOnAsANotice) {
  auto sound = [](int D) {
    return [D](OptionsRecord& o, RecordingRouter& r) {
      o.PrivNoticeDest = D;
      // Set inside each Setup because Run puts the options back to their defaults before every
      // row.
      o.BeepNotice = true;
      r.Ctcp = [](int& Code, std::string& Text) {
        // Code 25 survives only if bob's window is already open. On the other routes the request
        // is treated as a private notice: it follows PrivNoticeDest, and a new window receives it
        // with code 2.
        Code = 25, Text = "bell.wav";
        return false;
      };
    };
  };
  Run({
      {"an open query window takes it as it is",
       ":bob!b@h PRIVMSG me :\x01SOUND bell.wav\x01",
       {},
       {"text bob 25 bob b@h |bell.wav"},
       {"bob"},
       sound(1)},
      {"into a new one",
       ":bob!b@h PRIVMSG me :\x01SOUND bell.wav\x01",
       {},
       {"new bob kind 1 mode 0", "text bob 2 bob b@h |bell.wav"},
       {},
       sound(1)},
      {"into the status view",
       ":bob!b@h PRIVMSG me :\x01SOUND bell.wav\x01",
       {L(1, "[bob] : bell.wav")},
       {"fire ON NOTICE bob b@h [] [] |bell.wav"},
       {},
       sound(0)},
  });
  // The count runs over all three rows: one beep for the new window and one for the status view.
  EXPECT_EQ(Prompts.Beeps, 2);  // not for the open query window
}
