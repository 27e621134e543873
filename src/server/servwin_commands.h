#pragma once
// The interpreter's own view of one command call, shared by the files that
// hold the built-in commands. Nothing outside servwin_commands*.cpp uses it.

#include "server/channel_operations.h"
#include "server/message_codes.h"
#include "server/servwin.h"

#include <cstdint>
#include <string>

namespace vemba {

constexpr size_t MaxTargetLength = 80;
constexpr size_t MaxOutgoingLength = 512;

// The values of one ExecuteCommand call. The cursor is kept as an offset so
// that a command may shorten the caller's line without leaving it dangling.
struct TCommandCall {
  TServerWindow& Server;
  void* Sender;
  TSenderKind Kind;
  TTargetWindow* Window;  // the sender when it is a conversation window
  std::string& Line;
  size_t Pos;
  std::string Word;  // upper case
  int16_t Id;
  std::string Outgoing;
  std::string Work;

  // The next word: up to the next blank, the blanks after it skipped.
  std::string NextWord();
  // The next word cut to 80 characters.
  std::string NextTarget();
  // The text from the cursor to the end (or to a NUL).
  std::string Rest() const;
  bool RestEmpty() const { return Rest().empty(); }
  // Appends to the outgoing line while it holds at most 512 characters.
  void Append(const std::string& Text);
  void AppendRest() { Append(Rest()); }
  // Nothing more is sent or read for this command.
  void ClearRest();
  void ShowError(const std::string& Text) { Server.DisplayMessage("\x0f" + Text); }
  void ShowErrorBreak(const std::string& Text) { Server.DisplayMessageBreak("\x0f" + Text); }
};

using TCommandHandler = void (*)(TCommandCall& Call);

// The conversation window of Server with target Name (Dcc: the DCC chat of
// that nick) that takes the channel commands and is not being closed; null
// when there is none.
TTargetWindow* OpenConversation(const TServerWindow& Server, const std::string& Name, bool Dcc);

// The variables of an alias or script run for a command: "0" the whole
// rest, then "1", "2", ... its words.
TCommandVariables CommandParameters(const std::string& Rest);

// Script runs for a command (RUNSCRIPT, COMPILE): the target name and the
// parameters are built as for an alias; the outgoing line and the rest are
// emptied afterwards.
void CompileCommandScript(TCommandCall& Call, const std::vector<std::string>& Body, bool RunNow,
                          const std::string& ScriptName);
void RunCommandScript(TCommandCall& Call, const std::string& ScriptName);

// The built-in commands by group (one file each).
namespace commands {
// Messaging (PRIVMSG, NOTICE, WALLOPS, AWAY, UNAWAY, QUOTE).
void Privmsg(TCommandCall& Call);
void Notice(TCommandCall& Call);
void Wallops(TCommandCall& Call);
void Away(TCommandCall& Call);
void Unaway(TCommandCall& Call);
void Quote(TCommandCall& Call);
// Actions, CTCP requests, sound and media, notices to a channel's
// operators and DCC chat text (servwin_commands_msg.cpp).
void Me(TCommandCall& Call);
void Describe(TCommandCall& Call);
void Ctcp(TCommandCall& Call);
void Ping(TCommandCall& Call);
void Sound(TCommandCall& Call);
void OpNotice(TCommandCall& Call);
void DccMsg(TCommandCall& Call);
// The target of PRIVMSG: the text after its one blank kept as it stands.
std::string NextTargetKeepingText(TCommandCall& Call);
// Channel and list commands built so far.
void Quit(TCommandCall& Call);
void Ison(TCommandCall& Call);
void Part(TCommandCall& Call);
// KICK, KILL, TOPIC, LIST, the mass commands and the option lists
// (servwin_commands_channel.cpp).
void Kick(TCommandCall& Call);
void Kill(TCommandCall& Call);
void Topic(TCommandCall& Call);
void List(TCommandCall& Call);
void MassMode(TCommandCall& Call);  // BAN, MASSBAN, UNBAN, MASSOP, MASSDEOP, MASSKICK
void MaskList(TCommandCall& Call);  // IGNORE, PROTECT, AUTOOP
void Notify(TCommandCall& Call);
// Window commands built so far.
void Close(TCommandCall& Call);
void WindowState(TCommandCall& Call);
void Clear(TCommandCall& Call);
void Flush(TCommandCall& Call);
void Broadcast(TCommandCall& Call);
// QUERY, NEWWINDOW, DISPLAY, TILE and CASCADE, EXIT, SERVER, LOGIN, LINKS,
// SAVE, BEEP and ? (servwin_commands_window.cpp).
void Query(TCommandCall& Call);
void NewWindow(TCommandCall& Call);
void Display(TCommandCall& Call);
void Arrange(TCommandCall& Call);
void Exit(TCommandCall& Call);
void Server(TCommandCall& Call);
void Login(TCommandCall& Call);
void Links(TCommandCall& Call);
void Save(TCommandCall& Call);
void Beep(TCommandCall& Call);
void HelpKeyword(TCommandCall& Call);
// WHO and USERHOST with their reply continuations (servwin_commands_lookup.cpp).
void Who(TCommandCall& Call);
void Userhost(TCommandCall& Call);
// Words without a case of their own: an alias of the connection, else the
// word and the rest to the server unchanged.
void Fallback(TCommandCall& Call);
}  // namespace commands

// The handler of Word's row in the command table, for the subsystems above
// the server, which register the words they build from src/app. A row
// without a handler takes the fallback, as an unknown word does; Handler
// null gives the row its own handler back. False when Word is not in the
// table.
bool RegisterCommandHandler(std::string Word, TCommandHandler Handler);
// True when Word's row has a handler of its own or a registered one.
bool CommandHasHandler(const std::string& Word);

}  // namespace vemba
