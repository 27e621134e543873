/*
 * Settles the program's folder from the environment and turns settings file names into paths. The
 * folder is worked out and created on the first request, then served from a cache until
 * ResetProgramFolder clears it. SettingsPath puts a bare name into that folder and lets
 * ResolveFileCase swap in the spelling found on disk.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace vemba {
namespace {

std::optional<std::string> cachedFolder;

std::string withSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// mkdir -p, mode 0700: the folder holds passwords.
void makeFolders(const std::string& path) {
  // Starts at 1 so that a leading '/' gives no empty part: "/a/b" makes "/a", then "/a/b". Folders
  // that exist already are passed over.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}

// lstat does not follow links, so a link that leads nowhere still counts as existing and keeps its
// name.
bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::string ProgramFolder() {
  if (!cachedFolder) {
    std::string folder;
    if (const char* home = std::getenv("VEMBA32_HOME"); home && *home) {
      folder = home;
    } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
      folder = std::string(xdg) + "/vemba32";
    } else {
      const char* h = std::getenv("HOME");
      folder = std::string(h && *h ? h : ".") + "/.config/vemba32";
    }
    folder = withSlash(folder);
    // Without the trailing slash; a folder of "/" becomes empty here and makes nothing.
    makeFolders(folder.substr(0, folder.size() - 1));
    cachedFolder = folder;
  }
  return *cachedFolder;
}

std::string WindowsFolder() { return ProgramFolder(); }

std::string ProgramFileName() { return ProgramFolder() + "VEMBA32.EXE"; }

void ResetProgramFolder() { cachedFolder.reset(); }

std::string ResolveFileCase(const std::string& Path) {
  if (Path.empty() || exists(Path)) return Path;
  size_t slash = Path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : Path.substr(0, slash));
  std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  if (name.empty()) return Path;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return Path;
  std::string found;
  int matches = 0;
  while (dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ++matches;
    }
  }
  ::closedir(dir);
  // With both "Servers.ini" and "SERVERS.INI" there, neither is preferred and Path stays as
  // written.
  if (matches != 1) return Path;
  return (slash == std::string::npos ? std::string() : Path.substr(0, slash + 1)) + found;
}

std::string SettingsPath(const std::string& FileName) {
  if (FileName.find('/') != std::string::npos) return ResolveFileCase(FileName);
  return ResolveFileCase(ProgramFolder() + FileName);
}

}  // namespace vemba
