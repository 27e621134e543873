/*
 * Forwards help calls to the installed service, or to a fallback that writes to stderr when none
 * is set.
 */
#include "platform/help.h"

#include <cstdio>

namespace vemba {
namespace {

class UnattendedHelp final : public THelpService {
 public:
  void ShowContext(int Context) override { std::fprintf(stderr, "vemba32: help topic %d\n", Context); }
  void ShowKeyword(const std::string& Keyword) override {
    std::fprintf(stderr, "vemba32: help search \"%s\"\n", Keyword.c_str());
  }
};

UnattendedHelp unattended;
// Borrowed, not owned: an installed service must stay alive until this is reset.
THelpService* current = nullptr;

}  // namespace

THelpService& Help() { return current ? *current : unattended; }

void SetHelpService(THelpService* Service) { current = Service; }

}  // namespace vemba
