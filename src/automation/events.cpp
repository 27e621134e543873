// Event matching.

#include "automation/events.h"

namespace vemba {

TEventFamily EventFamily(const std::string&) { return TEventFamily::None; }
bool MatchTextPatterns(const std::string&, const std::string&) { return false; }
bool MatchChannelList(const std::string&, const std::string&, bool, bool) { return false; }
bool MatchFilePatterns(const std::string&, const std::string&) { return false; }
bool MatchCloneField(const std::string&, const std::string&) { return false; }
bool MatchLevelComparison(const std::string&, const std::string&, const std::string&) { return true; }

bool MatchEvent(std::string&, std::string&, const std::string&, const std::string&, const std::string&,
                std::string& Command, bool, bool, const TEventSystemRec*) {
  Command.clear();
  return false;
}

bool MatchEvent(const TEventQuery&, std::string& Command, const TEventSystemRec*) {
  Command.clear();
  return false;
}

bool ParseEventLine(const std::string&, TEventLine&) { return false; }

bool SplitEventFields(TEventFamily, const std::string&, std::vector<std::string>&, std::string&) {
  return false;
}

}  // namespace vemba
