// The shared folder searches: Windows' wildcard rules, the first folder
// holding a file, the reported search with its flags, symlinked folders
// left alone, and one search at a time.

#include "foundation/filesearch.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vemba::test {
namespace {

// "*.*" stands for a name with or without a dot, and a closing ".*" may match nothing, so
// "notes.*" finds "notes". The mask must fit the entire name, which is why "*.txt" refuses
// a.txt.bak.
TEST(FileMask, WindowsWildcardRules) {
  struct Case {
    const char* Mask;
    const char* Name;
    bool Match;
  } cases[] = {
      {"*.*", "readme", true},       {"*.*", "a.b.c", true},        {"*", "x", true},
      {"*.txt", "A.TXT", true},      {"*.txt", "a.txt.bak", false}, {"?.txt", "ab.txt", false},
      {"read*", "README.md", true},  {"notes.*", "notes", true},    {"notes.*", "notes.doc", true},
      {"*.doc", "notes.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesFileMask(c.Mask, c.Name), c.Match) << c.Mask << " " << c.Name;
}

// Each test gets its own small tree on disk, and the counts expected below depend on it: one text
// file at the top and three .wav files in folders beneath.
class FileSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = Dir.path().toStdString();
    // Parents are listed before their children, since mkdir creates one level at a time.
    for (const char* d : {"/a", "/a/b", "/c", "/elsewhere"}) ::mkdir((Root + d).c_str(), 0755);
    WriteFileBytes(Root + "/top.txt", "t");
    WriteFileBytes(Root + "/a/b/deep.wav", "w");
    WriteFileBytes(Root + "/c/other.wav", "w");
    WriteFileBytes(Root + "/elsewhere/far.wav", "f");
    // A folder symlink back up (a loop) and one to a folder beside.
    ::symlink(Root.c_str(), (Root + "/a/loop").c_str());
  }
  // Runs a search and collects its report lines. The search's own return value goes out through
  // Count, because the lines can mix folders, matches and a closing dash.
  std::vector<std::string> Search(const std::string& Name, bool First, bool NoSub, bool Quiet,
                                  int* Count = nullptr) {
    std::vector<std::string> lines;
    TWhereIsReport r;
    r.Line = [&](const std::string& L) {
      lines.push_back(L);
      return true;
    };
    const int n = WhereIsSearch(r, Name, Root, First, NoSub, Quiet);
    if (Count) *Count = n;
    return lines;
  }
  QTemporaryDir Dir;
  std::string Root;
};

TEST_F(FileSearchTest, FindFileInTreeGivesTheFirstFolderDepthFirst) {
  std::string found;
  ASSERT_TRUE(FindFileInTree("deep.wav", Root, found));
  EXPECT_EQ(found, Root + "/a/b");
  ASSERT_TRUE(FindFileInTree("TOP.TXT", Root, found));
  EXPECT_EQ(found, Root);
  EXPECT_FALSE(FindFileInTree("b", Root, found));  // folders are not files
  EXPECT_FALSE(FindFileInTree("missing.wav", Root, found));
}

// Quiet leaves just the "Found: " lines, so lines and matches both number 3. With NoSub the root
// alone is searched, and it holds no .wav file.
TEST_F(FileSearchTest, WhereIsReportsFoldersAndMatchesWithItsFlags) {
  int n = 0;
  std::vector<std::string> lines = Search("*.wav", false, false, true, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  for (const std::string& l : lines) EXPECT_EQ(l.rfind("Found: ", 0), 0u) << l;
  lines = Search("*.wav", true, false, true, &n);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(lines.size(), 1u);
  lines = Search("*.wav", false, true, false, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"Searching: " + Root, "-"}));
  lines = Search("top.txt", false, false, false, &n);
  // Only the opening lines are fixed: the root's own files are reported before its subfolders.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Searching: " + Root);
  EXPECT_EQ(lines[1], "Found: " + Root + "/top.txt");
  EXPECT_EQ(lines[2], "-");
}

// Entering the link would report top.txt again under /a/loop/. That the search returns at all is
// part of the test.
TEST_F(FileSearchTest, ASymlinkedFolderIsNotEnteredSoALoopEnds) {
  std::vector<std::string> lines = Search("*.*", false, false, false);
  for (const std::string& l : lines) EXPECT_EQ(l.find("/loop/"), std::string::npos) << l;
}

TEST_F(FileSearchTest, TheReaderGoingStopsTheSearch) {
  std::vector<std::string> lines;
  TWhereIsReport r;
  int left = 2;
  r.Line = [&](const std::string& L) {
    lines.push_back(L);
    return true;
  };
  // True for the first question and false from the second on, as left goes from 2 to 1 to 0. The
  // check below sets an upper bound, not an exact count.
  r.Alive = [&] { return --left > 0; };
  WhereIsSearch(r, "*.*", Root, false, false, false);
  EXPECT_LE(lines.size(), 3u) << ::testing::PrintToString(lines);
}

TEST_F(FileSearchTest, OneSearchAtATime) {
  int inner = 0;
  // Starts as true, so the check at the end also fails if the report was never called.
  bool innerFound = true;
  TWhereIsReport r;
  r.Line = [&](const std::string&) {
    // The nested searches run once, on the first line, while the outer one is still going. The
    // look-up fails although top.txt exists, and the reported search gives -1, distinct from 0 for
    // no match.
    if (inner++ == 0) {
      std::string f;
      innerFound = FindFileInTree("top.txt", Root, f);
      EXPECT_EQ(WhereIsSearch({}, "*.*", Root, false, false, true), -1);
      EXPECT_TRUE(FileSearchRunning());
    }
    return true;
  };
  WhereIsSearch(r, "*.*", Root, false, false, false);
  EXPECT_FALSE(innerFound);
  // The outer search must give up its claim when it ends, so the look-up refused before succeeds
  // now.
  EXPECT_FALSE(FileSearchRunning());
  std::string f;
  EXPECT_TRUE(FindFileInTree("top.txt", Root, f));
}

}  // namespace
}  // namespace vemba::test
