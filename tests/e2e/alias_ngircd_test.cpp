// The alias engine against a real ngircd, with a raw client as the other
// user: an alias of the profile's alias file, the continuations of /WHO
// and /USERHOST with the replies' values, and an event line that answers
// the peer with its text kept as data.

#include "automation/engine.h"
#include "channels/childwin.h"
#include "platform/strings.h"
#include "server/servwin.h"
#include "server/servwin_commands.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// Aliases, reply continuations and event lines run in a real server window, and the tests judge
// them by what bob receives from the server. LogOn must come first, since it writes the profile
// and creates the window; JoinRoom then brings both users into the room, and Type feeds command
// lines to the window. TextsFor picks vemba's messages out of bob's lines in their order, so an
// extra or missing line shows up in the comparison. Message windows come from the router's factory
// and refer to the server window, which therefore has to outlive them.
class StatusView final : public TServerView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Text) override { Lines.push_back(Text); }
};

class AliasE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Start()) << Server.Output();
    InstallAliasEngine();
    // Works only after LogOn, as it dereferences Win. The map owns the window and the caller gets
    // a bare pointer; a second call for the same name, in whatever case, replaces the first
    // window.
    Router.Factory = [this](TServerWindow&, const std::string& Name, TWindowKind Kind, TWindowMode) {
      auto& w = Windows[AsciiLowerCase(Name)];
      w = std::make_unique<TMessageWindow>(*Win, Name, Kind);
      w->InitWindow();
      return w.get();
    };
    SetMessageRouter(&Router);
  }
  // Runs even when SetUp or LogOn failed, hence the check of Win. The router is unhooked first, so
  // no new window appears, and the message windows go before the server window they refer to. The
  // global hooks are cleared because they would outlast this test.
  void TearDown() override {
    SetMessageRouter(nullptr);
    Windows.clear();
    if (Win) ForgetServerWindow(*Win);
    Win.reset();
    ProcessMessages();
    SetAutomation(nullptr);
    SetEventHook(nullptr);
    RegisterCommandHandler("TRIGGER", nullptr);
    Server.Stop();
  }
  // A window of the profile "net.ini" whose [Main] names the files, logged
  // on as vemba, and bob as a raw client.
  void LogOn(const std::string& Aliases, const std::string& Events = "") {
    Folder.Write("my.irc", Aliases);
    Folder.Write("ev.ini", Events);
    Folder.Write("net.ini", "[Main]\r\nAliases=" + Folder.Path("my.irc") +
                                "\r\nEvents=" + Folder.Path("ev.ini") + "\r\n");
    Win = std::make_unique<TServerWindow>(Folder.Path("net.ini"), &Status);
    Win->InitServerWindow();
    // The scripts are loaded before connecting, so aliases and events are ready when the logon
    // completes. The files must be written by then.
    Win->LoadServerScripts(false);
    Win->FNick = "vemba";
    Win->FUserName = "vuser";
    Win->FRealName = "Vemba Tester";
    Win->ConnectionText = "127.0.0.1:" + std::to_string(Server.Port());
    Win->ConnectBtnClick();
    ASSERT_TRUE(WaitUntil([&] { return Win->FLoggedOn; }, 10000)) << Server.Output();
    ASSERT_TRUE(Bob.Connect(Server.Port()) && Bob.Register("bob")) << Server.Output();
  }
  void Type(const std::string& Line) { Win->ProcessCommand(Win.get(), Line); }
  // Bob joins first and waits for 366, the end of the names list. Only as a member does he see
  // vemba's JOIN, and the ":vemba!" prefix tells it from his own.
  void JoinRoom() {
    Bob.Send("JOIN #room");
    ASSERT_TRUE(Bob.WaitFor(LineContains(" 366 ")));
    Type("/JOIN #room");
    ASSERT_TRUE(Bob.WaitFor(
        [](const std::string& L) { return L.rfind(":vemba!", 0) == 0 && L.find(" JOIN ") != L.npos; }));
    // The server's answer has to reach vemba as well; the factory's entry shows that the channel
    // window exists.
    ASSERT_TRUE(WaitUntil([&] { return Windows.count("#room") > 0; }));
  }
  // The PRIVMSG texts bob got from vemba for Target, in order.
  std::vector<std::string> TextsFor(const std::string& Target) {
    std::vector<std::string> texts;
    // The blank in front and " :" behind make the target match as a whole. ":vemba!u@h PRIVMSG
    // #room :hi bob" yields "hi bob" for #room.
    const std::string marker = " PRIVMSG " + Target + " :";
    for (const std::string& l : Bob.Lines()) {
      const size_t at = l.find(marker);
      if (at != std::string::npos && l.rfind(":vemba!", 0) == 0)
        texts.push_back(l.substr(at + marker.size()));
    }
    return texts;
  }

  TNgircdFixture Server;
  TSettingsFolder Folder;
  // Declared before Win, which keeps its address, so it is destroyed after it.
  StatusView Status;
  std::unique_ptr<TServerWindow> Win;
  TRawIrcClient Bob;
  TChannelRouter Router;
  std::map<std::string, std::unique_ptr<TMessageWindow>> Windows;
};

TEST_F(AliasE2E, AliasOfTheProfilesFileSendsItsLinesWithParameters) {
  // "|" separates the lines. For "bob friend of mine", $1 is bob, $2 is friend and *2 is
  // everything from the second word on.
  LogOn("GREET:/msg $1 hello $2|/msg $1 all: *2\r\n");
  Type("/greet bob friend of mine");
  // Waits for the second line, so both are in when the texts are compared.
  ASSERT_TRUE(Bob.WaitFor(LineContains("PRIVMSG bob :all: friend of mine"), 10000)) << Server.Output();
  EXPECT_EQ(TextsFor("bob"), (std::vector<std::string>{"hello friend", "all: friend of mine"}));
}

TEST_F(AliasE2E, WhoAndUserhostContinuationsRunWithTheRepliesValues) {
  LogOn("");
  JoinRoom();
  // The part after ">" runs once for each reply, so a room of two gives two messages. The ident is
  // not compared, as its value depends on the server.
  Type("/who #room > /msg bob seen $nick as $ident");
  ASSERT_TRUE(Bob.WaitFor(LineContains("PRIVMSG bob :seen vemba as "), 10000));
  ASSERT_TRUE(Bob.WaitFor(LineContains("PRIVMSG bob :seen bob as "), 10000));
  Type("/userhost bob > /msg bob you are $nick at $address");
  std::string line;
  // The matched line is handed back so that the address can be checked apart from the nick.
  ASSERT_TRUE(Bob.WaitFor(LineContains("PRIVMSG bob :you are bob at "), 10000, &line));
  EXPECT_NE(line.find(" at 127.0.0.1"), std::string::npos) << line;
}

TEST_F(AliasE2E, OnTextAnswersThePeerAndKeepsItsTextAsData) {
  // Event1 answers room text that contains hello, with # in the answer standing for the room.
  // Event2 sends back what follows !echo, since *2 starts at the second word.
  LogOn("",
        "[Levels]\r\nEnabled=1\r\nCount=1\r\nLevel1=All\r\nAllEnabled=1\r\n"
        "[All]\r\nUserCount=1\r\nUser1=*!*@*\r\nEventCount=2\r\n"
        "Event1=ON TEXT:*hello*:#:/msg # hi $nick\r\n"
        "Event2=ON TEXT:!echo*:#:/msg # *2\r\n");
  JoinRoom();
  Bob.Send("PRIVMSG #room :well hello there");
  ASSERT_TRUE(Bob.WaitFor(LineContains("PRIVMSG #room :hi bob"), 10000)) << Server.Output();
  // A $ function, backslash codes and a QUIT would take effect if the peer's words were evaluated
  // after being inserted. They have to come back letter for letter.
  Bob.Send("PRIVMSG #room :!echo $READ /etc/hostname \\13 \\10 QUIT");
  ASSERT_TRUE(Bob.WaitFor(LineContains("PRIVMSG #room :$READ"), 10000)) << Server.Output();
  // The lines vemba sends come in order: whatever the echo added would
  // stand before the second answer.
  Bob.Send("PRIVMSG #room :hello again");
  ASSERT_TRUE(Bob.WaitFor(LineContains("PRIVMSG #room :hi bob"), 10000)) << Server.Output();
  // The whole list is compared, so a line produced by the echoed text would break it.
  EXPECT_EQ(TextsFor("#room"),
            (std::vector<std::string>{"hi bob", "$READ /etc/hostname \\13 \\10 QUIT", "hi bob"}));
  EXPECT_TRUE(Win->FLoggedOn) << "no QUIT reached the server";
}

}  // namespace
}  // namespace vemba::test
