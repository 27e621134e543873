// Rewrites that keep a backup: when the backup is made, and what survives a
// failure at each step.

#include "foundation/backup_file.h"

#include "platform/profile.h"
#include "support/settings_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vemba::test {
namespace {

// The write step fails at call FailAt (counted from 1); the others write.
int WriteCalls = 0, FailAt = 0;
// Takes the place of the system write. Returning -1 with ENOSPC imitates a full disk. Calls after
// the failing one go through, so a save that breaks midway is still able to write while it
// restores.
long WriteFailingOnce(int Fd, const void* Data, unsigned long Count) {
  if (++WriteCalls == FailAt) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(Fd, Data, Count);
}

class BackupFileTest : public ::testing::Test {
 protected:
  TSettingsFolder Folder;
  bool Exists(const std::string& Name) const {
    return QFile::exists(QString::fromStdString(Folder.Path(Name)));
  }
  // With FailingCall 0 nothing fails, because the count starts at 1. When new bytes replace an
  // existing file, call 1 writes the backup and call 2 the file, as the error texts expected below
  // show. Without the reset, calls of an earlier save would shift these numbers.
  TBackupSave Save(const std::string& Bytes, int FailingCall = 0) {
    WriteCalls = 0;
    FailAt = FailingCall;
    SetWriteFunctionForTests(WriteFailingOnce);
    TBackupSave result = WriteFileWithBackup(Folder.Path("My.Events.ini"), Bytes, true);
    SetWriteFunctionForTests(nullptr);
    return result;
  }
  // The hook is global, so it is taken out here too in case a test ends before Save does so.
  void TearDown() override { SetWriteFunctionForTests(nullptr); }
};

// The first save finds no file and so has nothing to keep. The third is the first to change
// existing bytes, and it copies "one". The backup's name swaps the last extension only, leaving
// the dot inside My.Events alone.
TEST_F(BackupFileTest, TheBackupIsThePreviousCopyMadeOnlyOnChange) {
  EXPECT_TRUE(Save("one").Written);
  EXPECT_FALSE(Exists("My.Events.bak"));
  EXPECT_TRUE(Save("one").Unchanged);
  EXPECT_FALSE(Exists("My.Events.bak"));
  EXPECT_TRUE(Save("two").Written);
  EXPECT_EQ(Folder.Read("My.Events.bak"), "one");
  EXPECT_TRUE(Save("two").Unchanged);
  EXPECT_EQ(Folder.Read("My.Events.bak"), "one");  // an unchanged save keeps the older copy
  EXPECT_EQ(Folder.Read("My.Events.ini"), "two");
}

// The backup is written first, so a failure there ends the save before the file is touched.
TEST_F(BackupFileTest, AFailedBackupLeavesBothFiles) {
  Folder.Write("My.Events.ini", "current");
  Folder.Write("My.Events.bak", "older");
  TBackupSave saved = Save("new", 1);
  EXPECT_EQ(saved.Error, "Unable to maintain backup file: " + Folder.Path("My.Events.bak"));
  EXPECT_EQ(Folder.Read("My.Events.ini"), "current");
  EXPECT_EQ(Folder.Read("My.Events.bak"), "older");
}

// When call 2 fails, the backup step is already done. Unless it is undone, "older" would be lost
// and the backup would merely repeat the current file.
TEST_F(BackupFileTest, AFailedWriteOfTheFileGivesTheBackupItsOldContentBack) {
  Folder.Write("My.Events.ini", "current");
  Folder.Write("My.Events.bak", "older");
  TBackupSave saved = Save("new", 2);
  EXPECT_EQ(saved.Error, "Unable to write file: " + Folder.Path("My.Events.ini"));
  EXPECT_FALSE(saved.Written);
  EXPECT_EQ(Folder.Read("My.Events.ini"), "current");
  EXPECT_EQ(Folder.Read("My.Events.bak"), "older");
}

TEST_F(BackupFileTest, AFailedWriteRemovesABackupThatDidNotExistBefore) {
  Folder.Write("My.Events.ini", "current");
  EXPECT_FALSE(Save("new", 2).Written);
  EXPECT_EQ(Folder.Read("My.Events.ini"), "current");
  EXPECT_FALSE(Exists("My.Events.bak"));
}

// No write is made to fail here, so the refusal comes from the file's mode alone.
TEST_F(BackupFileTest, AReadOnlyFileIsRefusedAndKeepsItsBackup) {
  Folder.Write("My.Events.ini", "current");
  Folder.Write("My.Events.bak", "older");
  ASSERT_EQ(::chmod(Folder.Path("My.Events.ini").c_str(), 0444), 0);
  TBackupSave saved = Save("new");
  EXPECT_EQ(saved.Error, "Unable to write file: " + Folder.Path("My.Events.ini"));
  EXPECT_FALSE(saved.Written);
  EXPECT_EQ(Folder.Read("My.Events.ini"), "current");
  EXPECT_EQ(Folder.Read("My.Events.bak"), "older");
  ::chmod(Folder.Path("My.Events.ini").c_str(), 0644);
}

// The first save asks for a backup but has no file to copy; the second has one but passes false.
TEST_F(BackupFileTest, NoBackupIsMadeWithoutAskingOrWithoutAFile) {
  EXPECT_TRUE(WriteFileWithBackup(Folder.Path("plain"), "a", true).Written);
  EXPECT_TRUE(WriteFileWithBackup(Folder.Path("plain"), "b", false).Written);
  EXPECT_FALSE(Exists("plain.bak"));
  EXPECT_EQ(Folder.Read("plain"), "b");
}

TEST_F(BackupFileTest, AnIniRewriteEditsTheFileAsItIsAndNeverReplacesOneItCannotRead) {
  Folder.Write("list.ini", "; kept\n[A]\nx=1\n");
  const TBackupSave saved = RewriteIniWithBackup(Folder.Path("list.ini"),
                                                 [](TIniDocument& Doc) { Doc.WriteString("A", "y", "2"); });
  EXPECT_TRUE(saved.Written);
  EXPECT_EQ(Folder.Read("list.ini"), "; kept\n[A]\nx=1\ny=2\n");
  EXPECT_EQ(Folder.Read("list.bak"), "; kept\n[A]\nx=1\n");
  // Something there that is no readable file: the rewrite is refused.
  std::filesystem::create_directory(Folder.Path("odd.ini"));
  // Shows whether the callback ran. It must not: an edit applied to an unread file would start
  // from an empty document and lose what is there.
  bool edited = false;
  const TBackupSave refused =
      RewriteIniWithBackup(Folder.Path("odd.ini"), [&](TIniDocument&) { edited = true; });
  EXPECT_EQ(refused.Error, "Unable to read file: " + Folder.Path("odd.ini"));
  EXPECT_FALSE(edited);
}

}  // namespace
}  // namespace vemba::test
