#include "foundation/utils.h"

#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace vemba {

// --- Cursor scanners -----------------------------------------------------------

void SkipDelimiters(const char*& Cursor, const TCharSet& Delims) {
  while (*Cursor != '\0' && Delims.Contains(*Cursor)) ++Cursor;
}

std::string NextToken(const char*& Cursor, const TCharSet& Delims) {
  const char* start = Cursor;
  while (*Cursor != '\0' && !Delims.Contains(*Cursor)) ++Cursor;
  std::string token(start, static_cast<size_t>(Cursor - start));
  SkipDelimiters(Cursor, Delims);
  return token;
}

std::string NextQuotedToken(const char*& Cursor, const TCharSet& Delims) {
  if (*Cursor != '"') return NextToken(Cursor, Delims);
  const char* start = ++Cursor;
  while (*Cursor != '\0' && *Cursor != '"') ++Cursor;
  std::string token(start, static_cast<size_t>(Cursor - start));
  if (*Cursor == '"') ++Cursor;
  SkipDelimiters(Cursor, Delims);
  return token;
}

// --- String scanners -------------------------------------------------------------

void TrimLeftSet(std::string& S, const TCharSet& Delims) {
  size_t i = 0;
  while (i < S.size() && Delims.Contains(S[i])) ++i;
  S.erase(0, i);
}

std::string CutFirstWord(std::string& S, const TCharSet& Delims) {
  size_t i = 0;
  while (i < S.size() && !Delims.Contains(S[i])) ++i;
  std::string word = S.substr(0, i);
  S.erase(0, i);
  TrimLeftSet(S, Delims);
  return word;
}

// --- Conversions and small routines --------------------------------------------

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The run-time integer conversion: blanks, then a signed decimal or an
// unsigned '$' hexadecimal number, and nothing after it. The value is built
// in 64 bits and checked against the 32-bit range after every digit, so any
// number of digits (leading zeros included) is safe.
int32_t LeadingNumber(const std::string& S) {
  size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  if (i == S.size()) return 0;
  int64_t value = 0;
  size_t digits = 0;
  if (S[i] == '$') {
    for (++i; i < S.size(); ++i, ++digits) {
      int d = HexDigitValue(S[i]);
      if (d < 0) return 0;
      value = value * 16 + d;
      if (value > INT32_MAX) return 0;
    }
    return digits == 0 ? 0 : static_cast<int32_t>(value);
  }
  bool negative = false;
  if (S[i] == '+' || S[i] == '-') negative = S[i++] == '-';
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  for (; i < S.size(); ++i, ++digits) {
    if (S[i] < '0' || S[i] > '9') return 0;
    value = value * 10 + (S[i] - '0');
    if (value > limit) return 0;
  }
  if (digits == 0) return 0;
  return static_cast<int32_t>(negative ? -value : value);
}

bool IsDigitsAndDots(std::string_view S) {
  return !S.empty() && S.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool StrToIntStrict(std::string_view Text, int32_t& Value) {
  size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
    negative = Text[i] == '-';
    ++i;
  }
  if (i == Text.size()) return false;
  int64_t v = 0;
  for (; i < Text.size(); ++i) {
    char c = Text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

int MaxInt2(int A, int B) { return A > B ? A : B; }
int MinInt2(int A, int B) { return A < B ? A : B; }

// --- Secrets in settings files ---------------------------------------------------

// 8 moves every byte from 0x20 up to 0x28 and above (0xF8..0xFF wrap to
// 0x00..0x07, and no UTF-8 text holds those bytes), so a scrambled secret
// without control characters never holds a blank, a quote, CR, LF or NUL:
// the profile functions trim blanks and quotes from values and cut them at
// line ends and NUL, and any of those would lose part of the secret.
extern const unsigned char ScrambleShift = 8;

namespace {

std::string ShiftBytes(const std::string& S, unsigned Shift) {
  std::string out(S);
  for (char& c : out) c = static_cast<char>((static_cast<unsigned char>(c) + Shift) & 0xFF);
  return out;
}

}  // namespace

std::string ScrambleString(const std::string& S) { return ShiftBytes(S, ScrambleShift); }
std::string UnscrambleString(const std::string& S) { return ShiftBytes(S, 256u - ScrambleShift); }

// --- Files ---------------------------------------------------------------------------

namespace {

// An absolute, lexically normal form of Name (the current folder for "").
std::string FullPath(const std::string& Name) {
  std::error_code ec;
  std::filesystem::path p =
      Name.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(Name, ec);
  if (ec) return Name;
  return p.lexically_normal().string();
}

std::string FileNamePart(const std::string& Path) {
  size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool IsFolder(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where a copy or move of Source to Dest lands: a Dest that ends in '/' or
// names an existing folder receives the source's file name.
std::string DestinationPath(const std::string& Source, const std::string& Dest) {
  std::string full = FullPath(Dest);
  bool folder = (!Dest.empty() && Dest.back() == '/') || IsFolder(full);
  if (!folder) return full;
  if (full.empty() || full.back() != '/') full += '/';
  return full + FileNamePart(Source);
}

// Closes a descriptor once, whatever way the copy leaves.
class TFileHandle {
 public:
  explicit TFileHandle(int Fd) : FFd(Fd) {}
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  ~TFileHandle() { Close(); }
  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  // Returns false when the close reports an error (a delayed write failure).
  bool Close() {
    if (FFd < 0) return true;
    int rc = ::close(FFd);
    FFd = -1;
    return rc == 0;
  }

 private:
  int FFd;
};

ssize_t ReadSome(int Fd, char* Data, size_t Count) {
  for (;;) {
    ssize_t n = ::read(Fd, Data, Count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Copies what is left of In to Out; ReadFailed tells a failed read from a
// failed write.
bool CopyData(int In, int Out, bool& ReadFailed) {
  std::vector<char> buffer(CopyBufferSize);
  for (;;) {
    ssize_t n = ReadSome(In, buffer.data(), buffer.size());
    if (n < 0) return !(ReadFailed = true);
    if (n == 0) return true;
    if (!WriteAllBytes(Out, buffer.data(), static_cast<size_t>(n))) return false;
  }
}

// A device named as the target is written as it stands (nothing to replace,
// and it is never removed).
void CopyToDevice(TFileHandle& In, const std::string& Source, const std::string& Target,
                  const struct stat& Src) {
  // Non-blocking, so a FIFO without a reader fails instead of hanging.
  TFileHandle out(::open(Target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat dst {};
  if (!out.Valid() || ::fstat(out.Get(), &dst) != 0 || (dst.st_dev == Src.st_dev && dst.st_ino == Src.st_ino))
    throw EFCreateError("Cannot create file " + Target);
  ::fcntl(out.Get(), F_SETFL, 0);
  bool readFailed = false;
  if (!CopyData(In.Get(), out.Get(), readFailed)) {
    if (readFailed) throw EReadError("Cannot read file " + Source);
    throw EWriteError("Cannot write file " + Target);
  }
  if (!out.Close()) throw EWriteError("Cannot write file " + Target);
}

void CopyToPath(const std::string& Source, const std::string& Target, bool Secret) {
  // Non-blocking so that a FIFO or device named as the source cannot hang the
  // open; only regular files are copied.
  TFileHandle in(::open(Source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat src {};
  if (!in.Valid() || ::fstat(in.Get(), &src) != 0 || !S_ISREG(src.st_mode))
    throw EFOpenError("Cannot open file " + Source);
  ::fcntl(in.Get(), F_SETFL, 0);

  struct stat dst {};
  if (::stat(Target.c_str(), &dst) == 0) {
    if (!S_ISREG(dst.st_mode)) return CopyToDevice(in, Source, Target, src);
    // The target is the source itself (the same path, another path to it,
    // or a hard link).
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
      throw EFCreateError("Cannot create file " + Target);
  }
  // The copy goes to a temporary file that replaces the target only once it
  // is whole, so a failed copy (a full disk) leaves an existing file as it was.
  bool readFailed = false;
  switch (ReplaceFileFrom(
      Target, [&](int Fd) { return CopyData(in.Get(), Fd, readFailed); }, Secret)) {
    case TReplaceResult::Done:
      return;
    case TReplaceResult::CreateFailed:
      throw EFCreateError("Cannot create file " + Target);
    case TReplaceResult::WriteFailed:
      if (readFailed) throw EReadError("Cannot read file " + Source);
      throw EWriteError("Cannot write file " + Target);
  }
}

// The file's attributes in the platform's bits, or -1 when it is not there.
int FileAttributes(const std::string& Name) {
  struct stat st {};
  if (Name.empty() || ::stat(Name.c_str(), &st) != 0) return -1;
  int attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  if (S_ISREG(st.st_mode)) attr |= faArchive;
  // Read-only is a property of the file's mode for this user, as the
  // attribute was; the superuser's power to write anyway does not clear it.
  mode_t writeBit = S_IWOTH;
  if (st.st_uid == ::geteuid()) {
    writeBit = S_IWUSR;
  } else {
    bool inGroup = st.st_gid == ::getegid();
    if (!inGroup) {
      int n = ::getgroups(0, nullptr);
      std::vector<gid_t> groups(n > 0 ? static_cast<size_t>(n) : 0);
      if (n > 0) n = ::getgroups(n, groups.data());
      for (int i = 0; i < n && !inGroup; ++i) inGroup = groups[static_cast<size_t>(i)] == st.st_gid;
    }
    if (inGroup) writeBit = S_IWGRP;
  }
  if ((st.st_mode & writeBit) == 0) attr |= faReadOnly;
  std::string trimmed = Name;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::string base = FileNamePart(trimmed);
  if (base.size() > 1 && base[0] == '.' && base != "..") attr |= faHidden;
  return attr;
}

}  // namespace

void CopyFileTo(const std::string& Source, const std::string& Dest, bool Secret) {
  CopyToPath(Source, DestinationPath(Source, Dest), Secret);
}

void MoveFileTo(const std::string& Source, const std::string& Dest) {
  std::string target = DestinationPath(Source, Dest);
  if (::rename(Source.c_str(), target.c_str()) == 0) return;
  // Across file systems the move is a copy and a delete; elsewhere a source
  // that is read-only or gone cannot be moved.
  if (errno != EXDEV && FileHasAttr(Source, faReadOnly)) throw EFCantMove("Cannot move file " + Source);
  // The source is deleted only after a complete copy: CopyToPath raises on
  // every failure and then the delete never runs.
  CopyToPath(Source, target, false);
  ::unlink(Source.c_str());
}

int64_t FileSizeOf(const std::string& Name) {
  struct stat st {};
  if (Name.empty() || ::stat(Name.c_str(), &st) != 0) return -1;
  // A folder or device found under the name has no size of its own, as a
  // folder's directory entry had none.
  return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

bool FileHasAttr(const std::string& Name, uint16_t Attr) {
  int attr = FileAttributes(Name);
  if (attr < 0) return true;
  return (attr & Attr) == Attr;
}

}  // namespace vemba
