// Alias files: the line format, the look-up, the shared sets with their
// holders, and saves that never lose the old file or its backup.

#include "automation/alias_files.h"

#include "engine_fixture.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

namespace vemba::test {
namespace {

// Follows alias text from a single line, through the look-up in a list, to sets loaded from files
// and saved again. The line and look-up tests work on values in memory; the file tests use a
// settings folder and read message boxes from Prompts. Loaded sets and the replaced rename
// function are shared by the whole program, so the fixture's TearDown resets both after each test.
TEST(AliasLine, NameBodyAndWrittenForm) {
  // The name ends at the first blank or colon, is put in upper case, and a run of further colons
  // and blanks is skipped, as in "Mixed::: :/a b ". Body parts lose their leading blanks but keep
  // trailing ones, and empty or blank parts vanish: "/say x||  |" leaves one line.
  struct Case {
    std::string Line;
    std::string Name;
    std::vector<std::string> Body;
    std::string Written;
  } cases[] = {
      {"greet  :/msg $1 hi|  /me waves", "GREET", {"/msg $1 hi", "/me waves"}, "GREET:/msg $1 hi|/me waves"},
      {"OPS /mode # +o $1", "OPS", {"/mode # +o $1"}, "OPS:/mode # +o $1"},
      {"note:;comment|/say x||  |", "NOTE", {";comment", "/say x"}, "NOTE:;comment|/say x"},
      {"empty:", "EMPTY", {}, "EMPTY:"},
      {"Mixed::: :/a b ", "MIXED", {"/a b "}, "MIXED:/a b "},
  };
  for (const Case& c : cases) {
    TAlias alias;
    ASSERT_TRUE(ParseAliasLine(c.Line, alias)) << c.Line;
    EXPECT_EQ(alias.Name, c.Name);
    EXPECT_EQ(alias.Body, c.Body) << c.Line;
    EXPECT_EQ(FormatAliasLine(alias), c.Written);
  }
  TAlias alias;
  // A line without a name is refused, while a name without a body is accepted above.
  EXPECT_FALSE(ParseAliasLine(":nameless", alias));
  EXPECT_FALSE(ParseAliasLine("", alias));
}

TEST(FindAlias, AnyCaseWithoutCommentLines) {
  TAliasList list;
  list.push_back({"ONLYNOTE", {";note"}});
  list.push_back({"TWO", {"/a", ";b", "/c"}});
  // Two aliases may have the same name; the first one in the list is found.
  list.push_back({"TWO", {"/second"}});
  std::vector<std::string> body;
  // An alias of comments only is still found, with an empty body, so the caller has to look at the
  // result and not at the body.
  EXPECT_TRUE(FindAlias(&list, "onlynote", body));
  EXPECT_TRUE(body.empty());
  EXPECT_TRUE(FindAlias(&list, "Two", body));
  EXPECT_EQ(body, (std::vector<std::string>{"/a", "/c"}));
  EXPECT_FALSE(FindAlias(&list, "none", body));
  EXPECT_FALSE(FindAlias(nullptr, "TWO", body));
}

class AliasFileTest : public ::testing::Test {
 protected:
  ScriptedPrompts Prompts;
  TSettingsFolder Folder;
  // Runs even when an assertion ends a test early, so a failing rename or a held set cannot reach
  // the next test.
  void TearDown() override {
    SetRenameFunctionForTests(nullptr);
    FreeAliasSets();
  }
};

TEST_F(AliasFileTest, LoadByExtension) {
  Folder.Write("a.vaf", "one:/x\r\ntwo:/y\r\n");
  Folder.Write("a.ini", "one:/x\r\n");
  Folder.Write("a.txt", "one:/x\r\n");
  TAliasSystemRec rec;
  rec.FileName = Folder.Path("a.vaf");
  LoadAliasFile(rec);
  EXPECT_EQ(rec.Aliases.size(), 2u);
  rec.FileName = Folder.Path("a.ini");
  LoadAliasFile(rec);
  // The record still held two aliases from the first load, so this shows that a refused file
  // empties the list.
  EXPECT_TRUE(rec.Aliases.empty());
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Sorry, importing of mirc ini files is not supported");
  rec.FileName = Folder.Path("a.txt");
  LoadAliasFile(rec);
  EXPECT_TRUE(rec.Aliases.empty());
  EXPECT_EQ(Prompts.Boxes.size(), 1u) << "no message for an unknown extension";
  // The upper-case extension gets the "not found" message and not the silence of an unknown one,
  // so extensions match in any case.
  rec.FileName = Folder.Path("Missing.IRC");
  LoadAliasFile(rec);
  ASSERT_EQ(Prompts.Boxes.size(), 2u);
  EXPECT_EQ(Prompts.Boxes[1].Text, "Alias file: " + Folder.Path("Missing.IRC") + " not found.");
}

TEST_F(AliasFileTest, SetsAreSharedByFileNameInAnyCaseAndKeepTheNameAsGiven) {
  Folder.Write("Mine.irc", "a:/x\r\n");
  const std::string name = Folder.Path("Mine.irc");
  AcquireAliasSet(name, false);
  // The file changes behind the set's back, so the number of aliases tells whether it was read
  // again.
  Folder.Write("Mine.irc", "a:/x\r\nb:/y\r\n");
  std::string other = name;
  // The file name "Mine.irc" has 8 characters, so only the name changes case and not the folder.
  other.replace(other.size() - 8, 8, "MINE.IRC");
  AcquireAliasSet(other, false);
  const TAliasSystemRec* rec = FindAliasSetRecord(name);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->RefCount, 2);
  EXPECT_EQ(rec->FileName, name) << "the path keeps its case";
  EXPECT_EQ(rec->Aliases.size(), 1u) << "an existing set is not read again";
  AcquireAliasSet(name, true);
  EXPECT_EQ(FindAliasSet(name)->size(), 2u) << "Reload reads it again";
  // Three acquisitions need three releases, under either spelling. The set stays until the last
  // one, and a fourth release finds nothing and returns false.
  EXPECT_TRUE(ReleaseAliasSet(name));
  EXPECT_TRUE(ReleaseAliasSet(name));
  EXPECT_NE(FindAliasSet(name), nullptr);
  EXPECT_TRUE(ReleaseAliasSet(other));
  EXPECT_EQ(FindAliasSet(name), nullptr);
  EXPECT_FALSE(ReleaseAliasSet(name));
}

TEST_F(AliasFileTest, SaveKeepsTheBackupAsThePreviousGoodCopy) {
  const std::string file = Folder.Path("x.vaf");
  Folder.Write("x.vaf", "OLD:/old\r\n");
  TAliasList list{{"NEW", {"/a", "/b"}}};
  ASSERT_TRUE(SaveAliasFile(file, list, true));
  EXPECT_EQ(Folder.Read("x.vaf"), "NEW:/a|/b\r\n");
  EXPECT_EQ(Folder.Read("x.bak"), "OLD:/old\r\n");
  // The same content again changes nothing: the backup stays the old copy.
  ASSERT_TRUE(SaveAliasFile(file, list, true));
  // A save that moved the file regardless would have put NEW here and lost the older copy.
  EXPECT_EQ(Folder.Read("x.bak"), "OLD:/old\r\n");
  EXPECT_TRUE(Prompts.Boxes.empty());
}

// The alias file's own rename fails (a full disk); the backup's goes
// through, so the save has to put the backup back.
int FailingRename(const char* From, const char* To) {
  const std::string to = To;
  // The length is checked first because size() - 4 would wrap round for a shorter name.
  if (to.size() > 4 && to.compare(to.size() - 4, 4, ".vaf") == 0) {
    errno = ENOSPC;
    return -1;
  }
  return ::rename(From, To);
}

TEST_F(AliasFileTest, FailedSaveLeavesTheFileAndItsBackupAndSaysSo) {
  const std::string file = Folder.Path("x.vaf");
  Folder.Write("x.vaf", "CUR:/current\r\n");
  Folder.Write("x.bak", "PREV:/previous\r\n");
  SetRenameFunctionForTests(FailingRename);
  EXPECT_FALSE(SaveAliasFile(file, {{"NEW", {"/new"}}}, true));
  SetRenameFunctionForTests(nullptr);
  EXPECT_EQ(Folder.Read("x.vaf"), "CUR:/current\r\n");
  // Had the backup step been left in place, this would hold CUR and the older copy would be gone.
  EXPECT_EQ(Folder.Read("x.bak"), "PREV:/previous\r\n");
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Unable to write file: " + file);
}

}  // namespace
}  // namespace vemba::test
