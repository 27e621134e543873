// The look-up commands WHO and USERHOST: each asks the server and leaves an
// entry for its replies, with command lines to run for every answer when the
// text after the target begins with ">".

#include "server/servwin_commands.h"

#include "platform/strings.h"

#include <exception>
#include <memory>

namespace vemba {

void TServerWindow::LookupAddress(const std::string& Nick, const std::string& Command,
                                  const std::string& Continuation, const std::string& TargetName) {
  if (Nick.empty()) {
    DisplayMessageBreak(TypeTag(mtError) + "Unable to process address lookup-No Nickname supplied");
    return;
  }
  const std::string nick = Nick.substr(0, 45);
  try {
    if (AsciiUpperCase(Command) == "/WHOIS")
      FPendingLookups.emplace_back(AsciiLowerCase(nick),
                                   std::make_unique<TDeferredCommands>(Continuation, TargetName));
    ProcessCommand(this, Command + " " + nick);
  } catch (const std::exception&) {
    DisplayMessageBreak(TypeTag(mtError) + "Unable to process address lookup");
  }
}

}  // namespace vemba

namespace vemba::commands {

namespace {

// The lines after ">" (the ">" word skipped), run for every reply with the
// replied values as variables; none when the text does not begin with ">".
std::unique_ptr<TDeferredCommands> Continuation(TCommandCall& Call, const std::string& TargetName) {
  std::string commands;
  if (Call.Rest().rfind('>', 0) == 0) {
    Call.NextWord();
    commands = Call.Rest();
  }
  return std::make_unique<TDeferredCommands>(commands, TargetName);
}

}  // namespace

void Who(TCommandCall& Call) {
  std::string target = Call.NextTarget();
  TServerWindow& s = Call.Server;
  if (Call.RestEmpty()) {
    s.FPendingWho.push_back(nullptr);
  } else if (Call.Rest().rfind('>', 0) == 0) {
    s.FPendingWho.push_back(Continuation(Call, target));
  } else {
    target = (target + " " + Call.Rest()).substr(0, MaxTargetLength);
    s.FPendingWho.push_back(nullptr);
  }
  Call.Append("WHO " + target);
}

void Userhost(TCommandCall& Call) {
  const std::string nick = Call.NextTarget();
  TServerWindow& s = Call.Server;
  if (!Call.RestEmpty() && Call.Rest().rfind('>', 0) != 0) {
    s.FPendingUserhost.emplace_back("*", std::make_unique<TDeferredCommands>("", ""));
    Call.Append("USERHOST " + (nick + " " + Call.Rest()).substr(0, MaxTargetLength));
    return;
  }
  s.FPendingUserhost.emplace_back(AsciiLowerCase(nick), Continuation(Call, nick));
  Call.Append("USERHOST " + nick);
}

}  // namespace vemba::commands
