/*
 * Checks the reading and rewriting of INI files on real files. Put and Get go straight to the
 * disk, while the profile functions and TIniFile go through one shared cache, so a test can change
 * a file behind the cache or compare what the cache says with what the file holds. A rewrite makes
 * a temporary file, syncs it and renames it over the old one; hooks for the last two steps let
 * tests count, order or fail them. Cache and hooks outlive a test, so the fixture resets them.
 */
#include "platform/profile.h"

#include "platform/paths.h"
#include "platform/strings.h"

#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vemba {
namespace {

class ProfileTest : public ::testing::Test {
 protected:
  QTemporaryDir Dir;

  void SetUp() override {
    ResetProfileCache();
    SetRenameFunctionForTests(nullptr);
  }
  // Runs after a failed ASSERT too, so a test that ends early leaves no hook behind for the next
  // one.
  void TearDown() override {
    SetRenameFunctionForTests(nullptr);
    SetSyncFunctionForTests(nullptr);
    ResetProfileCache();
  }

  std::string Path(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }

  // Truncates in place, so an existing file keeps its inode. The stream closes on return, and the
  // bytes are then there for any reader.
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // A missing file reads as empty text, so a test that needs the difference has to ask for the
  // file itself.
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The result for a missing file lies outside the 07777 mask, so it cannot pass for a mode.
  static unsigned ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFu;
  }
  // Names starting with a dot are listed too, so a hidden temporary file would show. The order is
  // the folder's own and not sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(Dir.path().toStdString().c_str())) {
      while (dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
      ::closedir(d);
    }
    return names;
  }
  // The default is a text no sample file holds, which tells a missing key from an empty value.
  static std::string Read(const std::string& file, const std::string& section, const std::string& key) {
    std::string v;
    GetPrivateProfileString(section, key, "<default>", v, 4096, file);
    return v;
  }
};

const char* const SampleFile =
    "; leading comment\n"
    "orphan=before any section\n"
    "[General]\n"
    "Nick = Tolva \n"
    "nick=second wins never\n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Mismatch=\"x'\n"
    "Lone=\"\n"
    "\tTabbed\t=\tv\t\n"
    "Empty=\n"
    "Eq=a=b;c\n"
    "junk line without equals\n"
    ";Commented=1\n"
    "  [ Spaced Section ]  \n"
    "Key=in spaced\n"
    "[general]\n"
    "Later=hidden by the first section\n";

TEST_F(ProfileTest, ReadsWithTheWindowsRules) {
  std::string file = Path("rules.ini");
  Put(file, SampleFile);
  struct Case {
    const char* Section;
    const char* Key;
    const char* Expect;
  };
  // A value is trimmed first and then loses one matching pair of quotes, so blanks inside the
  // quotes stay and a lone or mismatched quote stays as text. Only the first = splits a line:
  // "Eq=a=b;c" gives "a=b;c". Section and key names in the request are trimmed as well.
  for (const Case& c : std::vector<Case>{
           {"General", "Nick", "Tolva"},
           {"GENERAL", "NICK", "Tolva"},  // first match, any case
           {"general", "Quoted", "  spaced  "},
           {"General", "Single", "x"},
           {"General", "Mismatch", "\"x'"},
           {"General", "Lone", "\""},
           {"General", "Tabbed", "v"},
           {"General", "Empty", ""},
           {"General", "Eq", "a=b;c"},
           {"General", "junk line without equals", "<default>"},
           {"General", ";Commented", "<default>"},
           {"General", "Commented", "<default>"},
           {"General", "Later", "<default>"},  // second [general] is never read
           {"spaced section", "key", "in spaced"},
           {" Spaced Section ", " Key ", "in spaced"},
           {"", "orphan", "<default>"},
           {"Missing", "Nick", "<default>"},
       })
    EXPECT_EQ(Read(file, c.Section, c.Key), c.Expect) << c.Section << "/" << c.Key;
}

TEST_F(ProfileTest, RewriteKeepsEveryOtherLineAsItStands) {
  std::string file = Path("keep.ini");
  Put(file,
      "; settings\r\n"
      "[A]\r\n"
      "x = 1\r\n"
      "junk\r\n"
      "X=shadowed\r\n"
      "\r\n"
      "; about B\r\n"
      "[B]\r\n"
      "y=2\r\n");
  // The first match in any case is rewritten: "x = 1" becomes "x=10", with the file's spelling of
  // the key and no blanks, and the later X stays shadowed.
  ASSERT_TRUE(WritePrivateProfileString("a", "X", "10", file));
  // A new key goes after the last line of its section that is not blank, so the gap before the
  // next section stays.
  ASSERT_TRUE(WritePrivateProfileString("A", "z", "new", file));
  // A new section goes to the end after a blank line, with the line breaks the file already uses.
  ASSERT_TRUE(WritePrivateProfileString("C", "k", "v", file));
  EXPECT_EQ(Get(file),
            "; settings\r\n"
            "[A]\r\n"
            "x=10\r\n"
            "junk\r\n"
            "X=shadowed\r\n"
            "z=new\r\n"
            "\r\n"
            "; about B\r\n"
            "[B]\r\n"
            "y=2\r\n"
            "\r\n"
            "[C]\r\n"
            "k=v\r\n");
}

TEST_F(ProfileTest, WrittenValuesReadBackAsWritten) {
  std::string file = Path("round.ini");
  // Reading trims blanks and strips a pair of quotes, so values such as " lead" or "'single'" come
  // back whole only if the write guards them.
  for (const std::string& v :
       std::vector<std::string>{"a=b;c", "; not a comment", "=", " lead", "trail\t", "\"quoted\"", "'single'",
                                "\"", "", "x\"y'", "\xC4\xE4 bytes \xFF"}) {
    ASSERT_TRUE(WritePrivateProfileString("S", "K", v, file)) << v;
    EXPECT_EQ(Read(file, "S", "K"), v);
    // Without the reset the cache could answer, and a value spoilt in the file would go unseen.
    ResetProfileCache();
    EXPECT_EQ(Read(file, "S", "K"), v) << "read back from the file";
  }
}

TEST_F(ProfileTest, ALineBreakInAWriteCannotAddALine) {
  std::string file = Path("inject.ini");
  ASSERT_TRUE(WritePrivateProfileString("S", "Nick", "bob\r\n[Evil]\nPw=1", file));
  // Section, key and value are each cut at their first line break, so this writes K=v into [S].
  ASSERT_TRUE(WritePrivateProfileString("S\n[T]", "K\nX", "v", file));
  EXPECT_EQ(Read(file, "S", "Nick"), "bob");
  EXPECT_EQ(Read(file, "Evil", "Pw"), "<default>");
  EXPECT_EQ(Read(file, "S", "K"), "v");
  EXPECT_EQ(Get(file), "[S]\nNick=bob\nK=v\n");
}

TEST_F(ProfileTest, KeysNoLineCouldHoldAreRefused) {
  std::string file = Path("refuse.ini");
  // Each of these would read back as something else: "a=b" as key a, ";x" as a comment, "[x" as
  // the start of a section line, and blanks as no key at all.
  for (const char* key : {"", "  ", "a=b", ";x", "[x"})
    EXPECT_FALSE(WritePrivateProfileString("S", key, "v", file)) << key;
  EXPECT_FALSE(WritePrivateProfileString("a]b", "k", "v", file));
  EXPECT_EQ(::access(file.c_str(), F_OK), -1) << "nothing was written";
}

TEST_F(ProfileTest, DeleteKeyAndEraseSection) {
  std::string file = Path("erase.ini");
  Put(file, "[A]\nk=1\nother=2\nK=3\n[b]\nx=1\n;c\n[A]\nk=4\n[C]\ny=1\n");
  // Both k=1 and K=3 go, but k=4 stays, because a key is looked for in the first section of that
  // name alone.
  ASSERT_TRUE(DeletePrivateProfileKey("a", "K", file));
  EXPECT_EQ(Get(file), "[A]\nother=2\n[b]\nx=1\n;c\n[A]\nk=4\n[C]\ny=1\n");
  // Erasing, unlike deleting a key, takes every section of that name; the comment inside [b]
  // stays.
  ASSERT_TRUE(ErasePrivateProfileSection("A", file));
  EXPECT_EQ(Get(file), "[b]\nx=1\n;c\n[C]\ny=1\n");
  // Nothing to remove counts as success and leaves the file as it is.
  EXPECT_TRUE(ErasePrivateProfileSection("missing", file));
  EXPECT_TRUE(DeletePrivateProfileKey("b", "missing", file));
  EXPECT_EQ(Get(file), "[b]\nx=1\n;c\n[C]\ny=1\n");
}

TEST_F(ProfileTest, ProfileIntRules) {
  std::string file = Path("int.ini");
  Put(file,
      "[N]\nplain=42\nneg=-7\nlead=12abc\nword=abc\nempty=\nspaced=  9  \nquoted=\"5\"\n"
      "hex=0x10\nbig=4294967297\n");
  struct Case {
    const char* Key;
    int Expect;
  };
  // Digits are read up to the first other character, so "12abc" is 12 and "0x10" is 0. A word
  // gives 0, while an empty value gives the default. 4294967297 is 2^32 + 1 and wraps to 1.
  for (const Case& c : std::vector<Case>{{"plain", 42},
                                         {"neg", -7},
                                         {"lead", 12},
                                         {"word", 0},
                                         {"empty", 99},
                                         {"spaced", 9},
                                         {"quoted", 5},
                                         {"hex", 0},
                                         {"big", 1},
                                         {"missing", 99}})
    EXPECT_EQ(GetPrivateProfileInt("N", c.Key, 99, file), c.Expect) << c.Key;
}

TEST_F(ProfileTest, BufferSizeCutsTheValue) {
  std::string file = Path("size.ini");
  Put(file, "[S]\nk=abcdef\n");
  std::string v;
  // The size counts a closing zero, so 4 leaves room for three characters. The result is the
  // length after the cut, and a default is cut the same way.
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", v, 4, file), 3);
  EXPECT_EQ(v, "abc");
  EXPECT_EQ(GetPrivateProfileString("S", "none", "defaultlong", v, 5, file), 4);
  EXPECT_EQ(v, "defa");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", v, 0, file), 0);
  EXPECT_EQ(v, "");
}

TEST_F(ProfileTest, IniFileConversions) {
  std::string file = Path("conv.ini");
  Put(file,
      "[V]\ndec=-12\ndollar=$1F\nhex=0x1f\nminus=-$10\nall=$FFFFFFFF\ntrail=5 \nmix=5x\nhuge=2147483648\n"
      "low=-2147483648\nzero=0\nbool=7\nno=\nyes=true\n");
  // Here the whole value must be a number, so "5x" gives the default where GetPrivateProfileInt
  // would read 5. Hex may fill all 32 bits, which makes $FFFFFFFF -1, but decimal 2147483648 is
  // one past the range and gives the default.
  TIniFile ini(file);
  struct Case {
    const char* Key;
    int Int;
    bool Bool;
  };
  // Values trimmed by the read: "trail=5 " is 5.
  for (const Case& c : std::vector<Case>{{"dec", -12, true},
                                         {"dollar", 31, true},
                                         {"hex", 31, true},
                                         {"minus", -16, true},
                                         {"all", -1, true},
                                         {"trail", 5, true},
                                         {"mix", -100, true},
                                         {"huge", -100, true},
                                         {"low", INT32_MIN, true},
                                         {"zero", 0, false},
                                         {"bool", 7, true},
                                         {"no", -100, true},
                                         {"yes", -100, true},
                                         {"missing", -100, true}}) {
    EXPECT_EQ(ini.ReadInteger("V", c.Key, -100), c.Int) << c.Key;
    // Any number but 0 is true. Text that is no number gives the default, here true, so even "no"
    // reads as true.
    EXPECT_EQ(ini.ReadBool("V", c.Key, true), c.Bool) << c.Key;
  }
  EXPECT_FALSE(ini.ReadBool("V", "missing", false));

  ini.WriteInteger("W", "i", -5);
  ini.WriteBool("W", "t", true);
  ini.WriteBool("W", "f", false);
  EXPECT_EQ(ini.ReadString("W", "i", ""), "-5");
  EXPECT_EQ(ini.ReadString("W", "t", ""), "1");
  EXPECT_EQ(ini.ReadString("W", "f", ""), "0");
}

TEST_F(ProfileTest, IniFileListsSectionsAndKeys) {
  std::string file = Path("lists.ini");
  Put(file, "[One]\nb=2\na=1\nB=dup\nnoeq\n[two]\n[ONE]\nc=3\n[Empty]\n");
  TIniFile ini(file);
  TStringList l;
  // Left in on purpose: each read must empty the list before it fills it.
  l.Add("stale");
  ini.ReadSections(l);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"One", "two", "Empty"}));
  // "B=dup" repeats b and "noeq" holds no key, so neither is listed, and c sits in the second
  // section of that name, which is not read.
  ini.ReadSection("one", l);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"b", "a"}));
  ini.ReadSectionValues("ONE", l);
  EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"b=2", "a=1"}));
  EXPECT_TRUE(ini.SectionExists("empty"));
  EXPECT_FALSE(ini.SectionExists("three"));
  EXPECT_TRUE(ini.ValueExists("one", "A"));
  EXPECT_FALSE(ini.ValueExists("one", "c"));
  // Takes "B=dup" along with "b=2", as the final text shows.
  ini.DeleteKey("One", "b");
  ini.EraseSection("two");
  EXPECT_EQ(Get(file), "[One]\na=1\nnoeq\n[ONE]\nc=3\n[Empty]\n");
}

TEST_F(ProfileTest, EveryReaderSeesAWriteAtOnce) {
  // Bare names resolve to the program's folder for objects and functions alike.
  TIniFile first("shared.ini"), second("shared.ini");
  // This read meets a file that does not exist yet; if each object kept its own copy, the read
  // after the write would still say "none".
  EXPECT_EQ(second.ReadString("S", "k", "none"), "none");
  first.WriteString("S", "k", "one");
  EXPECT_EQ(second.ReadString("S", "k", ""), "one");
  std::string v;
  GetPrivateProfileString("s", "K", "", v, 80, "shared.ini");
  EXPECT_EQ(v, "one");
  WritePrivateProfileString("S", "k", "two", "shared.ini");
  EXPECT_EQ(first.ReadString("S", "k", ""), "two");
  EXPECT_EQ(Get(ProgramFolder() + "shared.ini"), "[S]\nk=two\n");
}

TEST_F(ProfileTest, ABareNameFindsTheFileWhateverItsCase) {
  Put(ProgramFolder() + "servers.ini", "[NETWORKS]\nCount=1\n1=EFnet\n");
  EXPECT_EQ(Read("SERVERS.INI", "networks", "1"), "EFnet");
  // The write must go to the file found under its other spelling, or a second file would appear
  // beside it.
  WritePrivateProfileString("NETWORKS", "2", "IRCnet", "SERVERS.INI");
  EXPECT_EQ(Get(ProgramFolder() + "servers.ini"), "[NETWORKS]\nCount=1\n1=EFnet\n2=IRCnet\n");
  EXPECT_EQ(::access((ProgramFolder() + "SERVERS.INI").c_str(), F_OK), -1);
}

TEST_F(ProfileTest, AnEditBehindTheCacheIsSeenAndKept) {
  std::string file = Path("edited.ini");
  struct Edit {
    const char* Name;
    void (*Apply)(const std::string& file);
  };
  // Each edit leaves one sign of change for the cache to notice: the size, the time, or the file's
  // inode.
  const std::vector<Edit> edits = {
      {"in place, new size", [](const std::string& f) { Put(f, "[S]\nuser=edited by hand\n"); }},
      {"in place, same size, later time",
       [](const std::string& f) {
         struct stat before;
         ::stat(f.c_str(), &before);
         Put(f, "[S]\nuser=2\n");
         timespec times[2] = {before.st_atim, before.st_mtim};
         // Two quick writes can carry the same time stamp, so the time is moved on by a full
         // second.
         times[1].tv_sec += 1;
         ::utimensat(AT_FDCWD, f.c_str(), times, 0);
       }},
      {"replaced by a new file, same size and time",
       [](const std::string& f) {
         struct stat before;
         ::stat(f.c_str(), &before);
         std::string tmp = f + ".new";
         Put(tmp, "[S]\nuser=3\n");
         // The new file takes over the old one's times, which leaves the inode as the only
         // difference.
         timespec times[2] = {before.st_atim, before.st_mtim};
         ::utimensat(AT_FDCWD, tmp.c_str(), times, 0);
         // Keep the old inode alive so the new file cannot reuse its number.
         std::string keep = f + ".old";
         ::link(f.c_str(), keep.c_str());
         ::rename(tmp.c_str(), f.c_str());
       }},
  };
  for (const Edit& e : edits) {
    Put(file, "[S]\nuser=1\n");
    // The reset and the read after it put user=1 into the cache, so that the edit really happens
    // behind it.
    ResetProfileCache();
    EXPECT_EQ(Read(file, "S", "user"), "1");
    e.Apply(file);
    std::string edited = Get(file);
    // The expected value is cut from the edited bytes: "[S]\nuser=2\n" gives "2\n" after the =,
    // and pop_back drops the line break.
    std::string expectValue = edited.substr(edited.find('=') + 1);
    expectValue.pop_back();
    EXPECT_EQ(Read(file, "S", "user"), expectValue) << e.Name;
    ASSERT_TRUE(WritePrivateProfileString("S", "program", "x", file));
    EXPECT_EQ(Get(file), edited + "program=x\n") << e.Name << ": the hand edit survives the write";
    ::unlink((file + ".old").c_str());
  }
}

TEST_F(ProfileTest, RewritesLeaveNoTemporaryFiles) {
  std::string file = Path("atomic.ini");
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(WritePrivateProfileString("S", "k" + std::to_string(i % 3), "v", file));
  ASSERT_TRUE(DeletePrivateProfileKey("S", "k1", file));
  ASSERT_TRUE(ErasePrivateProfileSection("S", file));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"atomic.ini"}));
}

// What the sync and rename hooks saw, in order.
std::vector<std::string>& SyncSteps() {
  // The hooks capture nothing, so what they see has to go to static storage.
  static std::vector<std::string> steps;
  return steps;
}

TEST_F(ProfileTest, TheRewriteSyncsTheWholeNewFileBeforeTheRename) {
  const std::string file = Path("sync.ini");
  Put(file, "[S]\nk=old\n");
  SyncSteps().clear();
  SetSyncFunctionForTests([](int Fd) {
    // The temporary file holds the whole new text when it is synced.
    std::string bytes(64, '\0');
    // pread leaves the file offset alone, so looking at the text does not disturb the writer.
    const ssize_t n = ::pread(Fd, bytes.data(), bytes.size(), 0);
    SyncSteps().push_back("sync " + bytes.substr(0, n > 0 ? size_t(n) : 0));
    return ::fsync(Fd);
  });
  SetRenameFunctionForTests([](const char* From, const char* To) {
    SyncSteps().push_back("rename");
    return ::rename(From, To);
  });
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "new", file));
  // The order matters: renamed before its sync, the new name could stand for an empty or partial
  // file after a crash.
  EXPECT_EQ(SyncSteps(), (std::vector<std::string>{"sync [S]\nk=new\n", "rename"}));

  // A sync that fails (an I/O error) fails the write; the old file stays.
  SetSyncFunctionForTests([](int) {
    errno = EIO;
    return -1;
  });
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "newer", file));
  SetSyncFunctionForTests(nullptr);
  SetRenameFunctionForTests(nullptr);
  EXPECT_EQ(Get(file), "[S]\nk=new\n");
  // The cache must not keep "newer" either, since that text did not reach the file.
  EXPECT_EQ(Read(file, "S", "k"), "new");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"sync.ini"})) << "no temporary file is left behind";
}

TEST_F(ProfileTest, AFailedRenameLeavesTheOldFileAndCacheIntact) {
  std::string file = Path("fail.ini");
  Put(file, "[S]\nk=old\n");
  // Fills the cache first, so that a failed write leaking into it would show below.
  EXPECT_EQ(Read(file, "S", "k"), "old");
  SetRenameFunctionForTests([](const char*, const char*) {
    errno = EXDEV;
    return -1;
  });
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", file));
  // Erasing goes through the same rename, so it fails with it.
  EXPECT_FALSE(ErasePrivateProfileSection("S", file));
  SetRenameFunctionForTests(nullptr);
  EXPECT_EQ(Get(file), "[S]\nk=old\n");
  EXPECT_EQ(Read(file, "S", "k"), "old") << "the cache holds what the file holds";
  EXPECT_EQ(Entries(), (std::vector<std::string>{"fail.ini"}));
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "new", file));
  EXPECT_EQ(Get(file), "[S]\nk=new\n");
}

// Renames onto each file name, counted by the rewrite's rename step.
std::map<std::string, int> RenamesOnto;
// Counts by the part after the last slash of the target, since the temporary file's name does not
// matter, and then does the real rename.
int CountingRename(const char* From, const char* To) {
  std::string to(To);
  ++RenamesOnto[to.substr(to.rfind('/') + 1)];
  return ::rename(From, To);
}

TEST_F(ProfileTest, ABatchRewritesEachChangedFileOnceAndReadsSeeItsWrites) {
  std::string a = Path("a.ini"), b = Path("b.ini"), c = Path("c.ini");
  Put(c, "[S]\nk=same\n");
  RenamesOnto.clear();
  SetRenameFunctionForTests(CountingRename);
  {
    TProfileBatch batch;
    {
      TProfileBatch inner;  // nested: only the outermost one writes
      for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(WritePrivateProfileString("P", "k" + std::to_string(i), "v", a));
    }
    // The inner batch has ended here with ten writes held, and still no file has been renamed.
    EXPECT_TRUE(RenamesOnto.empty());
    ASSERT_TRUE(WritePrivateProfileString("S", "x", "1", b));
    ASSERT_TRUE(WritePrivateProfileString("S", "y", "2", b));
    ASSERT_TRUE(DeletePrivateProfileKey("S", "x", b));
    // Writes the value the file already holds; the text does not change, so c.ini is missing from
    // the counts below.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "same", c));
    EXPECT_EQ(Read(a, "P", "k9"), "v");
    // Reads apply the held changes in order: x was set and then deleted, so it is gone before the
    // file was ever written.
    EXPECT_EQ(Read(b, "S", "x"), "<default>");
    EXPECT_FALSE(std::ifstream(a).good()) << "nothing is written before the batch ends";
  }
  // Comes after the closing brace because the batch writes as it ends, and those renames have to
  // be counted.
  SetRenameFunctionForTests(nullptr);
  EXPECT_EQ(RenamesOnto, (std::map<std::string, int>{{"a.ini", 1}, {"b.ini", 1}}));
  EXPECT_EQ(Get(b), "[S]\ny=2\n");
  std::string want = "[P]\n";
  for (int i = 0; i < 10; ++i) want += "k" + std::to_string(i) + "=v\n";
  EXPECT_EQ(Get(a), want);
  EXPECT_EQ(Get(c), "[S]\nk=same\n");
}

TEST_F(ProfileTest, HeldWritesApplyToAFileEditedMeanwhileAndFlushWritesThemAtOnce) {
  std::string file = Path("held.ini");
  Put(file, "[S]\nk=old\n");
  EXPECT_EQ(Read(file, "S", "k"), "old");
  TProfileBatch batch;
  // What is held is the change to one key and not a finished file text, so it can be laid over
  // whatever the file holds later.
  ASSERT_TRUE(WritePrivateProfileString("S", "mine", "1", file));
  Put(file, "[S]\nk=edited\nkey of theirs=2\n");  // another size: the cache sees the edit
  EXPECT_EQ(Read(file, "S", "k"), "edited");
  EXPECT_EQ(Read(file, "S", "mine"), "1");
  // Writes while the batch is still open; mine=1 is added to the edited text, and both of the
  // other keys survive.
  ASSERT_TRUE(FlushPrivateProfile(file));
  EXPECT_EQ(Get(file), "[S]\nk=edited\nkey of theirs=2\nmine=1\n");
}

TEST_F(ProfileTest, SecretFilesAreWrittenOwnerOnlyAndModesNeverWiden) {
  std::string fresh = Path("fresh.ini"), loose = Path("loose.ini"), plain = Path("plain.ini"),
              tight = Path("tight.ini");
  // A name can be marked before its file exists; the file is then created with mode 0600.
  MarkProfileSecret(fresh);
  ASSERT_TRUE(WritePrivateProfileString("User", "Pw", "secret", fresh));
  EXPECT_EQ(ModeOf(fresh), 0600u);

  Put(loose, "[User]\n");
  ::chmod(loose.c_str(), 0644);
  MarkProfileSecret(loose);
  EXPECT_EQ(ModeOf(loose), 0600u) << "tightened when marked";
  ::chmod(loose.c_str(), 0664);
  ASSERT_TRUE(WritePrivateProfileString("User", "Pw", "secret", loose));
  EXPECT_EQ(ModeOf(loose), 0600u) << "and at every write";

  Put(plain, "[A]\n");
  ::chmod(plain.c_str(), 0640);
  // The rename puts a new file in place of the old one, so the old mode has to be carried over to
  // it.
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "v", plain));
  EXPECT_EQ(ModeOf(plain), 0640u);

  Put(tight, "[A]\n");
  ::chmod(tight.c_str(), 0600);
  // This file is not marked secret; its mode alone keeps it closed.
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "v", tight));
  EXPECT_EQ(ModeOf(tight), 0600u) << "a rewrite never widens a mode";
}

TEST_F(ProfileTest, ASymbolicLinkKeepsPointingAtTheRewrittenFile) {
  std::string real = Path("real.ini"), link = Path("link.ini");
  Put(real, "[S]\nk=1\n");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  // A rename onto the link's own name would replace the link by a plain file, so the rewrite has
  // to go to the file it points at.
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", link));
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Get(real), "[S]\nk=2\n");
}

TEST_F(ProfileTest, DocumentKeepsLineBreaksAndByteOrderMark) {
  struct Case {
    std::string In, Out;
  };
  // The break style of the file is kept, a missing last break is added, and lone carriage returns
  // become line feeds. An existing key keeps its own spelling, k, although the call says K.
  for (const Case& c : std::vector<Case>{
           {"[S]\r\nk=1\r\n", "[S]\r\nk=2\r\n"},
           {"[S]\nk=1", "[S]\nk=2\n"},
           {"\xEF\xBB\xBF[S]\nk=1\n", "\xEF\xBB\xBF[S]\nk=2\n"},
           {"[S]\rk=1\r", "[S]\nk=2\n"},
           {"", "[s]\nK=2\n"},  // a new section takes the caller's spelling
       }) {
    TIniDocument doc(c.In);
    ASSERT_TRUE(doc.WriteString("s", "K", "2"));
    // PrintToString shows line breaks and the byte order mark as escapes, so a failing case can be
    // told from the others.
    EXPECT_EQ(doc.Serialize(), c.Out) << testing::PrintToString(c.In);
  }
}

}  // namespace
}  // namespace vemba
