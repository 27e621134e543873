/*
 * Keeps the names and lines of the popup definition files and turns such lines into a menu tree
 * with a command list. The shared state is one TPopupDefinitions: LoadPopupFiles first refreshes
 * its names from the utility ini and then fills its lines from those files. BuildPopupMenu works
 * only on the lines it is given. A command item's Tag is an index into the Commands of the same
 * TUserPopup, so menu and commands must stay together.
 */
#include "automation/popups.h"

#include "channels/childwin.h"
#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "server/servwin.h"
#include "server/utility_ini.h"

#include <unistd.h>

#include <algorithm>

namespace vemba {

// Created on the first call with the default names; Lines stays empty until the files are loaded.
TPopupDefinitions& PopupDefinitions() {
  static TPopupDefinitions definitions = [] {
    TPopupDefinitions d;
    for (size_t i = 0; i < d.FileNames.size(); ++i) {
      d.FileNames[i] = DefaultPopupFiles[i];
      QualifyFileName("", d.FileNames[i]);
    }
    return d;
  }();
  return definitions;
}

bool ReadWritePopupNames(bool Write) {
  TPopupDefinitions& d = PopupDefinitions();
  bool ok = true;
  if (Write) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (size_t i = 0; i < d.FileNames.size(); ++i) keys.emplace_back(PopupKeys[i], d.FileNames[i]);
    ok = WritePrivateProfileKeys("Popups", keys, UtilityIniName);
  } else {
    for (size_t i = 0; i < d.FileNames.size(); ++i) {
      std::string name;
      GetPrivateProfileString("Popups", PopupKeys[i], DefaultPopupFiles[i], name, 256, UtilityIniName);
      // The default passed above serves a missing key; this one serves a key whose value is blank.
      if (name.empty()) name = DefaultPopupFiles[i];
      QualifyFileName("", name);
      d.FileNames[i] = name;
    }
  }
  if (!ok) Prompts().ShowMessage(std::string("Unable to ") + (Write ? "save" : "load") + " popup file names");
  return ok;
}

// A file that cannot be read gives an empty list, the same as an empty file.
std::vector<std::string> ReadPopupFile(const std::string& FileName) {
  std::string bytes;
  TStringList lines;
  if (ReadWholeFile(FileName, bytes)) lines.SetText(bytes);
  std::vector<std::string> result;
  for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
  return result;
}

TBackupSave SavePopupFile(const std::string& FileName, const std::vector<std::string>& Lines) {
  std::string bytes;
  for (const std::string& line : Lines) bytes += line + "\r\n";
  return WriteFileWithBackup(FileName, bytes, true);
}

void LoadPopupFiles() {
  ReadWritePopupNames(false);
  TPopupDefinitions& d = PopupDefinitions();
  for (size_t i = 0; i < d.FileNames.size(); ++i) {
    d.Lines[i].clear();
    const std::string& file = d.FileNames[i];
    // A missing file is created with a single "-" line. If that fails the user is told and loading
    // goes on with the next steps.
    if (::access(file.c_str(), F_OK) != 0 && !WriteFileReplacing(file, "-\r\n", false))
      Prompts().ShowMessage("Unable to write file: " + file);
    d.Lines[i] = ReadPopupFile(file);
  }
}

// The file names are kept, so a later load can fill the lines again.
void FreePopupFiles() {
  for (std::vector<std::string>& lines : PopupDefinitions().Lines) lines.clear();
}

// --- Building -----------------------------------------------------------------------

namespace {

// Every built item and submenu of the run counts, so that the items of two
// menus of one window never share a name.
int& RunningItemNumber() {
  static int number = 0;
  return number;
}

// A line of nothing but dots counts them all, and an empty line gives 0.
size_t LeadingDots(const std::string& Line) { return std::min(Line.find_first_not_of('.'), Line.size()); }

// One pass over the lines, with FAt as the cursor shared by all recursion levels. "Ops",
// ".Op:/op", "Bye:/bye" gives a submenu Ops holding Op with Tag 0, then Bye with Tag 1 beside Ops.
class TPopupBuilder {
 public:
  TPopupBuilder(const std::vector<std::string>& Lines, TUserPopup& Popup) : FLines(Lines), FPopup(Popup) {}

  void Build() {
    size_t i = 0;
    if (!FLines.empty() && SameText(FLines[0], "$CLEARMENU")) {
      FPopup.Menu.ClearMenu = true;
      i = 1;
    }
    FAt = i;
    while (FAt < FLines.size()) {
      const std::string& raw = FLines[FAt++];
      if (raw.empty()) continue;
      // A line dotted deeper than any submenu before it allows.
      const std::string line = raw.substr(LeadingDots(raw));
      if (line.empty() || line[0] == ';') continue;
      AddLine(FPopup.Menu.Items, line, 0);
    }
  }

 private:
  // One line of a menu at Depth (its dots removed).
  void AddLine(std::vector<TPopupItem>& Items, const std::string& Line, size_t Depth) {
    const size_t colon = Line.find(':');
    TPopupItem item;
    item.Name = "UserPopup" + std::to_string(++RunningItemNumber());
    item.Caption = Line.substr(0, std::min(colon, MaxPopupCaption));
    if (colon != std::string::npos) {
      // Taken before the push, so it is the index the command is about to get.
      item.Tag = int(FPopup.Commands.size());
      FPopup.Commands.push_back(Line.substr(colon + 1));
    } else if (Line != "-") {
      item.Submenu = true;
      // The submenu is filled while item is still a local, so Owner cannot be invalidated by a
      // growing vector.
      BuildPopupItems(item, Depth + 1);
    }
    Items.push_back(std::move(item));
  }

  // The items of a submenu: the lines that follow with Depth leading dots.
  void BuildPopupItems(TPopupItem& Owner, size_t Depth) {
    while (FAt < FLines.size()) {
      const std::string& line = FLines[FAt];
      if (line.empty()) {
        ++FAt;
        continue;
      }
      // FAt is not advanced, so the caller looks at this line again. A line with too many dots
      // thus closes every open submenu and ends up at the top level.
      if (LeadingDots(line) != Depth) return;  // the enclosing level's
      ++FAt;
      if (line.size() > Depth) AddLine(Owner.Items, line.substr(Depth), Depth);
    }
  }

  const std::vector<std::string>& FLines;
  TUserPopup& FPopup;
  size_t FAt = 0;
};

}  // namespace

TUserPopup BuildPopupMenu(const std::vector<std::string>& Definition) {
  TUserPopup popup;
  TPopupBuilder(Definition, popup).Build();
  return popup;
}

void RebuildAllPopups() {
  // A rebuild runs no command, so the lists cannot change during the walk.
  for (TServerWindow* server : TServerWindow::ServerWindows()) server->BuildUserPopup();
  for (TTargetWindow* target : TargetWindows())
    if (auto* window = dynamic_cast<TMessageWindow*>(target)) window->BuildPopups();
}

}  // namespace vemba
