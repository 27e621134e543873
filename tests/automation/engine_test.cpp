// The installed alias engine: the sets a window holds, the switch after an
// editor saved, aliases run through the interpreter, the look-up
// continuations with the replies' values, TRIGGER and the window events.

#include "automation/engine.h"

#include "engine_fixture.h"
#include "foundation/addrmask.h"
#include "foundation/utils.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

using Lines = std::vector<std::string>;

// Each window that looks the set up adds one reference to the same record. The fixture's window
// holds one already, so the look-up through the second window makes two.
TEST_F(AliasEngineTest, TwoWindowsShareOneSetThatGoesWithTheLast) {
  Aliases("HI:/quote hi\r\n");
  RecordingView otherView;
  auto other = MakeTestServerWindow(otherView, "irc.test.local");
  other->FAliasFile = Win->FAliasFile;
  ASSERT_NE(GetAliasSet(*other), nullptr);
  const TAliasSystemRec* rec = FindAliasSetRecord(Win->FAliasFile);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->RefCount, 2);
  other.reset();
  // The record is looked up afresh instead of through rec, because rec would dangle if the release
  // had dropped the record.
  ASSERT_NE(FindAliasSetRecord(Win->FAliasFile), nullptr);
  EXPECT_EQ(FindAliasSetRecord(Win->FAliasFile)->RefCount, 1);
  // The path is copied first, since Win->FAliasFile goes away with the window.
  const std::string file = Win->FAliasFile;
  Win.reset();
  EXPECT_EQ(FindAliasSetRecord(file), nullptr);
}

TEST_F(AliasEngineTest, SwitchAliasFileMovesTheProfilesWindowsAndReadsTheFileOnce) {
  const std::string profile = Folder.Path("net.ini");
  Folder.Write("net.ini", "[Main]\r\n");
  Folder.Write("old.irc", "A:/quote old\r\n");
  Folder.Write("New.irc", "A:/quote new\r\n");
  RecordingView v1, v2;
  auto w1 = MakeTestServerWindow(v1, "x");
  auto w2 = MakeTestServerWindow(v2, "x");
  // The profile path is what ties a window to the switch, so both windows get the same one. Each
  // then looks up old.irc, so the switch has two references to move.
  w1->FProfileFile = w2->FProfileFile = profile;
  w1->FAliasFile = w2->FAliasFile = Folder.Path("old.irc");
  GetAliasSet(*w1);
  GetAliasSet(*w2);
  SwitchAliasFile(profile, Folder.Path("old.irc"), Folder.Path("New.irc"));
  EXPECT_EQ(w1->FAliasFile, Folder.Path("New.irc"));
  EXPECT_EQ(w2->FAliasFile, Folder.Path("New.irc"));
  EXPECT_EQ(FindAliasSetRecord(Folder.Path("old.irc")), nullptr);
  // The record is found under "new.irc" although the windows hold "New.irc": the look-up ignores
  // case, while the stored path keeps it.
  ASSERT_NE(FindAliasSetRecord(Folder.Path("new.irc")), nullptr);
  EXPECT_EQ(FindAliasSetRecord(Folder.Path("new.irc"))->RefCount, 2);
  // The cache is dropped so that the value comes from the file as written and not from memory.
  ResetProfileCache();
  std::string written;
  GetPrivateProfileString("Main", "Aliases", "", written, 512, profile);
  EXPECT_EQ(written, Folder.Path("New.irc")) << "the path keeps its case";
  Lines body;
  // The name is asked for as "a" but defined as "A", so alias names match without regard to case.
  // The body shows that the new file was read and not the old one.
  ASSERT_TRUE(AliasEngine().FindAlias(*w1, "a", body));
  EXPECT_EQ(body, Lines{"/quote new"});
}

TEST_F(AliasEngineTest, FirstStartSeedsAnEmptyDefaultAliasFileAndSaysNothing) {
  std::string seeded = "aliases.irc";
  // Completes the bare name in place to the full default path, the one missing file that is
  // created silently.
  QualifyFileName("", seeded);
  Win->FAliasFile = seeded;
  Lines body;
  EXPECT_FALSE(AliasEngine().FindAlias(*Win, "JOIN", body));
  EXPECT_TRUE(Prompts.Boxes.empty());
  EXPECT_EQ(ReadFileBytes(seeded), "");
  // Any other missing file is reported.
  Win->FAliasFile = Folder.Path("gone.irc");
  // The result is false as before, so only the message box tells a missing file from an empty one.
  EXPECT_FALSE(AliasEngine().FindAlias(*Win, "JOIN", body));
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Alias file: " + Folder.Path("gone.irc") + " not found.");
}

TEST_F(AliasEngineTest, AliasFromTheFileRunsWithItsParameters) {
  LogOn();
  Aliases("GREET  :/msg $1 hi $2|  /msg $1 *2\r\n");
  // $1 is "bob" and $2 the single word "how", while *2 is everything from the second word on, "how
  // are you". The bar splits the body into two commands, and the blanks before the colon and after
  // the bar are dropped.
  Command("/greet bob how are you");
  EXPECT_EQ(Sent(), (Lines{"PRIVMSG bob :hi how", "PRIVMSG bob :how are you"}));
}

TEST_F(AliasEngineTest, FunctionKeyAliasRunsAsTheSlashCommand) {
  LogOn();
  Aliases("CSF5:/quote key pressed\r\n");
  Lines body;
  // The key's name is built as C for Ctrl, S for Shift and then the key, giving "CSF5" whichever
  // way the modifiers are combined.
  EXPECT_TRUE(AliasEngine().FindAlias(
      *Win, FunctionKeyAliasName(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier), body));
  EXPECT_EQ(body, Lines{"/quote key pressed"});
}

TEST_F(AliasEngineTest, WhoContinuationRunsOncePerReplyLineWithItsValues) {
  LogOn();
  Command("/who #a > /quote SEEN $nick $ident $address");
  EXPECT_EQ(Sent(), Lines{"WHO #a"});
  // In a 352 line the user and host come right after the channel, and the nick follows the server.
  // The first line thus gives $ident "uone", $address "h1.example" and $nick "bob". The closing
  // 315 line runs nothing.
  Receive(
      ":irc.test.local 352 me #a uone h1.example irc.test.local bob H :0 Bob\r\n"
      ":irc.test.local 352 me #a utwo h2.example irc.test.local carol H :0 Carol\r\n"
      ":irc.test.local 315 me #a :End of WHO list\r\n");
  EXPECT_EQ(Sent(), (Lines{"SEEN bob uone h1.example", "SEEN carol utwo h2.example"}));
}

TEST_F(AliasEngineTest, UserhostContinuationGetsTheReplyFields) {
  LogOn();
  Command("/userhost bob > /quote UH $nick $ident $address $port $domain");
  EXPECT_EQ(Sent(), Lines{"USERHOST bob"});
  Receive(":irc.test.local 302 me :bob=+ident@host.example.org\r\n");
  // The reply's "+" is not part of $ident. The host is split at its first dot, so
  // "host.example.org" gives $port "host" and $domain "example.org".
  EXPECT_EQ(Sent(), Lines{"UH bob ident host.example.org host example.org"});
}

TEST_F(AliasEngineTest, OptionListWithABareNickAddsTheMaskOnceTheWhoisIsIn) {
  LogOn();
  struct Case {
    const char* Command;
    // A pointer to member lets one loop check a different option list for each command.
    TOptionList OptionsRecord::*List;
  } cases[] = {{"/ignore", &OptionsRecord::IgnoreList},
               {"/protect", &OptionsRecord::ProtectList},
               {"/autoop", &OptionsRecord::AutoOpList}};
  for (const Case& c : cases) {
    // A nick alone is not enough to build a mask, so the command sends only a WHOIS and waits. The
    // 311 line then brings user and host.
    Command(std::string(c.Command) + " bob 2");
    EXPECT_EQ(Sent(), Lines{"WHOIS bob"}) << c.Command;
    Receive(
        ":irc.test.local 311 me bob buser host.example.org * :Bob\r\n"
        ":irc.test.local 318 me bob :End of WHOIS list\r\n");
    const TOptionList& list = Win->RuntimeOptions().*c.List;
    // The list is a pointer that can be unset, so it is checked before Count() is called through
    // it.
    ASSERT_TRUE(list) << c.Command;
    ASSERT_EQ(list->Count(), 1) << c.Command;
    EXPECT_EQ((*list)[0], MakeAddressMask(TBanMethod(2), "bob!buser@host.example.org")) << c.Command;
  }
}

TEST_F(AliasEngineTest, LookupAddressRunsTheContinuationForItsTarget) {
  LogOn();
  Win->LookupAddress("bob", "/WHOIS", "/quote GOT # $nick $+ ! $+ $ident $+ @ $+ $address", "#chan");
  EXPECT_EQ(Sent(), Lines{"WHOIS bob"});
  Receive(":irc.test.local 311 me bob u h.example * :Bob\r\n:irc.test.local 318 me bob :End\r\n");
  EXPECT_EQ(Sent(), Lines{"GOT #chan bob!u@h.example"});
  View.Lines.clear();
  // Without a nick there is nothing to ask the server, so the call shows its message and neither
  // sends a WHOIS nor runs the continuation.
  Win->LookupAddress("", "/WHOIS", "/quote x", "#chan");
  EXPECT_TRUE(View.Has("\x0fUnable to process address lookup-No Nickname supplied"));
  EXPECT_TRUE(Sent().empty());
}

// An engine whose events answer from a table, the rest as installed.
class TableEngine final : public TAliasEngine {
 public:
  std::map<std::string, std::string> Events;
  std::vector<TEventQuery> Queries;
  // The query is recorded before the look-up, so events without an entry show up in Queries too.
  // Command is written only on a hit.
  bool MatchEvent(TServerWindow&, const TEventQuery& Query, std::string& Command) override {
    Queries.push_back(Query);
    auto it = Events.find(Query.EventName);
    if (it == Events.end()) return false;
    Command = it->second;
    return true;
  }
  // The variables each run started with.
  std::vector<TCommandVariables> Seen;
  // Vars is copied before the call because the base method receives it by non-const reference and
  // could change it.
  bool ExpandAlias(TServerWindow& Server, TCommandSender Sender, const std::vector<std::string>& Body,
                   const std::string& TargetName, TCommandVariables& Vars) override {
    Seen.push_back(Vars);
    return TAliasEngine::ExpandAlias(Server, Sender, Body, TargetName, Vars);
  }
};

class EngineEventTest : public AliasEngineTest {
 protected:
  void SetUp() override {
    AliasEngineTest::SetUp();
    // The table engine is in place before the logon, so events raised from then on are answered by
    // it.
    SetAutomation(&Engine);
    LogOn();
  }
  void TearDown() override {
    // The channel window was built on *Win and so must go first. Both go while Engine, a member of
    // the fixture, still exists.
    Channel.reset();
    Win.reset();
    AliasEngineTest::TearDown();
  }
  // Opening a second channel destroys the first, so a returned reference holds only until the next
  // call or TearDown.
  TMessageWindow& OpenChannel(const std::string& Name) {
    Channel = std::make_unique<TMessageWindow>(*Win, Name, TWindowKind::Channel);
    Channel->InitWindow();
    return *Channel;
  }
  TableEngine Engine;
  std::unique_ptr<TMessageWindow> Channel;
};

TEST_F(EngineEventTest, WindowEventRunsItsLinesWithTheHappeningsValues) {
  TMessageWindow& w = OpenChannel("#a");
  Engine.Events["ON TEXT"] = "/quote SAY # $nick $address $0 $x:-";
  // The pair "x==1" gives $x the value "1", and $0 is the event's text. The closing ":-" is cut
  // off before sending and comes back as Show -1.
  TEventResult r = FireWindowEvent(w, "ON TEXT", "bob", "u@h", "", {"x==1"}, "hello there");
  EXPECT_TRUE(r.Matched);
  EXPECT_EQ(r.Show, -1);
  EXPECT_EQ(Sent(), Lines{"SAY #a bob u@h hello there 1"});
  ASSERT_EQ(Engine.Queries.size(), 1u);
  EXPECT_EQ(Engine.Queries[0].SenderMask, "bob!u@h");
  EXPECT_EQ(Engine.Queries[0].Channel, "#a");
  EXPECT_TRUE(Engine.Queries[0].IsChannel);
}

TEST_F(EngineEventTest, TriggerRaisesTheEventInTheNamedWindowWithItsVariables) {
  OpenChannel("#a");
  Engine.Events["ON JOIN"] = "/quote J # $nick $address $x $y $0";
  // The words after the event name are window, nick, address and variables, the last separated by
  // bars. What remains is the event text, $0.
  Command("/trigger on join #a bob joe@h x=1|y=2 hello");
  EXPECT_EQ(Sent(), Lines{"J #a bob joe@h 1 2 hello"});
  // Without such a window the server window raises it.
  Engine.Events["ON NOTIFY"] = "/quote N $nick $address";
  // The event may be named without "ON" and is still looked up as "ON NOTIFY". A "-" fills the
  // place of the variables.
  Command("/trigger NOTIFY irc.test.local bob b@h -");
  EXPECT_EQ(Sent(), Lines{"N bob b@h"});
}

TEST_F(EngineEventTest, BanOfANickWithoutAddressRunsOnceTheWhoisIsIn) {
  OpenChannel("#a");
  Command("/ban #a dave 2");
  EXPECT_EQ(Sent(), Lines{"WHOIS dave"});
  Receive(":irc.test.local 311 me dave du dave.example * :Dave\r\n:irc.test.local 318 me dave :End\r\n");
  // Sent() hands lines over once, so the result is kept for both checks.
  const Lines sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  // The channel window's MODE lines end with the blank after their last mask.
  EXPECT_EQ(sent[0], "MODE #a +b " + MakeAddressMask(TBanMethod(2), "dave!du@dave.example") + " ");
}

TEST_F(EngineEventTest, PeersTextStaysDataInAnEventLine) {
  TMessageWindow& w = OpenChannel("#a");
  Engine.Events["ON TEXT"] = "/msg # *2";
  // The event text is put in after the line was read, so "$READ" and "\\13" within it go out as
  // plain characters. *2 leaves out the first word, "!echo".
  FireWindowEvent(w, "ON TEXT", "peer", "p@h", "", {}, "!echo $READ /etc/hostname \\13 \\10 QUIT");
  EXPECT_EQ(Sent(), Lines{"PRIVMSG #a :$READ /etc/hostname \\13 \\10 QUIT"});
  // The text is cut at its line break. Otherwise "QUIT :bye" would reach the server as a command
  // of its own.
  FireWindowEvent(w, "ON TEXT", "peer", "p@h", "", {}, "!echo hi\r\nQUIT :bye");
  EXPECT_EQ(Sent(), Lines{"PRIVMSG #a :hi"});
}

TEST_F(EngineEventTest, TheSuffixSettlesTheDefaultOnlyPastTwoCharactersEvenWithoutLines) {
  TMessageWindow& w = OpenChannel("#a");
  struct Case {
    const char* Command;
    int Show;
    Lines Sent;
  };
  // A suffix counts only at the very end: ":+x" stays in the text and gives Show 0. Lines that
  // send nothing, such as a comment or a lone bar, still settle Show by their suffix.
  const Case cases[] = {
      {"/quote A:+", 1, {"A"}},
      {"/quote B:-", -1, {"B"}},
      {"/quote C :+x", 0, {"C :+x"}},
      {";only a comment:-", -1, {}},
      {"|:+", 1, {}},
  };
  for (const Case& c : cases) {
    Engine.Events["ON TEXT"] = c.Command;
    const TEventResult r = FireWindowEvent(w, "ON TEXT", "bob", "u@h", "", {}, "hi");
    EXPECT_TRUE(r.Matched) << c.Command;
    EXPECT_EQ(r.Show, c.Show) << c.Command;
    EXPECT_EQ(Sent(), c.Sent) << c.Command;
  }
  for (const char* two : {":+", ":-"}) {
    Engine.Events["ON TEXT"] = two;
    EXPECT_EQ(FireWindowEvent(w, "ON TEXT", "bob", "u@h", "", {}, "hi").Show, 0)
        << two << " alone is no suffix";
    // Discards whatever the two-character command sent, since only Show matters here.
    Sent();
  }
  Engine.Events.clear();
  EXPECT_FALSE(FireWindowEvent(w, "ON TEXT", "bob", "u@h", "", {}, "hi").Matched);
}

TEST_F(EngineEventTest, ANickChangesPairsComeFirstThenTheWindowsVariables) {
  TMessageWindow& w = OpenChannel("#a");
  Engine.Events["ON NICK"] = "/quote N $OldNick $NewNick";
  // Runs made before this event are dropped, so that Seen[0] is the one under test.
  Engine.Seen.clear();
  FireWindowEvent(w, "ON NICK", "old", "u@h", "", {"OldNick=old", "NewNick==new"}, "");
  EXPECT_EQ(Sent(), Lines{"N old new"});
  ASSERT_EQ(Engine.Seen.size(), 1u);
  // The variables are compared in order, not just by content. The event's own pairs stand first,
  // with "=" and "==" both accepted as separator, and the window's values follow.
  EXPECT_EQ(Engine.Seen[0],
            (TCommandVariables{
                {"OldNick", "old"}, {"NewNick", "new"}, {"#", "#a"}, {"nick", "old"}, {"address", "u@h"}}))
      << "no \"0\" without an event text";
}

}  // namespace
}  // namespace vemba::test
