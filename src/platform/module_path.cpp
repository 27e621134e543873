/*
 * Turns the location of the running executable into an ordered list of folders and finds a module
 * as the first regular file of that name in them.
 */
#include "platform/module_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vemba {
namespace {

// The folder of the running program, from the kernel's link to it.
std::string ProgramFileFolder() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without saying so, so a result that fills all 4096 bytes counts as a
  // failure, and the current directory is used.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return ".";
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  // "/usr/bin/prog" gives "/usr/bin", and "/prog" gives "/" and not an empty text.
  return slash == std::string::npos ? std::string(".")
         : slash == 0               ? std::string("/")
                                    : path.substr(0, slash);
}

bool IsFile(const std::string& Path) {
  struct stat st;
  return stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> ModuleFolders() {
  const std::string program = ProgramFileFolder();
  std::vector<std::string> folders{program, program + "/../lib/vemba32"};
#ifdef VEMBA32_MODULE_BUILD_DIR
  folders.emplace_back(VEMBA32_MODULE_BUILD_DIR);
#endif
  return folders;
}

std::string FindModule(const std::string& File) {
  for (const std::string& folder : ModuleFolders()) {
    std::string path = folder + "/" + File;
    if (IsFile(path)) return path;
  }
  return {};
}

}  // namespace vemba
