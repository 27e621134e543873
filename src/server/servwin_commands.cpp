// The command interpreter: every command line of a connection, whoever
// produced it, runs through TServerWindow::ExecuteCommand. The word is looked
// up in the command table and its id picks the handler from the dispatch
// table below; words without a case of their own try the connection's
// aliases and then go to the server unchanged.

#include "server/servwin_commands.h"

#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "server/automation_seam.h"

#include <array>

namespace vemba {

// --- One call's values ---------------------------------------------------------

std::string TCommandCall::NextWord() {
  if (Pos > Line.size()) Pos = Line.size();
  const char* start = Line.c_str();
  const char* cursor = start + Pos;
  std::string word = NextToken(cursor, WordDelims);
  Pos = size_t(cursor - start);
  return word;
}

std::string TCommandCall::NextTarget() {
  std::string word = NextWord();
  if (word.size() > MaxTargetLength) word.resize(MaxTargetLength);
  return word;
}

std::string TCommandCall::Rest() const {
  if (Pos >= Line.size()) return {};
  return std::string(Line.c_str() + Pos);
}

void TCommandCall::Append(const std::string& Text) {
  if (Outgoing.size() >= MaxOutgoingLength) return;
  Outgoing.append(Text, 0, MaxOutgoingLength - Outgoing.size());
}

void TCommandCall::ClearRest() {
  Outgoing.clear();
  if (Pos < Line.size()) Line.erase(Pos);
}

// --- Variables ------------------------------------------------------------------

TCommandVariables CommandParameters(const std::string& Rest) {
  TCommandVariables vars;
  vars.SetString("0", Rest);
  const char* cursor = Rest.c_str();
  for (int n = 1; *cursor; ++n) vars.SetString(std::to_string(n), NextToken(cursor, WordDelims));
  return vars;
}

// --- The sender ------------------------------------------------------------------

TSenderKind TServerWindow::SenderKind(TCommandSender Sender) {
  switch (Sender.Kind()) {
    case TSenderKind::Conversation:
      return IsTargetWindow(Sender.Window()) ? TSenderKind::Conversation : TSenderKind::Other;
    case TSenderKind::Server:
      return IsServerWindow(Sender.Server()) ? TSenderKind::Server : TSenderKind::Other;
    case TSenderKind::Other:
      break;
  }
  return TSenderKind::Other;
}

namespace {

std::string CaptionBeforeColon(const std::string& Caption) { return Caption.substr(0, Caption.find(':')); }

}  // namespace

TTargetWindow* OpenConversation(const TServerWindow& Server, const std::string& Name, bool Dcc) {
  TTargetWindow* w = Server.FindTargetWindow(Name, Dcc).Window;
  auto* ops = dynamic_cast<TChannelOperations*>(w);
  return ops && !ops->Closing() ? w : nullptr;
}

std::string TServerWindow::CommandTargetName(TCommandSender Sender) const {
  switch (SenderKind(Sender)) {
    case TSenderKind::Conversation:
      return Sender.Window()->Target();
    case TSenderKind::Server:
      return CaptionBeforeColon(Sender.Server()->Caption);
    case TSenderKind::Other:
      break;
  }
  return FNick.substr(0, MaxTargetLength);
}

// --- Alias and script runs --------------------------------------------------------

void TServerWindow::RunCommandAlias(TCommandSender Sender, const std::vector<std::string>& Body,
                                    const std::string& Rest) {
  TCommandVariables vars = CommandParameters(Rest);
  RunAliasLines(Sender, Body, CommandTargetName(Sender), vars);
}

void TServerWindow::RunAliasLines(TCommandSender Sender, const std::vector<std::string>& Lines,
                                  const std::string& TargetName, TCommandVariables& Vars,
                                  const TTargetWindow* SenderWindow) {
  auto guard = LifeGuard();
  if (!Automation().ExpandAlias(*this, Sender, Lines, TargetName, Vars)) return;
  if (guard.expired() || (SenderWindow && !IsTargetWindow(SenderWindow))) return;
  Automation().ExpandWords(*this, Sender, Lines, TargetName, Vars);
}

void CompileCommandScript(TCommandCall& Call, const std::vector<std::string>& Body, bool RunNow,
                          const std::string& ScriptName) {
  std::string target = Call.Server.CommandTargetName(Call.Sender);
  TCommandVariables vars = CommandParameters(Call.Rest());
  std::string result;
  auto guard = Call.Server.LifeGuard();
  Automation().CompileScriptAlias(Call.Server, Call.Sender, Body, RunNow, result, target, ScriptName, vars);
  if (!guard.expired()) Call.ClearRest();
}

void RunCommandScript(TCommandCall& Call, const std::string& ScriptName) {
  std::string target = Call.Server.CommandTargetName(Call.Sender);
  TCommandVariables vars = CommandParameters(Call.Rest());
  std::string result;
  auto guard = Call.Server.LifeGuard();
  Automation().RunScript(Call.Server, Call.Sender, ScriptName, result, target, vars);
  if (!guard.expired()) Call.ClearRest();
}

namespace commands {

void Fallback(TCommandCall& Call) {
  std::vector<std::string> body;
  auto guard = Call.Server.LifeGuard();
  if (Automation().FindAlias(Call.Server, Call.Word, body)) {
    std::string rest = Call.Rest();
    Call.Server.RunCommandAlias(Call.Sender, body, rest);
    if (!guard.expired()) Call.ClearRest();
    return;
  }
  if (guard.expired()) return;
  Call.Append(Call.Word + " ");
  Call.AppendRest();
}

namespace {

// Only a channel window has a mode dialog; from anywhere else nothing happens.
void ChanMode(TCommandCall& Call) {
  if (Call.Window && Call.Window->Kind() == TWindowKind::Channel) Call.Window->ChannelModeDialog();
}

}  // namespace

}  // namespace commands

// --- The dispatch table -------------------------------------------------------------

namespace {

using namespace commands;

struct TCommandRow {
  int16_t Id;
  TCommandHandler Handler;
};

// A row whose command is not built in the server but above it and
// registered from there; unregistered, it takes the fallback.
constexpr TCommandHandler NotBuilt = nullptr;

// Every id of the command table with its handler, grouped as the commands
// are: messaging and CTCP; channel, operator and list; window and
// application; file, DCC and bio; look-ups, events and scripts; the alias
// engine, alias files and user levels; and the words that take the fallback.
constexpr TCommandRow DispatchRows[] = {
    // Messaging and CTCP.
    {1, Privmsg},
    {2, Notice},
    {3, Ctcp},
    {7, Me},
    {10, Ping},
    {12, Wallops},
    {13, Away},
    {14, Unaway},
    {25, Sound},
    {26, Sound},
    {31, Quote},
    {49, OpNotice},
    {50, OpNotice},
    {93, DccMsg},
    {102, Describe},
    // Channel, operator and list commands.
    {5, Part},
    {6, Quit},
    {11, Kick},
    {15, Topic},
    {16, Ison},
    {27, MaskList},
    {28, Notify},
    {29, MaskList},
    {32, List},
    {34, MassMode},
    {36, MassMode},
    {37, MassMode},
    {38, MassMode},
    {39, MassMode},
    {67, Kill},
    {94, MassMode},
    {95, MaskList},
    {105, ChanMode},
    // Window and application commands.
    {17, NotBuilt},
    {18, NotBuilt},
    {19, NotBuilt},
    {20, NotBuilt},
    {23, Query},
    {30, Clear},
    {33, Display},
    {41, NotBuilt},
    {42, Flush},
    {52, Close},
    {53, Arrange},
    {54, Arrange},
    {55, Server},
    {62, Broadcast},
    {63, Broadcast},
    {64, Broadcast},
    {65, Beep},
    {66, Exit},
    {68, NotBuilt},
    {73, NewWindow},
    {76, WindowState},
    {77, WindowState},
    {78, WindowState},
    {80, NotBuilt},
    {81, Links},
    {84, HelpKeyword},
    {85, Login},
    {99, Save},
    {101, NotBuilt},
    // File, DCC and bio commands.
    {22, NotBuilt},
    {56, NotBuilt},
    {57, NotBuilt},
    {59, NotBuilt},
    {60, NotBuilt},
    {61, NotBuilt},
    {86, NotBuilt},
    {100, NotBuilt},
    // Look-ups, events and scripts.
    {21, NotBuilt},
    {43, NotBuilt},
    {44, NotBuilt},
    {82, Who},
    {89, Userhost},
    {90, NotBuilt},
    {92, NotBuilt},
    {96, NotBuilt},
    {104, NotBuilt},
    // Handed to the alias engine.
    {45, NotBuilt},
    {46, NotBuilt},
    {47, NotBuilt},
    {48, NotBuilt},
    {51, NotBuilt},
    {58, NotBuilt},
    {72, NotBuilt},
    {83, NotBuilt},
    {87, NotBuilt},
    {97, NotBuilt},
    {103, NotBuilt},
    {106, NotBuilt},
    {107, NotBuilt},
    // Handed to the alias files and the user levels.
    {91, NotBuilt},
    {69, NotBuilt},
    {70, NotBuilt},
    {71, NotBuilt},
    {74, NotBuilt},
    {75, NotBuilt},
    // The fallback: no case of their own.
    {4, Fallback},
    {8, Fallback},
    {9, Fallback},
    {24, Fallback},
    {35, Fallback},
    {40, Fallback},
    {79, Fallback},
    {88, Fallback},
    {0, Fallback},
    {98, Fallback},
};

constexpr int16_t MaxCommandId = 107;

std::array<TCommandHandler, MaxCommandId + 1> BuildDispatch() {
  std::array<TCommandHandler, MaxCommandId + 1> table{};
  for (const TCommandRow& row : DispatchRows) table[size_t(row.Id)] = row.Handler;
  return table;
}

std::array<TCommandHandler, MaxCommandId + 1>& Dispatch() {
  static std::array<TCommandHandler, MaxCommandId + 1> table = BuildDispatch();
  return table;
}

constexpr bool EveryIdHasARow() {
  std::array<bool, MaxCommandId + 1> seen{};
  for (const TCommandRow& row : DispatchRows) {
    if (row.Id < 0 || row.Id > MaxCommandId || seen[size_t(row.Id)]) return false;
    seen[size_t(row.Id)] = true;
  }
  for (bool s : seen)
    if (!s) return false;
  return true;
}
static_assert(EveryIdHasARow(), "every command id needs exactly one row in the dispatch table");

// A row built above the server and not registered takes the fallback, as a
// word the table does not know: an alias of that name, else the server.
TCommandHandler HandlerFor(int16_t Id) {
  if (Id < 0 || Id > MaxCommandId) return Fallback;
  const TCommandHandler handler = Dispatch()[size_t(Id)];
  return handler ? handler : Fallback;
}

}  // namespace

bool CommandHasHandler(const std::string& Word) {
  std::string word = Word;
  const int16_t id = KeywordToIndex(word);
  return id >= 0 && id <= MaxCommandId && Dispatch()[size_t(id)] != nullptr;
}

bool RegisterCommandHandler(std::string Word, TCommandHandler Handler) {
  const int16_t id = KeywordToIndex(Word);
  if (id < 0 || id > MaxCommandId) return false;
  Dispatch()[size_t(id)] = Handler ? Handler : BuildDispatch()[size_t(id)];
  return true;
}

// --- The entry ----------------------------------------------------------------------

void TServerWindow::ExecuteCommand(TCommandSender Sender, std::string& Line) {
  if (Line.empty() || Line[0] != '/') {
    ShowError(" ***INTERNAL*** " + Line + " *** Not a Command");
    return;
  }
  TCommandCall call{*this, Sender, SenderKind(Sender), nullptr, Line, 1, {}, 0, {}, {}};
  size_t wordStart = call.Pos;
  call.Word = call.NextWord();
  if (call.Word.empty()) return;
  if (call.Kind == TSenderKind::Conversation) call.Window = Sender.Window();
  call.Id = KeywordToIndex(call.Word);
  // The caller's copy of the word is upper case after the call.
  Line.replace(wordStart, call.Word.size(), call.Word);

  auto guard = LifeGuard();
  {
    TCommandDepth depth(*this);
    HandlerFor(call.Id == NoCommand ? int16_t(0) : call.Id)(call);
  }
  if (guard.expired()) return;
  if (!call.Outgoing.empty()) SendRaw(call.Outgoing);
}

}  // namespace vemba
