// FACCESS, WHEREIS, BIO and BIOVIEW.

#include "services/ui/fserver_commands.h"

#include "foundation/filesearch.h"
#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "server/servwin.h"
#include "server/servwin_commands.h"
#include "services/dcc_commands.h"
#include "services/ui/bio_dialog.h"
#include "services/ui/fserver_window.h"

#include <QDir>

#include <sys/stat.h>

#include <filesystem>

namespace vemba {
namespace {

// Only regular files count: a folder of the same name, or a path that cannot be read, gives false.
bool FileExists(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// /FACCESS nick [home [maxgets]]
void FAccess(TCommandCall& C) {
  const std::string nick = C.NextWord();
  const std::string home = C.NextWord();
  const std::string gets = C.NextWord();
  StartFileServerSession(&C.Server, nick, C.Server.FNetworkName, home, gets);
}

// /WHEREIS [> window] [-fsq] pattern
void WhereIs(TCommandCall& C) {
  TServerWindow& server = C.Server;
  TTargetWindow* window = nullptr;
  std::string windowName;
  std::string rest = C.Rest();
  if (!rest.empty() && rest[0] == '>') {
    // Skips the word with the ">" itself; the next word is the window's name.
    C.NextWord();
    windowName = C.NextWord();
    const TFoundWindow found = server.FindTargetWindow(windowName);
    if (!found) return;
    window = found.Window;
  }
  bool first = false, noSub = false, quiet = false;
  rest = C.Rest();
  if (!rest.empty() && rest[0] == '-') {
    std::string flags = C.NextWord();
    // Upper-casing makes the flags case-blind. They may be joined in any order, so "-qf" sets
    // quiet and first, and other letters are ignored.
    for (char& c : flags)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    first = flags.find('F') != std::string::npos;
    noSub = flags.find('S') != std::string::npos;
    quiet = flags.find('Q') != std::string::npos;
  }
  std::string path = C.Rest();
  if (path.empty() || path.front() != '/') {
    std::error_code ec;
    path = (std::filesystem::current_path(ec) / path).lexically_normal().string();
  }
  const size_t slash = path.find_last_of('/');
  // The folder keeps its slash: "/home/u/" and "*.txt". Should there be no slash, npos + 1 is 0,
  // which leaves the folder empty and the whole text as the name.
  const std::string folder = path.substr(0, slash + 1);
  const std::string name = path.substr(slash + 1);
  const auto guard = server.LifeGuard();
  // The window must still be there after every step that let messages run.
  auto alive = [&] {
    // Tested first, because server is a plain reference and must not be touched once the guard has
    // expired.
    if (guard.expired()) return false;
    // The window is found again by name and only its address compared, so a closed window is never
    // dereferenced.
    return !window || server.FindTargetWindow(windowName).Window == window;
  };
  TWhereIsReport report;
  report.Alive = alive;
  // The callbacks capture locals by reference, so the report is usable only while this function
  // runs.
  report.Line = [&](const std::string& Line) {
    if (!alive()) return false;
    if (window)
      window->AddLine("\x01" + Line);
    else
      server.DisplayMessage("\x01" + Line);
    return true;
  };
  // A path ending in a slash, such as "/pub/", has no name part and searches for "*.*".
  WhereIsSearch(report, name.empty() ? "*.*" : name, folder, first, noSub, quiet);
}

std::string BioName(const std::string& Word) {
  // Cuts at the first blank or dot and then to eight characters: "Alexandra.old" becomes
  // "Alexandr.BIO".
  std::string name = Word.substr(0, Word.find_first_of(" ."));
  return name.substr(0, 8) + ".BIO";
}

// /BIO SEND|GET nick [name]
void Bio(TCommandCall& C) {
  std::string directionWord = C.NextWord();
  std::string word = directionWord;
  const int direction = DccDirectionToIndex(word);
  const std::string nick = C.NextTarget();
  std::string file;
  if (C.RestEmpty()) {
    file = "user.bio";
    QualifyFileName("", file);
  } else {
    file = BioFileForWord(C.Server.RuntimeOptions().BioGetPath, C.NextWord());
  }
  // Other directions are passed over without a message, and a transfer is created only for 0.
  if (direction == 0 || direction == 1) C.Server.DisplayMessage("\x01[" + nick + "] BIO " + word);
  if (direction == 0) CreateDccSend(C.Server, nick, file, true, false);
}

// /BIOVIEW [name]
void BioView(TCommandCall& C) {
  const std::string folder = C.Server.RuntimeOptions().BioGetPath;
  if (C.RestEmpty()) {
    ShowBioDialog(folder, "");
    return;
  }
  const std::string file = BioFileForWord(folder, C.NextWord());
  if (FileExists(file))
    ShowBioDialog(folder, file);
  else
    C.ShowError("File not found: " + file);
}

}  // namespace

// Tries the exact name first, then any letter case, so "bob" also finds "Bob.bio". If neither
// exists the exact path is still returned, so a caller that needs the file must check for it, as
// BioView does.
std::string BioFileForWord(const std::string& Folder, const std::string& Word) {
  std::string file = BioName(Word);
  std::string path = file;
  QualifyFileName(Folder, path);
  if (FileExists(path)) return path;
  const size_t slash = path.find_last_of('/');
  const QDir dir(QString::fromStdString(path.substr(0, slash)));
  const QString wanted = QString::fromStdString(file);
  for (const QString& entry : dir.entryList(QDir::Files))
    if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
      return path.substr(0, slash + 1) + entry.toStdString();
  return path;
}

void RegisterFileServerCommands() {
  RegisterCommandHandler("FACCESS", FAccess);
  RegisterCommandHandler("WHEREIS", WhereIs);
  RegisterCommandHandler("BIO", Bio);
  RegisterCommandHandler("BIOVIEW", BioView);
}

}  // namespace vemba
