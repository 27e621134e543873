#pragma once
// The user's popup definitions: the four files named in the utility
// settings file, loaded at start and shared by every window, and the
// building of menu items from a definition's lines:
//   caption:command    an item (the command may hold "|" for several lines)
//   caption            a submenu; the lines after it with one more leading
//                      "." are its items (".-" a separator), nesting deeper
//   -                  a separator
//   ;...               a comment (top level only); empty lines are skipped
//   $CLEARMENU         as the first line: the menu's fixed items are hidden

#include "foundation/backup_file.h"
#include "server/user_popup.h"

#include <array>
#include <string>
#include <vector>

namespace vemba {

constexpr size_t MaxPopupCaption = 80;

// The settings keys of the four files, in the order of TPopupKind, and
// the files they name by default.
inline constexpr std::array<const char*, PopupKindCount> PopupKeys = {"servpop", "popups", "chanpop",
                                                                      "msgpop"};
inline constexpr std::array<const char*, PopupKindCount> DefaultPopupFiles = {"servpop.irc", "popups.irc",
                                                                              "chanpop.irc", "msgpop.irc"};

struct TPopupDefinitions {
  std::array<std::string, PopupKindCount> FileNames;
  std::array<std::vector<std::string>, PopupKindCount> Lines;
};
// The program's definitions (PopupFileNames and PopupDefinitions).
TPopupDefinitions& PopupDefinitions();
inline std::string& PopupFileName(TPopupKind Kind) { return PopupDefinitions().FileNames[size_t(Kind)]; }
inline std::vector<std::string>& PopupDefinition(TPopupKind Kind) {
  return PopupDefinitions().Lines[size_t(Kind)];
}

// Reads (a name without folder goes to the program's folder) or writes the
// four names in section [Popups] of the utility settings file. A failure
// shows "Unable to load popup file names" (or "save").
bool ReadWritePopupNames(bool Write);
// Reads the names and every file; a missing file is created holding "-".
void LoadPopupFiles();
void FreePopupFiles();

// The lines of a definition file (line breaks CR LF, LF or CR).
std::vector<std::string> ReadPopupFile(const std::string& FileName);
// Writes Lines to FileName, the previous content kept as its ".bak".
TBackupSave SavePopupFile(const std::string& FileName, const std::vector<std::string>& Lines);

// The items of a definition with their commands, numbered on from the
// program's running count of built items. Every line is read once, so a
// build always ends: a line dotted deeper than its place allows ends the
// submenus around it and is read at the top level without its dots.
TUserPopup BuildPopupMenu(const std::vector<std::string>& Definition);

// The menus of every server window and every conversation window, built
// again from the shared definitions.
void RebuildAllPopups();

}  // namespace vemba
