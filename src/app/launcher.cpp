// The program's launcher: the font configuration is read on a thread while
// the program library, and with it Qt, is loaded and relocated.

#include "app/program_entry.h"
#include "platform/font_setup.h"
#include "platform/module_path.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <string>

namespace vemba {

int LaunchProgram(int argc, char** argv, const char* Library) {
  TFontSetup fonts(&FcInit);
  const std::string path = FindModule(Library);
  if (path.empty()) {
    std::string looked;
    for (const std::string& folder : ModuleFolders()) looked += (looked.empty() ? "" : ", ") + folder;
    std::fprintf(stderr, "VEMBA32: cannot start: no %s in %s\n", Library, looked.c_str());
    return LaunchFailed;
  }
  // Bound lazily, as the loader binds a program it starts: binding now
  // would bind every library Qt brings (most of them lazy), several
  // milliseconds for calls a run never makes. The program library is
  // linked with no undefined symbol. Never closed: its libraries live
  // until the process ends.
  void* program = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!program) {
    std::fprintf(stderr, "VEMBA32: cannot start: %s\n", dlerror());
    return LaunchFailed;
  }
  auto entry = reinterpret_cast<TProgramEntry>(dlsym(program, ProgramEntrySymbol));
  if (!entry) {
    std::fprintf(stderr, "VEMBA32: cannot start: %s has no %s\n", path.c_str(), ProgramEntrySymbol);
    return LaunchFailed;
  }
  const TProgramStart start{ProgramInterface, &WaitForFontSetup};
  return entry(argc, argv, &start);
}

}  // namespace vemba
