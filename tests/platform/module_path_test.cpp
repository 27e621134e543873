// Where the program's libraries and modules are looked for: beside the
// running program, in an installation's ../lib/vemba32, then in the build
// tree's program folder.

#include "platform/module_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace vemba {
namespace {

std::string RunningProgramFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string s(path, static_cast<size_t>(n));
  return s.substr(0, s.rfind('/'));
}

TEST(ModulePath, LooksBesideTheProgramThenInTheInstallationThenInTheBuildTree) {
  const std::string here = RunningProgramFolder();
  ASSERT_FALSE(here.empty());
  const std::vector<std::string> folders = ModuleFolders();
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], here);
  EXPECT_EQ(folders[1], here + "/../lib/vemba32");
  EXPECT_EQ(folders[2], VEMBA32_BINARY_DIR "/src/app");
}

TEST(ModulePath, FindsAFileInTheFirstFolderThatHoldsIt) {
  const struct {
    const char* File;
    std::string Found;
  } cases[] = {
      // Not beside the test program: from the build tree.
      {"vemba32_media.so", VEMBA32_BINARY_DIR "/src/app/vemba32_media.so"},
      // A folder is no module.
      {"CMakeFiles", ""},
      {"no-such-module.so", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FindModule(c.File), c.Found) << c.File;
  // The test program itself is found beside the program.
  const std::string self = RunningProgramFolder() + "/test_platform";
  EXPECT_EQ(FindModule("test_platform"), self);
}

}  // namespace
}  // namespace vemba
