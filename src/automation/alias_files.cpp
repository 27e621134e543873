/*
 * Reads alias files into lists, writes them back, and shares one loaded list among the holders of
 * the same file name. Loading runs from LoadAliasFile, which checks extension and presence,
 * through ReadAliasFile to ParseAliasLine; SaveAliasFile goes back through FormatAliasLine. The
 * shared sets sit in one static vector keyed by lower-cased file name. Each AcquireAliasSet needs
 * its own ReleaseAliasSet: the last release destroys the set, and list pointers from FindAliasSet
 * die with it.
 */
#include "automation/alias_files.h"

#include "foundation/backup_file.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/strings.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace vemba {

namespace {

bool IsNameEnd(char C) { return C == ' ' || C == ':' || C == '\0'; }

std::string LowerExtension(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  const size_t dot = FileName.rfind('.');
  // A dot before the last slash belongs to a folder: in "conf.d/aliases" the dot is at 4 and the
  // slash at 6, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return AsciiLowerCase(FileName.substr(dot));
}

bool FileExists(const std::string& Name) {
  struct stat st {};
  return ::stat(Name.c_str(), &st) == 0;
}

}  // namespace

bool ParseAliasLine(const std::string& Line, TAlias& Alias) {
  // For example, "j: /join #a|| /me waves" gives the name "J" and the two lines "/join #a" and
  // "/me waves"; the empty piece between the bars is dropped.
  size_t i = 0;
  while (i < Line.size() && !IsNameEnd(Line[i])) ++i;
  if (i == 0) return false;
  Alias.Name = AsciiUpperCase(Line.substr(0, i));
  while (i < Line.size() && (Line[i] == ' ' || Line[i] == ':')) ++i;
  Alias.Body.clear();
  const std::string rest = Line.substr(i);
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t bar = std::min(rest.find('|', start), rest.size());
    std::string part = rest.substr(start, bar - start);
    // A piece of blanks alone finds no other character, so min turns npos into its full length and
    // the piece becomes empty. The explicit length 2 keeps the NUL in the set of skipped
    // characters.
    part.erase(0, std::min(part.find_first_not_of(std::string(" \0", 2)), part.size()));
    if (!part.empty()) Alias.Body.push_back(std::move(part));
    start = bar + 1;
  }
  return true;
}

std::string FormatAliasLine(const TAlias& Alias) {
  std::string line = AsciiUpperCase(Alias.Name) + ":";
  for (size_t i = 0; i < Alias.Body.size(); ++i) {
    if (i) line += '|';
    line += Alias.Body[i];
  }
  return line;
}

bool ReadAliasFile(const std::string& FileName, TAliasList& Aliases) {
  std::string bytes;
  if (!ReadWholeFile(FileName, bytes)) {
    Prompts().ShowMessage("Unable to load alias file");
    return false;
  }
  for (const std::string& line : SplitTextLines(bytes)) {
    TAlias alias;
    if (ParseAliasLine(line, alias)) Aliases.push_back(std::move(alias));
  }
  return true;
}

bool SaveAliasFile(const std::string& FileName, const TAliasList& Aliases, bool Backup) {
  std::string bytes;
  for (const TAlias& alias : Aliases) bytes += FormatAliasLine(alias) + "\r\n";
  const TBackupSave saved = WriteFileWithBackup(FileName, bytes, Backup);
  if (!saved) Prompts().ShowMessage(saved.Error);
  return bool(saved);
}

bool FindAlias(const TAliasList* Aliases, const std::string& Name, std::vector<std::string>& Body) {
  Body.clear();
  if (!Aliases) return false;
  const std::string upper = AsciiUpperCase(Name);
  for (const TAlias& alias : *Aliases) {
    // Only Name is upper-cased here, so code that adds to a TAliasList must store upper-case
    // names, as ParseAliasLine does.
    if (alias.Name != upper) continue;
    for (const std::string& line : alias.Body)
      if (line.empty() || line[0] != ';') Body.push_back(line);
    return true;
  }
  return false;
}

// --- Shared alias sets ---------------------------------------------------------

namespace {

// Lower-cased file name -> set; the record keeps the name as given.
std::vector<std::pair<std::string, std::unique_ptr<TAliasSystemRec>>>& AliasSets() {
  // The records are held by pointer so that their addresses stay the same when the vector grows or
  // closes a gap; the iterators from FindSet do not survive that.
  static std::vector<std::pair<std::string, std::unique_ptr<TAliasSystemRec>>> sets;
  return sets;
}

auto FindSet(const std::string& FileName) {
  const std::string key = AsciiLowerCase(FileName);
  auto& sets = AliasSets();
  return std::find_if(sets.begin(), sets.end(), [&](const auto& e) { return e.first == key; });
}

}  // namespace

void LoadAliasFile(TAliasSystemRec& Rec) {
  // Emptied before the checks, so a refused, unknown or missing file leaves no aliases of an
  // earlier load behind.
  Rec.Aliases.clear();
  const std::string ext = LowerExtension(Rec.FileName);
  if (ext == ".ini") {
    Prompts().ShowMessage("Sorry, importing of mirc ini files is not supported");
    return;
  }
  if (ext != ".vaf" && ext != ".irc") return;
  if (!FileExists(Rec.FileName)) {
    Prompts().ShowMessage("Alias file: " + Rec.FileName + " not found.");
    return;
  }
  ReadAliasFile(Rec.FileName, Rec.Aliases);
}

bool AcquireAliasSet(const std::string& FileName, bool Reload) {
  auto it = FindSet(FileName);
  if (it == AliasSets().end()) {
    auto rec = std::make_unique<TAliasSystemRec>();
    rec->FileName = FileName;
    // With Reload the read is left to the common path below, so a new set is read once and not
    // twice.
    if (!Reload) LoadAliasFile(*rec);
    AliasSets().emplace_back(AsciiLowerCase(FileName), std::move(rec));
    it = AliasSets().end() - 1;
  }
  TAliasSystemRec& rec = *it->second;
  ++rec.RefCount;
  if (Reload) LoadAliasFile(rec);
  return true;
}

bool ReleaseAliasSet(const std::string& FileName) {
  auto it = FindSet(FileName);
  if (it == AliasSets().end()) return false;
  if (--it->second->RefCount <= 0) AliasSets().erase(it);
  return true;
}

TAliasList* FindAliasSet(const std::string& FileName) {
  auto it = FindSet(FileName);
  return it == AliasSets().end() ? nullptr : &it->second->Aliases;
}

const TAliasSystemRec* FindAliasSetRecord(const std::string& FileName) {
  auto it = FindSet(FileName);
  return it == AliasSets().end() ? nullptr : it->second.get();
}

void FreeAliasSets() { AliasSets().clear(); }

}  // namespace vemba
