#pragma once
// Rewrites of files that keep a backup (alias, event, popup and server-list
// files): the new text replaces the file through a temporary file and a
// rename, and the ".bak" beside it is the previous good copy, made only when
// the content changes. A failed step leaves the file and its backup as they
// were and says why.

#include <functional>
#include <string>

namespace vemba {

struct TBackupSave {
  bool Written = false;    // the file now holds the new text
  bool Unchanged = false;  // it already did: nothing was written
  std::string Error;       // the message of a failure, else empty
  explicit operator bool() const { return Error.empty(); }
};

// Replaces Path by Bytes. With Backup and an existing file whose content
// differs, the old content first becomes Path with its extension replaced
// by ".bak" (folders and case kept); should the
// file itself then fail, the backup gets its previous content back (or goes
// again when there was none). Messages: "Unable to maintain backup file: "
// + backup name, "Unable to write file: " + Path. A read-only file (no write
// permission for this user in its mode) is refused before anything is written.
TBackupSave WriteFileWithBackup(const std::string& Path, const std::string& Bytes, bool Backup);

class TIniDocument;
// An INI file edited as a whole and rewritten with a backup: Edit changes
// the document read from Path (empty when there is none), after the profile
// cache has written back what it held for the file.
TBackupSave RewriteIniWithBackup(const std::string& Path, const std::function<void(TIniDocument&)>& Edit);

}  // namespace vemba
