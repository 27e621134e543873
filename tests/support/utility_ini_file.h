#pragma once
// The utility settings file in the program's folder, written and removed
// behind the profile cache's back.

#include "platform/paths.h"
#include "platform/profile.h"
#include "server/utility_ini.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace vemba::test {

inline std::string UtilityIniPath() { return ProgramFolder() + UtilityIniName; }

inline void WriteUtilityIni(const std::string& Text) {
  std::ofstream(UtilityIniPath(), std::ios::binary | std::ios::trunc) << Text;
  ResetProfileCache();
}

inline void RemoveUtilityIni() {
  std::remove(UtilityIniPath().c_str());
  ResetProfileCache();
}

}  // namespace vemba::test
