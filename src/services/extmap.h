#pragma once
// The download extension map: per file extension, the folder a received
// file goes into and the helper program run on it once it has arrived. One
// entry is "<extensions>|<folder>|<program>", the extensions separated by
// blanks or ";" (without dots); folder and program may be empty. Kept in
// "DIVODEVE.INI" [ExtMap] as the numbered list "em".
//
// Folders and programs keep the case the user gave them; extensions match
// without regard to case.

#include "platform/strings.h"

#include <string>

namespace vemba {

// Cuts the text before the first "|" off Entry (the "|" goes too); without
// "|" the whole entry is the field and Entry becomes empty.
void ExtMapField(std::string& Entry, std::string& Field);

// The folder and program the map gives for FileName's extension: the first
// entry that lists it; without one, DefaultFolder and no program.
void GetDirectory(const TStringList& Map, const std::string& DefaultFolder, const std::string& FileName,
                  std::string& Program, std::string& Folder);

// The program's map (the main window's list), installed at start; the
// receive path and the fetcher ask it through the second GetDirectory.
void SetExtMapList(const TStringList* Map);
void GetDirectory(const std::string& DefaultFolder, const std::string& FileName, std::string& Program,
                  std::string& Folder);

// [ExtMap] of the utility settings file.
void WriteExtMap(const TStringList& Map);

// The editor's column tab stops "<first>, <second>" for the widths of its
// three headings.
std::string ExtMapTabStops(int Width1, int Width2, int Width3);

}  // namespace vemba
