// Conversation windows against a real ngircd, with raw clients of the
// test's own as the other users: what the windows send reaches the others
// as they typed it, and what the others do reaches the right window with
// its own text.

#include "channels/childwin.h"
#include "platform/strings.h"
#include "server/servwin.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// A server window logs on to a local server beside two raw clients, and the tests compare what
// each side sends with what the other side gets. The views just collect lines, so a test can
// search the text a window showed. Incoming traffic reaches the router, whose factory builds a
// message window in the fixture's map, and the window writes into the view stored beside it. The
// room tests call JoinRoom first, since it opens the channel that Room returns and brings both
// clients in. Waits stand between the steps because replies arrive asynchronously.
class StatusView final : public TServerView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Text) override { Lines.push_back(Text); }
};

class ShownLines final : public TMessageView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Line, bool) override { Lines.push_back(Line); }
};

// The channels' router with the one CTCP answer these tests need: an
// ACTION becomes the text of code 0 (the CTCP answers are the CTCP unit's).
class ActionRouter final : public TChannelRouter {
 public:
  // The result is false in both cases, so the effect lies in the reference parameters: "\x01ACTION
  // dances\x01" leaves with Text "dances" and Code 0, while other text passes unchanged. A missing
  // closing \x01 is tolerated.
  bool HandleCtcp(TServerWindow&, int& Code, const std::string&, bool, std::string& Text, const std::string&,
                  const std::string&) override {
    const std::string head =
        "\x01"
        "ACTION ";
    if (Text.rfind(head, 0) != 0) return false;
    Text = Text.substr(head.size());
    if (!Text.empty() && Text.back() == '\x01') Text.pop_back();
    Code = 0;
    return false;
  }
};

// The window holds a plain pointer to the view. Members are destroyed in reverse order, so View
// must stay declared first to outlive Window.
struct OpenWindow {
  std::unique_ptr<ShownLines> View = std::make_unique<ShownLines>();
  std::unique_ptr<TMessageWindow> Window;
};

class ChannelConversationE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Output();
    Win = std::make_unique<TServerWindow>("", &Status);
    Win->InitServerWindow();
    Win->FNick = "vemba";
    Win->FUserName = "vuser";
    Win->FRealName = "Vemba Tester";
    Win->ConnectionText = "127.0.0.1:" + std::to_string(Server.Port());
    // The factory hands out a plain pointer while the map keeps ownership. It must be in place
    // before connecting, so that traffic arriving after logon can open windows.
    Router.Factory = [this](TServerWindow&, const std::string& Name, TWindowKind Kind, TWindowMode) {
      return &Make(Name, Kind);
    };
    SetMessageRouter(&Router);
    Win->ConnectBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return Win->FLoggedOn; }, 10000));
    ASSERT_TRUE(Ann.Connect(Server.Port()) && Ann.Register("ann")) << Server.Output();
    ASSERT_TRUE(Bob.Connect(Server.Port()) && Bob.Register("bob")) << Server.Output();
  }
  // The order matters: the router goes first so that no new window is made through it, then the
  // windows, which refer to *Win, and then Win itself. The server stops last, after pending events
  // have been processed.
  void TearDown() override {
    SetMessageRouter(nullptr);
    Windows.clear();
    ForgetServerWindow(*Win);
    Win.reset();
    ProcessMessages();
    Server.Stop();
  }

  // Gives null for an unknown name, and also for an entry that Shown created before any window was
  // made.
  TMessageWindow* Find(const std::string& Name) {
    for (auto& [name, w] : Windows)
      if (SameText(name, Name)) return w.Window.get();
    return nullptr;
  }
  // Making a window again under the same name replaces the old one but keeps its view, so the
  // lines shown earlier stay searchable.
  TMessageWindow& Make(const std::string& Name, TWindowKind Kind) {
    OpenWindow& w = Windows[Name];
    w.Window = std::make_unique<TMessageWindow>(*Win, Name, Kind, w.View.get());
    w.Window->InitWindow();
    return *w.Window;
  }
  // Looking up an unknown name creates an entry with an empty view. A test can therefore wait for
  // lines before the window exists, and Make later attaches the window to that same view.
  std::vector<std::string>& Shown(const std::string& Name) { return Windows[Name].View->Lines; }
  // Compares whole lines, leading control code included, over everything shown so far; a line that
  // was already there satisfies the wait at once.
  bool WaitShown(const std::string& Name, const std::string& Line, int TimeoutMs = 5000) {
    return WaitUntil(
        [&] {
          auto& l = Shown(Name);
          return std::find(l.begin(), l.end(), Line) != l.end();
        },
        TimeoutMs);
  }
  std::string Dump(const std::string& Name) {
    std::string all;
    for (std::string l : Shown(Name)) {
      // A leading control code is printed as its number, so "\x08" before "bob" reads "[8]bob" in
      // a failure message.
      if (!l.empty() && l[0] < 32) l = "[" + std::to_string(int(l[0])) + "]" + l.substr(1);
      all += l + "\n";
    }
    return all;
  }

  // The window joins first because the server gives operator status to whoever creates the
  // channel. Each client then waits for 366, the end of the names reply, and the last wait makes
  // sure the window itself has counted all three members.
  void JoinRoom() {
    Win->ProcessCommand(Win.get(), "/JOIN #room");
    ASSERT_TRUE(WaitUntil([&] { return Find("#room") && Find("#room")->FFillingNames; }));
    for (TRawIrcClient* c : {&Ann, &Bob}) {
      c->Send("JOIN #room");
      ASSERT_TRUE(c->WaitFor(LineContains(" 366 ")));
    }
    ASSERT_TRUE(WaitUntil([&] { return Room().NamesList.Count() == 3; })) << Dump("#room");
  }
  // Dereferences without a check, so it may be called only once the window for #room exists, which
  // JoinRoom waits for.
  TMessageWindow& Room() { return *Find("#room"); }
  std::vector<std::string> Names(const TMessageWindow& W) {
    std::vector<std::string> n;
    for (const auto& i : W.NamesList.Items()) n.push_back(i.Text);
    return n;
  }
  // The PRIVMSG texts Peer got for Target, from its line Since on.
  static std::vector<std::string> Texts(const TRawIrcClient& Peer, const std::string& Target, size_t Since) {
    std::vector<std::string> texts;
    const std::string marker = " PRIVMSG " + Target + " :";
    for (size_t i = Since; i < Peer.Lines().size(); ++i) {
      const std::string& l = Peer.Lines()[i];
      size_t at = l.find(marker);
      // Only lines whose prefix starts with our nick count, so messages from the other raw client
      // are left out. With Target "#room", a line ending in " PRIVMSG #room :first" yields
      // "first".
      if (at != std::string::npos && l.rfind(":vemba!", 0) == 0)
        texts.push_back(l.substr(at + marker.size()));
    }
    return texts;
  }

  TNgircdFixture Server;
  StatusView Status;
  std::unique_ptr<TServerWindow> Win;
  TRawIrcClient Ann, Bob;
  std::map<std::string, OpenWindow> Windows;
  ActionRouter Router;
};

using ::testing::ElementsAre;

TEST_F(ChannelConversationE2E, JoinNamesAndMessagesBothWays) {
  JoinRoom();
  EXPECT_THAT(Names(Room()), ElementsAre("@vemba", "ann", "bob"));
  EXPECT_TRUE(Room().FOwnOp);
  EXPECT_TRUE(WaitShown("#room",
                        "\x02"
                        "bob [~raw@127.0.0.1] has joined #room"))
      << Dump("#room");

  Ann.Send("PRIVMSG #room :hello vemba");
  EXPECT_TRUE(WaitShown("#room", "\x13<ann> hello vemba")) << Dump("#room");

  const size_t since = Ann.Lines().size();
  // Both CRLF and a bare LF end a line, so this input must go out as three messages. Waiting for
  // the third is enough, since the server relays them in order.
  Room().EnterPressed("first\r\nsecond\nthird");
  ASSERT_TRUE(Ann.WaitFor(LineContains("PRIVMSG #room :third")));
  EXPECT_THAT(Texts(Ann, "#room", since), ElementsAre("first", "second", "third"));

  std::string typed;
  // Numbered words make a lost, repeated or swapped stretch visible as a mismatch. The text is 600
  // bytes, more than the 512 an IRC line may hold, so it has to arrive in two pieces.
  for (int i = 0; typed.size() < 600; ++i) typed += "w" + std::to_string(i) + " ";
  typed.resize(599);
  typed += "x";  // the server drops trailing blanks of a message
  const size_t before = Ann.Lines().size();
  Room().EnterPressed(typed);
  ASSERT_TRUE(WaitUntil([&] { return Texts(Ann, "#room", before).size() == 2; })) << Server.Output();
  auto pieces = Texts(Ann, "#room", before);
  // The pieces are joined with nothing between them: the split may neither drop the blank at the
  // cut nor add one.
  const std::string received = pieces[0] + pieces[1];
  EXPECT_EQ(received.size(), typed.size());
  // The four-iterator form stops at the end of the shorter string, so a truncated reply is handled
  // too. When the texts are equal the result is typed.size(), here 600.
  const size_t differ =
      std::mismatch(typed.begin(), typed.end(), received.begin(), received.end()).first - typed.begin();
  EXPECT_EQ(differ, typed.size()) << "first difference at " << differ << ": ["
                                  << pieces[0].substr(pieces[0].size() - 10) << "|" << pieces[1].substr(0, 10)
                                  << "]";
}

TEST_F(ChannelConversationE2E, QueryNoticeActionAndCtcp) {
  JoinRoom();
  Bob.Send("PRIVMSG vemba :psst");
  ASSERT_TRUE(WaitUntil([&] { return Find("bob") != nullptr; }));
  EXPECT_TRUE(WaitShown("bob", "\x13<bob> psst"));
  EXPECT_EQ(Find("bob")->FPartnerAddress, "~raw@127.0.0.1");
  Find("bob")->EnterPressed("yes?");
  EXPECT_TRUE(Bob.WaitFor(LineContains("PRIVMSG bob :yes?")));
  EXPECT_TRUE(WaitShown("bob", "\x13<vemba> yes?"));

  Ann.Send("NOTICE #room :heads up");
  EXPECT_TRUE(WaitShown("#room",
                        "\x01"
                        "ann: -#room- heads up"))
      << Dump("#room");
  Ann.Send(
      "PRIVMSG #room :\x01"
      "ACTION dances\x01");
  EXPECT_TRUE(WaitShown("#room",
                        "\x0e"
                        "ann dances"))
      << Dump("#room");

  // Dereferencing the temporary pointer gives an lvalue for the command parameter, and the string
  // lives until the end of the full expression.
  Win->ExecuteCommand(&Room(), *std::make_unique<std::string>("/me waves"));
  EXPECT_TRUE(
      Ann.WaitFor(LineContains("PRIVMSG #room :\x01"
                               "ACTION waves\x01")));
  std::string notice = "/notice ann psst";
  Win->ExecuteCommand(&Room(), notice);
  EXPECT_TRUE(Ann.WaitFor(LineContains("NOTICE ann :psst")));
  EXPECT_TRUE(WaitShown("#room", "\x01vemba: *ann* psst"));

  std::string ping = "/ctcp ann ping";
  Win->ExecuteCommand(Win.get(), ping);
  std::string got;
  ASSERT_TRUE(Ann.WaitFor(LineContains("PRIVMSG ann :\x01PING "), 5000, &got));
  // The stamp runs from behind "PING " (5 characters) to the end of the line, closing \x01
  // included, which is why the digit check stops one character early.
  const std::string stamp = got.substr(got.find("PING ") + 5);
  EXPECT_FALSE(stamp.empty());
  EXPECT_TRUE(std::all_of(stamp.begin(), stamp.end() - 1, [](char c) { return c >= '0' && c <= '9'; }))
      << got;
}

TEST_F(ChannelConversationE2E, NickModeKickTopicPartAndQuit) {
  JoinRoom();
  Bob.Send("PRIVMSG vemba :hi");
  ASSERT_TRUE(WaitUntil([&] { return Find("bob") != nullptr; }));

  Bob.Send("NICK robert");
  EXPECT_TRUE(WaitShown("#room",
                        "\x08"
                        "bob is now known as robert"))
      << Dump("#room");
  // The map key remains "bob", so the window is still found under the old name while its target
  // has followed the nick change.
  EXPECT_EQ(Find("bob")->FTarget, "robert");
  EXPECT_THAT(Names(Room()), ElementsAre("@vemba", "ann", "robert"));

  std::string op = "/quote MODE #room +o ann";
  Win->ExecuteCommand(&Room(), op);
  ASSERT_TRUE(WaitShown("#room", "\x08vemba sets mode: +o ann")) << Dump("#room");
  EXPECT_THAT(Names(Room()), ElementsAre("@ann", "@vemba", "robert"));
  // Ann can send this because she was made operator above. The parameters are used up in order: -o
  // takes vemba and +h takes robert.
  Ann.Send("MODE #room -o+h vemba robert");
  ASSERT_TRUE(WaitUntil([&] { return !Room().FOwnOp; })) << Dump("#room");
  // The names sort by their prefixed text in character order: '%' (0x25) comes before '@' (0x40),
  // which comes before the letters.
  EXPECT_THAT(Names(Room()), ElementsAre("%robert", "@ann", "vemba"));
  // Gives vemba operator status back, which the kick below needs.
  Ann.Send("MODE #room -h+o robert vemba");
  ASSERT_TRUE(WaitUntil([&] { return Room().FOwnOp; })) << Dump("#room");
  EXPECT_THAT(Names(Room()), ElementsAre("@ann", "@vemba", "robert"));

  std::string kick = "/quote KICK #room robert :enough";
  Win->ExecuteCommand(&Room(), kick);
  EXPECT_TRUE(WaitShown("#room", "\x06vemba has kicked robert from #room (enough)")) << Dump("#room");
  EXPECT_THAT(Names(Room()), ElementsAre("@ann", "@vemba"));

  // Nothing of another user seen yet: the first topic shows bare.
  Ann.Send("TOPIC #room :fresh topic");
  EXPECT_TRUE(WaitShown("#room", "fresh topic")) << Dump("#room");
  Ann.Send("TOPIC #room :fresher topic");
  EXPECT_TRUE(WaitShown("#room",
                        "\x08"
                        "ann changes topic to \"fresher topic\""))
      << Dump("#room");
  EXPECT_EQ(Room().Caption(), "#room Topic: fresher topic");

  Ann.Send("PART #room :later");
  EXPECT_TRUE(WaitShown("#room",
                        "\x03"
                        "ann [~raw@127.0.0.1] has left #room (later)"))
      << Dump("#room");

  TRawIrcClient carl;
  ASSERT_TRUE(carl.Connect(Server.Port()) && carl.Register("carl"));
  carl.Send("JOIN #room");
  // The window must know carl before he quits, or there would be no member for the quit to remove
  // and report.
  ASSERT_TRUE(WaitUntil([&] { return Room().FindNick("carl") >= 0; }));
  carl.Send("QUIT :gone fishing");
  EXPECT_TRUE(WaitUntil([&] {
    const auto& l = Shown("#room");
    return std::any_of(l.begin(), l.end(), [](const std::string& s) {
      // Only the start of the line and the quit text are checked, so whatever the server puts
      // around the text does not matter.
      return s.rfind(
                 "\x07"
                 "carl [~raw@127.0.0.1] has quit IRC (",
                 0) == 0 &&
             s.find("gone fishing") != std::string::npos;
    });
  })) << Dump("#room");
  EXPECT_EQ(Room().FindNick("carl"), -1);
}

}  // namespace
}  // namespace vemba::test
