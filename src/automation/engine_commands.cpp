// The interpreter's words that the alias engine builds: TRIGGER raises an
// event by hand, in the window it names or in the server window.

#include "automation/engine.h"
#include "channels/childwin.h"
#include "platform/strings.h"
#include "server/servwin_commands.h"

namespace vemba {

namespace {

// The name=value pairs of a /TRIGGER variables word, joined by "|".
std::vector<std::string> TriggerPairs(const std::string& Word) {
  std::vector<std::string> pairs;
  size_t start = 0;
  while (start < Word.size()) {
    const size_t bar = std::min(Word.find('|', start), Word.size());
    if (bar > start) pairs.push_back(Word.substr(start, bar - start));
    start = bar + 1;
  }
  return pairs;
}

void Trigger(TCommandCall& Call) {
  std::string event = AsciiUpperCase(Call.NextWord());
  if (event == "ON") event = AsciiUpperCase(Call.NextWord());
  const std::string windowName = Call.NextTarget();
  const std::string nick = Call.NextWord();
  const std::string address = Call.NextWord();
  const std::vector<std::string> pairs = TriggerPairs(Call.NextWord());
  const std::string text = Call.Rest();
  const TFoundWindow found = Call.Server.FindTargetWindow(windowName);
  if (auto* window = dynamic_cast<TMessageWindow*>(found.Window)) {
    window->FireEvent("ON " + event, nick, address, "", pairs, text);
    return;
  }
  TCommandVariables vars;
  AddExtraVariables(pairs, vars);
  bool doDefault = true;
  Call.Server.FireServerEvent("ON " + event, nick, address, windowName, vars, text.c_str(), doDefault);
}

}  // namespace

void InstallEngineCommands() { RegisterCommandHandler("TRIGGER", Trigger); }

}  // namespace vemba
