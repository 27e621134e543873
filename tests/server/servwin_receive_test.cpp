/*
 * Feeds bytes to a server window through a scripted connection and checks how they become
 * messages: reading, line cutting, parsing, dispatch and the handlers' work. Receive queues bytes
 * on Link and signals a read; the window moves them into FLineBuffer, cuts lines and passes
 * messages to the OnDispatch hook, with which the fixture fills Dispatched. FInParse marks that a
 * line is being handled, and several tests pump, close, reconnect, free the window or throw inside
 * a hook to see what becomes of the lines behind it. Links listings are shown by a posted message,
 * so ProcessMessages must run before the view is checked.
 */
#include "servwin_fixture.h"

#include <deque>
#include <string>
#include <vector>

using namespace vemba;
using namespace vemba::test;

namespace {

// The members are strings of their own, so a Seen can be compared after the handler has returned
// and the receive buffer has moved on.
struct Seen {
  std::string Handler, Nick, UserHost, Command, Rest;
  bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print the fields in readable form; a PING without a prefix reads
// HandlePing{||PING|:one}.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << s.Handler << "{" << s.Nick << "|" << s.UserHost << "|" << s.Command << "|" << s.Rest << "}";
}

class ReceivePath : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    // The hook only watches: handlers still do their work while it is set, as the links tests
    // show. A test that assigns its own hook replaces this one and finds nothing in Dispatched
    // unless it fills it itself.
    Win->OnDispatch = [this](const TIrcMessage& m) {
      Dispatched.push_back(
          {RouteName(m.Route), std::string(m.Nick), std::string(m.UserHost), m.Command, m.Rest});
    };
  }
  std::vector<Seen> Dispatched;
};

}  // namespace

TEST_F(ReceivePath, ReadsAreCutIntoLinesAndDispatched) {
  struct Case {
    const char* Name;
    std::vector<std::string> Reads;
    std::vector<Seen> Lines;
  };
  // A prefix with "!" is split into nick and user@host, while one without it, such as "s", goes
  // whole into both fields. Command words are upper-cased, and a NUL ends the text of its line.
  // The 1024-byte cut counts from the start of the line: ":s 372 me :" takes 11 bytes, which
  // leaves 1013 of the 2000 m's, and the line behind it is still found.
  const std::vector<Case> cases = {
      {"split across two reads",
       {":bob!b@h PRIV", "MSG #a :hi\r\n"},
       {{"HandlePrivmsg", "bob", "b@h", "PRIVMSG", "#a :hi"}}},
      {"several lines, CR LF and bare LF",
       {"PING :one\r\n:s 004 me x\n:s 005 me y\r\n"},
       {{"HandlePing", "", "", "PING", ":one"},
        {"HandleWelcome", "s", "s", "004", "me x"},
        {"HandleNumeric", "s", "s", "005", "me y"}}},
      {"CR CR LF keeps one CR", {":s 999 me x\r\r\n"}, {{"HandleNumeric", "s", "s", "999", "me x\r"}}},
      {"NUL inside a line does not lose the next line",
       {std::string(":a!b@c NOTICE me :x") + '\0' + "y\r\n:s 433 me me :taken\r\n"},
       {{"HandlePrivmsg", "a", "b@c", "NOTICE", "me :x"},
        {"HandleNickInUse", "s", "s", "433", "me me :taken"}}},
      {"over-long line is cut to 1024 bytes",
       {":s 372 me :" + std::string(2000, 'm') + "\r\n:s 375 me :next\r\n"},
       {{"HandleWelcome", "s", "s", "372", "me :" + std::string(1024 - 11, 'm')},
        {"HandleWelcome", "s", "s", "375", "me :next"}}},
      {"prefix-less ERROR and NOTICE",
       {"ERROR :Closing\r\nNOTICE AUTH :*** hello\r\nFOO bar\r\n"},
       {{"HandleErrorReply", "", "", "ERROR", ":Closing"},
        {"HandleWelcome", "", "", "NOTICE", "AUTH :*** hello"},
        {"HandleUnknown", "", "", "FOO", "bar"}}},
      {"one read, words of changing length and lines without a prefix between",
       {":a!b@c JOIN #x\r\n:s 353 me = #x :a\r\n:a!b@c PRIVMSG #x :hi\r\n:a!b@c MODE #x +o a\r\n"
        "PING :s\r\n:a!b@c privmsg #x :again\r\n:a!b@c NICK n\r\n:n!b@c wallops :w\r\n:s 001 me :w\r\n"},
       {{"HandleJoin", "a", "b@c", "JOIN", "#x"},
        {"HandleNames", "s", "s", "353", "me = #x :a"},
        {"HandlePrivmsg", "a", "b@c", "PRIVMSG", "#x :hi"},
        {"HandleMode", "a", "b@c", "MODE", "#x +o a"},
        {"HandlePing", "", "", "PING", ":s"},
        {"HandlePrivmsg", "a", "b@c", "PRIVMSG", "#x :again"},
        {"HandleNick", "a", "b@c", "NICK", "n"},
        {"HandleWallops", "n", "b@c", "WALLOPS", ":w"},
        {"HandleWelcome", "s", "s", "001", "me :w"}}},
      {"server-prefixed PING and a word without a handler",
       {":irc PING :irc\r\n:irc away me :gone\r\n"},
       {{"HandlePing", "irc", "irc", "PING", ":irc"}, {"HandleUnknown", "irc", "irc", "AWAY", "me :gone"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Dispatched.clear();
    Connect();
    for (const std::string& r : c.Reads) Receive(r);
    EXPECT_EQ(Dispatched, c.Lines);
    // Each case gets a connection of its own, so a line left unfinished by one cannot join the
    // first bytes of the next.
    Win->CloseConnection();
  }
}

TEST_F(ReceivePath, OneNotificationReadsUntilNothingWaitsAtMost16383BytesAtATime) {
  Connect();
  // The byte counts are the subject here, not the time slice, which a loaded
  // sanitizer build can use up before the burst is read.
  Win->FReadTimeSliceMs = 60000;
  std::string line = ":s 372 me :" + std::string(88, 'x') + "\r\n";  // 101 bytes
  std::string burst;
  while (burst.size() < 40000) burst += line;
  Link().Inbound = burst;
  // The burst is 397 lines of 101 bytes, 40097 in all. Two reads take 32766 bytes, the third the
  // remaining 7331, and the fourth comes back empty. ReadSizes holds the size asked for, not the
  // size received, hence four equal values.
  Link().Events.OnRead();
  // Two full reads, the rest, and the read that finds nothing waiting.
  EXPECT_EQ(Link().ReadSizes, (std::vector<int>{16383, 16383, 16383, 16383}));
  EXPECT_TRUE(Link().Inbound.empty());
  EXPECT_EQ(Dispatched.size(), burst.size() / line.size());
}

TEST_F(ReceivePath, ANotificationStopsAfterItsBudgetAndTheNextOneReadsOn) {
  Connect();
  std::string line = ":s 372 me :" + std::string(88, 'x') + "\r\n";
  std::string burst;
  while (burst.size() < 3 * TServerWindow::ReadBudget) burst += line;
  Link().Inbound = burst;
  // The time slice keeps its normal length here, because the checks hold whether the budget or the
  // slice ends this call first.
  Link().Events.OnRead();
  EXPECT_FALSE(Link().Inbound.empty());
  EXPECT_LT(Dispatched.size(), burst.size() / line.size());
  while (!Link().Inbound.empty()) Link().Events.OnRead();
  EXPECT_EQ(Dispatched.size(), burst.size() / line.size());
}

TEST_F(ReceivePath, DataBeforeRegistrationWaitsInTheSocket) {
  Win->ConnectBtnClick();
  Link().Inbound = ":s 001 me :hi\r\n";
  Link().Events.OnRead();
  // OnConnect has not run yet, so the window must not even try to read; bytes taken now would
  // reach a window that is not registered.
  EXPECT_TRUE(Link().ReadSizes.empty());
  Link().Connected = true;
  Link().Events.OnConnect();
  Link().Events.OnRead();
  EXPECT_EQ(Dispatched.size(), 1u);
}

TEST_F(ReceivePath, AReadErrorShowsTheCountAndDropsTheData) {
  Connect();
  Link().LastError = 10054;
  Receive(":s 001 me :hi\r\n");
  EXPECT_TRUE(Dispatched.empty());
  EXPECT_TRUE(
      View.Has("\x0f"
               "Connection reset by peer 15 bytes data not processed"));
  EXPECT_EQ(View.Lines.back(), "-");
}

TEST_F(ReceivePath, BytesFoundWaitingAreReadWhateverErrorTheLastReadLeft) {
  Connect();
  Receive(":s 999 me one\r\n");
  // What the socket layer leaves after the read that found nothing more.
  Link().LastError = 10035;
  Link().Inbound = ":s 999 me two\r\n";
  // The code left in LastError must not be taken for a failure of this read, since bytes are
  // there. If it were, the view would show the message denied below, whose 15 bytes are the 13
  // characters of the second line plus CR LF.
  Win->ReadWaiting();
  ASSERT_EQ(Dispatched.size(), 2u);
  EXPECT_EQ(Dispatched[1].Rest, "me two");
  EXPECT_FALSE(
      View.Has("\x0f"
               "Operation would block 15 bytes data not processed"));
}

TEST_F(ReceivePath, ALineThatEndsTheConnectionDropsTheRest) {
  Connect();
  // Replaces the fixture's hook, so that the connection is closed while two more lines still wait
  // behind the ERROR.
  Win->OnDispatch = [this](const TIrcMessage& m) {
    Dispatched.push_back({RouteName(m.Route), "", "", m.Command, ""});
    if (m.Command == "ERROR") Win->CloseConnection();
  };
  auto state = Links.back();
  Receive("ERROR :bye\r\n:s 001 me :late\r\n:s 002 me :late\r\n");
  ASSERT_EQ(Dispatched.size(), 1u);
  EXPECT_TRUE(Win->FLineBuffer.Empty());
  // The socket closed from inside its own read handler lives until the loop runs.
  EXPECT_FALSE(state->Destroyed);
  EXPECT_EQ(state->Closes, 1);
  ProcessMessages();
  EXPECT_TRUE(state->Destroyed);
}

TEST_F(ReceivePath, WhileTheParserIsHeldNothingIsReadAndTheOuterLoopReadsOnAfterwards) {
  Connect();
  std::vector<std::string> order;
  bool nested = false;
  Win->OnDispatch = [&](const TIrcMessage& m) {
    order.push_back(m.Rest);
    if (!nested) {
      // A nested loop inside the handler: notifications come, and the bytes
      // stay in the socket, where TCP holds the server back.
      nested = true;
      size_t reads = Link().ReadSizes.size();
      for (int i = 0; i < 3; ++i) Receive(":s 999 me more " + std::to_string(i) + "\r\n");
      // ReadSizes grows by one per read, so an unchanged size proves that the three notifications
      // did not touch the socket.
      EXPECT_EQ(Link().ReadSizes.size(), reads);
      EXPECT_EQ(order.size(), 1u);
    }
  };
  Receive(":s 999 me first\r\n");
  // No notification follows once the hook has returned, so the three later lines can only have
  // come from the outer loop reading on.
  EXPECT_EQ(order, (std::vector<std::string>{"me first", "me more 0", "me more 1", "me more 2"}));
  EXPECT_TRUE(Link().Inbound.empty());
  EXPECT_FALSE(Win->FInParse);
}

TEST_F(ReceivePath, APingThatWaitedBehindTheNicknamePromptIsAnsweredWhenItCloses) {
  Connect();
  // Reads end by their byte budget here: a loaded sanitizer build would
  // otherwise end each one by its time slice and need many more of them.
  Win->FReadTimeSliceMs = 60000;
  Prompts.InputAnswers.push_back("other");
  size_t readsWhileOpen = 0;
  // Runs while the prompt is open, inside the handling of the 433 line. It queues 20 times 2000
  // lines of 95 bytes, 3.8 million bytes, and the PING last, so an answer to the PING shows that
  // the window got through all of the flood.
  Prompts.WhileInputOpen = [&] {
    size_t reads = Link().ReadSizes.size();
    std::string flood;
    for (int i = 0; i < 2000; ++i) flood += ":s 372 me :- " + std::string(80, 'f') + "\r\n";
    for (int i = 0; i < 20; ++i) Receive(flood);
    Receive("PING :alive\r\n");
    readsWhileOpen = Link().ReadSizes.size() - reads;
    EXPECT_LE(Win->FLineBuffer.UnparsedBytes(), TLineAssembler::UnparsedLimit);
  };
  // The alternate is taken too, so the prompt opens, with a read budget's
  // worth of flood behind it in the same read.
  Win->FAltNickTried = true;
  Receive(":s 433 * me :taken\r\n");
  EXPECT_EQ(readsWhileOpen, 0u);
  EXPECT_NE(Link().Sent.find("NICK :other\r\n"), std::string::npos);
  // Once the prompt has closed the waiting bytes are read, a budget per
  // notification, and the PING behind them answered.
  for (int i = 0; i < 100 && Link().Sent.find("PONG :alive") == std::string::npos; ++i) {
    ProcessMessages();
    Link().Events.OnRead();
  }
  EXPECT_NE(Link().Sent.find("PONG :alive\r\n"), std::string::npos);
  EXPECT_TRUE(Link().Inbound.empty());
}

// Lines are parsed where they were received; whatever a handler does to the
// buffer meanwhile, the line it was given stays as it was, and the window
// freed in the middle of a read is not touched again.
TEST_F(ReceivePath, AHandlerThatEndsTheConnectionStillSeesItsLineWhole) {
  Connect();
  Seen after;
  Win->OnDispatch = [&](const TIrcMessage& m) {
    if (m.Command != "ERROR") return;
    Win->CloseConnection();
    // Read only after the close, so the fields must still hold the whole line although its
    // connection is gone.
    after = {RouteName(m.Route), std::string(m.Nick), std::string(m.UserHost), m.Command, m.Rest};
  };
  Receive(":irc.s ERROR :Closing link\r\n:s 001 me :late\r\n");
  // With a prefix, ERROR goes to HandleUnknown; the case table above shows it reaching
  // HandleErrorReply when it has none.
  EXPECT_EQ(after, (Seen{"HandleUnknown", "irc.s", "irc.s", "ERROR", ":Closing link"}));
  EXPECT_TRUE(Win->FLineBuffer.Empty());
}

TEST_F(ReceivePath, ANestedReadOfANewConnectionLeavesTheOuterLineWhole) {
  Connect();
  std::string line = ":s 372 me :" + std::string(88, 'n') + "\r\n";
  std::string burst;
  while (burst.size() < 100000) burst += line;
  const size_t newLines = burst.size() / line.size();
  std::vector<std::string> rests;
  std::string outerAfter;
  Win->OnDispatch = [&](const TIrcMessage& m) {
    rests.push_back(m.Rest);
    if (m.Command != "NOTICE") return;
    // The handler changes servers and pumps (a prompt, say): the new
    // connection registers and its lines are read and parsed meanwhile.
    Win->ChangeServer("irc.other.local");
    // From here on Link() is the connection that ChangeServer opened, while the message in hand
    // still belongs to the old one.
    Link().Connected = true;
    Link().Inbound = burst;
    Link().Events.OnConnect();
    ProcessMessages();
    outerAfter = std::string(m.Nick) + "|" + m.Command + "|" + m.Rest;
  };
  Receive(":a!b@c NOTICE me :switching now\r\n");
  EXPECT_EQ(outerAfter, "a|NOTICE|me :switching now");
  for (int i = 0; i < 20 && !Link().Inbound.empty(); ++i) Link().Events.OnRead();
  ASSERT_EQ(rests.size(), 1 + newLines);
  EXPECT_EQ(rests.back(), "me :" + std::string(88, 'n'));
  EXPECT_TRUE(Win->FLineBuffer.Empty());
}

TEST_F(ReceivePath, AWindowFreedByAHandlerInTheMiddleOfAReadIsNotTouchedAgain) {
  Connect();
  auto state = Links.back();
  std::vector<std::string> rests;
  // The last hook before the handler: nothing of the window runs after it
  // when it takes the line.
  Win->OnIntercept = [&](TIrcMessage& m) {
    rests.push_back(m.Rest);
    // Frees the window from inside its own hook. The hook belongs to the window, so after the
    // reset it only returns a constant and uses no captured variable.
    if (rests.size() == 2) Win.reset();
    return true;
  };
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += ":s 999 me line " + std::to_string(i) + "\r\n";
  state->Inbound = bytes;
  state->Events.OnRead();
  // Of the 300 lines waiting only two are seen: the read stops at the line whose hook freed the
  // window.
  EXPECT_EQ(rests, (std::vector<std::string>{"me line 0", "me line 1"}));
  EXPECT_FALSE(Win);
  ProcessMessages();
  EXPECT_TRUE(state->Destroyed);
}

TEST_F(ReceivePath, AHandlerThatThrowsLeavesTheGuardClearAndTheRestBuffered) {
  Connect();
  Win->OnDispatch = [](const TIrcMessage& m) {
    if (m.Command == "998") throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(Receive(":s 998 me a\r\n:s 999 me b\r\n"), std::runtime_error);
  EXPECT_FALSE(Win->FInParse);
  std::vector<std::string> later;
  Win->OnDispatch = [&](const TIrcMessage& m) { later.push_back(m.Command); };
  // The next notification cuts what was left, even without new bytes.
  Receive("");
  // 998 is missing, so a line whose handler threw counts as consumed and is not tried again.
  EXPECT_EQ(later, std::vector<std::string>{"999"});
  Receive(":s 997 me c\r\n");
  EXPECT_EQ(later, (std::vector<std::string>{"999", "997"}));
}

TEST_F(ReceivePath, CallbacksSeeTheLineAndCanHideIt) {
  Connect();
  Win->FCallbacks.push_back({"privmsg", "myscript"});
  // False keeps the line from dispatch, so only the NOTICE, for which no callback is registered
  // yet, reaches Dispatched.
  Host.CallbackResult = false;
  Receive(":bob!b@h PRIVMSG #a :hi\r\n:irc.s NOTICE me :x\r\n");
  // The registered word matches without regard to case, and the script is given the line without
  // its leading colon.
  EXPECT_EQ(Host.CallbackLines, std::vector<std::string>{"MYSCRIPT|bob!b@h PRIVMSG #a :hi"});
  ASSERT_EQ(Dispatched.size(), 1u);
  EXPECT_EQ(Dispatched[0].Command, "NOTICE");
  Win->FCallbacks = {{"NOTICE", "s"}};
  Host.CallbackResult = true;
  Receive(":irc.s NOTICE me :y\r\n");
  EXPECT_EQ(Host.CallbackLines.back(), "S|irc.s NOTICE me :y");
  EXPECT_EQ(Dispatched.size(), 2u);
}

TEST_F(ReceivePath, UnknownWordsShowAsBracketedInfoLines) {
  Connect();
  Receive(":irc away me :gone\r\n");
  EXPECT_TRUE(View.Has("\x10[AWAY] me :gone"));
}

TEST_F(ReceivePath, LinksAreCollectedOrShownAsText) {
  Connect();
  Host.Busy = 1;
  Receive(":s 364 me a.b c.d :1 hub\r\n:s 365 me * :End\r\n");
  EXPECT_EQ(Win->FLinkLines, std::deque<std::string>{"me a.b c.d :1 hub"});
  EXPECT_EQ(Host.Busy, 0);
  ProcessMessages();  // WM_LINKSDONE shows the lines and drops them
  EXPECT_TRUE(Win->FLinkLines.empty());
  Win->FLinksAsText = true;
  Receive(":s 364 me e.f g.h :1 x\r\n");
  EXPECT_TRUE(Win->FLinkLines.empty()) << "a listing shown as text collects nothing";
  EXPECT_EQ(Dispatched.back().Handler, "HandleNumeric");
}

TEST_F(ReceivePath, ALinksListingIsShownInOrderAndDropped) {
  LogOn();
  Win->ProcessCommand(Win.get(), "/LINKS");
  View.Lines.clear();
  Receive(
      ":s 364 me hub.net hub.net :0 The hub\r\n:s 364 me leaf.net hub.net :1 A leaf\r\n"
      ":s 364 me far.net leaf.net :2 Far away\r\n:s 365 me * :End of LINKS list\r\n");
  // Collected the latest first: the order the links tree is built from.
  EXPECT_EQ(Win->FLinkLines,
            (std::deque<std::string>{"me far.net leaf.net :2 Far away", "me leaf.net hub.net :1 A leaf",
                                     "me hub.net hub.net :0 The hub"}));
  ProcessMessages();
  // The view shows the replies in the order they arrived, the reverse of the collected order, and
  // without the leading "me", the nick the server addresses.
  EXPECT_EQ(View.Lines, (std::vector<std::string>{"\x10"
                                                  "hub.net hub.net :0 The hub",
                                                  "\x10"
                                                  "leaf.net hub.net :1 A leaf",
                                                  "\x10"
                                                  "far.net leaf.net :2 Far away",
                                                  "-"}));
  EXPECT_TRUE(Win->FLinkLines.empty()) << "the lines are dropped once shown";

  // Leading blanks of a reply's parameters are not kept.
  TIrcMessage reply;
  reply.Rest = "   me x.net hub.net :1 x";
  Win->AddLinkLine(reply);
  EXPECT_EQ(Win->FLinkLines.front(), "me x.net hub.net :1 x");
  Win->FLinkLines.clear();

  // A listing with no replies says so.
  View.Lines.clear();
  Win->ProcessCommand(Win.get(), "/LINKS");
  Receive(":s 365 me * :End of LINKS list\r\n");
  ProcessMessages();
  EXPECT_EQ(View.Lines,
            (std::vector<std::string>{"\x07Loading links...", "-", "\x10Link list is empty", "-"}));
}

TEST_F(ReceivePath, ALinksListingStartsEmptyUnlessAnotherIsUnderWay) {
  LogOn();
  // Lines no listing ended (a server's unasked reply) are dropped when one starts.
  Receive(":s 364 me stale.net hub.net :1 old\r\n");
  Win->ProcessCommand(Win.get(), "/LINKS");
  EXPECT_TRUE(Win->FLinkLines.empty());
  // A second /LINKS before the first one's end adds to its lines.
  Receive(":s 364 me a.net hub.net :1 a\r\n");
  Win->ProcessCommand(Win.get(), "/LINKS");
  Receive(":s 364 me b.net hub.net :1 b\r\n");
  EXPECT_EQ(Win->FLinkLines.size(), 2u);
  Receive(":s 365 me * :End\r\n:s 365 me * :End\r\n");
  View.Lines.clear();
  ProcessMessages();
  // A second posted message would find the list already empty and add "Link list is empty" and
  // another separator, as a listing with no replies does.
  EXPECT_EQ(View.Lines, (std::vector<std::string>{"\x10"
                                                  "a.net hub.net :1 a",
                                                  "\x10"
                                                  "b.net hub.net :1 b",
                                                  "-"}))
      << "one posted message shows them once";
}

TEST_F(ReceivePath, AListingPastItsCapIsCutWithOneErrorLine) {
  LogOn();
  // One notification reads one buffer: as many as the bytes need.
  auto receiveAll = [this](const std::string& Bytes) {
    Link().Inbound += Bytes;
    // The byte count bounds the loop: a window that takes at least one byte per notification
    // finishes in time, and one that takes none fails the checks below instead of hanging the
    // test.
    for (size_t reads = 0; !Link().Inbound.empty() && reads < Bytes.size(); ++reads) Link().Events.OnRead();
  };
  Win->ProcessCommand(Win.get(), "/LINKS");
  View.Lines.clear();
  std::string replies;
  for (size_t i = 0; i < MaxLinkLines + 100; ++i)
    replies += ":s 364 me s" + std::to_string(i) + ".net hub :1 x\r\n";
  receiveAll(replies);
  EXPECT_EQ(Win->FLinkLines.size(), MaxLinkLines);
  EXPECT_EQ(Win->FLinkLines.back(), "me s0.net hub :1 x") << "the first lines are kept";
  EXPECT_EQ(View.Lines,
            (std::vector<std::string>{"\x0fThe links list was cut at " + std::to_string(MaxLinkLines) +
                                      " entries; the rest of it is dropped"}));

  View.Lines.clear();
  std::string list = ":s 321 me Channel :Users  Name\r\n";
  for (size_t i = 0; i < MaxChannelListEntries + 10; ++i)
    list += ":s 322 me #c" + std::to_string(i) + " 1 :t\r\n";
  receiveAll(list + ":s 323 me :End of LIST\r\n");
  EXPECT_EQ(Win->ChannelListItems.size(), MaxChannelListEntries);
  EXPECT_EQ(View.Count("\x0fThe channel list was cut at " + std::to_string(MaxChannelListEntries) +
                       " entries; the rest of it is dropped"),
            1);

  // The next listing starts afresh.
  View.Lines.clear();
  Receive(":s 321 me Channel :Users  Name\r\n:s 322 me #one 1 :t\r\n:s 323 me :End of LIST\r\n");
  EXPECT_EQ(Win->ChannelListItems.size(), 1u);
  EXPECT_EQ(View.Count("\x0fThe channel list was cut at " + std::to_string(MaxChannelListEntries) +
                       " entries; the rest of it is dropped"),
            0);

  View.Lines.clear();
  std::string names;
  // Yields more than 400 names past the cap, 100 to a line.
  for (size_t i = 0; i < MaxNamesListEntries / 100 + 5; ++i) {
    names += ":s 353 me = #big :";
    // In sorted order, so that each name goes to the end of the sorted list.
    for (size_t j = 0; j < 100; ++j) {
      const std::string number = std::to_string(i * 100 + j);
      // Pads to six digits, so 250 becomes n000250 and text order equals number order. A
      // seven-digit number would make the unsigned 6 - number.size() wrap round, so the cap has to
      // stay well below a million.
      names += "n" + std::string(6 - number.size(), '0') + number + " ";
    }
    names += "\r\n";
  }
  receiveAll(names);
  // No end-of-names reply was sent, so the list is still being collected; it must exist before its
  // size is read.
  ASSERT_TRUE(Win->FNamesList);
  EXPECT_EQ(Win->FNamesList->size(), MaxNamesListEntries);
  EXPECT_EQ(View.Count("\x0fThe names list was cut at " + std::to_string(MaxNamesListEntries) +
                       " entries; the rest of it is dropped"),
            1);
}

TEST_F(ReceivePath, ErrorRepliesCarryTheirSuffix) {
  Connect();
  // 474 gets an explanatory suffix. 401 has none, but the blank that comes before a suffix is
  // still there, hence the trailing space in the second expected line. The addressed nick is left
  // off both.
  Receive(":s 474 me #c :Cannot join\r\n:s 401 me bob :No such nick\r\n");
  EXPECT_TRUE(
      View.Has("\x0f"
               "#c :Cannot join [ You have been banned ]"));
  EXPECT_TRUE(
      View.Has("\x0f"
               "bob :No such nick "));
}
