// A server window over its socket component against a real ngircd, with
// two raw clients of the test's own doing what other users do: every kind of
// server message and reply the window receives reaches its status view with
// its own text.

#include "server/servwin.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// Plain record of the status lines; the fixture does the searching, because it also keeps the
// position reached.
class StatusView final : public TServerView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Text) override { Lines.push_back(Text); }
};

// Makes the one-byte string that status lines start with, so Type(2) + " vemba" is the byte 2
// followed by " vemba".
std::string Type(int Code) { return std::string(1, char(Code)); }

// Each test begins with the window logged on and two raw clients, Ann and Bob, registered. Checks
// read the status lines as a stream: From marks how far they have got, so they must come in the
// order in which the lines are expected.
class ServerMessagesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    TNgircdOptions o;
    o.Motd = "Welcome to the message test net\n";
    ASSERT_TRUE(Server.Start(o)) << Server.Output();
    Win = std::make_unique<TServerWindow>("", &View);
    Win->InitServerWindow();
    Win->FNick = "vemba";
    Win->FUserName = "vuser";
    Win->FRealName = "Vemba Tester";
    Win->ConnectionText = "127.0.0.1:" + std::to_string(Server.Port());
    Win->ConnectBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return Win->FLoggedOn; }, 10000)) << Dump();
    ASSERT_TRUE(Ann.Connect(Server.Port()) && Ann.Register("ann")) << Server.Output();
    ASSERT_TRUE(Bob.Connect(Server.Port()) && Bob.Register("bob")) << Server.Output();
  }
  void TearDown() override {
    // The window goes first, while its view and the server still exist; the events it leaves are
    // run before the server stops.
    Win.reset();
    ProcessMessages();
    Server.Stop();
  }

  // Waits for a status line for which Pred holds, among the lines after
  // the last one found.
  bool Shown(const std::function<bool(const std::string&)>& Pred, int TimeoutMs = 5000) {
    // A match at index 7 sets From to 8, so that line and the ones skipped before it are out of
    // reach of later calls. When the time runs out From stays put, and the next check searches the
    // same lines again.
    bool found = WaitUntil(
        [&] {
          auto it = std::find_if(View.Lines.begin() + long(From), View.Lines.end(), Pred);
          if (it == View.Lines.end()) return false;
          From = size_t(it - View.Lines.begin()) + 1;
          return true;
        },
        TimeoutMs);
    return found;
  }
  bool ShownLine(const std::string& Line) {
    return Shown([&](const std::string& l) { return l == Line; });
  }
  bool ShownStart(const std::string& Start) {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    return Shown([&](const std::string& l) { return l.rfind(Start, 0) == 0; });
  }
  // The line after the last one found.
  std::string Next() {
    // Waits for a line if none is there yet, but leaves From alone: a second call returns the same
    // line, and a later Shown can still find it.
    WaitUntil([&] { return View.Lines.size() > From; }, 3000);
    return From < View.Lines.size() ? View.Lines[From] : "(none)";
  }
  std::string Dump() const {
    std::string all;
    for (const std::string& l : View.Lines) {
      std::string shown = l;
      // Control bytes would be invisible in a failure message, so a leading byte 16 is printed as
      // "[16]".
      if (!shown.empty() && shown[0] < 32)
        shown = "[" + std::to_string(int(shown[0])) + "]" + shown.substr(1);
      all += shown + "\n";
    }
    return all;
  }
  // Ann joins first and so creates the channel, which makes her its operator; the tests need that
  // for her MODE and KICK. Numeric 366 ends the names list and shows that her join is complete
  // before the window's own is sent.
  void JoinBoth(const std::string& Channel) {
    Ann.Send("JOIN " + Channel);
    ASSERT_TRUE(Ann.WaitFor(LineContains("366")));
    Win->SendRaw("JOIN " + Channel);
    ASSERT_TRUE(ShownLine(Type(2) + " vemba ~vuser@127.0.0.1")) << Dump();
  }

  TNgircdFixture Server;
  StatusView View;
  std::unique_ptr<TServerWindow> Win;
  TRawIrcClient Ann, Bob;
  // Index of the first status line not yet passed by a successful search. It never exceeds the
  // number of lines, since it is set to one past a line that exists.
  size_t From = 0;
};

TEST_F(ServerMessagesE2E, MotdAndTheServersModeAnnouncement) {
  EXPECT_TRUE(Shown([](const std::string& l) {
    return l.find("Welcome to the message test net") != std::string::npos;
  })) << Dump();
  // The window read the same 005 the raw clients got.
  auto it = std::find_if(Ann.Lines().begin(), Ann.Lines().end(), LineContains("PREFIX="));
  ASSERT_NE(it, Ann.Lines().end());
  // "PREFIX=(" is 8 characters long, so at points to the first mode letter. From "PREFIX=(ov)@+"
  // the next line cuts out "ov". Taking the expected value from Ann's copy ties the test to no
  // particular ngircd configuration.
  const size_t at = it->find("PREFIX=(") + 8;
  const std::string modes = it->substr(at, it->find(')', at) - at);
  EXPECT_TRUE(Win->FISupport.HasPrefix);
  EXPECT_EQ(Win->FISupport.PrefixModes, modes);
  // Modes and characters are paired by position, so the two strings must be equally long.
  EXPECT_EQ(Win->FISupport.PrefixModes.size(), Win->FISupport.PrefixChars.size());
  EXPECT_NE(Win->FISupport.PrefixOf('o'), 0);

  // The search above has moved past the first greeting, so only a newly sent one can satisfy the
  // next check.
  Win->SendRaw("MOTD");
  EXPECT_TRUE(Shown([](const std::string& l) {
    return l.find("Welcome to the message test net") != std::string::npos;
  })) << Dump();
}

TEST_F(ServerMessagesE2E, WhoisWhoNamesAndList) {
  JoinBoth("#room");
  Bob.Send("JOIN #room");
  ASSERT_TRUE(ShownLine(Type(2) + " bob ~raw@127.0.0.1")) << Dump();

  Win->SendRaw("WHOIS bob");
  EXPECT_TRUE(ShownStart(Type(16) + "bob ~raw@127.0.0.1 * :")) << Dump();
  EXPECT_TRUE(ShownLine(Type(16) + "bob :End of WHOIS list")) << Dump();
  // The window closes a finished reply with a line holding just "-", which must follow directly.
  EXPECT_EQ(Next(), "-");

  Win->SendRaw("WHO #room");
  ASSERT_TRUE(ShownStart(Type(16) + "#room :End of WHO list")) << Dump();
  EXPECT_EQ(Next(), "-");
  // The entries stand before the end line already found, so they are looked up in the whole record
  // and in either order. Their literals are split because the a and b of the names are hexadecimal
  // digits and would join the \x05 escape.
  for (const std::string who : {"\x05"
                                "ann\x05 H@ ~raw@127.0.0.1 :0 raw test peer (#room)",
                                "\x05"
                                "bob\x05 H ~raw@127.0.0.1 :0 raw test peer (#room)"})
    EXPECT_NE(std::find(View.Lines.begin(), View.Lines.end(), Type(16) + who), View.Lines.end()) << Dump();

  Win->SendRaw("NAMES #room");
  EXPECT_TRUE(ShownLine(Type(16) + "Names for #room")) << Dump();
  // The whole list is one line, with the operator's @ in front of the name and a space after the
  // last name.
  EXPECT_EQ(Next(), Type(16) + "@ann bob vemba ");
  EXPECT_TRUE(ShownLine(Type(16) + "End of Names for #room")) << Dump();

  Ann.Send("TOPIC #room :a topic for the list");
  Win->SendRaw("LIST");
  EXPECT_TRUE(Shown([](const std::string& l) {
    return l.find("#room") != std::string::npos && l.find("a topic for the list") != std::string::npos;
  })) << Dump();
}

TEST_F(ServerMessagesE2E, TopicModeKickAndInvitation) {
  JoinBoth("#room");
  Ann.Send("TOPIC #room :fresh topic");
  // A change made by someone else reads "Topic set for"; the answer to the window's own question
  // below reads "Topic for".
  EXPECT_TRUE(ShownLine(Type(16) + "Topic set for #room is: fresh topic")) << Dump();
  Win->SendRaw("TOPIC #room");
  EXPECT_TRUE(ShownLine(Type(16) + "Topic for #room is: fresh topic")) << Dump();
  EXPECT_TRUE(ShownStart(Type(16) + "#room: Topic set by ann")) << Dump();

  Ann.Send("MODE #room +m");
  EXPECT_TRUE(ShownLine(Type(5) + "+m")) << Dump();
  Win->SendRaw("MODE #room");
  EXPECT_TRUE(Shown([](const std::string& l) {
    return l.rfind(Type(16) + "#room channel mode: +", 0) == 0 && l.find('m') != std::string::npos;
  })) << Dump();

  Bob.Send("JOIN #room");
  ASSERT_TRUE(ShownLine(Type(2) + " bob ~raw@127.0.0.1")) << Dump();
  Ann.Send("KICK #room bob :behave");
  EXPECT_TRUE(ShownLine(Type(6) + "ann has kicked bob from #room (behave)")) << Dump();

  Ann.Send("JOIN #closed");
  ASSERT_TRUE(Ann.WaitFor(LineContains("366")));
  Ann.Send("MODE #closed +i");
  // The server's echo shows that +i is in force, so the window's join cannot slip in ahead of it.
  ASSERT_TRUE(Ann.WaitFor(LineContains("MODE #closed +i")));
  Win->SendRaw("JOIN #closed");  // refused until invited
  EXPECT_TRUE(ShownStart(Type(15) + "#closed :Cannot join channel")) << Dump();
  Ann.Send("INVITE vemba #closed");
  EXPECT_TRUE(ShownLine(Type(1) + "You have been invited to #closed by ann")) << Dump();
  Win->SendRaw("JOIN #closed");
  EXPECT_TRUE(ShownLine(Type(2) + " vemba ~vuser@127.0.0.1")) << Dump();

  Bob.Send("PRIVMSG vemba :a word in private");
  EXPECT_TRUE(ShownLine(Type(19) + "<bob> a word in private")) << Dump();
  Bob.Send("NOTICE vemba :a private notice");
  EXPECT_TRUE(ShownLine(Type(1) + "[bob] : a private notice")) << Dump();
  // Bob never joined #closed, and the window shows the channel's name between dashes in a message
  // from outside.
  Bob.Send("PRIVMSG #closed :bob is outside");
  EXPECT_TRUE(ShownLine(Type(1) + "bob: -#closed- bob is outside")) << Dump();
}

TEST_F(ServerMessagesE2E, ErrorRepliesAndTheServersError) {
  // ModeByAnn is what closes the channel to the window, and Suffix is the explanation expected at
  // the end of the refusal line.
  struct Refusal {
    const char* Channel;
    const char* ModeByAnn;
    const char* Suffix;
  };
  for (const Refusal& r : std::vector<Refusal>{{"#inv", "+i", " [ Channel is invite only ]"},
                                               {"#ban", "+b vemba!*@*", " [ You have been banned ]"},
                                               {"#key", "+k secret", " [ Channel key required ]"}}) {
    SCOPED_TRACE(r.Channel);
    Ann.Send(std::string("JOIN ") + r.Channel);
    ASSERT_TRUE(Ann.WaitFor(LineContains("366")));
    Ann.Send(std::string("MODE ") + r.Channel + " " + r.ModeByAnn);
    // The join must not be sent before the mode is in force, or the server would let the window
    // in.
    ASSERT_TRUE(Ann.WaitFor(LineContains(std::string("MODE ") + r.Channel)));
    Win->SendRaw(std::string("JOIN ") + r.Channel);
    const std::string start = Type(15) + r.Channel + " :";
    // Only the start and the end of the line are fixed; the server's own wording between them is
    // left open.
    EXPECT_TRUE(Shown([&](const std::string& l) {
      return l.rfind(start, 0) == 0 && l.size() > start.size() &&
             l.substr(l.size() - strlen(r.Suffix)) == r.Suffix;
    })) << Dump();
    EXPECT_EQ(Next(), "-");
  }
  Win->SendRaw("PRIVMSG nobody-here :hello?");
  EXPECT_TRUE(ShownStart(Type(15) + "nobody-here :")) << Dump();
  EXPECT_EQ(Next(), "-");

  Win->SendRaw("QUIT :done");
  // ngircd's ERROR carries the quit reason in quotes.
  EXPECT_TRUE(ShownLine(Type(15) + "\"done\" ")) << Dump();
  EXPECT_TRUE(WaitUntil([&] { return !Win->FRegistered; }, 5000));
}

// A server that announces half-operators: its 005 is read and its names
// lists keep "%" in front.
TEST(ServerMessagesScripted, AHalfopAnnouncementParses) {
  // The server is played by the test, because the case needs an exact 005 and names list, whatever
  // ngircd would announce.
  TScriptedIrcServer server;
  ASSERT_TRUE(server.Listen());
  StatusView view;
  {
    TServerWindow win("", &view);
    win.InitServerWindow();
    win.FNick = "vemba";
    win.FUserName = "v";
    win.ConnectionText = "127.0.0.1:" + std::to_string(server.Port());
    win.ConnectBtnClick();
    ASSERT_TRUE(server.WaitForClient());
    // USER arriving shows that the window has sent its registration, so the replies come at the
    // point where a real server would send them.
    ASSERT_TRUE(server.WaitFor(LineCommandIs("USER")));
    server.Replay(
        {":srv 001 vemba :Welcome", ":srv 005 vemba PREFIX=(ohv)@%+ CHANMODES=beI,k,l,imnpst :are supported",
         ":srv 376 vemba :End", ":srv 353 vemba = #h :@op %half +voice plain", ":srv 366 vemba #h :End"});
    // The end of the names list is the last line replayed, so once it is shown the 005 before it
    // has been read too.
    ASSERT_TRUE(WaitUntil([&] {
      return std::find(view.Lines.begin(), view.Lines.end(), Type(16) + "End of Names for #h") !=
             view.Lines.end();
    }));
    EXPECT_EQ(win.FISupport.PrefixModes, "ohv");
    EXPECT_EQ(win.FISupport.PrefixChars, "@%+");
    // h is second in "ohv" and % is second in "@%+".
    EXPECT_EQ(win.FISupport.PrefixOf('h'), '%');
    // h stands in none of the CHANMODES groups, so the answer has to come from PREFIX.
    EXPECT_TRUE(win.FISupport.TakesParameter('h', false));
    // The server's order "@op %half +voice plain" is not kept: the names come out in character
    // order, and the voice mark moves behind its name.
    EXPECT_NE(std::find(view.Lines.begin(), view.Lines.end(), Type(16) + "%half @op plain voice+ "),
              view.Lines.end());
  }
  ProcessMessages();
}

// Goes through ProcessCommand as typed input does, unlike the raw lines sent in the tests above.
TEST_F(ServerMessagesE2E, LinksTypedInTheStatusWindowShowTheServersAndAreDropped) {
  Win->ProcessCommand(Win.get(), "/LINKS");
  ASSERT_TRUE(ShownLine(Type(7) + "Loading links...")) << Dump();
  // A server without links lists itself, at hop count 0.
  EXPECT_TRUE(ShownStart(Type(16) + "irc.test.local irc.test.local :0 ")) << Dump();
  EXPECT_EQ(Next(), "-");
  // The lines collected for the listing are gone once it has been shown. Left in place, they would
  // turn up again in the second listing, where the "-" must follow the single entry directly.
  EXPECT_TRUE(Win->FLinkLines.empty());
  // Asked again, the listing starts from nothing: the same one line.
  Win->ProcessCommand(Win.get(), "/LINKS");
  ASSERT_TRUE(ShownStart(Type(16) + "irc.test.local irc.test.local :0 ")) << Dump();
  EXPECT_EQ(Next(), "-") << Dump();
}

}  // namespace
}  // namespace vemba::test
