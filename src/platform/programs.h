#pragma once
// Starting outside programs and opening documents. A program is always
// started with an argument list (QProcess::startDetached), never through a
// shell, so no file name or setting can become a second command.
//
// Results are numbers in the style the callers test: 32 or more means the
// program was started, anything below 32 is an error number (2 when the
// program is not found, ...).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vemba {

enum : int {
  peStartFailed = 0,     // the system refused to start it
  peFileNotFound = 2,    // no such program (on the search path or as given)
  pePathNotFound = 3,    // the folder of a program given with a path is missing
  peAccessDenied = 5,    // there, but not an executable file
  peNoAssociation = 31,  // no program of the desktop opens that document
  peStarted = 33,        // started (any number of 32 or more)
};

// What is to be started: a program with its arguments, or a document that
// the desktop's default program for its type opens.
struct TProgramStart {
  std::string Program;  // empty for a document
  std::vector<std::string> Arguments;
  std::string Document;  // a file path, when Program is empty

  bool operator==(const TProgramStart&) const = default;
};

// Starts Program with Arguments, detached from this process.
int StartProgram(const std::string& Program, const std::vector<std::string>& Arguments);
// Opens the file Path with the desktop's default program for its type.
int OpenDocument(const std::string& Path);
// Carries out a start of either sort.
int Start(const TProgramStart& What);

// Opening documents needs the desktop, which widget-free code has no part
// of: the desktop half (platform/ui/programs_ui.h) installs the opener.
// Without one, opening a document answers peNoAssociation.
using TDocumentOpener = std::function<bool(const std::string& Path)>;
void SetDocumentOpener(TDocumentOpener Opener);
bool HasDocumentOpener();

// Tests: every start goes to Starter instead (nothing is launched); it
// answers with the result number. Null restores the real starts.
using TProgramStarter = std::function<int(const TProgramStart& What)>;
void SetProgramStarterForTests(TProgramStarter Starter);

// --- The text editor ----------------------------------------------------------

// The editor the user set for viewing logs; "notepad.exe" unless changed.
const std::string& EditorProgram();
void SetEditorProgram(std::string Program);

// "notepad.exe" or "notepad" in any letter case: the stand-in for the
// system's own text editor is meant.
bool IsSystemEditor(std::string_view Name);

// What opening File in Editor starts. For the system editor: $VISUAL, else
// $EDITOR (each split into program and arguments at blanks, no shell, with
// File as the last argument), else the desktop's default program for text
// files on File. Any other editor name is started as a program with File as
// its one argument.
TProgramStart EditorStart(const std::string& Editor, const std::string& File);
// Starts it; the result as StartProgram gives it.
int StartEditor(const std::string& Editor, const std::string& File);

}  // namespace vemba
