#pragma once
// /DCC recorded in place of its handler, for the tests of what offers files
// (register RecordDcc for "DCC"): each command as "/DCC " + its words. The
// DCC commands have tests of their own.

#include "server/servwin_commands.h"

#include <string>
#include <vector>

namespace vemba::test {

inline std::vector<std::string>& DccLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void RecordDcc(TCommandCall& C) {
  DccLines().push_back("/DCC " + C.Rest());
  C.ClearRest();
}

}  // namespace vemba::test
