/*
 * Carries out a group of typed commands: settings, user variables, timers, line edits of text
 * files, ini entries, saved buffers and program starts. InstallAliasCommands ties each command
 * word to its handler, and a handler takes its arguments from the TCommandCall from left to right,
 * as NextWord consumes a word while Rest only looks at what remains. Results and errors go to the
 * server's view through Say and SayBreak. Work on panels, captions, the clipboard and view
 * contents goes through the shared Host pointer. /WRITE is split into parsing its options, editing
 * the lines in memory and writing the file, so a refused edit never reaches the disk.
 */
#include "automation/alias_commands.h"

#include "automation/alias_expand.h"
#include "automation/bots.h"
#include "automation/engine.h"

#include "channels/childwin.h"
#include "foundation/ircutil.h"
#include "foundation/utils.h"
#include "platform/dde.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/programs.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "server/servwin_commands.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <random>

namespace vemba {

namespace {

TAliasCommandHost DefaultHost;
// Never null, since InstallAliasCommands puts DefaultHost back when it is given no host; the
// handlers therefore call through it without a check.
TAliasCommandHost* Host = &DefaultHost;

// The first character of a status line is its type.
constexpr char Notice = '\x01';
constexpr char Error = '\x0f';
constexpr char Info = '\x10';

void Say(TServerWindow& Server, char Type, const std::string& Text) { Server.DisplayMessage(Type + Text); }
void SayBreak(TServerWindow& Server, char Type, const std::string& Text) {
  Server.DisplayMessageBreak(Type + Text);
}

std::string Upper(std::string S) {
  // The cast matters for bytes above 127: where char is signed they are negative, and toupper is
  // undefined for those.
  for (char& c : S) c = char(std::toupper(static_cast<unsigned char>(c)));
  return S;
}

std::string Lower(std::string S) {
  for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// A file the user names: a name without a folder lives in the program's folder.
std::string UserFilePath(const std::string& Name) { return SettingsPath(Name); }

// Lines of a text file as the class library reads them: LF or CR LF ends a
// line, a last line without one counts.
std::vector<std::string> SplitLines(const std::string& Bytes, std::string& LineBreak) {
  // A single CR LF anywhere selects CR LF for the whole file, so a file with mixed line ends comes
  // out uniform once JoinLines has written it back.
  LineBreak = Bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  return SplitTextLines(Bytes);
}

std::string JoinLines(const std::vector<std::string>& Lines, const std::string& LineBreak) {
  std::string out;
  // The last line gets a break too, so a file that ended without one gains it; no lines at all
  // give an empty string and thus an empty file.
  for (const std::string& l : Lines) out += l + LineBreak;
  return out;
}

// --- /SET ----------------------------------------------------------------------

struct TSetCall {
  TCommandCall& Call;
  // Option is in upper case, Value only when it is ON or OFF. AfterOption is the whole text behind
  // the option word, so it still contains Value, Extra and a quiet switch; the options that take
  // free text use it instead of Value.
  std::string Option, Value, Extra, AfterOption;
  bool Quiet = false;
  TServerWindow& Server() const { return Call.Server; }
};

void IsSet(const TSetCall& S) {
  // Quiet silences this confirmation only; the error reports of the handlers do not look at it.
  if (!S.Quiet) SayBreak(S.Server(), Notice, S.Option + " is set " + S.Value);
}

// An ON/OFF value; false after the allowed-values report.
bool OnOffValue(const TSetCall& S, bool& On) {
  // The comparison is exact because SetCommand has already raised any spelling of on and off to
  // upper case. On is left alone when the value is refused.
  if (S.Value == "ON" || S.Value == "OFF") {
    On = S.Value == "ON";
    return true;
  }
  // A hex escape takes in every hex digit that follows. It ends here because O and the space are
  // none; a word starting with A to F right after \x02 would be swallowed into the escape.
  SayBreak(S.Server(), Error, "Allowed values for " + S.Option + " are \x02ON\x02 or \x02OFF\x02");
  return false;
}

void SetFlag(TSetCall& S, bool OptionsRecord::*Flag, bool Apply = false) {
  bool on = false;
  // A refused value leaves before anything is stored. Otherwise the record is changed first, so
  // that ApplyWindowOptions already finds the new value in it.
  if (!OnOffValue(S, on)) return;
  S.Server().SetRuntimeOption(Flag, on);
  IsSet(S);
  if (Apply) S.Server().ApplyWindowOptions();
}

// Any value but ON, a missing one included, hides the panel, and neither case is reported.
void SetPanel(TSetCall& S, TSetPanel Panel) { Host->SetPanelVisible(S.Server(), Panel, S.Value == "ON"); }

using TSetHandler = void (*)(TSetCall& S);

// By the option's index in the set-option table.
constexpr std::array<TSetHandler, 33> SetHandlers = {{
    [](TSetCall& S) {  // CTCP: the menu item disables the answers
      bool on = false;
      if (!OnOffValue(S, on)) return;
      // The stored flag is the inverse of the typed value: OFF stores true.
      S.Server().SetCTCPDisabled(!on);
      IsSet(S);
    },
    [](TSetCall& S) { SetFlag(S, &OptionsRecord::FloodControl, true); },
    [](TSetCall& S) {  // DEBUG
      bool on = false;
      if (!OnOffValue(S, on)) return;
      S.Server().SetDebugReplies(on);
      IsSet(S);
    },
    [](TSetCall& S) { SetFlag(S, &OptionsRecord::noEnabled, true); },
    [](TSetCall& S) { SetFlag(S, &OptionsRecord::igEnabled); },
    [](TSetCall& S) { SetFlag(S, &OptionsRecord::opEnabled); },
    [](TSetCall& S) { SetFlag(S, &OptionsRecord::SoundEnabled); },
    [](TSetCall& S) { SetFlag(S, &OptionsRecord::AutoMinNewMsgs); },
    [](TSetCall& S) { SetFlag(S, &OptionsRecord::NoMsgInterrupts); },
    [](TSetCall& S) {  // EVENTS: nothing without an event set
      bool on = false;
      if (!OnOffValue(S, on)) return;
      TEventSystemRec* events = GetEventSet(S.Server());
      if (!events) return;
      events->Enabled = on;
      IsSet(S);
    },
    [](TSetCall& S) {  // IDENTD
      bool on = false;
      if (!OnOffValue(S, on)) return;
      // Extra is the third word of the command, empty when there is none or when that word starts
      // with a dash.
      Host->SetIdentActive(on, S.Extra);
      IsSet(S);
    },
    [](TSetCall& S) { SetPanel(S, TSetPanel::ChannelList); },
    [](TSetCall& S) { S.Server().SetVerbose(S.Value == "ON"); },
    [](TSetCall& S) { SetPanel(S, TSetPanel::Headers); },
    [](TSetCall& S) { SetPanel(S, TSetPanel::CommandBar); },
    [](TSetCall& S) { SetPanel(S, TSetPanel::ToolBar); },
    [](TSetCall& S) { SetPanel(S, TSetPanel::Tabs); },
    [](TSetCall& S) { SetPanel(S, TSetPanel::StatusBar); },
    [](TSetCall& S) { AliasSettings().DebugWindowName = S.Value; },
    [](TSetCall& S) {  // LOGS: conversation windows only
      // A dynamic_cast of a null pointer gives null, so a call without a window is passed over
      // just like one from another kind of window.
      if (auto* w = dynamic_cast<TMessageWindow*>(S.Call.Window)) w->SetLogging(S.Value == "ON");
    },
    [](TSetCall& S) {  // TIMESTAMPS: the sender's view
      // A window sender changes its own view; a server sender passes a null window to mean the
      // server's view. Any other sender without a window changes nothing.
      if (S.Call.Window)
        Host->SetTimeStamps(S.Server(), S.Call.Window, S.Value == "ON");
      else if (S.Call.Kind == TSenderKind::Server)
        Host->SetTimeStamps(*S.Call.Sender.Server(), nullptr, S.Value == "ON");
    },
    [](TSetCall& S) { S.Server().SetRuntimeOption(&OptionsRecord::LogDir, S.Value); },
    [](TSetCall& S) { S.Server().SetRuntimeOption(&OptionsRecord::SoundPath, S.Value); },
    [](TSetCall& S) { S.Server().SetRuntimeOption(&OptionsRecord::DCCGetPath, S.Value); },
    [](TSetCall& S) { S.Server().SetRuntimeOption(&OptionsRecord::DCCSendPath, S.Value); },
    [](TSetCall& S) {  // TAG
      if (S.Call.Window) Host->SetWindowTagShown(*S.Call.Window, S.Value == "ON");
    },
    [](TSetCall& S) { SetFlag(S, &OptionsRecord::hlEnabled); },
    [](TSetCall& S) {  // EDITOR: a file, or a program on the search path
      const QString value = QString::fromStdString(S.Value);
      // Unlike the file commands, a relative name is looked up from the process's current folder,
      // not the program's folder. The search path comes last, so a bare program name is accepted
      // as well.
      const bool found = !S.Value.empty() && (QFileInfo(value).isFile() || IsSystemEditor(S.Value) ||
                                              !QStandardPaths::findExecutable(value).isEmpty());
      if (!found) {
        Say(S.Server(), Error, "File not found: " + S.Value);
        return;
      }
      SetEditorProgram(S.Value);
      IsSet(S);
    },
    [](TSetCall& S) {  // DCCEOLM: reported even when quiet
      // One or two characters, each CR or LF: "\n" and "\r\n" pass, while an empty value, three
      // characters or any other character are refused.
      const bool valid =
          !S.Value.empty() && S.Value.size() <= 2 && S.Value.find_first_not_of("\r\n") == std::string::npos;
      if (!valid) {
        SayBreak(S.Server(), Error, "Invalid setting for " + S.Option);
        return;
      }
      AliasSettings().DccEndOfLine = S.Value;
      SayBreak(S.Server(), Notice, S.Option + " is set " + S.Value);
    },
    [](TSetCall& S) { Host->SetMainCaption(S.AfterOption); },
    [](TSetCall& S) { SetFlag(S, &OptionsRecord::prEnabled); },
    [](TSetCall& S) { Host->SetClipboardText(S.AfterOption); },
    [](TSetCall& S) { S.Server().SetWindowTag(S.Value); },
}};

void SetCommand(TCommandCall& Call) {
  TSetCall s{Call, {}, {}, {}, {}, false};
  s.Option = Upper(Call.NextWord());
  s.AfterOption = Call.Rest();
  s.Value = Call.NextWord();
  std::string third = Call.NextWord();
  std::string quiet = third;
  // The third word is Extra unless it starts with a dash, in which case it is tried as the quiet
  // switch. "IDENTD ON bob -q" gives Extra "bob" and Quiet; "IDENTD ON -q" leaves Extra empty and
  // is quiet as well.
  if (!third.empty() && third[0] != '-') {
    s.Extra = third;
    quiet = Call.NextWord();
  }
  s.Quiet = Upper(quiet) == "-Q";
  // Only these two words are raised; any other value keeps its case, which folder and file names
  // need.
  if (Upper(s.Value) == "ON" || Upper(s.Value) == "OFF") s.Value = Upper(s.Value);
  // The lookup gets a copy, so the messages keep the option word whatever the lookup does to its
  // argument.
  std::string word = s.Option;
  const int16_t index = SetOptionToIndex(word);
  Call.ClearRest();
  // Catches both a word the option table does not know and an index beyond the handlers. An option
  // added to the table without a handler here is thus reported as unknown instead of reading past
  // the array.
  if (index < 0 || size_t(index) >= SetHandlers.size()) {
    SayBreak(Call.Server, Error, "Unknown option: " + s.Option);
    return;
  }
  SetHandlers[size_t(index)](s);
}

// --- /DEFINE and /UNDEFINE -------------------------------------------------------

void DefineCommand(TCommandCall& Call) {
  TServerWindow& server = Call.Server;
  const std::string text = Call.Rest();
  Call.ClearRest();
  TCommandVariables& vars = UserVariables(server);
  if (text.empty()) {
    if (vars.empty()) {
      SayBreak(server, Info, "No user variables defined.");
      return;
    }
    for (const auto& [name, value] : vars) Say(server, Info, "$" + name + "=" + value);
    server.DisplayMessage("-");
    return;
  }
  // The first equals sign splits name and value, and further ones right behind it are skipped:
  // "Name==a=b" gives the name "name" and the value "a=b". Without an equals sign, or with nothing
  // behind it, the value stays empty and the definition is refused, so no variable can be set to
  // an empty value here.
  const size_t eq = text.find('=');
  const std::string name = Lower(text.substr(0, eq));
  std::string value;
  if (eq != std::string::npos) {
    const size_t start = text.find_first_not_of('=', eq);
    if (start != std::string::npos) value = text.substr(start);
  }
  if (name.empty() || value.empty()) {
    SayBreak(server, Error, "Invalid variable definition: " + name);
    return;
  }
  vars.SetString(name, value);
}

void UndefineCommand(TCommandCall& Call) {
  TServerWindow& server = Call.Server;
  // Names are lowered as DefineCommand lowers them, so the case typed does not matter. The first
  // empty word ends the list, and each name is reported by itself.
  for (std::string name = Lower(Call.NextWord()); !name.empty(); name = Lower(Call.NextWord())) {
    if (UserVariables(server).Remove(name))
      SayBreak(server, Info, name + " has been undefined");
    else
      SayBreak(server, Error, name + " not found");
  }
  Call.ClearRest();
}

// --- /TIMER ----------------------------------------------------------------------

std::string TimerId(std::string Word) {
  for (char& c : Word) {
    c = char(std::toupper(static_cast<unsigned char>(c)));
    // Anything but a digit or an unaccented letter becomes 0, so different words can mean the same
    // timer: "a-b" and "a_b" both give "A0B".
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) c = '0';
  }
  return Word;
}

std::string TimerStatus(const std::string& Id, const TUserTimer& T) {
  const TTimerIterate& t = *T.Timer;
  // -1 stands for a timer without a limit. Only the remaining count is put into words; the
  // iteration count is printed as the number it is.
  const std::string remaining = t.Remaining() == -1 ? "indefinite" : std::to_string(t.Remaining());
  return "Timer " + Id + " is " + (t.Enabled() ? "on" : "off") +
         " : Interval= " + std::to_string(t.Interval()) + " : Iterations=" + std::to_string(t.NumTicks()) +
         " : Remaining=" + remaining;
}

// Seconds as a decimal number with a dot whatever the locale; -1 when the
// text is none or the interval does not fit.
int IntervalMilliseconds(const std::string& Text) {
  double seconds = 0;
  const char* end = Text.data() + Text.size();
  // The whole text must be a number: "0.5" gives 500, while "1.5s" stops before its end and gives
  // -1, as does an empty text. The finite check is needed because from_chars also accepts "inf"
  // and "nan".
  auto [ptr, ec] = std::from_chars(Text.data(), end, seconds);
  if (ec != std::errc() || ptr != end || !std::isfinite(seconds)) return -1;
  // Rounded to the nearest millisecond, so "0.0004" becomes 0, which TimerCommand refuses since it
  // wants at least 1. The range check comes before the conversion, because converting a double
  // that does not fit an int is undefined.
  const double ms = std::round(seconds * 1000.0);
  if (ms < 0 || ms > double(std::numeric_limits<int32_t>::max())) return -1;
  return int(ms);
}

void TimerCommand(TCommandCall& Call) {
  TServerWindow& server = Call.Server;
  const std::string first = Call.NextWord();
  if (first.empty()) {
    Say(server, Info, "Status of timers:");
    // Takes off the five letters of "Timer" that TimerCommand puts before each id, so the list
    // shows the id as the user can type it again.
    for (const TUserTimer& t : server.UserTimers)
      Say(server, Info, TimerStatus(t.Name.size() > 5 ? t.Name.substr(5) : t.Name, t));
    server.DisplayMessage("-");
    return;
  }
  const std::string id = TimerId(first);
  const std::string name = "Timer" + id;
  TUserTimer* timer = server.FindUserTimer(name);
  std::string action = Upper(Call.NextWord()).substr(0, 40);
  std::string result;
  if (action.empty()) {
    if (timer)
      Say(server, Info, TimerStatus(id, *timer));
    else
      result = "not found";
  } else if (action == "ON" || action == "OFF") {
    if (timer) {
      // Only the switch is touched; the command, interval and count of the timer stay as they
      // were.
      timer->Timer->SetEnabled(action == "ON");
      result = action;
    } else {
      result = "not found";
    }
  } else if (action == "DIE") {
    if (!timer) {
      result = "not found";
    } else {
      // Finished as when it runs out: its expiry line, and no other.
      timer->Timer->SetEnabled(false);
      server.UserTimerFinished(timer->Timer.get());
      Call.ClearRest();
      return;
    }
  } else {
    // The second word is neither a switch nor DIE, so it is the number of runs; -1, or a word that
    // is no number, means no limit. "a 3 0.5 /beep" gives id A, three runs 500 milliseconds apart
    // and the command "/beep". Zero and counts below -1 are refused.
    int32_t ticks = -1;
    if (!StrToIntStrict(action, ticks)) ticks = -1;
    const int interval = IntervalMilliseconds(Call.NextWord());
    const std::string command = Call.Rest();
    const bool valid = (ticks >= 1 || ticks == -1) && interval >= 1;
    if (!valid) {
      Say(server, Error, "Invalid timer parameters");
      result = timer ? "not modified" : "not defined";
    } else if (timer) {
      // A reused id takes the new command as well.
      timer->Command = command;
      timer->Timer->SetInterval(interval);
      timer->Timer->SetNumTicks(ticks);
      result = "modified";
    } else {
      try {
        // The timer is tied to a window only when the command came from a conversation; for other
        // senders it gets no owner.
        TTargetWindow* owner = Call.Kind == TSenderKind::Conversation ? Call.Window : nullptr;
        server.AddUserTimer(name, command, owner, interval, ticks);
        result = "created and active";
      } catch (const std::exception&) {
        // Caught here so that a failed creation still reaches ClearRest and the closing report
        // below.
        Say(server, Error, "Unable to create timer: " + id);
        result = "not found";
      }
    }
  }
  Call.ClearRest();
  // Empty when a status line has already answered the command, which then needs no second line.
  if (!result.empty()) SayBreak(server, Info, "Timer " + id + " is " + result);
}

// --- /WRITE and /EXECREAD ------------------------------------------------------------

void WriteCommand(TCommandCall& Call) {
  TServerWindow& server = Call.Server;
  std::string word = Call.NextWord();
  TWriteEdit edit;
  if (!word.empty() && word[0] == '-') {
    std::string error;
    if (!ParseWriteOptions(word, edit, error)) {
      SayBreak(server, Error, error);
      Call.ClearRest();
      return;
    }
    word = Call.NextWord();
  }
  // One write is one line of the file, whatever the text holds.
  std::string text = Call.Rest();
  // With no line break in the text find_first_of gives npos, and erase would throw for a position
  // past the end; the min turns that into erasing nothing.
  text.erase(std::min(text.find_first_of("\r\n"), text.size()));
  Call.ClearRest();
  if (word.empty()) {
    SayBreak(server, Error, "Unable to complete /write");
    return;
  }
  const std::string path = UserFilePath(word);
  std::vector<std::string> lines;
  std::string lineBreak = "\n";
  // Emptying does not read the file, so it works whatever the file holds and writes plain LF. The
  // other edits need the old lines and stop when they cannot be read.
  if (!edit.Clear) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
      SayBreak(server, Error, "Unable to complete /write");
      return;
    }
    lines = SplitLines(bytes, lineBreak);
  }
  std::string error;
  // The edit works on the lines in memory. The file is written only after it succeeds, and then as
  // a whole, even for a one-line change.
  if (!ApplyWriteEdit(edit, text, lines, error)) {
    SayBreak(server, Error, error);  // the file stays as it was
    return;
  }
  if (!WriteFileReplacing(path, JoinLines(lines, lineBreak), false))
    SayBreak(server, Error, "Unable to complete /write");
}

void ExecReadCommand(TCommandCall& Call) {
  TServerWindow& server = Call.Server;
  std::string word = Call.NextWord().substr(0, 80);
  // Counted from 0, unlike the line numbers of /WRITE: 0 is the first line of the file.
  long lineNumber = -1;  // -1: a random line
  if (!word.empty() && word[0] == '-') {
    if (word.size() > 1 && std::toupper(static_cast<unsigned char>(word[1])) == 'L') {
      std::string number = word.substr(2);
      // The number may be joined to the switch or stand by itself: "-L5" and "-L 5" are the same.
      if (number.empty()) number = Call.NextWord();
      int32_t n = 0;
      if (StrToIntStrict(number, n) && n >= 0)
        lineNumber = n;
      else
        SayBreak(server, Error, "Invalid /execread line number:" + number);
    }
    word = Call.NextWord();
  }
  const std::string parameters = Call.Rest();
  Call.ClearRest();
  std::string bytes, lineBreak;
  std::vector<std::string> lines;
  if (!word.empty() && ReadWholeFile(UserFilePath(word), bytes)) lines = SplitLines(bytes, lineBreak);
  // No lines covers a missing name, a file that cannot be read and an empty file alike. It also
  // keeps the random pick below valid, whose upper bound would wrap around for an empty list.
  if (lines.empty() || lineNumber >= long(lines.size())) {
    SayBreak(server, Error, "/execread error: Unable to load text");
    return;
  }
  if (lineNumber < 0) {
    // Seeded once, at the first random pick, and then kept, so later picks continue the same
    // sequence. The distribution includes both of its bounds, hence the size less one.
    static std::mt19937 random{std::random_device{}()};
    lineNumber = long(std::uniform_int_distribution<size_t>(0, lines.size() - 1)(random));
  }
  const std::string& chosen = lines[size_t(lineNumber)];
  // An empty line is a valid choice that runs nothing and reports nothing.
  if (chosen.empty()) return;
  std::vector<std::string> body;
  size_t start = 0;
  for (;;) {
    // Cuts the line at each bar and drops leading spaces only: "say hi | quit" gives "say hi " and
    // "quit". Two bars in a row give an empty part between them, and there is no way to escape a
    // bar.
    const size_t bar = chosen.find('|', start);
    std::string part = chosen.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    part.erase(0,
               part.find_first_not_of(' ') == std::string::npos ? part.size() : part.find_first_not_of(' '));
    body.push_back(std::move(part));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // The parts run like the lines of an alias, under the original sender, with the text after the
  // file name as the parameters.
  server.RunCommandAlias(Call.Sender, body, parameters);
}

// --- The INI commands ------------------------------------------------------------------

void WriteIniCommand(TCommandCall& Call) {
  // Initialisers in one declaration run from left to right, so the words arrive in the order
  // typed. As arguments of a single call their order would not be fixed.
  const std::string file = Call.NextWord(), section = Call.NextWord(), key = Call.NextWord();
  const std::string value = Call.Rest();
  Call.ClearRest();
  // A missing name stops the chain before the write. The value is not checked, so leaving it out
  // writes the key with an empty value.
  const bool done = !file.empty() && !section.empty() && !key.empty() &&
                    WritePrivateProfileString(section, key, value, file);
  if (!done) SayBreak(Call.Server, Error, "Unable to write to ini file.");
}

void RemIniCommand(TCommandCall& Call) {
  const std::string file = Call.NextWord(), section = Call.NextWord(), key = Call.NextWord();
  Call.ClearRest();
  // Stays false, and so ends in the error message, when the file or the section is missing. With
  // no key the whole section goes, not just one entry.
  bool done = false;
  if (!file.empty() && !section.empty())
    done =
        key.empty() ? ErasePrivateProfileSection(section, file) : DeletePrivateProfileKey(section, key, file);
  if (!done) SayBreak(Call.Server, Error, "Unable to remove from ini file.");
}

void FlushIniCommand(TCommandCall& Call) {
  const std::string file = Call.NextWord();
  Call.ClearRest();
  if (!file.empty()) FlushIniFile(file);
}

// --- /DDEPOKE and /SAVEBUFFER --------------------------------------------------------------

void DdePokeCommand(TCommandCall& Call) {
  const std::string service = Call.NextWord(), topic = Call.NextWord();
  std::string item = Call.NextWord();
  const std::string data = Call.Rest();
  Call.ClearRest();
  // A left-out item is sent as two quote characters, not as an empty string.
  if (item.empty()) item = "\"\"";
  DdePoke(service, topic, item, data);  // failures are silent
}

void SaveBufferCommand(TCommandCall& Call) {
  TServerWindow& server = Call.Server;
  std::string file = Call.NextWord();
  Call.ClearRest();
  TTargetWindow* window = Call.Window;
  std::vector<std::string> lines;
  // The lines are copied before any dialog opens, so text arriving while the user chooses a name
  // is not in the file. A null window stands for the server's own view.
  if (!Host->ViewLines(server, window, lines)) return;
  if (file.empty()) {
    TFileDialogRequest request;
    request.Title = "Save buffer to disk";
    request.Filter = "All Files (*.*)|*.*";
    request.InitialDir = ProgramFolder();
    request.FileName = (window ? window->Target() : server.FServerHost) + ".txt";
    if (!Prompts().SaveFileName(request, file) || file.empty()) return;
  }
  // Resolved first, so that the check for an existing file, the question and the write all mean
  // the same path.
  const std::string path = UserFilePath(file);
  if (QFileInfo::exists(QString::fromStdString(path)) &&
      Prompts().MessageBox(path + " already exists. Overwrite?", "Save buffer", MB_YESNO | MB_ICONQUESTION) !=
          IDYES)
    return;
  if (!WriteFileReplacing(path, JoinLines(lines, "\n"), false))
    SayBreak(server, Error, "Unable to save buffer to " + path);
}

// --- /EXECUTE and /RUN -------------------------------------------------------------------

// A start's result below 32 is reported on Server's status view, or in a
// message box when there is no server window.
void ReportStart(TServerWindow* Server, int Result, const char* Line, const char* Box) {
  if (Result >= 32) return;
  if (Server)
    SayBreak(*Server, Error, std::string(Line) + std::to_string(Result));
  else
    Prompts().MessageBox(Box + std::to_string(Result), "Error", MB_OK | MB_ICONERROR);
}

void ExecuteFileCommand(TCommandCall& Call) {
  std::string verb = "open";
  const std::string rest = Call.Rest();
  // Without options the whole text is the file, spaces included, so a name with spaces needs no
  // quotes.
  std::string file = rest;
  if (!rest.empty() && rest[0] == '-') {
    const std::string options = Call.NextWord();
    // The letters are read in turn and the last known one wins: "-op" prints. Unknown letters are
    // passed over, and a lone dash leaves "open".
    for (char c : options.substr(1)) {
      switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'O':
          verb = "open";
          break;
        case 'P':
          verb = "print";
          break;
        case 'E':
          verb = "explore";
          break;
        default:
          break;
      }
    }
    file = Call.Rest();
  }
  Call.ClearRest();
  // "open" and "explore" go to the desktop's opener; "print" to lp.
  const int result = verb == "print" ? StartProgram("lp", {file}) : OpenDocument(file);
  ReportStart(&Call.Server, result, "Unable to execute . Error ", "Unable to execute file. Error ");
}

void StartProgramLine(TServerWindow* Server, const std::string& Line) {
  std::vector<std::string> words = SplitProgramLine(Line);
  // The result that is reported when the line holds no program at all.
  int result = peFileNotFound;
  if (!words.empty()) {
    // A copy, not a reference: the erase moves the arguments down over the first word.
    const std::string program = words.front();
    words.erase(words.begin());
    result = StartProgram(program, words);
  }
  ReportStart(Server, result, "Unable to run . Error ", "Unable to run program. Error ");
}

void RunProgramCommand(TCommandCall& Call) {
  const std::string line = Call.Rest();
  Call.ClearRest();
  StartProgramLine(&Call.Server, line);
}

}  // namespace

TAliasSettings& AliasSettings() {
  // Built on the first call and kept until the program ends. Callers get a reference, so what /SET
  // changes here is seen by every later reader.
  static TAliasSettings settings;
  return settings;
}

bool ParseWriteOptions(const std::string& Word, TWriteEdit& Edit, std::string& Error) {
  // Starts from defaults, so nothing of an earlier parse survives in an Edit that is used again.
  Edit = TWriteEdit{};
  for (size_t i = 1; i < Word.size(); ++i) {
    const char letter = char(std::toupper(static_cast<unsigned char>(Word[i])));
    if (letter == 'C') {
      Edit.Clear = true;
      continue;
    }
    if (letter != 'I' && letter != 'R' && letter != 'D') continue;
    Edit.Kind = letter == 'I' ? TWriteEdit::Insert : letter == 'R' ? TWriteEdit::Replace : TWriteEdit::Delete;
    // A number ends the option word.
    const std::string number = Word.substr(i + 1);
    // Leaves Line at 0, which for a delete means the last line.
    if (number.empty()) break;
    int32_t n = 0;
    if (!StrToIntStrict(number, n)) {
      Error = (letter == 'D' ? "Invalid /write delete line number:" : "Invalid /write line number:") + number;
      return false;
    }
    Edit.Line = n;
    break;
  }
  // Without a number an insert or a replace appends; emptying always appends.
  if (Edit.Clear || ((Edit.Kind == TWriteEdit::Insert || Edit.Kind == TWriteEdit::Replace) && Edit.Line == 0))
    Edit.Kind = TWriteEdit::Append;
  return true;
}

bool ApplyWriteEdit(const TWriteEdit& Edit, const std::string& Text, std::vector<std::string>& Lines,
                    std::string& Error) {
  // Lines is changed before the edit is checked. That does no harm after ParseWriteOptions, which
  // turns every emptying edit into an append, and an append cannot fail.
  if (Edit.Clear) Lines.clear();
  const long count = long(Lines.size());
  switch (Edit.Kind) {
    case TWriteEdit::Append:
      Lines.push_back(Text);
      return true;
    case TWriteEdit::Insert:
      // Lines count from 1, and one past the end is allowed: with three lines, 4 puts the text at
      // the end and 5 is refused.
      if (Edit.Line < 1 || Edit.Line > count + 1) {
        Error = "Invalid /write insert line number:" + std::to_string(Edit.Line);
        return false;
      }
      Lines.insert(Lines.begin() + (Edit.Line - 1), Text);
      return true;
    case TWriteEdit::Replace:
      // Only an existing line can be replaced, so the limit is one lower than for an insert.
      if (Edit.Line < 1 || Edit.Line > count) {
        Error = "Invalid /write line number:" + std::to_string(Edit.Line);
        return false;
      }
      Lines[size_t(Edit.Line - 1)] = Text;
      return true;
    case TWriteEdit::Delete: {
      // 0 stands for the last line. In an empty file that is again 0, which the check below
      // refuses.
      const long line = Edit.Line == 0 ? count : Edit.Line;
      if (line < 1 || line > count) {
        Error = "Invalid /write delete line number:" + std::to_string(line);
        return false;
      }
      Lines.erase(Lines.begin() + (line - 1));
      return true;
    }
  }
  // Reached only by a Kind outside the four cases, and then without an error text.
  return false;
}

// Splits at spaces and tabs outside double quotes and drops the quotes themselves. The line "my
// prog" -x"a b"c gives the two words: my prog, and -xa bc. A quote cannot be escaped, and one left
// open takes the rest of the line into its word.
std::vector<std::string> SplitProgramLine(const std::string& Line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : Line) {
    if (c == '"') {
      quoted = !quoted;
      // Set by the quote itself, so an empty pair of quotes still counts as a word and passes an
      // empty argument.
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(std::move(word));
      // A string that was moved from has no fixed content, so it must be cleared before the next
      // word is collected.
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

void RunFileProgram(const std::string& ProgramLine) {
  const auto& servers = TServerWindow::ServerWindows();
  // The first server window only serves to show a failed start; without one, ReportStart uses a
  // message box.
  StartProgramLine(servers.empty() ? nullptr : servers.front(), ProgramLine);
}

bool FlushIniFile(const std::string& FileName) { return FlushPrivateProfile(FileName); }

void InstallAliasCommands(TAliasCommandHost* NewHost) {
  // Only the pointer is kept, so NewHost must outlive its use by the commands. The handlers read
  // Host on each call, so a later install takes effect for all of them at once.
  Host = NewHost ? NewHost : &DefaultHost;
  struct TRow {
    const char* Word;
    TCommandHandler Handler;
  };
  static constexpr TRow Rows[] = {
      {"SET", SetCommand},           {"DEFINE", DefineCommand},         {"UNDEFINE", UndefineCommand},
      {"TIMER", TimerCommand},       {"WRITE", WriteCommand},           {"EXECREAD", ExecReadCommand},
      {"WRITEINI", WriteIniCommand}, {"REMINI", RemIniCommand},         {"FLUSHINI", FlushIniCommand},
      {"DDEPOKE", DdePokeCommand},   {"SAVEBUFFER", SaveBufferCommand}, {"EXECUTE", ExecuteFileCommand},
      {"RUN", RunProgramCommand},
  };
  for (const TRow& row : Rows) RegisterCommandHandler(row.Word, row.Handler);
  // $DDE and the expander's other requests go through the DDE client.
  SetDdeRequestFunction([](const std::string& Service, const std::string& Topic, const std::string& Item,
                           int TimeoutMs) -> std::optional<std::string> {
    std::string value;
    // No value means that the request failed, which keeps it apart from a request answered with
    // empty text.
    if (!DdeRequest(Service, Topic, Item, value, TimeoutMs)) return std::nullopt;
    return value;
  });
}

}  // namespace vemba
