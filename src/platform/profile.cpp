/*
 * Reads and writes INI files through a cache shared by the whole process. A call resolves the file
 * name, takes cacheMutex and gets the cached document, parsed again if the file's stamp has
 * changed. A read asks that document; a write changes a copy, replaces the whole file by way of a
 * temporary one, and only then puts the copy in the cache. While a TProfileBatch is open, writes
 * go to the cache and are held until the last batch ends or the file is flushed. TIniFile adds
 * typed reads and string lists on top.
 */
#include "platform/profile.h"

#include "platform/paths.h"
#include "platform/strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace vemba {
namespace {

// --- Text rules -------------------------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool sameFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Takes off blanks and tabs only; text that may hold line ends goes through cutAtLineEnd first.
std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A name or value never spans lines: it ends at its first CR or LF. (NUL is
// an ordinary byte here, in names and values read from a file alike.)
std::string cutAtLineEnd(std::string_view s) {
  size_t n = s.find_first_of("\r\n");
  return std::string(s.substr(0, n));
}

// Section and key names pass through here before they are searched for or written, so " Main
// \r\nx" and "Main" mean the same section.
std::string normalName(const std::string& s) { return std::string(trim(cutAtLineEnd(s))); }

// What a read makes of the text after '=': blanks and tabs off both ends,
// then one pair of matching quotes.
std::string readValue(std::string_view raw) {
  std::string_view v = trim(raw);
  // The length test keeps a lone quote from matching itself. One pair comes off, so a doubly
  // quoted value keeps its inner quotes.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// The text to write so that readValue gives Value back.
std::string encodeValue(const std::string& Value) {
  const std::string& v = Value;
  // Quotes are added only where a read would strip something: a value with a blank at either end,
  // or one that already stands in matching quotes. 'a' in single quotes is written with double
  // quotes around it, and the read removes just those.
  bool quote =
      !v.empty() && (isBlank(v.front()) || isBlank(v.back()) ||
                     (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()));
  return quote ? "\"" + v + "\"" : v;
}

// Other covers blank lines, comments and text that is neither header nor key; such lines stay in
// the document as they are.
enum class LineKind { Other, Section, Key };

// Name is a view into the classified line, so it is valid only until that line is changed or
// erased.
struct LineInfo {
  LineKind Kind = LineKind::Other;
  std::string_view Name;  // section name or key, trimmed
  size_t ValuePos = 0;    // for a key: where the text after '=' begins
};

LineInfo classify(const std::string& line) {
  LineInfo info;
  size_t p = 0;
  while (p < line.size() && isBlank(line[p])) ++p;
  if (p == line.size() || line[p] == ';') return info;
  std::string_view rest(line);
  if (line[p] == '[') {
    size_t close = line.find(']', p + 1);
    // Text after the ']' is ignored. Without a ']' the line is not a header but may still be a
    // key: "[x=1" gives the key "[x".
    if (close != std::string::npos) {
      info.Kind = LineKind::Section;
      info.Name = trim(rest.substr(p + 1, close - p - 1));
      return info;
    }
  }
  size_t eq = line.find('=', p);
  if (eq == std::string::npos) return info;
  std::string_view key = trim(rest.substr(p, eq - p));
  // A line such as "=5" has no key to find it by and stays Other.
  if (key.empty()) return info;
  info.Kind = LineKind::Key;
  info.Name = key;
  info.ValuePos = eq + 1;
  return info;
}

// Refuses names that classify would not read back as the same key: '=' would move the split, ';'
// would make the line a comment, and '[' could make it a header.
bool validKey(const std::string& key) {
  return !key.empty() && key.find('=') == std::string::npos && key[0] != ';' && key[0] != '[';
}

// A ']' would end the header early: "a]b" would be read back as "a".
bool validSection(const std::string& section) { return section.find(']') == std::string::npos; }

// --- Numbers ----------------------------------------------------------------

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The class library's whole-text conversion: optional sign, decimal digits
// or '$'/"0x" and hex digits, nothing else; false when it does not fit.
bool wholeTextInteger(const std::string& s, int& out) {
  // Leading spaces are skipped, but a trailing one fails in the digit loop.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  // Steps past either sign and remembers only a minus.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // An empty text, a lone sign or a prefix without digits is not a number.
  if (i == s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = hex ? hexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Tested after each digit, so v is at most 32 bits wide before the next multiplication and the
    // 64-bit value cannot overflow.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    // Hex spells the 32 bits: $FFFFFFFF is -1.
    uint32_t bits = static_cast<uint32_t>(v);
    // Negated as unsigned, where wrapping is defined: "-$1" becomes $FFFFFFFF, which is -1.
    if (neg) bits = 0u - bits;
    out = static_cast<int>(static_cast<int32_t>(bits));
    return true;
  }
  if (neg) {
    // The negative side reaches one further, to 2147483648. The negation is done in 64 bits
    // because that magnitude does not fit an int.
    if (v > 0x80000000ull) return false;
    out = static_cast<int>(-static_cast<int64_t>(v));
  } else {
    if (v > 0x7FFFFFFFull) return false;
    out = static_cast<int>(v);
  }
  return true;
}

// GetPrivateProfileInt: sign and leading decimal digits; the rest of the
// value is ignored, no digits give 0, overflow wraps in 32 bits.
int leadingDecimal(const std::string& s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  uint32_t v = 0;
  // "12abc" gives 12 and "4294967297" wraps to 1. Blanks are not skipped here, so a value kept as
  // " 5" by its quotes gives 0.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10u + static_cast<uint32_t>(s[i] - '0');
  if (neg) v = 0u - v;
  return static_cast<int>(static_cast<int32_t>(v));
}

// --- Files ------------------------------------------------------------------

TRenameFunction renameFunction = nullptr;
// While one of these pointers is null, the real system call is used.
TWriteFunction writeFunction = nullptr;
TSyncFunction syncFunction = nullptr;

mode_t processUmask() {
  // Read without changing it (umask(2) would race other threads' creates).
  std::ifstream status("/proc/self/status");
  std::string line;
  // The mask is written in octal, hence base 8; strtoul skips the blank space after the colon.
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  // Used when the status file cannot be read or has no such line.
  return 022;
}

// Identifies one state of a file. The inode shows a replacement by rename even when size and time
// agree, and Exists makes creation and removal count as changes too.
struct FileStamp {
  bool Exists = false;
  dev_t Dev = 0;
  ino_t Ino = 0;
  off_t Size = 0;
  int64_t MtimeSec = 0;
  long MtimeNsec = 0;
  bool operator==(const FileStamp&) const = default;
};

// stat follows links, so a change to the file behind a link is noticed.
FileStamp stampOf(const std::string& path) {
  FileStamp s;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    s.Exists = true;
    s.Dev = st.st_dev;
    s.Ino = st.st_ino;
    s.Size = st.st_size;
    s.MtimeSec = st.st_mtim.tv_sec;
    s.MtimeNsec = st.st_mtim.tv_nsec;
  }
  return s;
}

bool readWholeFile(const std::string& path, std::string& out) {
  struct stat st;
  // The kind is checked before opening, because opening a named pipe could block until someone
  // writes to it.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// --- The shared cache ---------------------------------------------------------

using TDocumentChange = std::function<bool(TIniDocument&)>;

struct CachedFile {
  TIniDocument Doc;
  FileStamp Stamp;
  // False forces a new read even when the stamp still matches.
  bool Loaded = false;
  // Writes a batch holds: Doc has them applied, Disk is the file without.
  std::vector<TDocumentChange> Held;
  // Has a meaning only while Held is not empty.
  TIniDocument Disk;
};

// Guards the cache, the set of secret files and the batch depth. It is not recursive, so code that
// runs under it must not call a function that takes it again.
std::mutex cacheMutex;
// Keyed by the resolved path, so a bare name and the full path of the same file share one entry.
std::map<std::string, std::shared_ptr<CachedFile>> cache;
std::set<std::string> secretFiles;
int batchDepth = 0;  // open TProfileBatch objects

std::string resolve(const std::string& FileName) { return SettingsPath(FileName); }

// The cached copy of Path, read again when the file changed on disk.
CachedFile& current(const std::string& path) {
  // The caller must hold cacheMutex, and the returned reference lasts only as long as the entry
  // stays in the cache.
  std::shared_ptr<CachedFile>& slot = cache[path];
  if (!slot) slot = std::make_shared<CachedFile>();
  // Taken before the bytes are read: if the file changes during the read, the older stamp no
  // longer matches and the next call reads it again.
  FileStamp now = stampOf(path);
  if (!slot->Loaded || !(now == slot->Stamp)) {
    std::string bytes;
    if (now.Exists && readWholeFile(path, bytes))
      slot->Doc.Parse(bytes);
    else
      slot->Doc = TIniDocument();
    slot->Stamp = now;
    slot->Loaded = true;
    // The file changed while a batch held writes. What was just read becomes the new Disk and the
    // held changes are applied over it in their order, so edits made from outside to other keys
    // survive.
    if (!slot->Held.empty()) {
      slot->Disk = slot->Doc;
      for (const TDocumentChange& change : slot->Held) change(slot->Doc);
    }
  }
  return *slot;
}

// Writes Doc to the file unless the file already holds it.
bool writeDocument(const std::string& path, CachedFile& file, const TIniDocument& doc,
                   const TIniDocument& disk) {
  std::string bytes = doc.Serialize();
  // Both sides are serialised, so a file that differs only in its line breaks or lacks a final one
  // is not rewritten for that alone.
  if (file.Stamp.Exists && bytes == disk.Serialize()) return true;
  if (!WriteFileReplacing(path, bytes, secretFiles.count(path) > 0)) return false;
  // Takes over the stamp of the file just written, so that the next access does not read it back.
  file.Stamp = stampOf(path);
  return true;
}

// Rewrites a file whose writes a batch held; after a failure the cache
// reads the file again, so it shows what the file holds.
bool flushHeld(const std::string& path, CachedFile& file) {
  if (file.Held.empty()) return true;
  // Picks up a change made on disk since the last access and applies the held writes to it;
  // writing straight from the cache would undo that change.
  current(path);
  const bool ok = writeDocument(path, file, file.Doc, file.Disk);
  file.Held.clear();
  file.Disk = TIniDocument();
  if (!ok) file.Loaded = false;
  return ok;
}

// fn runs under the lock, and its result is returned by value, so nothing that points into the
// cached document leaves with it.
template <typename Fn>
auto withDocument(const std::string& FileName, Fn fn) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  return fn(current(resolve(FileName)).Doc);
}

// Applies Change to a copy of the file's document and writes it; the cache
// takes the new document only once the file holds it. Change returns false
// when the request is invalid; an unchanged document is not written. In a
// batch the change is applied to the cache and held until the batch ends.
bool modifyDocument(const std::string& FileName, const TDocumentChange& change, bool invalidIsFailure) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  std::string path = resolve(FileName);
  CachedFile& file = current(path);
  TIniDocument doc = file.Doc;
  // The copy is thrown away, so a change that failed halfway leaves no trace. Deletions pass false
  // for invalidIsFailure: finding nothing to delete is a success for them.
  if (!change(doc)) return !invalidIsFailure;
  if (batchDepth > 0) {
    // Taken at the first held write only; later on Doc already contains held changes and no longer
    // shows what is on disk.
    if (file.Held.empty()) file.Disk = file.Doc;
    file.Held.push_back(change);
    file.Doc = std::move(doc);
    return true;
  }
  // The write comes before the cache takes the copy, so after a failed write readers still see
  // what the file holds.
  if (!writeDocument(path, file, doc, file.Doc)) return false;
  file.Doc = std::move(doc);
  return true;
}

}  // namespace

// --- Whole-file rewrites ------------------------------------------------------

void SetRenameFunctionForTests(TRenameFunction Function) { renameFunction = Function; }

void SetWriteFunctionForTests(TWriteFunction Function) { writeFunction = Function; }

void SetSyncFunctionForTests(TSyncFunction Function) { syncFunction = Function; }

bool ReadWholeFile(const std::string& Path, std::string& Bytes) { return readWholeFile(Path, Bytes); }

// write may take only part of the data, so the loop goes on from where it stopped. A call
// interrupted by a signal is repeated, and a Count of 0 succeeds without a write.
bool WriteAllBytes(int Fd, const char* Data, size_t Count) {
  while (Count > 0) {
    ssize_t n =
        writeFunction ? static_cast<ssize_t>(writeFunction(Fd, Data, Count)) : ::write(Fd, Data, Count);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as a failure too, as the loop might otherwise never end.
    if (n <= 0) return false;
    Data += n;
    Count -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteFileReplacing(const std::string& Path, const std::string& Bytes, bool Secret) {
  return ReplaceFileFrom(
             Path, [&](int Fd) { return WriteAllBytes(Fd, Bytes.data(), Bytes.size()); }, Secret) ==
         TReplaceResult::Done;
}

// Write fills a temporary file beside the target, which then takes the target's name by rename, so
// a reader finds either the old file or the complete new one. CreateFailed means Write was never
// called; WriteFailed means the temporary file was removed and the old file stands.
TReplaceResult ReplaceFileFrom(const std::string& Path, const std::function<bool(int Fd)>& Write,
                               bool Secret) {
  if (Path.empty()) return TReplaceResult::CreateFailed;
  std::string target = Path;
  struct stat st;
  // A link is followed to its file, since a rename onto the link would replace the link itself.
  if (::lstat(Path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(Path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  mode_t mode;
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    // A rename needs write permission on the folder only, so without this test a read-only file
    // would be replaced all the same.
    if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0) return TReplaceResult::CreateFailed;
    mode = st.st_mode & 07777;
  } else {
    // fchmod sets the mode exactly as given, so the umask is applied by hand: 0666 with a mask of
    // 022 gives 0644.
    mode = 0666 & ~processUmask();
  }
  // Only takes bits away: 0644 becomes 0600, while 0400 stays as it is.
  if (Secret) mode &= 0600;

  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // In the target's own folder, because a rename cannot cross file systems.
  std::string tmpl = folder + "." + base + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  // mkstemp creates the file with mode 0600, so a secret is never readable
  // by others, not even before the final mode is set.
  int fd = ::mkstemp(name.data());
  if (fd < 0) return TReplaceResult::CreateFailed;
  bool ok = Write(fd) && ::fchmod(fd, mode) == 0;
  if (ok && exists && st.st_uid != ::geteuid()) {
    // Keep the owner of a file that another user (root) rewrites.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) { /* best effort */
    }
  }
  // The data reaches the disk before the name points at it.
  if (ok && (syncFunction ? syncFunction(fd) : ::fsync(fd)) != 0) ok = false;
  // Closed after a failure as well, so the descriptor does not leak; close itself may report a
  // write error that came late.
  if (::close(fd) != 0) ok = false;
  if (ok) {
    int (*doRename)(const char*, const char*) = renameFunction ? renameFunction : ::rename;
    ok = doRename(name.data(), target.c_str()) == 0;
  }
  if (!ok) ::unlink(name.data());
  return ok ? TReplaceResult::Done : TReplaceResult::WriteFailed;
}

// --- TIniDocument --------------------------------------------------------------

void TIniDocument::Parse(std::string_view Bytes) {
  FLines.clear();
  FLineBreak = "\n";
  // Remembered for Serialize and taken off here, as the mark would otherwise stick to the first
  // line and hide a section header there.
  FBom = Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF";
  if (FBom) Bytes.remove_prefix(3);
  bool breakSeen = false;
  size_t i = 0, n = Bytes.size();
  while (i < n) {
    size_t start = i;
    while (i < n && Bytes[i] != '\r' && Bytes[i] != '\n') ++i;
    FLines.emplace_back(Bytes.substr(start, i - start));
    // The last line has no break. A text that ends in a break gets no extra empty line: "a\n" is
    // one line.
    if (i == n) break;
    std::string br = (Bytes[i] == '\r' && i + 1 < n && Bytes[i + 1] == '\n') ? "\r\n" : "\n";
    if (!breakSeen) {
      // A file in CR LF keeps CR LF; LF and lone CR files are written in LF.
      FLineBreak = br;
      breakSeen = true;
    }
    // CR LF is stepped over as one break; otherwise an empty line would appear after each line.
    i += Bytes[i] == '\r' && i + 1 < n && Bytes[i + 1] == '\n' ? 2 : 1;
  }
}

// Each line gets the break found first in the file, the last line included, so mixed breaks become
// uniform when the file is rewritten.
std::string TIniDocument::Serialize() const {
  std::string out;
  if (FBom) out = "\xEF\xBB\xBF";
  for (const std::string& line : FLines) {
    out += line;
    out += FLineBreak;
  }
  return out;
}

namespace {

// The first header of that name wins, and the result is npos if there is none.
size_t findSection(const std::vector<std::string>& lines, const std::string& name, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i) {
    LineInfo info = classify(lines[i]);
    if (info.Kind == LineKind::Section && sameFold(info.Name, name)) return i;
  }
  return std::string::npos;
}

// Index one past the section's last line; comments and blank lines before the next header still
// count as part of it.
size_t sectionEnd(const std::vector<std::string>& lines, size_t header) {
  for (size_t i = header + 1; i < lines.size(); ++i)
    if (classify(lines[i]).Kind == LineKind::Section) return i;
  return lines.size();
}

// Of several equal keys the first one counts, and the search stops at the next header.
size_t findKey(const std::vector<std::string>& lines, size_t header, const std::string& key) {
  size_t end = sectionEnd(lines, header);
  for (size_t i = header + 1; i < end; ++i) {
    LineInfo info = classify(lines[i]);
    if (info.Kind == LineKind::Key && sameFold(info.Name, key)) return i;
  }
  return std::string::npos;
}

}  // namespace

// Value is left untouched when the section or key is missing. A key with nothing after '=' is
// found and gives an empty text.
bool TIniDocument::Find(const std::string& Section, const std::string& Key, std::string& Value) const {
  std::string section = normalName(Section), key = normalName(Key);
  size_t header = findSection(FLines, section);
  if (header == std::string::npos) return false;
  size_t at = findKey(FLines, header, key);
  if (at == std::string::npos) return false;
  Value = readValue(std::string_view(FLines[at]).substr(classify(FLines[at]).ValuePos));
  return true;
}

std::string TIniDocument::ReadString(const std::string& Section, const std::string& Key,
                                     const std::string& Default) const {
  std::string value;
  return Find(Section, Key, value) ? value : Default;
}

// Returns false only for a name that could not be read back. A missing section or key is added,
// and a value with a line break is cut there so that it cannot start a line of its own.
bool TIniDocument::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
  std::string section = normalName(Section), key = normalName(Key);
  if (!validKey(key) || !validSection(section)) return false;
  std::string value = encodeValue(cutAtLineEnd(Value));
  size_t header = findSection(FLines, section);
  if (header == std::string::npos) {
    // Sets the new section off with an empty line, unless the document is empty or already ends in
    // a blank one.
    if (!FLines.empty() && !trim(FLines.back()).empty()) FLines.emplace_back();
    FLines.push_back("[" + section + "]");
    FLines.push_back(key + "=" + value);
    return true;
  }
  size_t at = findKey(FLines, header, key);
  if (at != std::string::npos) {
    // The key keeps the spelling it has in the file.
    FLines[at] = std::string(classify(FLines[at]).Name) + "=" + value;
    return true;
  }
  // After the section's last key, so comments and blank lines that lead
  // into the next section stay with it.
  size_t end = sectionEnd(FLines, header), insertAt = header + 1;
  // With "[A]", "x=1", "", "; note", "[B]" the new key goes right below "x=1". In a section
  // without keys it goes directly below the header.
  for (size_t i = header + 1; i < end; ++i)
    if (classify(FLines[i]).Kind == LineKind::Key) insertAt = i + 1;
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(insertAt), key + "=" + value);
  return true;
}

bool TIniDocument::DeleteKey(const std::string& Section, const std::string& Key) {
  std::string section = normalName(Section), key = normalName(Key);
  size_t header = findSection(FLines, section);
  if (header == std::string::npos) return false;
  bool any = false;
  // Removes the duplicates too, since otherwise the next one would come up as the key's value. The
  // search starts over each time because the erase moves the lines.
  for (size_t at; (at = findKey(FLines, header, key)) != std::string::npos; any = true)
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(at));
  return any;
}

// Removes every section of that name, where a read sees only the first, so no hidden duplicate
// comes into view. Comments up to the next header go with it.
bool TIniDocument::EraseSection(const std::string& Section) {
  std::string section = normalName(Section);
  bool any = false;
  for (size_t header; (header = findSection(FLines, section)) != std::string::npos; any = true) {
    size_t end = sectionEnd(FLines, header);
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(header),
                 FLines.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return any;
}

bool TIniDocument::HasSection(const std::string& Section) const {
  return findSection(FLines, normalName(Section)) != std::string::npos;
}

// In file order, with repeated names listed once in the spelling that comes first.
std::vector<std::string> TIniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const std::string& line : FLines) {
    LineInfo info = classify(line);
    if (info.Kind != LineKind::Section) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || sameFold(n, info.Name);
    if (!seen) names.emplace_back(info.Name);
  }
  return names;
}

// Covers the first section of that name and, for a repeated key, only the first value, so the list
// agrees with what Find returns.
std::vector<std::pair<std::string, std::string>> TIniDocument::SectionValues(
    const std::string& Section) const {
  std::vector<std::pair<std::string, std::string>> out;
  size_t header = findSection(FLines, normalName(Section));
  if (header == std::string::npos) return out;
  size_t end = sectionEnd(FLines, header);
  std::set<std::string> seen;
  for (size_t i = header + 1; i < end; ++i) {
    LineInfo info = classify(FLines[i]);
    if (info.Kind != LineKind::Key) continue;
    std::string folded(info.Name);
    for (char& c : folded) c = AsciiLower(c);
    if (!seen.insert(folded).second) continue;
    out.emplace_back(std::string(info.Name), readValue(std::string_view(FLines[i]).substr(info.ValuePos)));
  }
  return out;
}

std::vector<std::string> TIniDocument::KeyNames(const std::string& Section) const {
  std::vector<std::string> keys;
  for (auto& kv : SectionValues(Section)) keys.push_back(kv.first);
  return keys;
}

// --- The private-profile functions -----------------------------------------------

int GetPrivateProfileString(const std::string& Section, const std::string& Key, const std::string& Default,
                            std::string& Value, int Size, const std::string& FileName) {
  std::string v =
      withDocument(FileName, [&](TIniDocument& doc) { return doc.ReadString(Section, Key, Default); });
  if (Size <= 0) {
    Value.clear();
    return 0;
  }
  // Size counts the closing zero of a C buffer, though none is stored: with Size 5, "abcdef" is
  // cut to "abcd" and the result is 4.
  if (v.size() > static_cast<size_t>(Size - 1)) v.resize(static_cast<size_t>(Size - 1));
  Value = v;
  return static_cast<int>(Value.size());
}

int GetPrivateProfileInt(const std::string& Section, const std::string& Key, int Default,
                         const std::string& FileName) {
  std::string v;
  bool found = withDocument(FileName, [&](TIniDocument& doc) { return doc.Find(Section, Key, v); });
  // An empty value counts as missing, but one that does not begin with a number, such as "abc",
  // gives 0 and not Default.
  if (!found || v.empty()) return Default;
  return leadingDecimal(v);
}

bool WritePrivateProfileString(const std::string& Section, const std::string& Key, const std::string& Value,
                               const std::string& FileName) {
  // The texts are captured by value because in a batch the change is kept and may be applied again
  // after this call has returned.
  return modifyDocument(
      FileName, [=](TIniDocument& doc) { return doc.WriteString(Section, Key, Value); }, true);
}

bool WritePrivateProfileKeys(const std::string& Section,
                             const std::vector<std::pair<std::string, std::string>>& Values,
                             const std::string& FileName) {
  return modifyDocument(
      FileName,
      [&](TIniDocument& doc) {
        // The first bad key ends the loop with false; the pairs before it went only into the copy,
        // so none of them is written.
        for (const auto& [key, value] : Values)
          if (!doc.WriteString(Section, key, value)) return false;
        return true;
      },
      true);
}

// True also when the key was not there; false means that the file could not be written.
bool DeletePrivateProfileKey(const std::string& Section, const std::string& Key,
                             const std::string& FileName) {
  return modifyDocument(
      FileName, [=](TIniDocument& doc) { return doc.DeleteKey(Section, Key); }, false);
}

bool ErasePrivateProfileSection(const std::string& Section, const std::string& FileName) {
  return modifyDocument(
      FileName, [=](TIniDocument& doc) { return doc.EraseSection(Section); }, false);
}

bool FlushPrivateProfile(const std::string& FileName) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  std::string path = resolve(FileName);
  // Looked up without creating an entry: a file that is not in the cache has no held writes, and
  // that is a success.
  auto it = cache.find(path);
  return it == cache.end() || flushHeld(path, *it->second);
}

// Batches may nest or overlap, and only the end of the last one writes.
TProfileBatch::TProfileBatch() {
  std::lock_guard<std::mutex> lock(cacheMutex);
  ++batchDepth;
}

TProfileBatch::~TProfileBatch() {
  std::lock_guard<std::mutex> lock(cacheMutex);
  if (--batchDepth > 0) return;
  // A destructor cannot report a failed write; a caller who needs the result calls
  // FlushPrivateProfile before the batch ends.
  for (auto& [path, file] : cache) flushHeld(path, *file);
}

// Writes still held by a batch go with the entries, while the marks for secret files and the batch
// depth stay.
void ResetProfileCache() {
  std::lock_guard<std::mutex> lock(cacheMutex);
  cache.clear();
}

void MarkProfileSecret(const std::string& FileName) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  std::string path = resolve(FileName);
  // Stored in resolved form, the same form writeDocument looks up before it writes.
  secretFiles.insert(path);
  // A secret file that is already there is tightened now, not only at its
  // next write.
  struct stat st;
  // 0177 is everything except reading and writing by the owner, so 0644 is changed to 0600 and a
  // file already at 0600 is left alone.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0177) != 0)
    ::chmod(path.c_str(), st.st_mode & 0600);
}

// --- TIniFile -------------------------------------------------------------------------

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  return withDocument(FFileName, [&](TIniDocument& doc) { return doc.ReadString(Section, Ident, Default); });
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  WritePrivateProfileString(Section, Ident, Value, FFileName);
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  int v;
  // A missing key reads as an empty text, which is no number, so missing and malformed values both
  // give Default. v is set only on success.
  return wholeTextInteger(ReadString(Section, Ident, ""), v) ? v : Default;
}

int TIniFile::ReadBoundedInteger(const std::string& Section, const std::string& Ident, int Default, int Min,
                                 int Max) const {
  int v = ReadInteger(Section, Ident, Default);
  // A value out of range is not moved to the nearest limit: with 1 to 10, a stored 50 gives
  // Default. Default itself is not checked.
  return v >= Min && v <= Max ? v : Default;
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

// A number other than 0 is true; a word such as "yes" is no number and gives Default.
bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

// The names are copied out first, so the list is filled after cacheMutex has been released.
void TIniFile::ReadSection(const std::string& Section, TStringList& Keys) const {
  std::vector<std::string> keys =
      withDocument(FFileName, [&](TIniDocument& doc) { return doc.KeyNames(Section); });
  Keys.BeginUpdate();
  Keys.Clear();
  for (const std::string& k : keys) Keys.Add(k);
  Keys.EndUpdate();
}

void TIniFile::ReadSections(TStringList& Sections) const {
  std::vector<std::string> names =
      withDocument(FFileName, [](TIniDocument& doc) { return doc.SectionNames(); });
  Sections.BeginUpdate();
  Sections.Clear();
  for (const std::string& n : names) Sections.Add(n);
  Sections.EndUpdate();
}

void TIniFile::ReadSectionValues(const std::string& Section, TStringList& Values) const {
  auto pairs = withDocument(FFileName, [&](TIniDocument& doc) { return doc.SectionValues(Section); });
  Values.BeginUpdate();
  Values.Clear();
  // The values come without their outer quotes, so these lines can differ from those in the file.
  for (auto& kv : pairs) Values.Add(kv.first + "=" + kv.second);
  Values.EndUpdate();
}

bool TIniFile::SectionExists(const std::string& Section) const {
  return withDocument(FFileName, [&](TIniDocument& doc) { return doc.HasSection(Section); });
}

// True for a key with an empty value as well, which ReadString alone cannot tell from a missing
// one.
bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  std::string v;
  return withDocument(FFileName, [&](TIniDocument& doc) { return doc.Find(Section, Ident, v); });
}

void TIniFile::EraseSection(const std::string& Section) { ErasePrivateProfileSection(Section, FFileName); }

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  DeletePrivateProfileKey(Section, Ident, FFileName);
}

// Matters only inside a batch; otherwise each write has already gone to the file and nothing is
// held.
void TIniFile::UpdateFile() { FlushPrivateProfile(FFileName); }

}  // namespace vemba
