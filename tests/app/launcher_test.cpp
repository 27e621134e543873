// The launcher's refusals: a program library that is not there, or one
// without the program's entry, is an error line on stderr and exit code
// LaunchFailed, with the font read it began joined.

#include "app/program_entry.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace vemba {
namespace {

// LaunchProgram(Library) with stderr caught: its exit code and what it wrote.
std::pair<int, std::string> Launch(const char* Library) {
  QTemporaryFile file;
  EXPECT_TRUE(file.open());
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(file.handle(), 2);
  char name[] = "vemba32";
  char* argv[] = {name, nullptr};
  const int rc = LaunchProgram(1, argv, Library);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::ifstream in(file.fileName().toStdString());
  std::stringstream text;
  text << in.rdbuf();
  return {rc, text.str()};
}

TEST(Launcher, AMissingOrForeignProgramLibraryIsAnErrorLine) {
  const struct {
    const char* Library;
    std::string Line;
  } cases[] = {
      {"libvemba32_nothing.so", "VEMBA32: cannot start: no libvemba32_nothing.so in "},
      // A module of the program's, but not a program library.
      {"vemba32_media.so",
       "VEMBA32: cannot start: " VEMBA32_BINARY_DIR "/src/app/vemba32_media.so has no VembaProgramMain\n"},
  };
  for (const auto& c : cases) {
    const auto [rc, text] = Launch(c.Library);
    EXPECT_EQ(rc, LaunchFailed) << c.Library;
    EXPECT_EQ(text.substr(0, c.Line.size()), c.Line) << text;
  }
  // The missing library's line names every folder looked in.
  const auto [rc, text] = Launch("libvemba32_nothing.so");
  EXPECT_NE(text.find("/../lib/vemba32, " VEMBA32_BINARY_DIR "/src/app\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace vemba
