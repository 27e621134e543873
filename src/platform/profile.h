#pragma once
// INI files with the rules of the Windows private-profile functions:
// sections and keys compare without regard to case, the first match wins,
// lines that are not "key=value" stay as they stand, values lose their
// surrounding blanks and one pair of matching quotes, a bare file name
// resolves to the program's folder (SettingsPath). One cached copy per file
// is shared by every reader, so a write is seen at once by every later read;
// every rewrite of the file goes through a temporary file and a rename.
//
// Edits made behind the cache's back (a user's editor, another program) are
// noticed: every access compares the file's modification time (to the
// nanosecond), size, inode and device with what the cache last read or
// wrote, and reads the file again when any of them differ. A write therefore
// always applies to the file as it is on disk, never to a stale copy.
//
// Writes cut section names, keys and values at their first CR or LF
// (a value can never become a second line), and a value that would not read
// back as written (surrounding blanks, or a pair of matching quotes around
// it) is stored inside double quotes, which the read removes again.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemba {

class TStringList;

// --- The private-profile functions -------------------------------------

// Copies at most Size-1 characters of the value (or Default) into Value and
// returns its length, as the platform call does with a buffer of Size.
int GetPrivateProfileString(const std::string& Section, const std::string& Key, const std::string& Default,
                            std::string& Value, int Size, const std::string& FileName);
int GetPrivateProfileInt(const std::string& Section, const std::string& Key, int Default,
                         const std::string& FileName);
// Writes Key=Value (replacing the first match). Returns false when the file
// cannot be written.
bool WritePrivateProfileString(const std::string& Section, const std::string& Key, const std::string& Value,
                               const std::string& FileName);
// Writes every Key=Value of Values into Section in one rewrite of the file
// (none when nothing changes). False when the file cannot be written or a
// key is one no line could hold.
bool WritePrivateProfileKeys(const std::string& Section,
                             const std::vector<std::pair<std::string, std::string>>& Values,
                             const std::string& FileName);
bool DeletePrivateProfileKey(const std::string& Section, const std::string& Key, const std::string& FileName);
bool ErasePrivateProfileSection(const std::string& Section, const std::string& FileName);
// Writes a cached file back now (the flush of a write with all arguments
// null): a file whose writes a batch holds is rewritten at once.
bool FlushPrivateProfile(const std::string& FileName);
// Drops every cached copy (tests that edit files behind the cache's back).
void ResetProfileCache();

// Files holding a secret are (re)written with mode 0600.
void MarkProfileSecret(const std::string& FileName);

// While one of these lives, writes change only the cached copies (every
// read sees them at once) and each file so changed is rewritten once, when
// the outermost batch ends: a form that saves ten keys rewrites its file
// once, not ten times. A file edited on disk meanwhile is read again and
// the held writes are applied to it. Batches nest.
class TProfileBatch {
 public:
  TProfileBatch();
  ~TProfileBatch();
  TProfileBatch(const TProfileBatch&) = delete;
  TProfileBatch& operator=(const TProfileBatch&) = delete;
};

// --- Whole-file rewrites ---------------------------------------------------

// Replaces the file Path by Bytes through a temporary file in the same
// folder and a rename, so the file is always either the old or the new
// content. An existing file keeps its mode (a symbolic link is followed and
// its target replaced); a new one gets the process's default mode. Secret:
// the file ends with mode 0600 at most (bits are only ever taken away).
// False, with the old file untouched and no temporary file left, when any
// step fails; an existing file that is not writable is refused as well.
// The temporary file is synced to the disk before the rename, so a crash
// or power loss after it cannot leave an empty or half-written file.
bool WriteFileReplacing(const std::string& Path, const std::string& Bytes, bool Secret);

// The same with the new content streamed in: Write gets the temporary file's
// descriptor and returns false when it could not give the whole content.
enum class TReplaceResult { Done, CreateFailed, WriteFailed };
TReplaceResult ReplaceFileFrom(const std::string& Path, const std::function<bool(int Fd)>& Write,
                               bool Secret);
// The whole of a regular file; false when Path is no readable regular file.
bool ReadWholeFile(const std::string& Path, std::string& Bytes);
// Writes all Count bytes to Fd (retrying short writes); false on an error.
bool WriteAllBytes(int Fd, const char* Data, size_t Count);

// Fault injection for tests: the rename step (nullptr restores rename(2))
// and the write step of WriteAllBytes (nullptr restores write(2)).
using TRenameFunction = int (*)(const char* From, const char* To);
void SetRenameFunctionForTests(TRenameFunction Function);
using TWriteFunction = long (*)(int Fd, const void* Data, unsigned long Count);
void SetWriteFunctionForTests(TWriteFunction Function);
// And the sync before the rename (nullptr restores fsync(2)).
using TSyncFunction = int (*)(int Fd);
void SetSyncFunctionForTests(TSyncFunction Function);

// --- An INI document in memory ----------------------------------------------
// The parse and serialise of one file's bytes, with the rules above. Lines
// are kept as they stand; only the lines a write changes are rewritten.

class TIniDocument {
 public:
  TIniDocument() = default;
  explicit TIniDocument(std::string_view Bytes) { Parse(Bytes); }

  // Lines end at CR LF, LF or CR; a leading UTF-8 byte-order mark is kept.
  void Parse(std::string_view Bytes);
  // The lines joined by the file's own line break (LF for a new file).
  std::string Serialize() const;

  // The value of the first Key of the first Section (blanks, tabs and one
  // pair of matching quotes removed); false when there is none.
  bool Find(const std::string& Section, const std::string& Key, std::string& Value) const;
  std::string ReadString(const std::string& Section, const std::string& Key,
                         const std::string& Default) const;
  // False (nothing changed) for a key that no line could hold: empty, with
  // '=' in it, or starting with ';' or '['; or a section name with ']'.
  bool WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
  // Every line of Key in the first Section; false when there was none.
  bool DeleteKey(const std::string& Section, const std::string& Key);
  // Every section of that name with all its lines; false when there was none.
  bool EraseSection(const std::string& Section);

  bool HasSection(const std::string& Section) const;
  // Section names in file order (first spelling of each).
  std::vector<std::string> SectionNames() const;
  // Keys of the first Section in file order (first spelling of each).
  std::vector<std::string> KeyNames(const std::string& Section) const;
  // Key and value pairs of the first Section, first match of each key.
  std::vector<std::pair<std::string, std::string>> SectionValues(const std::string& Section) const;

  const std::vector<std::string>& Lines() const { return FLines; }

 private:
  std::vector<std::string> FLines;
  std::string FLineBreak = "\n";
  bool FBom = false;
};

// --- The class library's INI object ---------------------------------------

class TIniFile {
 public:
  explicit TIniFile(const std::string& FileName);
  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  // Whole text as a decimal or "$hex" (or "0x" hex) number, else Default.
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
  // ReadInteger for a number that drives a loop, an allocation or arithmetic:
  // a value outside Min..Max is damaged and gives Default as well.
  int ReadBoundedInteger(const std::string& Section, const std::string& Ident, int Default, int Min,
                         int Max) const;
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  // "0" is false, any other number true, anything else Default.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

  // The keys of Section, in file order.
  void ReadSection(const std::string& Section, TStringList& Keys) const;
  // The section names, in file order.
  void ReadSections(TStringList& Sections) const;
  // The "key=value" lines of Section.
  void ReadSectionValues(const std::string& Section, TStringList& Values) const;
  bool SectionExists(const std::string& Section) const;
  bool ValueExists(const std::string& Section, const std::string& Ident) const;
  void EraseSection(const std::string& Section);
  void DeleteKey(const std::string& Section, const std::string& Ident);
  void UpdateFile();

 private:
  std::string FFileName;
};

}  // namespace vemba
