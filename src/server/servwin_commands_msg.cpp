// The messaging commands of the interpreter. The outgoing line follows the
// interpreter's rule: the text after the command's words is appended while
// the line holds at most 512 characters; SendRaw then sends the first 510.

#include "server/servwin_commands_msg.h"

#include "channels/childwin.h"
#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "server/servwin.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace vemba {

using namespace chw;

namespace {

constexpr size_t MaxLine = 512;
constexpr size_t MaxTarget = 80;
constexpr char Ctcp = '\x01';

TPlayMediaHook& PlayMediaHook() {
  static TPlayMediaHook hook;
  return hook;
}

struct TMessagingCall {
  TServerWindow& Server;
  TMessageWindow* Window;  // the sender, when it is a conversation window
  bool FromServer;         // the sender is a server window
  const std::string& Word;
  const char* Cursor;
  std::string& Out;

  std::string NextWord() { return NextToken(Cursor, WordDelims); }
  std::string Target() { return NextWord().substr(0, MaxTarget); }
  // The target, with the text after its one delimiting blank kept as it
  // stands: the blank that leads a piece of a long typed line must reach
  // the server, which drops blanks at the end of a message.
  std::string TargetKeepingText() {
    const char* start = Cursor;
    std::string target = NextWord();
    const char* afterWord = start + target.size();
    if (*afterWord == ' ') Cursor = afterWord + 1;
    return target.substr(0, MaxTarget);
  }
  std::string Rest() const { return Cursor; }
  const std::string& Nick() const { return Server.FNick; }
  bool OwnTarget(const std::string& Target) const { return Window && Window->FTarget == Target; }
  void Status(char Type, const std::string& Text) { Server.DisplayMessage(std::string(1, Type) + Text); }
  // Head + text within the limit.
  void Line(const std::string& Head, const std::string& Text) { Out = (Head + Text).substr(0, MaxLine); }
  // A CTCP line: the closing \x01 only when there is room for it.
  void CtcpLine(const std::string& Target, const std::string& Body) {
    Line("PRIVMSG " + Target + " :" + Ctcp, Body);
    if (Out.size() < MaxLine) Out += Ctcp;
  }
};

using THandler = void (*)(TMessagingCall&);

std::string UnixTimeText() { return std::to_string(int64_t(std::time(nullptr))); }

std::string BaseName(const std::string& File) {
  size_t slash = File.find_last_of("/\\");
  return slash == std::string::npos ? File : File.substr(slash + 1);
}

// Shared by SOUND, MEDIA and CTCP SOUND/MEDIA: Text starts with the file.
void SoundEcho(TMessagingCall& C, const std::string& Target, const std::string& Text) {
  std::string rest = Text;
  std::string file = WithSoundExtension(CutFirstWord(rest, WordDelims));
  if (!rest.empty() || C.Server.FOptions.SndShowBlanks) {
    if (C.Window)
      C.Window->ProcessText(ecSound, C.Nick(), "", C.OwnTarget(Target) ? rest : "*" + Target + "* " + rest);
    else if (C.FromServer)
      C.Status(mtMedia, "*" + Target + "* " + rest);
  }
  if (PlayMediaHook()) PlayMediaHook()(C.Server, C.Nick(), file);
}

void Privmsg(TMessagingCall& C) {
  const std::string target = C.TargetKeepingText(), rest = C.Rest();
  C.Line("PRIVMSG " + target + " :", rest);
  if (C.Window) {
    if (C.OwnTarget(target))
      C.Window->ProcessText(ecPrivmsg, C.Nick(), "", rest);
    else
      C.Window->ProcessText(ecNotice, C.Nick(), "", " *" + target + "* " + rest);
  } else if (C.FromServer) {
    C.Status(mtNotice, " *" + target + "* " + rest);
  }
}

void Notice(TMessagingCall& C) {
  const std::string target = C.Target(), rest = C.Rest();
  C.Line("NOTICE " + target + " :", rest);
  const bool ctcpReply = !rest.empty() && rest[0] == Ctcp;
  if (C.Window)
    C.Window->ProcessText(ecNotice, C.Nick(), "", C.OwnTarget(target) ? rest : "*" + target + "* " + rest);
  else if (C.FromServer && !ctcpReply)
    C.Status(mtNotice, "[" + target + "] " + rest);
}

void Me(TMessagingCall& C) {
  if (!C.Window) return;
  const std::string rest = C.Rest();
  C.Window->ProcessText(ecAction, C.Nick(), "", rest);
  if (C.Window->FKind == TWindowKind::DccChat) {
    C.Window->HandleInput(std::string(1, Ctcp) + "ACTION " + rest + Ctcp, false);
    return;
  }
  C.CtcpLine(C.Window->FTarget, "ACTION " + rest);
}

void Describe(TMessagingCall& C) {
  const std::string target = C.Target(), rest = C.Rest();
  if (C.Window) {
    if (C.OwnTarget(target))
      C.Window->ProcessText(ecAction, C.Nick(), "", rest);
    else
      C.Window->ProcessText(ecActionOther, C.Nick(), "", " *" + target + "* " + rest);
  } else if (C.FromServer) {
    C.Status(mtAction, " *" + target + "* " + rest);
  }
  C.CtcpLine(target, "ACTION " + rest);
}

void CtcpCommand(TMessagingCall& C) {
  const std::string target = C.Target();
  std::string request = C.NextWord();
  const int16_t code = CtcpToIndex(request);
  const std::string rest = C.Rest();
  if (request == "PING") {
    C.CtcpLine(target, "PING " + UnixTimeText());
  } else if (code >= 0 && (request == "SOUND" || request == "MEDIA")) {
    C.CtcpLine(target, request + " " + rest);
    C.Status(mtCTCPQuery, "[" + target + "] " + request + " ");
    SoundEcho(C, target, rest);
  } else {
    C.CtcpLine(target, rest.empty() ? request : request + " " + rest);
  }
  C.Status(mtCTCPQuery, "*" + target + "* " + request + " " + rest);
}

void Ping(TMessagingCall& C) {
  const std::string target = C.Target();
  C.CtcpLine(target, "PING " + UnixTimeText());
  C.Status(mtCTCPQuery, "*" + target + "* PING");
}

void Sound(TMessagingCall& C) {
  const std::string target = C.Target();
  const std::string file = WithSoundExtension(C.NextWord());
  const std::string rest = C.Rest();
  C.CtcpLine(target, C.Word + " " + BaseName(file) + " " + rest);
  C.Status(mtCTCPQuery, "*" + target + "* " + C.Word + " ");
  SoundEcho(C, target, file + " " + rest);
}

void Wallops(TMessagingCall& C) { C.Line("WALLOPS :", C.Rest()); }
void Away(TMessagingCall& C) { C.Line("AWAY :", C.Rest()); }
void Unaway(TMessagingCall& C) { C.Out = "AWAY :"; }
void Quote(TMessagingCall& C) { C.Line("", C.Rest()); }

void OpNotice(TMessagingCall& C) {
  const std::string channel = C.Target();
  TMessageWindow* w = FindMessageWindow(C.Server, channel, false);
  if (w && w->FKind == TWindowKind::Channel)
    w->SendToAllOps(channel, C.Word == "OPNOTICE" ? "NOTICE" : "PRIVMSG", C.Rest());
  else
    C.Status(mtError, "No window or invalid channel: " + channel);
}

void DccMsg(TMessagingCall& C) {
  const std::string nick = C.Target();
  if (TMessageWindow* w = FindMessageWindow(C.Server, nick, true))
    w->HandleInput(C.Rest(), true);
  else
    C.Status(mtError, "No DCC connection created for " + nick);
}

const std::map<std::string, THandler>& Handlers() {
  static const std::map<std::string, THandler> table{
      {"PRIVMSG", Privmsg}, {"MSG", Privmsg},      {"NOTICE", Notice},      {"ME", Me},
      {"DESCRIBE", Describe}, {"CTCP", CtcpCommand}, {"PING", Ping},          {"SOUND", Sound},
      {"MEDIA", Sound},     {"WALLOPS", Wallops},  {"AWAY", Away},          {"UNAWAY", Unaway},
      {"QUOTE", Quote},     {"VERBOSE", Quote},    {"OPNOTICE", OpNotice},  {"OPMSG", OpNotice},
      {"DCCMSG", DccMsg},
  };
  return table;
}

}  // namespace

void SetPlayMediaHook(TPlayMediaHook Hook) { PlayMediaHook() = std::move(Hook); }

std::string WithSoundExtension(const std::string& File) {
  const size_t slash = File.find_last_of("/\\");
  const size_t dot = File.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                      File.size() - dot > 1 && File.size() - dot <= 8;
  return hasExt ? File : File + ".wav";
}

bool IsMessagingCommand(const std::string& Word) { return Handlers().count(Word) > 0; }

bool RunMessagingCommand(TServerWindow& Server, void* Sender, const std::string& Word, const char* Rest,
                         std::string& Outgoing) {
  auto it = Handlers().find(Word);
  if (it == Handlers().end()) return false;
  TMessageWindow* window = AsMessageWindow(Sender);
  const auto& servers = TServerWindow::ServerWindows();
  const bool fromServer =
      !window && std::find(servers.begin(), servers.end(), static_cast<TServerWindow*>(Sender)) != servers.end();
  Outgoing.clear();
  TMessagingCall call{Server, window, fromServer, Word, Rest ? Rest : "", Outgoing};
  it->second(call);
  return true;
}

}  // namespace vemba
