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

// --- String scanners (the string changes in place; NUL is an ordinary
// character unless it is in the set) -----------------------------------------

void TrimLeftSet(std::string& S, const TCharSet& Delims);
std::string CutFirstWord(std::string& S, const TCharSet& Delims);

// --- Conversions and small routines -----------------------------------------

int32_t LeadingNumber(const std::string& S);
int MaxInt2(int A, int B);
int MinInt2(int A, int B);
// Places a FileName without a folder in Folder ("" = the program's folder).
void QualifyFileName(const std::string& Folder, std::string& FileName);
std::string MakeIniPath();
void CopyStrings(const TStringList& Source, TStringList& Dest);

// --- INI lists and profile strings ------------------------------------------

void ReadIniList(const std::string& FileName, const std::string& Section, TStringList& List);
void LoadNetworkList(TStringList& List);
std::string ReadProfileString(const std::string& FileName, const std::string& Section,
                              const std::string& Key, const std::string& Default);
void WriteProfileString(const std::string& FileName, const std::string& Section,
                        const std::string& Key, const std::string& Value);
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

// File attribute bits with the platform's numbers.
enum : uint16_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
};

void CopyFileTo(const std::string& Source, const std::string& Dest);
void MoveFileTo(const std::string& Source, const std::string& Dest);
int64_t FileSizeOf(const std::string& Name);
bool FileHasAttr(const std::string& Name, uint16_t Attr);

}  // namespace vemba
