// FILECOPY, FILEMOVE and FILEDEL.

#include "services/dccfile_commands.h"

#include "foundation/utils.h"
#include "platform/prompts.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace vemba {

namespace {

// Resolves Path against the current folder and tidies it as text only, so "a/../b" loses "a/.."
// even if a is a symbolic link. On an error the path comes back as given.
std::string FullPath(const std::string& Path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(Path, ec);
  return ec ? Path : full.lexically_normal().string();
}

// The error_code overload turns a missing or unreadable path into false instead of an exception. A
// folder is false too.
bool IsFile(const std::string& Path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(Path, ec);
}

void ShowInfoBreak(TCommandCall& C, const std::string& Text) {
  C.Server.DisplayMessageBreak(TypeTag(mtInfo) + Text);
}

}  // namespace

void FileCopyCommand(TCommandCall& C) {
  const bool move = C.Word == "FILEMOVE";
  std::string source = C.NextWord();
  // A source without a file name part names nothing to copy.
  if (source.empty() || source.back() == '/') return C.ShowError("No source file specified");
  std::string dest = C.NextWord();
  if (dest.empty()) return C.ShowError("No source file specified");
  // From here on the messages name full paths, so the user sees which folder a relative name was
  // taken from.
  source = FullPath(source);
  dest = FullPath(dest);
  try {
    if (move)
      MoveFileTo(source, dest);
    else
      CopyFileTo(source, dest);
  } catch (const std::exception&) {
    return C.ShowErrorBreak("Unable to transfer file!");
  }
  ShowInfoBreak(C, "File " + source + " successfully " + (move ? "moved" : "copied") + " to " + dest);
}

void FileDelCommand(TCommandCall& C) {
  std::string path = C.Rest();
  bool quiet = false;
  // Without a space, end is npos and first is the whole text. For "-Q  a b.txt", end is 2 and next
  // is 4, which leaves "a b.txt": spaces inside the path survive. A lone "-q" leaves an empty
  // path, which IsFile refuses.
  const size_t end = path.find(' ');
  std::string first = path.substr(0, end);
  for (char& c : first) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (first == "-q") {
    quiet = true;
    const size_t next = end == std::string::npos ? end : path.find_first_not_of(' ', end);
    path = next == std::string::npos ? "" : path.substr(next);
  }
  C.ClearRest();
  // This must come before the removal: std::filesystem::remove would also delete an empty folder.
  if (!IsFile(path)) return C.ShowErrorBreak("Unable to find " + path);
  if (!quiet && Prompts().MessageBox("Are you sure you want to delete\r" + path + "?", "Confirm",
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  std::error_code ec;
  // A file that vanished while the prompt was open gives false without an error, and counts as not
  // deleted.
  if (std::filesystem::remove(path, ec) && !ec)
    ShowInfoBreak(C, "File " + path + " successfully deleted");
  else
    C.ShowErrorBreak("Unable to delete " + path);
}

void RegisterFileCommands() {
  RegisterCommandHandler("FILECOPY", FileCopyCommand);
  RegisterCommandHandler("FILEMOVE", FileCopyCommand);
  RegisterCommandHandler("FILEDEL", FileDelCommand);
}

}  // namespace vemba
