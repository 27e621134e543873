#pragma once
// Numbered lists of lines in a profile section ("autoCount", "auto1" ..
// "autoN"), and the auto-exec commands of a connection profile that the
// server window runs after logon.

#include <string>

namespace vemba {

class TStringList;

inline const char* const AutoExecSection = "AutoExec";
inline const char* const AutoExecPrefix = "auto";

// Reads KeyPrefix + "Count" (not a whole number: 0), then the keys
// KeyPrefix + 1 .. count; missing and empty keys are skipped, so fewer lines
// than the count may result.
void ReadProfileLines(TStringList& Lines, const std::string& Section, const std::string& KeyPrefix,
                      const std::string& FileName);
// Replaces Section by the non-empty lines, numbered from 1 without gaps,
// and their count.
void WriteProfileLines(const TStringList& Lines, const std::string& Section, const std::string& KeyPrefix,
                       const std::string& FileName);

// Empty when every line can be stored and read back whole; else a message
// naming the first line that cannot.
std::string CheckProfileLines(const TStringList& Lines);

// Section [AutoExec] of a profile. The profile holds the server password,
// so saving keeps the file at mode 0600.
void LoadAutoExec(const std::string& ProfileFile, TStringList& Lines);
void SaveAutoExec(const std::string& ProfileFile, const TStringList& Lines);

}  // namespace vemba
