/*
 * Feeds numeric replies to a logged-on window and checks the status lines and router calls they
 * cause. Some replies are shown directly or handed to a channel's window; others are first matched
 * against queues of deferred commands, which hide the reply and run with variables taken from it.
 * Names replies are collected until their end numeric arrives. The queues, the names list and the
 * announced server features live in the window between lines, so several tests leave entries
 * behind on purpose and look at what the next line does to them.
 */
#include "server/messages_fixture.h"

using namespace vemba;
using namespace vemba::test;

namespace {

using Lines = std::vector<std::string>;

// In is one feed, so a row can hold a whole reply sequence from its first numeric to its end
// numeric. Calls and Windows come last with defaults, because many rows need neither.
struct NumericCase {
  const char* Name;
  std::vector<std::string> In;
  Lines Shown;
  std::vector<std::string> Calls = {};
  std::vector<std::string> Windows = {};
};

class Numerics : public MessagesTest {
 protected:
  void Run(const std::vector<NumericCase>& Cases) {
    for (const NumericCase& c : Cases) {
      SCOPED_TRACE(c.Name);
      Router.Windows.clear();
      for (const std::string& w : c.Windows) Router.Windows.insert(LowerAscii(w));
      EXPECT_EQ(Feed(c.In), c.Shown);
      EXPECT_EQ(Router.Calls, c.Calls);
    }
  }
  // Queues commands for a nick, as if a user command were waiting for the reply. "#here" is the
  // place the commands run in and comes back in the recorded call as "run #here". The list owns
  // the entry, so the returned reference is valid until a reply removes it.
  TDeferredCommands& AddLookup(TDeferredByNick& List, const std::string& Nick,
                               std::vector<std::string> Body) {
    auto entry = std::make_unique<TDeferredCommands>("", "#here");
    entry->AliasList = std::move(Body);
    List.emplace_back(Nick, std::move(entry));
    return *List.back().second;
  }
};

}  // namespace

TEST_F(Numerics, TheGeneralDisplay) {
  Run({
      {"whois user reads as one address",
       {":s 311 me bob bobuser bob.host * :Bob Real"},
       {L(16, "bob bobuser@bob.host * :Bob Real")}},
      {"away is an Away line and raises ON AWAY",
       {":s 301 me bob :gone to lunch"},
       {L(17, "bob :gone to lunch")},
       {"fire ON AWAY bob *@* [] [] |gone to lunch"}},
      {"operator tag", {":s 313 me bob :is an IRC operator"}, {L(18, "bob :is an IRC operator")}},
      {"ends of WHOIS, WHOWAS, WHO and INFO close with a separator",
       {":s 318 me bob :End of WHOIS list", ":s 369 me bob :End of WHOWAS", ":s 315 me #a :End of WHO list",
        ":s 374 me :End of INFO list"},
       {L(16, "bob :End of WHOIS list"), Sep, L(16, "bob :End of WHOWAS"), Sep, L(16, "#a :End of WHO list"),
        Sep, L(16, ":End of INFO list"), Sep}},
      {"any other number", {":s 999 me odd things", ":s 0 me zero"}, {L(16, "odd things"), L(16, "zero")}},
  });
}

TEST_F(Numerics, AWhoisLookUpHidesItsRepliesAndRunsAtTheEnd) {
  AddLookup(Win->FPendingLookups, "bob", {"/echo $nick"});
  // The queued "bob" matches the reply's "Bob" without case, and the variables keep the server's
  // spelling. 311 fills them, 312 and 317 are swallowed, and 318 runs the commands and removes the
  // entry, so the second 311 in the same feed is shown again.
  Run({{"replies of a pending nick are hidden, the end runs the look-up",
        {":s 311 me Bob bobuser bob.host * :Bob Real", ":s 312 me bob irc.test.local :Test server",
         ":s 317 me bob 5 1700000000 :seconds idle", ":s 318 me bob :End of WHOIS list",
         ":s 311 me bob again host * :shown now"},
        {L(16, "bob again@host * :shown now")},
        {"run #here #=#here;nick=Bob;ident=bobuser;address=bob.host;"}}});
  EXPECT_TRUE(Win->FPendingLookups.empty());

  // Without the user reply the look-up has nothing to run with: it is dropped.
  AddLookup(Win->FPendingLookups, "ghost", {"/echo $nick"});
  Run({{"a look-up without its user reply", {":s 318 me ghost :End of WHOIS list"}, {}, {}}});
  EXPECT_TRUE(Win->FPendingLookups.empty());
}

TEST_F(Numerics, WhoRepliesRunEveryLineAndEndAtTheirEnd) {
  // WHO look-ups carry no nick and are served in order of age: the front entry runs once for each
  // 352 line and leaves the queue at 315.
  Win->FPendingWho.push_back(std::make_unique<TDeferredCommands>("/echo", "#w"));
  // The reply's fields are channel, user, host, server, nick and flags. The shown line puts the
  // nick first and the channel last and leaves the server out. The string literals are split after
  // \x05 because a hex escape would otherwise swallow letters such as the a of alice.
  Run({{"each WHO line is shown and runs the oldest look-up",
        {":s 352 me #a ~alice a.host irc.test.local alice H@ :0 Alice A",
         ":s 352 me #a bob b.host s bob G :1 Bob", ":s 315 me #a :End of WHO list"},
        {L(16,
           "\x05"
           "alice\x05 H@ ~alice@a.host :0 Alice A (#a)"),
         L(16,
           "\x05"
           "bob\x05 G bob@b.host :1 Bob (#a)"),
         L(16, "#a :End of WHO list"), Sep},
        {"run #w #=#w;nick=alice;ident=~alice;address=a.host;",
         "run #w #=#w;nick=bob;ident=bob;address=b.host;"}}});
  EXPECT_TRUE(Win->FPendingWho.empty());
}

TEST_F(Numerics, ChannelInformation) {
  // Times arrive as Unix seconds and are shown in GMT: 1700000000 is 2023-11-14 22:13:20. A value
  // that is no number is shown as received. An open window takes over modes and topic, but the
  // topic's setter is shown here in either case.
  Run({
      {"modes without a window", {":s 324 me #a +tnl 10"}, {L(16, "#a channel mode: +tnl 10"), Sep}},
      {"modes with a window", {":s 324 me #a +tn"}, {}, {"modes #a |+tn"}, {"#a"}},
      {"creation time", {":s 329 me #a 1700000000"}, {L(16, "#a created on 2023-11-14 22:13:20 (GMT)"), Sep}},
      {"creation time that is no number", {":s 329 me #a soon"}, {L(16, "#a created on soon"), Sep}},
      {"topic without a window", {":s 332 me #a :the topic"}, {L(16, "Topic for #a is: the topic"), Sep}},
      {"no topic without a window",
       {":s 331 me #a :No topic is set"},
       {L(16, "Topic for #a is: No topic is set"), Sep}},
      {"topic with a window", {":s 332 me #a :the topic"}, {}, {"event #a 332 me s |the topic"}, {"#a"}},
      {"topic setter, window or not",
       {":s 333 me #a bob!b@h 1700000000"},
       {L(16, "#a: Topic set by bob!b@h on 2023-11-14 22:13:20 (GMT)")},
       {},
       {"#a"}},
      {"invited", {":s 341 me bob #a"}, {L(7, "bob has been invited to #a"), Sep}},
  });
}

TEST_F(Numerics, NamesAreCollectedSortedAndShown) {
  // Names from several 353 lines are gathered and sorted at 366. A voice mark moves behind the
  // name, so "+voiced" sorts among the letters as "voiced+", while % and @ stay in front and sort
  // before them: %half, @Op, alice, voiced+, zed. With a window, the sorted list goes to the
  // router with a comma after each name.
  Run({
      {"without a window",
       {":s 353 me = #a :zed +voiced @Op alice", ":s 353 me = #a :%half", ":s 366 me #a :End"},
       {L(16, "Names for #a"), L(16, "%half @Op alice voiced+ zed "), L(16, "End of Names for #a"), Sep}},
      {"a window's first list shows nothing here",
       {":s 353 me = #a :b a", ":s 366 me #a :End"},
       {},
       {"names #a |a,b,"},
       {"#a"}},
      {"an end without names", {":s 366 me #empty :End"}, {}},
  });
  // With answer 1 the window reports that it already had names, so the list is printed here as
  // well as handed over.
  Router.NamesAnswer = 1;
  Run({{"a window that had names before",
        {":s 353 me = #a :b a", ":s 366 me #a :End"},
        {L(16, "Names for #a"), L(16, "a b "), L(16, "End of Names for #a"), Sep},
        {"names #a |a,b,"},
        {"#a"}}});
  // The list is dropped at each 366; names kept from one list would otherwise mix with the next.
  EXPECT_EQ(Win->FNamesList, nullptr);
}

TEST_F(Numerics, LongNamesListsArePackedIntoLinesOf512) {
  std::string names;
  std::vector<std::string> in;
  for (int line = 0; line < 4; ++line) {
    std::string part;
    // A name such as nick1000abcdefghij has 18 characters, 19 with its blank, so the 100 names
    // make 1900 bytes. At most 26 fit into one line of 512, as 1 + 26 * 19 is 495, which forces
    // several lines.
    for (int i = 0; i < 25; ++i) part += " nick" + std::to_string(1000 + line * 25 + i) + "abcdefghij";
    in.push_back(":s 353 me = #big :" + part.substr(1));
    names += part;
  }
  in.push_back(":s 366 me #big :End");
  Lines shown = Feed(in);
  ASSERT_GE(shown.size(), 5u);
  size_t total = 0;
  // Skips the heading in front and the end line and separator behind. Writing i + 2 keeps the
  // unsigned size from wrapping below zero.
  for (size_t i = 1; i + 2 < shown.size(); ++i) {
    EXPECT_LE(shown[i].size(), 512u);
    EXPECT_EQ(shown[i][0], '\x10');
    // The first byte is the line's kind, 16 here, and is not part of the names.
    total += shown[i].size() - 1;
  }
  EXPECT_EQ(total, names.size());  // every name and its blank, nothing lost
}

TEST_F(Numerics, BanListEntries) {
  // Entries and end line take the same route: all to the status view, or all to the channel's
  // window as events 367 and 368 in the server's name. The separator belongs to the status view
  // and is not sent to a window.
  Run({
      {"without a window",
       {":s 367 me #a *!*@bad.host op 1700000000", ":s 367 me #a *!*@odd op later",
        ":s 368 me #a :End of Channel Ban List"},
       {L(16, "#a: *!*@bad.host banned by op on 2023-11-14 22:13:20 (GMT)"),
        L(16, "#a: *!*@odd banned by op on later"), L(16, "#a: End of Channel Ban List"), Sep}},
      {"with a window",
       {":s 367 me #a *!*@bad.host op 1700000000", ":s 368 me #a :End of Channel Ban List"},
       {},
       {"event #a 367 s s |*!*@bad.host banned by op on 2023-11-14 22:13:20 (GMT)",
        "event #a 368 s s |End of Channel Ban List"},
       {"#a"}},
  });
}

TEST_F(Numerics, UserInformation) {
  // Set beforehand so that the 221 reply has a flag to clear: "+i" is the complete mode, so
  // wallops must be off afterwards, although the reply does not mention it.
  Win->FModeWallops = true;
  Run({
      {"user mode resets the flags first", {":s 221 me +i"}, {L(16, "Your mode is +i"), Sep}},
      {"away replies",
       {":s 305 me :You are no longer marked as being away", ":s 306 me :You have been marked as being away"},
       {L(1, "You are no longer marked as being away"), Sep, L(1, "You have been marked as being away"),
        Sep}},
      {"idle time",
       {":s 317 me bob 42 1700000000 :seconds idle, signon time"},
       {L(16, "bob: 42 seconds idle, logged in at 2023-11-14 22:13:20 (GMT)")}},
      {"idle time with a sign-on that is no number",
       {":s 317 me bob 42 :seconds idle"},
       {L(16, "bob: 42 seconds idle, logged in at seconds *** ")}},
  });
  EXPECT_TRUE(Win->FModeInvisible);
  EXPECT_FALSE(Win->FModeWallops);
}

TEST_F(Numerics, UserhostRepliesAndTheirLookUps) {
  Run({{"no look-up", {":s 302 me :bob=+b@bob.host"}, {L(16, "USERHOST: bob=+b@bob.host"), Sep}}});

  // Two look-ups wait at once; each reply must take the one for its own nick and leave the other.
  AddLookup(Win->FPendingUserhost, "bob", {"/echo"});
  AddLookup(Win->FPendingUserhost, "ann", {"/echo"});
  // A host name is split at its first dot: dial.example.net gives port dial and domain
  // example.net.
  Run({{"a name host",
        {":s 302 me :Bob=+b@dial.example.net"},
        {},
        {"run #here #=#here;nick=Bob;ident=b;address=dial.example.net;port=dial;domain=example.net;"}}});
  Run({{"a numeric host",
        {":s 302 me :ann=-a@10.1.2.3"},
        {},
        {"run #here #=#here;nick=ann;ident=-a;address=10.1.2.3;port=3;domain=10.1.2;"}}});
  EXPECT_TRUE(Win->FPendingUserhost.empty());

  AddLookup(Win->FPendingUserhost, "op", {"/echo"});
  AddLookup(Win->FPendingUserhost, "later", {"/echo"});
  // "op*" is not equal to "op", so no look-up runs and the reply is shown. The oldest entry is
  // still removed, because otherwise an unanswerable look-up would block the queue; "later" is the
  // one left.
  Run({{"the operator mark stays on the nick: no match, the oldest is dropped",
        {":s 302 me :op*=+o@h"},
        {L(16, "USERHOST: op*=+o@h"), Sep}}});
  ASSERT_EQ(Win->FPendingUserhost.size(), 1u);
  // An empty reply carries no nick to match, so the front entry supplies the name for the message.
  Run({{"an empty reply names the oldest look-up",
        {":s 302 me :"},
        {L(16, "USERHOST: later not found"), Sep}}});
  EXPECT_TRUE(Win->FPendingUserhost.empty());

  // With no commands to run there is no reason to hide the reply, but it still uses up the entry.
  AddLookup(Win->FPendingUserhost, "quiet", {});
  Run({{"a look-up without commands shows the reply",
        {":s 302 me :quiet=+q@h.x"},
        {L(16, "USERHOST: quiet=+q@h.x"), Sep}}});
  EXPECT_TRUE(Win->FPendingUserhost.empty());
}

TEST_F(Numerics, AServerValueNeverBecomesAnotherLookUpVariable) {
  // The variables were joined with CR and split again: a CR inside the host
  // set "nick" to the server's choice.
  AddLookup(Win->FPendingUserhost, "bob", {"/echo"});
  // The host stays one value, CR included: "nick=evil" turns up inside address and domain, while
  // the variable nick is still bob.
  Run({{"a CR inside the host",
        {":s 302 me :bob=+b@h.x\rnick=evil"},
        {},
        {"run #here #=#here;nick=bob;ident=b;address=h.x\rnick=evil;port=h;domain=x\rnick=evil;"}}});
}

TEST_F(Numerics, ErrorRepliesAndServerErrors) {
  // The three refused joins gain a bracketed reason in plain words. The other replies get just a
  // trailing blank where that reason would stand.
  Run({
      {"invite only",
       {":s 473 me #a :Cannot join channel (+i)"},
       {L(15, "#a :Cannot join channel (+i) [ Channel is invite only ]"), Sep}},
      {"banned",
       {":s 474 me #a :Cannot join channel (+b)"},
       {L(15, "#a :Cannot join channel (+b) [ You have been banned ]"), Sep}},
      {"key",
       {":s 475 me #a :Cannot join channel (+k)"},
       {L(15, "#a :Cannot join channel (+k) [ Channel key required ]"), Sep}},
      {"no such nick",
       {":s 401 me ghost :No such nick or channel name"},
       {L(15, "ghost :No such nick or channel name "), Sep}},
      {"server ERROR", {"ERROR :Closing connection"}, {L(15, "Closing connection "), Sep}},
  });
  // Switched on after the table, so that the rows above show the form without the sender.
  Win->FDebug = true;
  Run({{"debug adds the sender",
        {":s.example 482 me #a :You are not channel operator"},
        {L(15, "#a :You are not channel operator  (s.example)"), Sep}}});
}

TEST_F(Numerics, ServerAnnouncementsAreReadAndShown) {
  EXPECT_EQ(Feed(":s 005 me PREFIX=(ohv)@%+ CHANMODES=beI,k,l,imnpst :are supported by this server"),
            (Lines{L(16, "PREFIX=(ohv)@%+ CHANMODES=beI,k,l,imnpst :are supported by this server")}));
  // PREFIX pairs its two halves by position: o with @, h with %, v with +. ListModes is the first
  // comma group of CHANMODES.
  EXPECT_EQ(Win->FISupport.PrefixModes, "ohv");
  EXPECT_EQ(Win->FISupport.PrefixChars, "@%+");
  EXPECT_EQ(Win->FISupport.ListModes, "beI");
  Feed(":s 254 me 42 :channels formed");
  EXPECT_EQ(NetworkChannelCount, 42);
  // A count that is no number sets the total to 0. The 42 before it makes sure that this zero
  // comes from the reply and not from the start value.
  Feed(":s 254 me many :channels formed");
  EXPECT_EQ(NetworkChannelCount, 0);
}

TEST_F(Numerics, TheEndOfAConnectionDropsItsLookUpsNamesAndAnnouncements) {
  AddLookup(Win->FPendingLookups, "bob", {"/echo"});
  AddLookup(Win->FPendingUserhost, "bob", {"/echo"});
  Win->FPendingWho.push_back(std::make_unique<TDeferredCommands>("", ""));
  // No 366 follows, so the names list is still open when the connection closes.
  Feed({":s 005 me PREFIX=(ohv)@%+ :are supported", ":s 353 me = #a :half"});
  Win->CloseConnection();
  EXPECT_TRUE(Win->FPendingLookups.empty());
  EXPECT_TRUE(Win->FPendingWho.empty());
  EXPECT_TRUE(Win->FPendingUserhost.empty());
  EXPECT_EQ(Win->FNamesList, nullptr);
  // The server had announced "ohv"; "ov" is what applies until a server says otherwise.
  EXPECT_EQ(Win->FISupport.PrefixModes, "ov");

  // On the next connection the replies for that nick show again.
  LogOn();
  // A look-up for bob left over from the old connection would have hidden this line.
  EXPECT_EQ(Feed(":s 311 me bob u h * :Bob"), (Lines{L(16, "bob u@h * :Bob")}));
}
