#pragma once
// Text scanners and the small shared routines every parser and settings
// reader calls: token scanners over explicit delimiter sets, whole-text
// integer conversion, file-name qualification, the numbered INI list,
// profile-string wrappers, the settings-secret scramble, file copy and move.

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/strings.h"

namespace vemba {

// A set of 8-bit characters.
class TCharSet {
 public:
  TCharSet() = default;
  TCharSet(std::initializer_list<char> Chars) {
    for (char c : Chars) Include(c);
  }
  void Include(char c) { FBits.set(static_cast<unsigned char>(c)); }
  void Exclude(char c) { FBits.reset(static_cast<unsigned char>(c)); }
  bool Contains(char c) const { return FBits.test(static_cast<unsigned char>(c)); }

 private:
  std::bitset<256> FBits;
};

// The sets callers pass most.
inline const TCharSet WordDelims{'\0', ' '};
inline const TCharSet ParamDelims{'\0', ' ', ':'};
inline const TCharSet LineDelims{'\r', '\n'};

// --- Cursor scanners over NUL-terminated text -------------------------------
// The cursor moves forward and never past the terminating NUL.

void SkipDelimiters(const char*& Cursor, const TCharSet& Delims);
std::string NextToken(const char*& Cursor, const TCharSet& Delims);
std::string NextQuotedToken(const char*& Cursor, const TCharSet& Delims);
// Steps over one ':' that marks a trailing IRC parameter.
inline void SkipColon(const char*& Cursor) {
  if (*Cursor == ':') ++Cursor;
}

// --- String scanners (the string changes in place; NUL is an ordinary
// character unless it is in the set) -----------------------------------------

void TrimLeftSet(std::string& S, const TCharSet& Delims);
std::string CutFirstWord(std::string& S, const TCharSet& Delims);

// --- Conversions and small routines -----------------------------------------

// The whole of S as a 32-bit integer: leading blanks, then a signed decimal
// or '$' and hexadecimal digits; anything else, or a value out of range, is 0.
int32_t LeadingNumber(const std::string& S);
// The decimal conversion of the class library: optional sign, digits only,
// inside the 32-bit range. False when the text is no such number.
bool StrToIntStrict(std::string_view Text, int32_t& Value);
int MaxInt2(int A, int B);
int MinInt2(int A, int B);
// S is not empty and holds only the digits 0-9 and dots: a numeric host
// address as opposed to a host name.
bool IsDigitsAndDots(std::string_view S);
// Places a FileName without a folder in Folder ("" = the program's folder).
void QualifyFileName(const std::string& Folder, std::string& FileName);
std::string MakeIniPath();
void CopyStrings(const TStringList& Source, TStringList& Dest);

// --- INI lists and profile strings ------------------------------------------

// Numbered lists in settings files: the key <Prefix>Count holds N and the
// keys <Prefix>1 .. <Prefix>N the entries. Every list reader goes through
// ReadNumberedIniList, so a damaged count never drives a loop: the entries
// come from the keys the section holds, and a list that keeps its gaps (one
// line per number) is cut at MaxIniListCount lines.
constexpr int MaxIniListCount = 100000;
enum class TListGaps { Keep, Skip };  // missing or empty entries: kept as "" or left out
// Values are cut to ValueLimit characters.
void ReadNumberedIniList(const std::string& FileName, const std::string& Section, const std::string& Prefix,
                         TStringList& List, TListGaps Gaps, size_t ValueLimit = std::string::npos);
// Erases Section, then writes the non-empty entries renumbered from 1 (each
// cut to ValueLimit) and the count.
void WriteNumberedIniList(const std::string& FileName, const std::string& Section, const std::string& Prefix,
                          const TStringList& List, size_t ValueLimit = std::string::npos);

void ReadIniList(const std::string& FileName, const std::string& Section, TStringList& List);
void LoadNetworkList(TStringList& List);
std::string ReadProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                              const std::string& Default);
void WriteProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                        const std::string& Value);
void EraseProfileSection(const std::string& FileName, const std::string& Section);

// --- Secrets in settings files -----------------------------------------------

// The shift of the scramble; a setting of the build.
extern const unsigned char ScrambleShift;
std::string ScrambleString(const std::string& S);
std::string UnscrambleString(const std::string& S);

// --- Files ---------------------------------------------------------------------

constexpr int CopyBufferSize = 8192;

// EStreamError, EFOpenError and EFCreateError come with the string list
// (platform/strings.h), whose file operations raise them too.
class EFCantMove : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// A copy that could not read its source or write its destination whole.
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// File attribute bits with the platform's numbers.
enum : uint16_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
};

// Copies Source to Dest; a Dest that ends in '/' or names an existing folder
// receives Source's file name. Raises EFOpenError, EFCreateError (also when
// the destination is the source itself, or a file this user may not write),
// EReadError or EWriteError. The copy is written to a temporary file that
// replaces the destination only when it is whole, so a failure leaves an
// existing destination as it was; a device named as the destination is
// written directly. Secret: the copy gets mode 0600 at most.
void CopyFileTo(const std::string& Source, const std::string& Dest, bool Secret = false);
// Renames Source to Dest (same folder rule), across file systems by a copy
// and a delete; the source is deleted only after a complete copy. Raises
// EFCantMove for a source that is read-only or missing, else what CopyFileTo
// raises.
void MoveFileTo(const std::string& Source, const std::string& Dest);
// Size of a regular file, 0 for a folder or device, -1 when nothing is there.
int64_t FileSizeOf(const std::string& Name);
// faDirectory for folders, faArchive for regular files, faReadOnly when the
// mode gives this user no write bit, faHidden for names starting with '.'.
// A missing file has every attribute.
bool FileHasAttr(const std::string& Name, uint16_t Attr);

}  // namespace vemba
