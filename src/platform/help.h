#pragma once
// The help service: the program's help text opened at a topic's context
// number or at a partial keyword. Logic asks here; the program installs
// the help window, and until then (and in tests that install nothing) an
// unattended service only notes what was asked on stderr.

#include <string>

namespace vemba {

// The context numbers of the help topics that windows open directly.
enum THelpContext : int {
  hcContents = 3,
  hcCommandReference = 50,
  hcAutoexecCommands = 55,
  hcUserModes = 60,
  hcProxySetup = 65,
  hcAliasEditor = 75,
  hcEventsEditor = 80,
  hcPreferences = 85,
  hcUrlCatcher = 90,
  hcFavouriteChannels = 95,
  hcChannelDialogs = 100,  // the channel window's mode, topic and user dialogs
};

class THelpService {
 public:
  virtual ~THelpService() = default;
  virtual void ShowContext(int Context) = 0;
  // The keyword search, started at Keyword (empty: the whole index).
  virtual void ShowKeyword(const std::string& Keyword) = 0;
};

THelpService& Help();
// Null: the unattended service again.
void SetHelpService(THelpService* Service);

// The topic of Context, as the help menu, Help buttons and F1 open it.
inline void ShowHelpContext(int Context) { Help().ShowContext(Context); }
inline void ShowHelpKeyword(const std::string& Keyword) { Help().ShowKeyword(Keyword); }

}  // namespace vemba
