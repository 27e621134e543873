// The window and application commands: QUERY, NEWWINDOW and DISPLAY with
// their windows, TILE, CASCADE and EXIT through the program's host, SERVER
// changing servers, LINKS, SAVE, LOGIN and BEEP.

#include "server/commands_fixture.h"
#include "support/recording_help.h"

#include "server/mainconn.h"
#include "server/option32.h"

#include <list>

namespace vemba::test {
namespace {

// Windows the interpreter asks for, made as fake conversation windows.
class OpeningRouter final : public TMessageRouter {
 public:
  // Each entry pairs the requested name with the numeric value of the kind. The tests compare the
  // whole vector, so a window opened once too often fails them as well.
  std::vector<std::pair<std::string, int>> Opened;
  // A list never moves its elements, so a window made earlier keeps its address when the next one
  // is opened.
  std::list<FakeTarget> Windows;
  // Records the request and builds the fake window at once, so that a later command can find it by
  // name. The mode is ignored, and the result is always true: a refused window is not played here.
  bool NewWindow(TServerWindow& Server, const std::string& Name, TWindowKind Kind, TWindowMode) override {
    Opened.emplace_back(Name, int(Kind));
    Windows.emplace_back(&Server, Name, Kind);
    return true;
  }
};

class ArrangingHost final : public TServerHost {
 public:
  // One list for all three calls, so a test checks their order and that nothing else was called.
  std::vector<std::string> Calls;
  void ArrangeWindows(bool Tile) override { Calls.push_back(Tile ? "tile" : "cascade"); }
  void ExitProgram() override { Calls.push_back("exit"); }
  void SetBusy(bool Busy) override { Calls.push_back(Busy ? "busy" : "idle"); }
};

class WindowCommands : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    SetMessageRouter(&Router);
  }
  void TearDown() override {
    // Taken out before the base class tears down, so nothing that happens there is routed to
    // Router, which is about to be destroyed with the fixture.
    SetMessageRouter(nullptr);
    CommandTest::TearDown();
  }
  OpeningRouter Router;
};

TEST_F(WindowCommands, QueryOpensOrFindsTheWindowAndSendsOnlyWithText) {
  Run(Win.get(), "/query bob");
  EXPECT_EQ(Router.Opened, (std::vector<std::pair<std::string, int>>{{"bob", 1}}));
  EXPECT_EQ(Link().Sent, "");
  // The existing window is found without regard to case, but the message goes out with the name as
  // typed: BOB, not bob.
  Run(Win.get(), "/query BOB hi there");
  EXPECT_EQ(Router.Opened.size(), 1u) << "the window of bob is found, whatever the case";
  EXPECT_EQ(Link().Sent, "PRIVMSG BOB :hi there\r\n");
  ASSERT_EQ(Router.Windows.front().Texts.size(), 1u);
  EXPECT_EQ(Router.Windows.front().Texts[0], (FakeTarget::Text{1, "me", "", "hi there"}));

  Link().Sent.clear();
  // The server's own name is refused with a notice in the status view. The refusal covers the
  // window only, not the text behind the name.
  Run(Win.get(), "/query irc.test.local psst");
  EXPECT_EQ(View.Lines, (std::vector<std::string>{"\x0f"
                                                  "Can not query the server",
                                                  "-"}));
  EXPECT_EQ(Link().Sent, "PRIVMSG irc.test.local :psst\r\n") << "the message still goes out";
}

TEST_F(WindowCommands, NewWindowOpensOneDisplayWindowPerName) {
  Run(Win.get(), "/newwindow notes");
  Run(Win.get(), "/newwindow NOTES");
  // The two names differ only in case and give one entry. The kind is 4 here, where /query asked
  // for 1.
  EXPECT_EQ(Router.Opened, (std::vector<std::pair<std::string, int>>{{"notes", 4}}));
}

TEST_F(WindowCommands, DisplayShowsInTheSenderOrTheNamedWindowElseTheStatusView) {
  FakeTarget chan(Win.get(), "#a", TWindowKind::Channel);
  Run(&chan, "/display \x10hello");
  // The target after ">" is matched without regard to case, so #A reaches the window #a. A name
  // that no window has falls back to the status view, and a bare /display adds no line anywhere.
  Run(Win.get(), "/display > #A to the channel");
  Run(Win.get(), "/display > #nowhere to the status view");
  Run(Win.get(), "/display");
  EXPECT_EQ(chan.Shown, (std::vector<std::string>{"\x10hello", "to the channel"}));
  EXPECT_EQ(View.Lines, std::vector<std::string>{"to the status view"});
  EXPECT_EQ(Link().Sent, "");
}

TEST_F(WindowCommands, ServerLeavesWithAQuitAndConnectsToTheNewEntry) {
  struct Row {
    std::string Line, Entry;
  } rows[] = {
      {"/server host.domain 7000,7001", "host.domain:7000,7001"},
      {"/server host.domain", "host.domain:6667"},
      {"/server other.host:7002", "other.host:7002"},
  };
  // Each row starts from a logged-on window. A port after a blank is joined to the host with a
  // colon, a missing one becomes 6667, and an entry that already has a colon is kept as it is.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Line);
    if (!Win->FLoggedOn) {  // the connection the row before opened
      Link().Connected = true;
      Link().Events.OnConnect();
      Receive(":irc.test.local 001 me :Welcome\r\n:irc.test.local 376 me :End of MOTD\r\n");
      ASSERT_TRUE(Win->FLoggedOn);
    }
    // Holds the old link's state, since the command appends a new one to Links and the QUIT has to
    // be looked for on the old one.
    std::shared_ptr<FakeLinkState> before = Links.back();
    Run(Win.get(), r.Line);
    EXPECT_NE(before->Sent.find("QUIT :Changing servers\r\n"), std::string::npos);
    EXPECT_EQ(Win->ConnectionText, r.Entry);
    ASSERT_NE(Links.back(), before) << "a new connection is opened";
    EXPECT_EQ(Links.back()->OpenedHost, r.Entry.substr(0, r.Entry.find(':')));
  }
}

TEST_F(WindowCommands, LinksAsksTheServerAndSaysWhatComes) {
  ArrangingHost host;
  SetServerHost(&host);
  Run(Win.get(), "/links -s host.domain");
  EXPECT_EQ(Link().Sent, "LINKS host.domain\r\n");
  EXPECT_TRUE(Win->FLinksAsText);
  EXPECT_TRUE(View.Lines.empty());
  Link().Sent.clear();
  // Without -s the flag is cleared again and a loading line is shown instead. Only the first
  // argument is sent; b is dropped.
  Run(Win.get(), "/links a b");
  EXPECT_EQ(Link().Sent, "LINKS a\r\n");
  EXPECT_FALSE(Win->FLinksAsText);
  EXPECT_EQ(View.Lines, (std::vector<std::string>{"\x07Loading links...", "-"}));
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"busy", "busy"}));
  // The local host dies with this test, so the fixture's own is put back first.
  SetServerHost(&Host);
}

TEST_F(WindowCommands, TileCascadeExitAndBeepGoToTheProgram) {
  ArrangingHost host;
  SetServerHost(&host);
  Run(Win.get(), "/tile");
  Run(Win.get(), "/cascade");
  Run(Win.get(), "/beep 48");
  Run(Win.get(), "/beep x");
  Run(Win.get(), "/exit");
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"tile", "cascade", "exit"}));
  // The two /beep commands give two beeps in all, though one argument is no number. They go
  // through Prompts and so leave no entry in host.Calls.
  EXPECT_EQ(Prompts.Beeps, 2);
  EXPECT_EQ(Link().Sent, "");
  SetServerHost(&Host);
}

TEST_F(WindowCommands, AQuestionMarkSearchesTheHelpAtThePartialKeyword) {
  RecordingHelp help;
  Run(Win.get(), "/? tim");
  Run(Win.get(), "/?");
  // A bare /? still asks for help, with an empty keyword, so two entries are expected and not one.
  EXPECT_EQ(help.Keywords, (std::vector<std::string>{"tim", ""}));
  EXPECT_EQ(Link().Sent, "");
}

TEST_F(WindowCommands, SaveWritesTheOptionsToTheProfile) {
  Win->FProfileFile = "window_commands.ini";
  Win->SetRuntimeOption(&OptionsRecord::NoMsgInterrupts, true);
  Win->SetRuntimeOption(&OptionsRecord::LogOffMsg, "saved by /save");
  Run(Win.get(), "/save");
  // A separate record filled from the file, so the comparison does not look at the options the
  // window still holds in memory.
  OptionsRecord read;
  LoadOptions("window_commands.ini", read);
  EXPECT_TRUE(read.NoMsgInterrupts);
  EXPECT_EQ(read.LogOffMsg, "saved by /save");
}

TEST_F(WindowCommands, LoginOpensAConnectionFromTheProfileWithoutTheDialog) {
  TMainConnHost host;
  SetMainConnHost(&host);
  Run(Win.get(), "/login nosuch.ini");
  ASSERT_EQ(host.OwnedWindows.size(), 1u);
  // The host is a local of this test and must be unset before it goes out of scope.
  SetMainConnHost(nullptr);
}

}  // namespace
}  // namespace vemba::test
