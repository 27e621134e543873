/*
 * Checks the routines that read and write profile (INI) files, together with the path and list
 * helpers they lean on. The tests put raw bytes into files in the program folder and read them
 * back through the profile routines, or write through those routines and look at the raw bytes.
 * Profile contents are cached for the whole process, so the fixture resets the cache before and
 * after each test and deletes the files.
 */
#include "foundation/utils.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vemba {
namespace {

// Writes past the profile routines, so nothing here tells the cache about the change. A test that
// replaces a file already read has to reset the cache itself.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Returns the bytes on disk and not the cached view. A file that cannot be opened gives an empty
// string.
std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class UtilsProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProfileCache(); }
  void TearDown() override {
    // Both spellings of the server list are removed, as they are two separate files on a
    // case-sensitive file system.
    for (const char* f : {"list.ini", "servers.ini", "SERVERS.INI", "wrap.ini"})
      ::unlink((ProgramFolder() + f).c_str());
    ResetProfileCache();
  }
};

// Only a '/' marks a name as already placed. "C:a.log" and "back\slash.log" therefore still get
// the folder in front, while "sub/a.log" stays as it is. An empty folder means the program folder.
TEST_F(UtilsProfileTest, QualifyFileNamePlacesBareNamesOnly) {
  struct Case {
    std::string Folder, Name, Expect;
  };
  for (const Case& c : std::vector<Case>{
           {"", "events.ini", ProgramFolder() + "events.ini"},
           {"/logs", "a.log", "/logs/a.log"},
           {"/logs/", "a.log", "/logs/a.log"},
           {"/logs", "/x/a.log", "/x/a.log"},
           {"/logs", "sub/a.log", "sub/a.log"},
           {"/logs", "C:a.log", "/logs/C:a.log"},
           {"/logs", "back\\slash.log", "/logs/back\\slash.log"},
           {"rel", "a", "rel/a"},
       }) {
    std::string name = c.Name;
    QualifyFileName(c.Folder, name);
    EXPECT_EQ(name, c.Expect) << c.Folder << " + " << c.Name;
  }
}

TEST_F(UtilsProfileTest, MakeIniPathReplacesTheProgramExtension) {
  EXPECT_EQ(MakeIniPath(), ProgramFolder() + "VEMBA32.INI");
}

TEST_F(UtilsProfileTest, CopyStringsReplacesLinesAndLeavesObjects) {
  struct Thing : TObject {};
  Thing thing;
  TStringList source, dest;
  source.AddObject("one", &thing);
  source.Add("two");
  dest.Add("old");
  CopyStrings(source, dest);
  EXPECT_EQ(dest.ToVector(), (std::vector<std::string>{"one", "two"}));
  // The first source line carries an object, and the copy must not take that pointer along.
  EXPECT_EQ(dest.Objects(0), nullptr);
  // Clearing the target before reading the source would lose both lines here.
  CopyStrings(dest, dest);
  EXPECT_EQ(dest.ToVector(), (std::vector<std::string>{"one", "two"})) << "a list copied onto itself";
}

// Count decides which keys are asked for, from 1 up to Count. In Gaps the absent key 2 leaves an
// empty line, so later entries keep their positions, and key 4 is never reached. In Padded the key
// "01" is not the key "1", so the first line is empty. Of two equal keys the first wins.
TEST_F(UtilsProfileTest, ReadIniListHonoursCountWithGaps) {
  std::string file = ProgramFolder() + "list.ini";
  struct Case {
    std::string Section;
    std::vector<std::string> Expect;
  };
  Put(file,
      "[Gaps]\nCount=3\n1=first\n3=\"third\"\n4=beyond count\n"
      "[Zero]\nCount=0\n1=x\n"
      "[Negative]\nCount=-2\n1=x\n"
      "[Word]\nCount=many\n1=x\n"
      "[Hex]\nCount=0x2\n1=a\n2=b\n"
      "[Padded]\ncount = 2\n01=zero-padded\n2=two\n"
      "[Dups]\nCount=1\n1=first\n1=second\n");
  for (const Case& c : std::vector<Case>{
           {"Gaps", {"first", "", "third"}},
           {"Zero", {}},
           {"Negative", {}},
           {"Word", {}},
           {"Missing", {}},
           {"Hex", {"a", "b"}},
           {"Padded", {"", "two"}},
           {"Dups", {"first"}},
       }) {
    TStringList list;
    // The old line has to disappear even when the section is absent or its count is unusable.
    list.Add("stale");
    ReadIniList(file, c.Section, list);
    EXPECT_EQ(list.ToVector(), c.Expect) << c.Section;
  }

  TStringList none;
  none.Add("stale");
  ReadIniList(ProgramFolder() + "no-such-file.ini", "Gaps", none);
  EXPECT_EQ(none.Count(), 0);
}

// A count of two billion must not become that many lines. The list stops at 100000 at most, and
// the entries that do exist are still read.
TEST_F(UtilsProfileTest, ReadIniListBoundsADamagedCount) {
  std::string file = ProgramFolder() + "list.ini";
  Put(file, "[L]\nCount=2000000000\n1=only\n");
  TStringList list;
  ReadIniList(file, "L", list);
  ASSERT_GT(list.Count(), 0);
  EXPECT_LE(list.Count(), 100000);
  EXPECT_EQ(list[0], "only");
}

TEST_F(UtilsProfileTest, LoadNetworkListFindsServersIniInAnyCase) {
  for (const char* name : {"servers.ini", "SERVERS.INI"}) {
    // SetUp resets the cache only once, and the second pass looks for the list under another file
    // name.
    ResetProfileCache();
    Put(ProgramFolder() + name, "[networks]\nCount=2\n1=EFnet\n2=Undernet\n");
    TStringList list;
    LoadNetworkList(list);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"EFnet", "Undernet"})) << name;
    ::unlink((ProgramFolder() + name).c_str());
  }
  TStringList empty;
  empty.Add("stale");
  // The last file has just been deleted and the cache is not reset, so the earlier networks must
  // not come back from memory.
  LoadNetworkList(empty);
  EXPECT_EQ(empty.Count(), 0);
}

// Reads and writes have different limits: a read returns at most 79 characters, while a write
// stores up to 80. The value of 100 characters is therefore stored as 80 and read back as 79.
TEST_F(UtilsProfileTest, ProfileWrappersKeepToTheirBuffers) {
  std::string file = ProgramFolder() + "wrap.ini";
  const std::string v100(100, 'v'), k100 = std::string(80, 'k') + "tail-of-key";
  Put(file, "[S]\nlong=" + v100 + "\nexact=" + std::string(79, 'e') + "\n");

  EXPECT_EQ(ReadProfileString(file, "S", "long", ""), std::string(79, 'v'));
  EXPECT_EQ(ReadProfileString(file, "S", "exact", ""), std::string(79, 'e'));
  EXPECT_EQ(ReadProfileString(file, "S", "none", std::string(90, 'd')), std::string(79, 'd'));
  EXPECT_EQ(ReadProfileString(file, "S", "none", "dflt"), "dflt");

  WriteProfileString(file, "S", k100, v100);
  EXPECT_NE(Get(file).find(std::string(80, 'k') + "=" + std::string(80, 'v') + "\n"), std::string::npos)
      << "key and value are cut to 80 characters";
  EXPECT_EQ(ReadProfileString(file, "S", k100, ""), std::string(79, 'v'))
      << "the long key is cut the same way on the read";

  WriteProfileString(file, "Other", "a=b", "x");  // a key no line can hold
  WriteProfileString(file, "Other", "k", "v=1;c");
  // Section and key are found whatever their case, and the '=' and ';' inside the value survive.
  EXPECT_EQ(ReadProfileString(file, "other", "K", ""), "v=1;c");
  EraseProfileSection(file, "OTHER");
  EXPECT_EQ(ReadProfileString(file, "Other", "k", "gone"), "gone");
  // Erasing one section must leave the other one in the same file readable.
  EXPECT_EQ(ReadProfileString(file, "S", "exact", ""), std::string(79, 'e'));
}

}  // namespace
}  // namespace vemba
