// The built-in commands that need nothing beyond the server window and its
// conversation windows: plain messages and raw lines, QUIT and ISON, and the
// window operations of a sender or a named window.

#include "server/servwin_commands.h"

namespace vemba::commands {

// Echo codes of ProcessText for what the user sent.
constexpr int EchoOwnTarget = 1;
constexpr int EchoOtherTarget = 2;

void Privmsg(TCommandCall& Call) {
  std::string target = NextTargetKeepingText(Call);
  std::string rest = Call.Rest();
  Call.Append("PRIVMSG " + target + " :");
  Call.AppendRest();
  const std::string& nick = Call.Server.FNick;
  if (Call.Window) {
    if (target == Call.Window->Target())
      Call.Window->ProcessText(EchoOwnTarget, nick, "", rest);
    else
      Call.Window->ProcessText(EchoOtherTarget, nick, "", " *" + target + "* " + rest);
  } else if (Call.Kind == TSenderKind::Server) {
    Call.Server.DisplayMessage("\x01 *" + target + "* " + rest);
  }
}

void Notice(TCommandCall& Call) {
  std::string target = Call.NextTarget();
  std::string rest = Call.Rest();
  Call.Append("NOTICE " + target + " :");
  Call.AppendRest();
  const bool ctcpReply = !rest.empty() && rest[0] == '\x01';
  const std::string& nick = Call.Server.FNick;
  if (Call.Window) {
    if (target == Call.Window->Target())
      Call.Window->ProcessText(EchoOtherTarget, nick, "", rest);
    else
      Call.Window->ProcessText(EchoOtherTarget, nick, "", "*" + target + "* " + rest);
  } else if (Call.Kind == TSenderKind::Server && !ctcpReply) {
    Call.Server.DisplayMessage("\x01[" + target + "] " + rest);
  }
}

void Wallops(TCommandCall& Call) {
  Call.Append("WALLOPS :");
  Call.AppendRest();
}

void Away(TCommandCall& Call) {
  Call.Append("AWAY :");
  Call.AppendRest();
}

void Unaway(TCommandCall& Call) { Call.Append("AWAY :"); }

void Quote(TCommandCall& Call) { Call.AppendRest(); }

// PART and LEAVE: a channel and a reason, or without either the channel of
// the conversation window that sent it (from any other sender, nothing).
void Part(TCommandCall& Call) {
  if (!Call.RestEmpty()) {
    std::string channel = Call.NextWord();
    Call.Append("PART " + channel + " :");
    Call.AppendRest();
  } else if (Call.Window) {
    Call.Append("PART " + Call.Window->Target());
  }
}

void Quit(TCommandCall& Call) {
  Call.Server.FUserQuit = true;
  Call.Append("QUIT :");
  if (Call.RestEmpty())
    Call.Append(Call.Server.RuntimeOptions().LogOffMsg);
  else
    Call.AppendRest();
}

void Ison(TCommandCall& Call) {
  // No notify check starts while an ISON is outstanding.
  Call.Server.IsonRequested();
  Call.Append("ISON ");
  Call.AppendRest();
}

namespace {

// The window a window command acts on: the sender, or the window named by
// the next word. Found is false when a name was given and nothing has it.
struct TCommandWindow {
  TTargetWindow* Window = nullptr;
  TServerWindow* Server = nullptr;
};

bool CommandWindow(TCommandCall& Call, TCommandWindow& Out) {
  if (!Call.RestEmpty()) {
    TFoundWindow found = Call.Server.FindTargetWindow(Call.NextTarget());
    if (!found) return false;
    Out = {found.Window, found.Server};
    return true;
  }
  if (Call.Window)
    Out.Window = Call.Window;
  else if (Call.Kind == TSenderKind::Server)
    Out.Server = Call.Sender.Server();
  else
    return false;
  return true;
}

}  // namespace

void Close(TCommandCall& Call) {
  TCommandWindow w;
  if (!CommandWindow(Call, w)) return;
  if (w.Window)
    w.Window->CloseWindow();
  else
    w.Server->CloseWindow();
}

void WindowState(TCommandCall& Call) {
  const int state = Call.Word == "MIN" ? 1 : Call.Word == "MAX" ? 2 : 0;
  TCommandWindow w;
  if (!CommandWindow(Call, w)) return;
  if (w.Window)
    w.Window->SetWindowState(state);
  else
    w.Server->SetWindowState(state);
}

void Clear(TCommandCall& Call) {
  if (Call.Window)
    Call.Window->ClearView();
  else if (Call.Kind == TSenderKind::Server)
    Call.Server.ClearView();
}

void Flush(TCommandCall& Call) { Call.Server.FOutQueue.clear(); }

void Broadcast(TCommandCall& Call) {
  const std::string text = Call.Rest();
  Call.ClearRest();
  Call.Server.BroadcastCommand(Call.Word == "ASERV", Call.Word == "ACHAN", text, Call.Word == "AWIN");
}

}  // namespace vemba::commands
