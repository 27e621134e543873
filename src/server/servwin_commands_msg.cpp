// The messaging and CTCP commands of the interpreter beyond the plain ones:
// ME, DESCRIBE, CTCP, PING, SOUND and MEDIA, OPNOTICE and OPMSG, DCCMSG.
// Each builds at most one server line in the call's outgoing line and
// echoes what it sent in the issuing window or the status view.

#include "server/servwin_commands_msg.h"

#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "server/servwin_commands.h"

#include <ctime>

namespace vemba {

namespace {

constexpr char CtcpMark = '\x01';

const std::string& OwnNick(const TCommandCall& C) { return C.Server.FNick; }
bool OwnTarget(const TCommandCall& C, const std::string& Target) {
  return C.Window && C.Window->Target() == Target;
}
void Status(TCommandCall& C, char Type, const std::string& Text) {
  C.Server.DisplayMessage(std::string(1, Type) + Text);
}

// "PRIVMSG " + target + " :" + \x01 + body, then the closing \x01 only
// while the line has room for it.
void CtcpLine(TCommandCall& C, const std::string& Target, const std::string& Body) {
  C.Append("PRIVMSG " + Target + " :" + CtcpMark);
  C.Append(Body);
  if (C.Outgoing.size() < MaxOutgoingLength) C.Outgoing += CtcpMark;
}

std::string UnixTimeText() { return std::to_string(int64_t(std::time(nullptr))); }

std::string BaseName(const std::string& File) {
  const size_t slash = File.find_last_of("/\\");
  return slash == std::string::npos ? File : File.substr(slash + 1);
}

// Shared by SOUND, MEDIA and CTCP SOUND/MEDIA: Text starts with the file.
void SoundEcho(TCommandCall& C, const std::string& Target, const std::string& Text) {
  std::string rest = Text;
  std::string file = WithSoundExtension(CutFirstWord(rest, WordDelims));
  if (!rest.empty() || C.Server.RuntimeOptions().SndShowBlanks) {
    if (C.Window)
      C.Window->ProcessText(ecSound, OwnNick(C), "",
                            OwnTarget(C, Target) ? rest : "*" + Target + "* " + rest);
    else if (C.Kind == TSenderKind::Server)
      Status(C, mtMedia, "*" + Target + "* " + rest);
  }
  C.Server.PlayMedia(OwnNick(C), "", Target, file, false);
}

}  // namespace

std::string WithSoundExtension(const std::string& File) {
  const size_t slash = File.find_last_of("/\\");
  const size_t dot = File.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                      File.size() - dot > 1 && File.size() - dot <= 8;
  return hasExt ? File : File + ".wav";
}

namespace commands {

std::string NextTargetKeepingText(TCommandCall& Call) {
  // The text after the target's one delimiting blank stands as it is: the
  // blank that leads a piece of a long typed line must reach the server,
  // which drops blanks at the end of a message instead.
  const size_t start = Call.Pos;
  const std::string target = Call.NextWord();
  if (start + target.size() < Call.Line.size() && Call.Line[start + target.size()] == ' ')
    Call.Pos = start + target.size() + 1;
  return target.substr(0, MaxTargetLength);
}

void Me(TCommandCall& C) {
  if (!C.Window) return;
  const std::string rest = C.Rest();
  C.Window->ProcessText(ecAction, OwnNick(C), "", rest);
  if (C.Window->Kind() == TWindowKind::DccChat) {
    C.Window->HandleInput(std::string(1, CtcpMark) + "ACTION " + rest + CtcpMark, false);
    return;
  }
  CtcpLine(C, C.Window->Target(), "ACTION " + rest);
}

void Describe(TCommandCall& C) {
  const std::string target = C.NextTarget(), rest = C.Rest();
  if (C.Window) {
    if (OwnTarget(C, target))
      C.Window->ProcessText(ecAction, OwnNick(C), "", rest);
    else
      C.Window->ProcessText(ecActionOther, OwnNick(C), "", " *" + target + "* " + rest);
  } else if (C.Kind == TSenderKind::Server) {
    Status(C, mtAction, " *" + target + "* " + rest);
  }
  CtcpLine(C, target, "ACTION " + rest);
}

void Ctcp(TCommandCall& C) {
  const std::string target = C.NextTarget();
  std::string request = C.NextWord();
  const int16_t code = CtcpToIndex(request);
  const std::string rest = C.Rest();
  if (request == "PING") {
    CtcpLine(C, target, "PING " + UnixTimeText());
  } else if (code >= 0 && (request == "SOUND" || request == "MEDIA")) {
    CtcpLine(C, target, request + " " + rest);
    Status(C, mtCTCPQuery, "[" + target + "] " + request + " ");
    SoundEcho(C, target, rest);
  } else {
    CtcpLine(C, target, rest.empty() ? request : request + " " + rest);
  }
  Status(C, mtCTCPQuery, "*" + target + "* " + request + " " + rest);
}

void Ping(TCommandCall& C) {
  const std::string target = C.NextTarget();
  CtcpLine(C, target, "PING " + UnixTimeText());
  Status(C, mtCTCPQuery, "*" + target + "* PING");
}

void Sound(TCommandCall& C) {
  const std::string target = C.NextTarget();
  const std::string file = WithSoundExtension(C.NextWord());
  const std::string rest = C.Rest();
  CtcpLine(C, target, C.Word + " " + BaseName(file) + " " + rest);
  Status(C, mtCTCPQuery, "*" + target + "* " + C.Word + " ");
  SoundEcho(C, target, file + " " + rest);
}

void OpNotice(TCommandCall& C) {
  const std::string channel = C.NextTarget();
  TTargetWindow* w = OpenConversation(C.Server, channel, false);
  auto* ops = dynamic_cast<TChannelOperations*>(w);
  if (ops && w->Kind() == TWindowKind::Channel)
    ops->SendToAllOps(channel, C.Word == "OPNOTICE" ? "NOTICE" : "PRIVMSG", C.Rest());
  else
    C.ShowError("No window or invalid channel: " + channel);
}

void DccMsg(TCommandCall& C) {
  const std::string nick = C.NextTarget();
  if (TTargetWindow* w = OpenConversation(C.Server, nick, true))
    w->HandleInput(C.Rest(), true);
  else
    C.ShowError("No DCC connection created for " + nick);
}

}  // namespace commands

}  // namespace vemba
