// Text file playback: a file's lines go to the window's target paced by
// PlayFileTimer, never while the connection has lines of its own waiting.

#include "channels/childwin_playfile.h"

#include "channels/childwin.h"
#include "channels/dccchat_seam.h"
#include "foundation/utils.h"
#include "server/servwin_commands.h"
#include "textview/line_codes.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <optional>

namespace vemba {
namespace {

// The delay word as a number of milliseconds, rounded; false when the word
// is no number.
bool ParseDelay(const std::string& Word, int& Delay) {
  // An empty word would otherwise pass the end test below, since strtod stops where it started.
  if (Word.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success.
  errno = 0;
  const double value = std::strtod(Word.c_str(), &end);
  // The whole word must be consumed, so "12x" fails. strtod also accepts "inf" and "nan", which
  // isfinite turns away.
  if (end != Word.c_str() + Word.size() || errno == ERANGE || !std::isfinite(value)) return false;
  const double rounded = std::nearbyint(value);
  // Clamped before the cast, because converting a double outside the range of int is undefined.
  // "-5" gives 0 and "1e12" gives INT_MAX.
  Delay = rounded < 0 ? 0 : rounded > INT_MAX ? INT_MAX : int(rounded);
  return true;
}

std::string WithoutLineEnd(std::string Line) {
  while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r')) Line.pop_back();
  return Line;
}

// Null when the command was not given in a conversation window; pause, resume and stop then do
// nothing.
TMessageWindow* SenderWindow(TCommandCall& Call) {
  return Call.Kind == TSenderKind::Conversation ? dynamic_cast<TMessageWindow*>(Call.Window) : nullptr;
}

// PLAYFILE target ["-n"] file [delay]: a query window is opened for a
// target that has none.
void PlayFileCommand(TCommandCall& Call) {
  // The target must be taken first, as Rest returns what is left after it.
  const std::string target = Call.NextTarget();
  const std::string rest = Call.Rest();
  Call.ClearRest();
  if (target.empty() || rest.empty()) return;
  TFoundWindow found = Call.Server.FindTargetWindow(target);
  // NewWindow only reports success, so the window is looked up a second time to get at it.
  if (!found && MessageRouter().NewWindow(Call.Server, target, TWindowKind::Query, TWindowMode::Normal))
    found = Call.Server.FindTargetWindow(target);
  if (auto* window = dynamic_cast<TMessageWindow*>(found.Window))
    window->PlayTextFile(rest);
  else if (found.Server == &Call.Server)
    Call.ShowErrorBreak("Can not playfile to the server");
}

void PlayPauseCommand(TCommandCall& Call) {
  // The queue is kept, so playback can resume at the next line.
  if (TMessageWindow* window = SenderWindow(Call)) window->PlayFileTimer.SetEnabled(false);
}

void PlayResumeCommand(TCommandCall& Call) {
  // With an empty queue the timer stays off, as it would have nothing to send.
  if (TMessageWindow* window = SenderWindow(Call))
    window->PlayFileTimer.SetEnabled(!window->FPlayQueue.empty());
}

void PlayStopCommand(TCommandCall& Call) {
  if (TMessageWindow* window = SenderWindow(Call)) {
    window->PlayFileTimer.SetEnabled(false);
    window->FPlayQueue.clear();
  }
}

}  // namespace

void TMessageWindow::PlayTextFile(const std::string& Arguments) {
  FPlayAsNotice = false;
  std::optional<int> delay;
  const char* cursor = Arguments.c_str();
  std::string name = NextToken(cursor, WordDelims);
  SkipDelimiters(cursor, WordDelims);
  if (AsciiLowerCase(name) == "-n") {
    FPlayAsNotice = true;
    name = NextToken(cursor, WordDelims);
    SkipDelimiters(cursor, WordDelims);
  }
  if (*cursor) {
    int value = 0;
    // A word that is no number leaves delay unset, and the default of 1000 ms applies.
    if (ParseDelay(NextToken(cursor, WordDelims).substr(0, 15), value)) delay = value;
  }
  errno = 0;
  // Binary mode leaves a "\r" before the line feed in place; WithoutLineEnd removes it below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "rb"), std::fclose);
  int error = file ? 0 : errno;
  bool cut = false;
  std::string line;
  bool more = file != nullptr;
  while (more) {
    // One line, the part of it past the outgoing limit dropped.
    line.clear();
    int c;
    // Reading goes on to the line feed even when the line is full, so the surplus does not turn up
    // as a line of its own.
    while ((c = std::fgetc(file.get())) != EOF && c != '\n')
      if (line.size() < MaxOutgoingLength) line.push_back(char(c));
    // A last line without a line feed is still played; only an empty remainder ends the loop here.
    if (c == EOF) {
      if (std::ferror(file.get())) error = errno ? errno : EIO;
      more = false;
      if (line.empty()) break;
    }
    // A delay of 0 becomes an interval of 1, which PlayLine takes as the sign to send at once
    // instead of queueing.
    if (delay && *delay == 0) delay = 1;
    PlayFileTimer.SetInterval(delay ? *delay : 1000);
    line = WithoutLineEnd(line);
    // Lines still waiting from an earlier file count towards the limit too.
    if (FPlayQueue.size() >= MaxPlayQueueLines) {
      cut = true;
      break;
    }
    if (!line.empty()) PlayLine(line);
  }
  // Lines handed over before a read error stay queued or sent. The error is reported in preference
  // to a cut.
  if (error) {
    FServerWindow->DisplayMessageBreak(TypeTag(mtError) + "Error reading file " + name + " : " +
                                       std::to_string(error));
  } else if (cut) {
    FServerWindow->DisplayMessageBreak(TypeTag(mtError) + "Play queue full: " + name + " is cut after " +
                                       std::to_string(MaxPlayQueueLines) + " lines");
  }
}

// An open DCC chat gets the line directly, without pacing. Otherwise an interval above 1 queues
// it, and any other interval sends it right away.
void TMessageWindow::PlayLine(const std::string& Line) {
  if (FKind == TWindowKind::DccChat && !FDccClosed) {
    DccChatSeam().Send(*this, Line + " ");
    AddLineStr(DccChatEcho(Line));
    return;
  }
  if (PlayFileTimer.Interval() > 1) {
    if (Line.empty()) return;
    FPlayQueue.push_back(Line + "\r\n");
    PlayFileTimer.SetEnabled(true);
    return;
  }
  FServerWindow->ProcessCommand(this, (FPlayAsNotice ? "/NOTICE " : "/PRIVMSG ") + FTarget + " " + Line);
}

void TMessageWindow::PlayFileTimerTimer() {
  if (!PlayFileTimer.Enabled()) return;
  // While the server is busy the line stays at the front and is tried again at the next tick. At
  // most one line leaves per tick.
  if (!FPlayQueue.empty() && !FServerWindow->OutQueuePending() && FServerWindow->FFloodCount == 0) {
    const std::string line = WithoutLineEnd(FPlayQueue.front());
    // Removed before the command runs, so nothing the command does to the queue can touch the line
    // being sent.
    FPlayQueue.pop_front();
    FServerWindow->ProcessCommand(this, (FPlayAsNotice ? "/NOTICE " : "/PRIVMSG ") + FTarget + " " + line);
  }
  // PlayLine switches the timer on again when it queues the next line.
  if (FPlayQueue.empty()) PlayFileTimer.SetEnabled(false);
}

void InstallPlayFileCommands() {
  RegisterCommandHandler("PLAYFILE", PlayFileCommand);
  RegisterCommandHandler("PLAYPAUSE", PlayPauseCommand);
  RegisterCommandHandler("PLAYRESUME", PlayResumeCommand);
  RegisterCommandHandler("PLAYSTOP", PlayStopCommand);
}

}  // namespace vemba
