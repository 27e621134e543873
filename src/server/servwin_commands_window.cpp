// The window and application commands that open, fill and arrange windows,
// change servers and start connections: QUERY, NEWWINDOW, DISPLAY, TILE,
// CASCADE, EXIT, SERVER, LOGIN, LINKS, SAVE and BEEP.

#include "server/mainconn.h"
#include "server/servwin_commands.h"

#include "foundation/utils.h"
#include "platform/help.h"
#include "platform/prompts.h"

#include <algorithm>

namespace vemba::commands {

namespace {

// The conversation window of Name, made as a window of Kind when there is
// none (the server window itself counts as found).
TFoundWindow FindOrOpen(TServerWindow& Server, const std::string& Name, TWindowKind Kind) {
  // The lookup runs again after a successful NewWindow because that call's result is used only as
  // a yes or no. If creation fails, the empty result goes back, so callers must test Window before
  // using it.
  TFoundWindow found = Server.FindTargetWindow(Name);
  if (found || !MessageRouter().NewWindow(Server, Name, Kind, TWindowMode::Normal)) return found;
  return Server.FindTargetWindow(Name);
}

}  // namespace

void Query(TCommandCall& Call) {
  const std::string nick = Call.NextTarget();
  // Copied before AppendRest, because the same text is echoed in the query window further down.
  // With a nick alone nothing is sent and the window is just opened.
  const std::string text = Call.Rest();
  if (!text.empty()) {
    Call.Append("PRIVMSG " + nick + " :");
    Call.AppendRest();
  }
  const TFoundWindow found = FindOrOpen(Call.Server, nick, TWindowKind::Query);
  if (found.Window && !text.empty()) found.Window->ProcessText(ecPrivmsg, Call.Server.FNick, "", text);
  if (found.Server == &Call.Server) Call.ShowErrorBreak("Can not query the server");
}

void NewWindow(TCommandCall& Call) {
  const std::string name = Call.NextTarget();
  if (!Call.Server.FindTargetWindow(name))
    MessageRouter().NewWindow(Call.Server, name, TWindowKind::Display, TWindowMode::Normal);
}

void Display(TCommandCall& Call) {
  TTargetWindow* window = Call.Window;
  // Window takes precedence, and server is set only when window is null, so the final branch can
  // use server unchecked.
  TServerWindow* server = window ? nullptr : &Call.Server;
  if (Call.Rest().rfind('>', 0) == 0) {
    Call.NextWord();
    const TFoundWindow found = Call.Server.FindTargetWindow(Call.NextWord());
    window = found.Window;
    // A name that matches no window falls back to the issuing server's status view; the name
    // itself is already consumed and isn't shown.
    server = window ? nullptr : found.Server ? found.Server : &Call.Server;
  }
  const std::string text = Call.Rest();
  Call.ClearRest();
  if (text.empty()) return;
  if (window)
    window->AddLine(text);
  else
    server->DisplayMessage(text);
}

void Arrange(TCommandCall& Call) { ServerHost().ArrangeWindows(Call.Word == "TILE"); }

void Exit(TCommandCall& Call) {
  Call.ClearRest();
  ServerHost().ExitProgram();
}

void Server(TCommandCall& Call) {
  // The min keeps the pointer within the line, at worst on its terminating null. Host and ports
  // are copied out before ClearRest, as cursor points into Call.Line.
  const char* cursor = Call.Line.c_str() + std::min(Call.Pos, Call.Line.size());
  const std::string host = NextToken(cursor, TCharSet{'\0', ' ', ':'});
  const std::string ports = cursor;
  Call.ClearRest();
  // A host alone, such as "irc.example.net", becomes "irc.example.net:6667". ChangeServer stores
  // this entry as ConnectionText, which the connect step splits again.
  Call.Server.ChangeServer(host + ":" + (ports.empty() ? "6667" : ports));
}

void Login(TCommandCall& Call) {
  const std::string profile = Call.Rest();
  Call.ClearRest();
  NewConnection(true, profile);
}

void Links(TCommandCall& Call) {
  TServerWindow& s = Call.Server;
  ServerHost().SetBusy(true);
  // The flag lives on the server window, so it is reset here or an earlier "-s" would still apply.
  s.FLinksAsText = false;
  s.BeginLinksListing();
  Call.Append("LINKS ");
  if (!Call.RestEmpty()) {
    const std::string word = Call.NextWord();
    // "-s" is kept out of the outgoing line: "-s *.net" sends "LINKS *.net". Without it, just the
    // first word is sent.
    if (SameText(word, "-s")) {
      Call.AppendRest();
      s.FLinksAsText = true;
    } else {
      Call.Append(word);
    }
  }
  if (!s.FLinksAsText) s.DisplayMessageBreak(TypeTag(mtNote) + "Loading links...");
}

void Save(TCommandCall& Call) { SaveOptions(Call.Server.FProfileFile, Call.Server.RuntimeOptions()); }

// Every sound type is the one beep the desktop has.
void Beep(TCommandCall& Call) {
  Call.ClearRest();
  Prompts().Beep();
}

void HelpKeyword(TCommandCall& Call) {
  const std::string keyword = Call.Rest();
  Call.ClearRest();
  ShowHelpKeyword(keyword);
}

}  // namespace vemba::commands
