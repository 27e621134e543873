#pragma once
// INI files with the rules of the Windows private-profile functions:
// sections and keys compare without regard to case, the first match wins,
// lines that are not "key=value" stay as they stand, values lose their
// surrounding blanks and one pair of matching quotes, a bare file name
// resolves to the program's folder (SettingsPath). One cached copy per file
// is shared by every reader, so a write is seen at once by every later read;
// every rewrite of the file goes through a temporary file and a rename.

#include <string>

namespace vemba {

class TStringList;

// --- The private-profile functions -------------------------------------

// Copies at most Size-1 characters of the value (or Default) into Value and
// returns its length, as the platform call does with a buffer of Size.
int GetPrivateProfileString(const std::string& Section, const std::string& Key,
                            const std::string& Default, std::string& Value, int Size,
                            const std::string& FileName);
int GetPrivateProfileInt(const std::string& Section, const std::string& Key, int Default,
                         const std::string& FileName);
// Writes Key=Value (replacing the first match). Returns false when the file
// cannot be written.
bool WritePrivateProfileString(const std::string& Section, const std::string& Key,
                               const std::string& Value, const std::string& FileName);
bool DeletePrivateProfileKey(const std::string& Section, const std::string& Key,
                             const std::string& FileName);
bool ErasePrivateProfileSection(const std::string& Section, const std::string& FileName);
// Writes a cached file back now (the flush of a write with all arguments null).
bool FlushPrivateProfile(const std::string& FileName);
// Drops every cached copy (tests that edit files behind the cache's back).
void ResetProfileCache();

// Files holding a secret are (re)written with mode 0600.
void MarkProfileSecret(const std::string& FileName);

// --- The class library's INI object ---------------------------------------

class TIniFile {
 public:
  explicit TIniFile(const std::string& FileName);
  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  // Whole text as a decimal or "$hex" number, else Default.
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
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
