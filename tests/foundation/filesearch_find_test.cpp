// Searching a folder tree for the first file of a name: the order of the
// walk, the match rules, the links it keeps out of, and one search at a time.

#include "foundation/filesearch.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace vemba::test {
namespace {

namespace fs = std::filesystem;

class FileTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
  std::string Root() const { return Dir.path().toStdString(); }
  void Put(const std::string& Name) {
    const fs::path path = fs::path(Root()) / Name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  std::string Find(const std::string& Name, std::string* FoundName = nullptr) {
    std::string folder;
    if (!FindFileInTree(Name, Root(), folder, FoundName)) return "-";
    return folder.substr(Root().size());
  }
  QTemporaryDir Dir;
};

TEST_F(FileTreeTest, FindsTheFolderOfTheFirstMatchDepthFirst) {
  Put("top.wav");
  Put("a/one.wav");
  Put("a/deep/two.wav");
  Put("b/two.wav");
  Put("a/deep/top.wav");
  struct Case {
    const char* Name;
    const char* Folder;  // below the root; "-" when none
  } cases[] = {
      {"top.wav", ""},                        // the folder's own files before any subfolder
      {"one.wav", "/a"},  {"ONE.WAV", "/a"},  // case ignored
      {"o?e.*", "/a"},                        // wildcards
      {"three.wav", "-"}, {"a", "-"},         // a folder is no match
      {"", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.Name), c.Folder) << c.Name;
  // two.wav is in a/deep and in b: either subtree may come first, but the
  // first one walked is searched whole before the next.
  const std::string two = Find("two.wav");
  EXPECT_TRUE(two == "/a/deep" || two == "/b") << two;
}

TEST_F(FileTreeTest, GivesTheNameAsTheDiskSpellsIt) {
  Put("sub/Mixed.Wav");
  std::string name;
  EXPECT_EQ(Find("mixed.wav", &name), "/sub");
  EXPECT_EQ(name, "Mixed.Wav");
}

TEST_F(FileTreeTest, KeepsOutOfLinkedFoldersAndLoops) {
  Put("real/here.wav");
  fs::create_directory_symlink(Root(), fs::path(Root()) / "real" / "loop");
  fs::create_directory_symlink("/etc", fs::path(Root()) / "etc");
  EXPECT_EQ(Find("passwd"), "-");
  EXPECT_EQ(Find("here.wav"), "/real");
  EXPECT_EQ(Find("nothing"), "-");  // ends in spite of the loop
}

TEST_F(FileTreeTest, OneSearchAtATime) {
  Put("f.wav");
  // A look-up started while a reported search runs (from its own report)
  // fails at once.
  std::string inner = "unset";
  TWhereIsReport report;
  report.Line = [&](const std::string&) {
    if (inner == "unset") inner = Find("f.wav");
    return true;
  };
  EXPECT_EQ(WhereIsSearch(report, "f.wav", Root(), true, false, false), 1);
  EXPECT_EQ(inner, "-");
  EXPECT_FALSE(FileSearchRunning());
  EXPECT_EQ(Find("f.wav"), "");
  std::string folder;
  EXPECT_FALSE(FindFileInTree("f.wav", Root() + "/missing", folder));
}

}  // namespace
}  // namespace vemba::test
