// User levels and event files: the look-up of a user's level, loading and
// saving the file with its backup.

#include "automation/bots.h"

#include "platform/profile.h"
#include "support/settings_folder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <memory>

namespace vemba::test {
namespace {

// Builds sets of user levels, in memory with AddLevel or from a file with Load, then checks which
// level an address gets and what a save leaves on disk. The order of AddLevel calls matters,
// because a later matching level wins over an earlier one. The file tests write through the same
// settings folder they read from, so a saved set can be loaded again and its backup compared byte
// for byte. The save under failure swaps in its own write function, which is shared by the whole
// program and has to be taken out again.
void AddLevel(TEventSystemRec& Set, const std::string& Name, const std::vector<std::string>& Users,
              const std::vector<std::string>& Lines = {}) {
  auto level = std::make_unique<TBotList>(Name);
  for (const std::string& u : Users) level->UserList.Add(u);
  for (const std::string& l : Lines) level->EventList.Add(l);
  // Copied out first because the order in which arguments are evaluated is not fixed: release()
  // could empty the pointer before LevelName is read through it.
  const std::string name = level->LevelName;
  Set.Levels.AddObject(name, level.release());
}

// An empty result means that no level matched.
std::string LevelOf(const TEventSystemRec& Set, const std::string& Address, const std::string& Channel = "") {
  return GetUserLevel(Address, Channel, &Set);
}

TEST(FindUserLevel, TheLastLevelWhoseMasksMatchIsTheUsers) {
  TEventSystemRec set;
  AddLevel(set, "All", {"*!*@*"});
  AddLevel(set, "Friends", {"*!*@*"});
  AddLevel(set, "Ops", {"*!*joe@*.net"});
  AddLevel(set, "Later", {"*!*nobody@*"});
  // All, Friends and Ops match this address and Later does not, so the last match is Ops. For ann
  // the mask of Ops fails too, which leaves Friends and not All.
  EXPECT_EQ(LevelOf(set, "joe!~joe@box.example.net"), "Ops");
  EXPECT_EQ(LevelOf(set, "ann!ann@box.example.net"), "Friends");
  EXPECT_EQ(LevelOf(set, "JOE!~JOE@BOX.NET"), "Ops");  // any case
  EXPECT_EQ(GetUserLevel("joe!x@y", "", nullptr), "");
}

TEST(FindUserLevel, ChannelPartsOfAnEntry) {
  TEventSystemRec set;
  // The channels follow the mask after a colon, separated by semicolons. Without a channel in the
  // question the list does not count, so "" still gives Net, while #c is not in it and gives no
  // level. A bare # stands for every channel.
  AddLevel(set, "Net", {"*!*@*.net:#a;#B"});
  AddLevel(set, "Every", {"*!*@*.org:#"});
  // The address has colons of its own, so the mask must not be cut at the first colon; here it
  // ends before ":#six".
  AddLevel(set, "Six", {"*!*@2001:db8::1:#six"});
  struct Case {
    const char* Address;
    const char* Channel;
    const char* Level;
  } cases[] = {
      {"x!x@h.net", "#a", "Net"},         {"x!x@h.net", "#b", "Net"},  // the entry is lower-cased
      {"x!x@h.net", "", "Net"},           {"x!x@h.net", "#c", ""},       {"x!x@h.org", "#anything", "Every"},
      {"x!x@2001:db8::1", "#six", "Six"}, {"x!x@2001:db8::1", "#c", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LevelOf(set, c.Address, c.Channel), c.Level) << c.Address << " " << c.Channel;
}

TEST(FindUserLevel, AnUnknownAddressMatchesByNickOnly) {
  TEventSystemRec set;
  AddLevel(set, "Hosts", {"*!*@*.net"});
  AddLevel(set, "Nicks", {"joe!*@*"});
  // The address is passed by reference and comes back in lower case, as checked below.
  std::string address = "JOE!*@*", level;
  // The unknown host does not meet "*.net", so Hosts is passed over and the nick decides.
  EXPECT_TRUE(FindUserLevel(address, "", level, &set));
  EXPECT_EQ(level, "Nicks");
  EXPECT_EQ(address, "joe!*@*");
  EXPECT_EQ(LevelOf(set, "ann!*@*"), "");  // a "*" nick only meets a "*" nick
}

TEST(LevelNameProblem, RefusesNamesThatWouldCorruptTheFile) {
  TEventSystemRec set;
  AddLevel(set, "Friends", {});
  // A closing bracket would end a section header early, an equals sign would split a key, and a
  // leading semicolon would make a comment. The last name repeats Friends in another case.
  for (const char* bad : {"", "a]b", "a=b", ";x", "friends"})
    EXPECT_NE(LevelNameProblem(set.Levels, bad), "") << bad;
  // The same characters do no harm elsewhere: a semicolon later in the name or an opening bracket
  // is accepted.
  for (const char* good : {"Ops", "a;b", "[x", "10"})
    EXPECT_EQ(LevelNameProblem(set.Levels, good), "") << good;
}

class EventFileTest : public ::testing::Test {
 protected:
  TSettingsFolder Folder;
  TEventSystemRec Load(const std::string& Name, std::vector<std::string>* Problems = nullptr) {
    TEventSystemRec set;
    set.FileName = Folder.Path(Name);
    auto problems = LoadEventFile(set);
    // The messages are handed over only to a caller that asked for them.
    if (Problems) *Problems = problems;
    return set;
  }
};

TEST_F(EventFileTest, LoadsLevelsUsersAndEventsSkippingEmptyEntries) {
  Folder.Write("Events.INI",
               "[Levels]\nEnabled=1\nCount=2\nLevel1=All\nLevel2=Friends\nFriendsEnabled=0\n"
               "[All]\nUserCount=1\nUser1=*!*@*\nEventCount=1\nEvent1=ON JOIN:#:/say hi\n"
               "[Friends]\nUserCount=3\nUser1=*!*joe@*\nUser2=\nUser3=*!*ann@*\n");
  TEventSystemRec set = Load("Events.INI");
  EXPECT_TRUE(set.Enabled);
  // Asserted before the levels are taken by index.
  ASSERT_EQ(set.Levels.Count(), 2);
  const TBotList* all = LevelAt(set.Levels, 0);
  const TBotList* friends = LevelAt(set.Levels, 1);
  // All has no AllEnabled key, so a missing key means switched on; Friends is off because of its
  // 0.
  EXPECT_TRUE(all->Checked);
  EXPECT_FALSE(friends->Checked);
  ASSERT_EQ(all->EventList.Count(), 1);
  EXPECT_EQ(all->EventList[0], "ON JOIN:#:/say hi");
  // UserCount is 3, but User2 is empty and skipped, which leaves two users. The gap does not end
  // the reading.
  EXPECT_EQ(friends->UserList.Count(), 2);
  EXPECT_EQ(LevelNames(&set), (std::vector<std::string>{"All", "Friends"}));
}

TEST_F(EventFileTest, AMissingFileGivesAnEmptyDisabledSet) {
  TEventSystemRec set = Load("none.ini");
  EXPECT_FALSE(set.Enabled);
  EXPECT_EQ(set.Levels.Count(), 0);
}

TEST_F(EventFileTest, RefusedLevelNamesAreSkippedWithAMessage) {
  Folder.Write("e.ini",
               "[Levels]\nCount=4\nLevel1=All\nLevel2=all\nLevel3=a=b\nLevel4=Ops\n"
               "[Ops]\nUserCount=1\nUser1=*!*@ops\n");
  std::vector<std::string> problems;
  TEventSystemRec set = Load("e.ini", &problems);
  EXPECT_EQ(LevelNames(&set), (std::vector<std::string>{"All", "Ops"}));
  // One message for "all", which repeats All in another case, and one for "a=b".
  EXPECT_EQ(problems.size(), 2u);
  // Ops was the fourth entry and is now at index 1, yet its users are still found, because its
  // section goes by the level's name.
  EXPECT_EQ(LevelAt(set.Levels, 1)->UserList.Count(), 1);
}

TEST_F(EventFileTest, ASaveReadsBackAndKeepsThePreviousCopyOnlyWhenTheContentChanged) {
  TEventSystemRec set;
  set.Enabled = true;
  AddLevel(set, "All", {"*!*@*"}, {"ON JOIN:#:/say hi", "ON TEXT:*a*:#:/x"});
  AddLevel(set, "Friends", {"*!*joe@*:#a;#b"});
  // A level switched off has to survive the round trip, as the default on loading is on.
  LevelAt(set.Levels, 1)->Checked = false;
  const std::string file = Folder.Path("Mixed.Case.ini");
  TBackupSave first = SaveEventFile(file, set.Levels, set.Enabled, true);
  EXPECT_TRUE(first.Written);
  EXPECT_EQ(first.Error, "");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder.Path("Mixed.Case.bak"))));  // nothing to keep yet

  TEventSystemRec back = Load("Mixed.Case.ini");
  EXPECT_TRUE(back.Enabled);
  ASSERT_EQ(LevelNames(&back), (std::vector<std::string>{"All", "Friends"}));
  EXPECT_EQ(LevelAt(back.Levels, 0)->EventList.Count(), 2);
  EXPECT_FALSE(LevelAt(back.Levels, 1)->Checked);
  EXPECT_EQ(LevelAt(back.Levels, 1)->UserList[0], "*!*joe@*:#a;#b");

  // The same levels again: nothing is written, no backup appears.
  TBackupSave same = SaveEventFile(file, set.Levels, set.Enabled, true);
  EXPECT_TRUE(same.Unchanged);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder.Path("Mixed.Case.bak"))));

  // The file as it stands before the change, to compare with the backup.
  const std::string before = Folder.Read("Mixed.Case.ini");
  // The levels stay the same, so this shows that the set's own switch counts as content too.
  set.Enabled = false;
  EXPECT_TRUE(SaveEventFile(file, set.Levels, set.Enabled, true).Written);
  EXPECT_EQ(Folder.Read("Mixed.Case.bak"), before);  // the folder keeps the names' case
  EXPECT_FALSE(Load("Mixed.Case.ini").Enabled);
}

// Fails like a full disk: -1 with errno set, and not one byte is written.
long FailingWrite(int, const void*, unsigned long) {
  errno = ENOSPC;
  return -1;
}

TEST_F(EventFileTest, AFailedSaveLeavesTheFileAndItsBackupAsTheyWere) {
  Folder.Write("ev.ini", "[Levels]\nEnabled=0\nCount=0\n");
  Folder.Write("ev.bak", "old backup\n");
  TEventSystemRec set;
  set.Enabled = true;
  AddLevel(set, "All", {"*!*@*"});
  SetWriteFunctionForTests(FailingWrite);
  TBackupSave saved = SaveEventFile(Folder.Path("ev.ini"), set.Levels, set.Enabled, true);
  // Put back before the checks, so that no other write in the program is affected by it.
  SetWriteFunctionForTests(nullptr);
  EXPECT_FALSE(saved.Written);
  EXPECT_NE(saved.Error, "");
  EXPECT_EQ(Folder.Read("ev.ini"), "[Levels]\nEnabled=0\nCount=0\n");
  // The backup must not have been replaced by the current file before the write failed.
  EXPECT_EQ(Folder.Read("ev.bak"), "old backup\n");
}

}  // namespace
}  // namespace vemba::test
