#pragma once
// A help service that records what it was asked to open, installed for
// its own lifetime.

#include "platform/help.h"

#include <string>
#include <vector>

namespace vemba::test {

class RecordingHelp final : public THelpService {
 public:
  RecordingHelp() { SetHelpService(this); }
  ~RecordingHelp() override { SetHelpService(nullptr); }
  RecordingHelp(const RecordingHelp&) = delete;
  RecordingHelp& operator=(const RecordingHelp&) = delete;
  void ShowContext(int Context) override { Contexts.push_back(Context); }
  void ShowKeyword(const std::string& Keyword) override { Keywords.push_back(Keyword); }
  std::vector<int> Contexts;
  std::vector<std::string> Keywords;
};

}  // namespace vemba::test
