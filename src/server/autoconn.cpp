/*
 * Reads and writes the auto-connect list as raw lines; the start-up profiles come from that same
 * raw read with the empty lines dropped.
 */
#include "server/autoconn.h"

#include "foundation/utils.h"
#include "platform/strings.h"

namespace vemba {

std::string AutoConnFileName() {
  std::string name = AutoConnFile;
  QualifyFileName("", name);
  return name;
}

void ReadAutoConnList(const std::string& FileName, TStringList& Lines) {
  // Cleared before the early return, so a missing file leaves no earlier lines behind.
  Lines.Clear();
  if (FileSizeOf(FileName) < 0) return;
  Lines.LoadFromFile(FileName);
}

void WriteAutoConnList(const std::string& FileName, const TStringList& Lines) { Lines.SaveToFile(FileName); }

void ReadAutoConnProfiles(const std::string& FileName, TStringList& Profiles) {
  TStringList lines;
  ReadAutoConnList(FileName, lines);
  Profiles.Clear();
  for (int i = 0; i < lines.Count(); ++i)
    if (!lines[i].empty()) Profiles.Add(lines[i]);
}

bool IsListableProfileName(const std::string& Name) {
  // The explicit length 3 keeps the NUL in the set; without it the literal would end after the
  // line feed.
  return !Name.empty() && Name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace vemba
