/*
 * Checks how the connection settings of a user are kept in the [User] section of a profile file,
 * how Save As carries them to another file, and how the network and server lists are read. The
 * tests write real files under the program folder, call the code, drop the profile cache and then
 * compare what a fresh read returns with what was put in. The files and the cache outlive a single
 * call, so the fixture resets both before each test. Failure tests also check that the old content
 * stays and that nothing half-written remains.
 */
#include "server/connect.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vemba {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;
// A failed stat gives 0xFFFF, which no mode masked with 0777 can equal, so a missing file fails
// the comparison with 0600.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFFu;
}

class UserSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Emptying the folder matters, not just creating it: link() refuses a name that exists, and
    // the full-disk test counts the files it finds here.
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    ResetProfileCache();
  }
  void TearDown() override { ResetProfileCache(); }
  static std::string Folder() { return ProgramFolder() + "profiles/"; }

  static TUserSection Filled() {
    // ModeServerMsg is the one flag left false, so that the written text shows both spellings,
    // "autoconn=true" and "ms=false".
    TUserSection u;
    u.NetworkPref = "EFnet";
    u.ServerPref = "irc.example.net:6667,7000";
    u.Name = "Ada Lovelace";
    u.EMail = "ada@example.net";
    u.Nick1 = "ada";
    u.Nick2 = "ada_";
    u.Password = "s3cret pass";
    u.AutoConnect = true;
    u.ModeInvisible = true;
    u.ModeServerMsg = false;
    u.ModeWallops = true;
    return u;
  }
};

TEST_F(UserSectionTest, MissingFileReadsTheDefaults) {
  TUserSection u = ReadUserSection(Folder() + "none.ini");
  EXPECT_EQ(u, TUserSection{});
  // The comparison above would hold whatever the defaults are, so this pins the values themselves.
  EXPECT_EQ(u.NetworkPref, "UNDERNET");
  EXPECT_TRUE(u.ServerPref.empty());
  EXPECT_FALSE(u.AutoConnect || u.ModeInvisible || u.ModeServerMsg || u.ModeWallops);
}

TEST_F(UserSectionTest, WrittenRecordReadsBackWithTheKeysInOrderAndThePasswordScrambled) {
  const std::string file = Folder() + "work.ini";
  WriteFileBytes(file, "[Options]\nFloodDelay=500\n");
  WriteUserSection(file, Filled());
  // Without the reset the read could be answered from memory and prove nothing about the file.
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection(file), Filled());

  const std::string text = ReadFileBytes(file);
  EXPECT_NE(text.find("FloodDelay=500"), std::string::npos) << "other sections stay";
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << "the password is never stored in the clear";
  EXPECT_NE(text.find("Pw="), std::string::npos);
  EXPECT_NE(text.find("autoconn=true"), std::string::npos);
  EXPECT_NE(text.find("ms=false"), std::string::npos);
  const char* order[] = {"ServerPref=", "NetworkPref=", "Name=", "Pw=", "EMail=", "Nick1=",
                         "Nick2=",      "autoconn=",    "mi=",   "ms=", "mw="};
  // Each search starts at the top of the text, so the position found must grow from key to key.
  // Starting at 0 is enough for the first key, because the [Options] text stands before it.
  size_t last = 0;
  for (const char* key : order) {
    size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key << " out of order";
    last = at;
  }
  EXPECT_EQ(ModeOf(file), 0600u) << "the profile holds the server password";
}

TEST_F(UserSectionTest, OnlyExactlyTrueCountsAsSet) {
  struct Case {
    const char* Text;
    bool Set;
  } cases[] = {
      {"true", true}, {"True", false}, {"TRUE", false}, {"1", false},
      {"yes", false}, {"", false},     {"true ", true}};  // surrounding blanks are not part of a value
  for (const Case& c : cases) {
    const std::string file = Folder() + "b.ini";
    WriteFileBytes(file, std::string("[User]\nautoconn=") + c.Text + "\nmi=" + c.Text + "\nms=" + c.Text +
                             "\nmw=" + c.Text + "\n");
    // The cases reuse one file name, so values cached from the case before must go.
    ResetProfileCache();
    TUserSection u = ReadUserSection(file);
    EXPECT_EQ(u.AutoConnect, c.Set) << '"' << c.Text << '"';
    EXPECT_EQ(u.ModeInvisible, c.Set) << c.Text;
    EXPECT_EQ(u.ModeServerMsg, c.Set) << c.Text;
    EXPECT_EQ(u.ModeWallops, c.Set) << c.Text;
  }
}

TEST_F(UserSectionTest, PasswordsRoundTripThroughTheScramble) {
  // The trailing blanks must survive although a plain value loses its surrounding blanks on
  // reading. The 79 letters are the longest password that the check accepts.
  for (std::string pw : {std::string("a"), std::string("with blanks  "), std::string("\xC3\xA9t\xC3\xA9"),
                         std::string("\"quoted\""), std::string(79, 'x')}) {
    const std::string file = Folder() + "pw.ini";
    TUserSection u;
    u.Password = pw;
    ASSERT_EQ(CheckUserSection(u), "") << pw;
    WriteUserSection(file, u);
    ResetProfileCache();
    EXPECT_EQ(ReadUserSection(file).Password, pw);
  }
}

TEST_F(UserSectionTest, ValuesThatWouldNotReadBackAreRefusedByName) {
  struct Case {
    // A pointer to member lets one table cover all the text fields. Each case starts from a
    // default record and changes one field, so the message can come from that field alone: 79
    // bytes of name pass, 80 are refused.
    std::string TUserSection::*Field;
    std::string Value;
    const char* Message;  // "" when the value is accepted
  } cases[] = {
      {&TUserSection::Name, std::string(79, 'n'), ""},
      {&TUserSection::Name, std::string(80, 'n'), "The name is longer than 79 characters"},
      {&TUserSection::NetworkPref, std::string(80, 'n'), "The network name is longer than 79 characters"},
      {&TUserSection::ServerPref, std::string(90, 's'), "The server is longer than 79 characters"},
      {&TUserSection::EMail, std::string(80, 'e'), "The e-mail address is longer than 79 characters"},
      {&TUserSection::Nick1, std::string(80, 'k'), "The nickname is longer than 79 characters"},
      {&TUserSection::Nick2, std::string(80, 'k'), "The alternate nickname is longer than 79 characters"},
      {&TUserSection::Password, std::string(80, 'p'), "The password is longer than 79 characters"},
      // Bytes count, not characters: 40 two-byte letters are 80 bytes.
      {&TUserSection::Name,
       [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "\xC3\xA9";
         return s;
       }(),
       "The name is longer than 79 characters"},
      {&TUserSection::Name, "two\nlines", "The name holds a character that cannot be stored"},
      // Scrambled, 0x02 is a line feed and 0xF8 a NUL: the stored password would be cut.
      {&TUserSection::Password, "a\x02", "The password holds a character that cannot be stored"},
      {&TUserSection::Password, "a\xF8", "The password holds a character that cannot be stored"},
  };
  for (const Case& c : cases) {
    TUserSection u;
    u.*c.Field = c.Value;
    EXPECT_EQ(CheckUserSection(u), c.Message) << c.Value;
  }
}

TEST_F(UserSectionTest, EmailNeedsAnAtAtTheSecondPositionOrLater) {
  struct Case {
    const char* Text;
    bool Valid;
  } cases[] = {{"u@", true},    {"ada@example.net", true},
               {"a@@", true},   {"@example.net", false},
               {"noat", false}, {"", false},
               {"@", false}};
  // Nothing has to follow the at sign: "u@" has it second and passes, "@example.net" has it first
  // and fails. A further one, as in "a@@", does no harm.
  for (const Case& c : cases) EXPECT_EQ(IsValidEmail(c.Text), c.Valid) << c.Text;
}

TEST_F(UserSectionTest, SaveAsCopiesTheWholeProfileWithModeSixHundred) {
  const std::string current = Folder() + "current.ini";
  const std::string copy = Folder() + "copy.ini";
  WriteFileBytes(current, "[AutoExec]\nautoCount=1\nauto1=/JOIN #a\n[User]\nNick1=old\n");
  ::chmod(current.c_str(), 0644);
  SaveProfileAs(current, copy, Filled());
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection(copy), Filled());
  EXPECT_EQ(ReadProfileString(copy, "AutoExec", "auto1", ""), "/JOIN #a");
  EXPECT_EQ(ReadUserSection(current).Nick1, "old") << "the profile left behind is unchanged";
  // The source was set to 0644 above, so 0600 here cannot have been taken over from it.
  EXPECT_EQ(ModeOf(copy), 0600u);
}

TEST_F(UserSectionTest, SaveAsUnderTheSameFileWritesWithoutCopying) {
  const std::string current = Folder() + "same.ini";
  WriteFileBytes(current, "[Colors]\nx=1\n[User]\nNick1=old\n");
  for (const std::string& name : {current, Folder() + "./same.ini", Folder() + "../profiles/same.ini"}) {
    EXPECT_TRUE(SameProfileFile(current, name)) << name;
    SaveProfileAs(current, name, Filled());
    ResetProfileCache();
    EXPECT_EQ(ReadUserSection(current), Filled());
    // [Colors] is not part of the record, so it is still here only if the file was updated in
    // place.
    EXPECT_NE(ReadFileBytes(current).find("[Colors]"), std::string::npos);
  }
  // Another path to the same file on disk counts as the same file.
  ASSERT_EQ(::link(current.c_str(), (Folder() + "hard.ini").c_str()), 0);
  EXPECT_TRUE(SameProfileFile(current, Folder() + "hard.ini"));
  // On this system letter case makes another file.
  EXPECT_FALSE(SameProfileFile(current, Folder() + "SAME.INI"));
}

TEST_F(UserSectionTest, SaveAsOfANeverWrittenProfileWritesTheUserSectionAlone) {
  const std::string copy = Folder() + "fresh.ini";
  // A source that does not exist is no error: there is nothing to copy, and the record is still
  // written.
  SaveProfileAs(Folder() + "never-written.ini", copy, Filled());
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection(copy), Filled());
  EXPECT_EQ(ModeOf(copy), 0600u);
}

TEST_F(UserSectionTest, FailedCopyRaisesAndWritesNothing) {
  const std::string current = Folder() + "current.ini";
  WriteFileBytes(current, "[User]\nNick1=old\n");
  const std::string target = Folder() + "no-such-folder/new.ini";
  EXPECT_THROW(SaveProfileAs(current, target, Filled()), EStreamError);
  EXPECT_FALSE(std::filesystem::exists(target));
  // A current profile that cannot be read as a file leaves no new file behind.
  const std::string folderProfile = Folder() + "folder.ini";
  // A folder exists under this name, so it does not pass for a profile that was never written, and
  // the save has to raise.
  std::filesystem::create_directory(folderProfile);
  EXPECT_THROW(SaveProfileAs(folderProfile, Folder() + "from-folder.ini", Filled()), EStreamError);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "from-folder.ini"));
  // Writing [User] alone into a folder that is not there is no success either.
  EXPECT_THROW(WriteUserSection(target, Filled()), EStreamError);
}

TEST_F(UserSectionTest, SaveAsOntoAnExistingProfileOnAFullDiskLeavesItWhole) {
  const std::string current = Folder() + "current.ini";
  const std::string target = Folder() + "target.ini";
  // The filler makes the source more than 20000 bytes long, far beyond the largest budget tried
  // below.
  WriteFileBytes(current, "[AutoExec]\nautoCount=1\nauto1=/JOIN #a\n" + std::string(20000, ';') + "\n");
  const std::string old = "[User]\nNick1=kept\n[Colors]\nbkg=5\n";
  WriteFileBytes(target, old);
  for (long budget : {0L, 10L, 4096L}) {
    // One FullDisk covers both calls of a pass, so the order counts: the small [User] write comes
    // after the large copy has already run against the same budget. The object ends with the pass,
    // which lets the last save below succeed.
    test::FullDisk full(budget);
    EXPECT_THROW(SaveProfileAs(current, target, Filled()), EStreamError) << budget;
    EXPECT_EQ(ReadFileBytes(target), old) << budget;
    // Writing [User] into the profile itself fails the same way.
    EXPECT_THROW(WriteUserSection(target, Filled()), EStreamError) << budget;
    EXPECT_EQ(ReadFileBytes(target), old) << budget;
  }
  // The two files are current.ini and target.ini; a third would be a leftover of one of the failed
  // saves.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Folder())) ++files;
  EXPECT_EQ(files, 2) << "no temporary file is left behind";
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection(target).Nick1, "kept");

  // The same save goes through once there is room, so the failures left nothing behind that blocks
  // it.
  SaveProfileAs(current, target, Filled());
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection(target), Filled());
  EXPECT_EQ(ReadProfileString(target, "AutoExec", "auto1", ""), "/JOIN #a");
  EXPECT_EQ(ReadProfileString(target, "Colors", "bkg", ""), "") << "the copy replaces the old file whole";
}

TEST_F(UserSectionTest, LongPathsAreNotCut) {
  // The loop adds 19 characters a time until the path has at least 200: from 60 it would stop at
  // 212. The blank in the file name is tested along with the length.
  std::string folder = Folder();
  while (folder.size() < 200) folder += "a-long-folder-name/";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "My Profile.ini";
  WriteUserSection(file, Filled());
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection(file), Filled());
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(UserSectionTest, NetworksAndServersComeFromTheServersFileWithoutEmptyEntries) {
  // Written in lower case: the program finds it in either case.
  WriteFileBytes(ProgramFolder() + "servers.ini",
                 "[NETWORKS]\ncount=3\n1=EFnet\n2=\n3=DALnet\n"
                 "[EFnet]\ncount=3\n1=irc.one.net:6667\n2=\n3=irc.two.net:7000,7001\n");
  ResetProfileCache();
  TStringList networks, servers, none;
  ReadNetworkNames(networks);
  EXPECT_EQ(networks.ToVector(), (std::vector<std::string>{"EFnet", "DALnet"}));
  // The section is written [EFnet], so this lookup also shows that letter case does not matter.
  // Entry 2 is empty and is skipped, without ending the list.
  ReadServerEntries("efnet", servers);
  EXPECT_EQ(servers.ToVector(), (std::vector<std::string>{"irc.one.net:6667", "irc.two.net:7000,7001"}));
  // DALnet is listed as a network but has no section, which gives an empty list and no error.
  ReadServerEntries("DALnet", none);
  EXPECT_EQ(none.Count(), 0);
  // This file lies outside the folder that SetUp empties, so it has to be removed here or later
  // tests would find it.
  std::filesystem::remove(ProgramFolder() + "servers.ini");
}

}  // namespace
}  // namespace vemba
