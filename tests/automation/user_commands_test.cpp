// ADDUSER, REMUSER, CHLEVEL, ENABLE and DISABLE typed in a server window,
// on an event file of a settings folder.

#include "automation/bots.h"

#include "server/commands_fixture.h"
#include "server/servwin_commands.h"
#include "support/settings_folder.h"

#include <gmock/gmock.h>

#include <QFile>

#include <cerrno>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The command handlers get their event set through a plain function, so the fixture's set has to
// be reachable from outside the fixture. Null stands for a server window that has no event set.
TEventSystemRec* TheSet = nullptr;
TEventSystemRec* SetOfTest(TServerWindow&) { return TheSet; }

// Every test starts with the set switched off and the levels All, Friends and Friendly Ops, with
// *!*@* as the one user of All. The file numbers levels from 1, while LevelAt and Users count from
// 0, so Level2=Friends is level 1 in the tests.
class UserCommands : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    Folder.Write("events.ini",
                 "[Levels]\nEnabled=0\nCount=3\nLevel1=All\nLevel2=Friends\nLevel3=Friendly Ops\n"
                 "[All]\nUserCount=1\nUser1=*!*@*\n");
    // LoadEventFile reads the path from the record itself, so FileName must be set first.
    Set.FileName = Folder.Path("events.ini");
    LoadEventFile(Set);
    TheSet = &Set;
    InstallUserLevelCommands(SetOfTest);
  }
  void TearDown() override {
    // Command handlers are registered outside the fixture. Left in place, they would still answer
    // in later tests.
    for (const char* word : {"ADDUSER", "REMUSER", "CHLEVEL", "ENABLE", "DISABLE"})
      RegisterCommandHandler(word, nullptr);
    TheSet = nullptr;
    CommandTest::TearDown();
  }
  // Runs Line in the server window and gives the status lines it showed.
  std::vector<std::string> Type(const std::string& Line) {
    // Lines of earlier commands must go, since the tests compare the whole list.
    View.Lines.clear();
    Run(Win.get(), Line);
    return View.Lines;
  }
  // The file as the next reader sees it.
  TEventSystemRec Reload() {
    // Reading into a fresh record checks what was saved, not what Set holds in memory.
    TEventSystemRec back;
    back.FileName = Set.FileName;
    LoadEventFile(back);
    return back;
  }
  std::vector<std::string> Users(const TEventSystemRec& S, int Level) {
    std::vector<std::string> users;
    const TBotList* level = LevelAt(S.Levels, Level);
    for (int i = 0; i < level->UserList.Count(); ++i) users.push_back(level->UserList[i]);
    return users;
  }
  bool BackupExists() const { return QFile::exists(QString::fromStdString(Folder.Path("events.bak"))); }

  TSettingsFolder Folder;
  TEventSystemRec Set;
};

TEST_F(UserCommands, AddUserAddsTheMaskToEveryMatchingLevelAndSavesWithABackup) {
  const std::string before = Folder.Read("events.ini");
  EXPECT_THAT(Type("/adduser friend joe!~joe@1.2.3.4 3"),
              ElementsAre("\x07joe (*!*@1.2.3.4) has been added to Friends",
                          "\x07joe (*!*@1.2.3.4) has been added to Friendly Ops", "-"));
  TEventSystemRec back = Reload();
  EXPECT_THAT(Users(back, 1), ElementsAre("*!*@1.2.3.4"));
  EXPECT_THAT(Users(back, 2), ElementsAre("*!*@1.2.3.4"));
  EXPECT_EQ(Folder.Read("events.bak"), before);
  // The address fits a mask in all three levels, and the last of them is the answer.
  EXPECT_EQ(GetUserLevel("zed!z@1.2.3.4", "", &back), "Friendly Ops");

  // Again: found, and the file is not rewritten.
  const std::string saved = Folder.Read("events.ini");
  // "friends" no longer matches Friendly Ops. The other ident makes no difference, because mode 3
  // drops it and yields the mask already stored. Had this saved again, events.bak would now hold
  // the joe entry.
  EXPECT_THAT(Type("/ADDUSER friends JOE!x@1.2.3.4 3"),
              ElementsAre("\x07JOE (*!*@1.2.3.4) found in level Friends", "-"));
  EXPECT_EQ(Folder.Read("events.ini"), saved);
  EXPECT_EQ(Folder.Read("events.bak"), before);
}

TEST_F(UserCommands, QuietAddUserShowsNothing) {
  // The switch works in either case, and a comma separates several level names. Quiet silences the
  // status lines, not the save.
  EXPECT_THAT(Type("/adduser -Q friend,all joe!~joe@1.2.3.4 3"), IsEmpty());
  EXPECT_THAT(Users(Reload(), 0), ElementsAre("*!*@*", "*!*@1.2.3.4"));
  EXPECT_TRUE(BackupExists());
}

TEST_F(UserCommands, RefusedAndIncompleteCommandsChangeNothing) {
  // Numbers outside 0 to 5 and text that is not wholly a number get different messages, while
  // missing arguments or an unknown level show nothing at all. A level that matches but lacks the
  // entry still yields the closing "-".
  struct Case {
    const char* Line;
    std::vector<std::string> Shown;
  } cases[] = {
      {"/adduser friend joe!u@h 6", {"\x0fMask mode out of range [0..5]: 6", "-"}},
      {"/adduser friend joe!u@h -1", {"\x0fMask mode out of range [0..5]: -1", "-"}},
      {"/adduser friend joe!u@h x", {"\x0fInvalid mask mode [0..5]: x", "-"}},
      {"/remuser friend joe!u@h 2x", {"\x0fInvalid mask mode [0..5]: 2x", "-"}},
      {"/adduser friend joe!u@h", {}},
      {"/adduser -q friend", {}},
      {"/adduser nosuchlevel joe!u@h 1", {}},
      {"/remuser friend joe!u@h 1", {"-"}},  // not there: passed over in silence
      {"/chlevel friend ops", {}},
  };
  const std::string before = Folder.Read("events.ini");
  for (const Case& c : cases) {
    EXPECT_EQ(Type(c.Line), c.Shown) << c.Line;
    EXPECT_EQ(Folder.Read("events.ini"), before) << c.Line;
  }
  // Checked once for all the cases: a single save would have left a backup, and a single lookup
  // would have sent a WHOIS.
  EXPECT_FALSE(BackupExists());
  EXPECT_EQ(Link().Sent, "");
}

TEST_F(UserCommands, RemUserTakesTheEntryOutOfTheMatchingLevels) {
  Type("/adduser -q friend joe!~joe@1.2.3.4 3");
  // The ident differs from the one added, yet mode 3 gives the same mask. Only Friends matches, so
  // the entry in Friendly Ops must survive.
  EXPECT_THAT(Type("/remuser friends joe!other@1.2.3.4 3"),
              ElementsAre("\x07joe (*!*@1.2.3.4) has been removed from Friends", "-"));
  TEventSystemRec back = Reload();
  EXPECT_THAT(Users(back, 1), IsEmpty());
  EXPECT_THAT(Users(back, 2), ElementsAre("*!*@1.2.3.4"));
}

TEST_F(UserCommands, EnableAndDisableSwitchTheSetOrItsLevels) {
  // Without a level name the command switches the whole set. The literal is split after \x07
  // because the E that follows is a hex digit and would be read as part of the escape.
  EXPECT_THAT(Type("/enable"), ElementsAre("\x07"
                                           "Events have been Enabled",
                                           "-"));
  EXPECT_TRUE(Reload().Enabled);
  EXPECT_THAT(Type("/disable fri"), ElementsAre("\x07"
                                                "Event level Friends has been Disabled",
                                                "\x07"
                                                "Event level Friendly Ops has been Disabled",
                                                "-"));
  TEventSystemRec back = Reload();
  // The file says nothing about single levels, and All was not named, so it counts as switched on.
  EXPECT_TRUE(LevelAt(back.Levels, 0)->Checked);
  EXPECT_FALSE(LevelAt(back.Levels, 1)->Checked);
  EXPECT_FALSE(LevelAt(back.Levels, 2)->Checked);
  // A name is searched as NAME*, so "ops" does not find Friendly Ops. The leading asterisk in the
  // next command does.
  EXPECT_THAT(Type("/enable ops"), ElementsAre("\x0f"
                                               "Event level OPS* was not found.",
                                               "-"));
  EXPECT_THAT(Type("/enable *ops"), ElementsAre("\x07"
                                                "Event level Friendly Ops has been Enabled",
                                                "-"));
  EXPECT_THAT(Type("/disable -q"), IsEmpty());
  EXPECT_FALSE(Reload().Enabled);
  // Switching off what is off rewrites nothing.
  const std::string saved = Folder.Read("events.ini");
  Type("/disable");
  EXPECT_EQ(Folder.Read("events.ini"), saved);
}

TEST_F(UserCommands, ABareNickIsLookedUpAndTheCommandComesBackWithItsAddress) {
  Type("/adduser -q friend joe 1");
  // With no "!" or "@" to build a mask from, the command has to wait for the server's answer.
  EXPECT_EQ(Link().Sent, "WHOIS joe\r\n");
  // 311 carries the user and host, and 318 ends the reply.
  Receive(
      ":irc.test.local 311 me joe u host.example.com * :Joe\r\n"
      ":irc.test.local 318 me joe :End of WHOIS list\r\n");
  ASSERT_EQ(Auto.Runs.size(), 1u);
  // The rerun is recorded here, not carried out. Its body still holds the variables, and their
  // values travel beside it in Vars.
  EXPECT_THAT(Auto.Runs[0].Body, ElementsAre("/ADDUSER -q friend $nick $+ ! $+ $ident $+ @ $+ $address 1"));
  ASSERT_NE(Auto.Runs[0].Vars.Value("address"), nullptr);
  EXPECT_EQ(*Auto.Runs[0].Vars.Value("address"), "host.example.com");
}

// Stands in for the write function and fails the way a full disk does, with -1 and errno set.
long FullDisk(int, const void*, unsigned long) {
  errno = ENOSPC;
  return -1;
}

TEST_F(UserCommands, AFailedSaveIsReportedAndLeavesTheFile) {
  const std::string before = Folder.Read("events.ini");
  SetWriteFunctionForTests(FullDisk);
  const std::vector<std::string> shown = Type("/enable");
  // The real writer is put back before any check, as a failing ASSERT would return at once and
  // leave the failing one to later tests.
  SetWriteFunctionForTests(nullptr);
  ASSERT_EQ(shown.size(), 4u);
  // The backup is written before the event file, so its failure stops the save while events.ini is
  // still whole.
  EXPECT_EQ(shown[2], "\x0fUnable to maintain backup file: " + Folder.Path("events.bak"));
  EXPECT_EQ(Folder.Read("events.ini"), before);
  EXPECT_FALSE(BackupExists());
}

TEST_F(UserCommands, NothingHappensWithoutAnEventSet) {
  // The handlers are already installed and ask for the set at each command, so clearing it now
  // takes effect. The bare nick shows that the set is checked before any WHOIS goes out.
  TheSet = nullptr;
  EXPECT_THAT(Type("/enable"), IsEmpty());
  EXPECT_THAT(Type("/adduser friend joe 1"), IsEmpty());
  EXPECT_EQ(Link().Sent, "");
}

}  // namespace
}  // namespace vemba::test
