#pragma once
// A private, empty settings folder for one test: $VEMBA32_HOME points at it
// while the object lives, and the profile cache forgets every file read
// before, so a test sees exactly the files it writes.

#include "platform/paths.h"
#include "platform/profile.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <string>

namespace vemba::test {

class TSettingsFolder {
 public:
  TSettingsFolder() {
    const char* old = std::getenv("VEMBA32_HOME");
    FHadOld = old != nullptr;
    if (old) FOld = old;
    setenv("VEMBA32_HOME", FDir.path().toLocal8Bit().constData(), 1);
    ResetProgramFolder();
    ResetProfileCache();
  }
  ~TSettingsFolder() {
    ResetProfileCache();
    if (FHadOld)
      setenv("VEMBA32_HOME", FOld.c_str(), 1);
    else
      unsetenv("VEMBA32_HOME");
    ResetProgramFolder();
  }
  TSettingsFolder(const TSettingsFolder&) = delete;
  TSettingsFolder& operator=(const TSettingsFolder&) = delete;

  std::string Path(const std::string& Name) const { return FDir.path().toStdString() + "/" + Name; }
  // Writes a file behind the cache's back and makes the cache forget it.
  void Write(const std::string& Name, const std::string& Text) const {
    std::ofstream(Path(Name), std::ios::binary | std::ios::trunc) << Text;
    ResetProfileCache();
  }
  std::string Read(const std::string& Name) const {
    std::ifstream in(Path(Name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  QTemporaryDir FDir;
  std::string FOld;
  bool FHadOld = false;
};

}  // namespace vemba::test
