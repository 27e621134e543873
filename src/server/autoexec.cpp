#include "server/autoexec.h"

#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/strings.h"

namespace vemba {

void ReadProfileLines(TStringList& Lines, const std::string& Section, const std::string& KeyPrefix,
                      const std::string& FileName) {
  // The profile routines' 80-character buffers.
  ReadNumberedIniList(FileName, Section, KeyPrefix, Lines, TListGaps::Skip, 79);
}

void WriteProfileLines(const TStringList& Lines, const std::string& Section, const std::string& KeyPrefix,
                       const std::string& FileName) {
  WriteNumberedIniList(FileName, Section, KeyPrefix, Lines, 80);
}

std::string CheckProfileLines(const TStringList& Lines) {
  // The profile functions read a value back with at most 79 characters; a
  // longer line would be cut without a word on the next read.
  constexpr size_t Limit = 79;
  for (int i = 0; i < Lines.Count(); ++i)
    if (Lines[i].size() > Limit)
      return "Line " + std::to_string(i + 1) + " is longer than " + std::to_string(Limit) + " characters";
  return {};
}

void LoadAutoExec(const std::string& ProfileFile, TStringList& Lines) {
  ReadProfileLines(Lines, AutoExecSection, AutoExecPrefix, ProfileFile);
}

void SaveAutoExec(const std::string& ProfileFile, const TStringList& Lines) {
  MarkProfileSecret(ProfileFile);
  WriteProfileLines(Lines, AutoExecSection, AutoExecPrefix, ProfileFile);
}

}  // namespace vemba
