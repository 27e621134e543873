#include "services/ui/dccwin.h"

#include "platform/prompts.h"
#include "services/dcc_commands.h"

namespace vemba {

int AskRenameTarget(std::string& FileName) {
  TFileDialogRequest r;
  r.Title = "Rename target file";
  r.Filter = "All Files (*.*)|*.*";
  const size_t slash = FileName.find_last_of('/');
  r.InitialDir = slash == std::string::npos ? std::string() : FileName.substr(0, slash);
  r.FileName = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  std::string chosen;
  if (!Prompts().SaveFileName(r, chosen) || chosen.empty()) return 2;
  FileName = chosen;
  return 1;
}

void InstallDccWindows() { InstallDccSubsystem(); }

}  // namespace vemba
