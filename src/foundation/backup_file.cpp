// Rewrites of files that keep a backup.

#include "foundation/backup_file.h"

#include "foundation/utils.h"
#include "platform/profile.h"

#include <cstdio>
#include <sys/stat.h>

namespace vemba {

namespace {

std::string BackupPath(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return FileName + ".bak";
  return FileName.substr(0, dot) + ".bak";
}

bool Exists(const std::string& Path) {
  struct stat st {};
  return ::lstat(Path.c_str(), &st) == 0;
}

}  // namespace

TBackupSave WriteFileWithBackup(const std::string& Path, const std::string& Bytes, bool Backup) {
  TBackupSave result;
  std::string old;
  const bool existed = ReadWholeFile(Path, old);
  if (existed && old == Bytes) {
    result.Unchanged = true;
    return result;
  }
  // A file marked read-only keeps its content, as the attribute promised,
  // even for a user whose rights would let the write through.
  if (existed && FileHasAttr(Path, faReadOnly)) {
    result.Error = "Unable to write file: " + Path;
    return result;
  }
  const std::string backup = BackupPath(Path);
  std::string oldBackup;
  bool hadBackup = false;
  const bool keepBackup = Backup && existed && backup != Path;
  if (keepBackup) {
    hadBackup = ReadWholeFile(backup, oldBackup);
    if (!hadBackup && Exists(backup)) {
      // A backup we cannot read could not be put back either.
      result.Error = "Unable to maintain backup file: " + backup;
      return result;
    }
    if (!WriteFileReplacing(backup, old, false)) {
      result.Error = "Unable to maintain backup file: " + backup;
      return result;
    }
  }
  if (!WriteFileReplacing(Path, Bytes, false)) {
    result.Error = "Unable to write file: " + Path;
    if (keepBackup) {
      if (hadBackup)
        WriteFileReplacing(backup, oldBackup, false);
      else
        std::remove(backup.c_str());
    }
    return result;
  }
  result.Written = true;
  return result;
}

TBackupSave RewriteIniWithBackup(const std::string& Path, const std::function<void(TIniDocument&)>& Edit) {
  FlushPrivateProfile(Path);
  std::string old;
  if (!ReadWholeFile(Path, old) && Exists(Path)) {
    // What cannot be read would be lost by the rewrite.
    TBackupSave result;
    result.Error = "Unable to read file: " + Path;
    return result;
  }
  TIniDocument doc(old);
  Edit(doc);
  return WriteFileWithBackup(Path, doc.Serialize(), true);
}

}  // namespace vemba
