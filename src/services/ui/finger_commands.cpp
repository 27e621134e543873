// FINGER and DNS: an address goes to the finger window's session with the
// server window's status view as its output; a nick is looked up first, and
// the WHOIS reply runs the command again with the nick's address.

#include "services/ui/finger_commands.h"

#include "server/servwin_commands.h"
#include "services/ui/finger_form.h"

namespace vemba {
namespace {

TFingerView StatusView(TServerWindow& Server) {
  std::weak_ptr<const TServerWindow> guard = Server.LifeGuard();
  TServerWindow* server = &Server;
  return [guard, server](const std::string& Line) {
    if (!TServerWindow::ClosedMeanwhile(guard)) server->DisplayMessage(Line);
  };
}

void Finger(TCommandCall& Call) {
  const std::string address = Call.NextWord();
  // No word at all gets the session's own complaint, not a WHOIS of nothing.
  if (address.empty() || address.find('@') != std::string::npos)
    TheFingerClient()->Session().StartFinger(StatusView(Call.Server), address);
  else
    Call.Server.LookupHostCommand(address, "/finger $ident $+ @ $+ $address");
  Call.ClearRest();
}

void Dns(TCommandCall& Call) {
  const std::string host = Call.NextWord();
  // A word without a dot is a nick to look up; with no server to ask it is
  // taken as a host name ("localhost").
  if (host.empty() || host.find('.') != std::string::npos || !Call.Server.FLoggedOn)
    TheFingerClient()->Session().StartDnsLookup(&Call.Server, StatusView(Call.Server), host);
  else
    Call.Server.LookupHostCommand(host, "/DNS $address");
  Call.ClearRest();
}

}  // namespace

void InstallFingerCommands() {
  RegisterCommandHandler("FINGER", Finger);
  RegisterCommandHandler("DNS", Dns);
}

}  // namespace vemba
