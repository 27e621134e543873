// Feeds event lines and events to the event-line parser and the matcher.
// The input is lines: the event line, the event name, the event's text, its
// channel, the causer's and the victim's addresses, and the level names of
// the causer's and victim's levels. Besides crashes and sanitizer reports it
// checks that the parser's parts put back together give the line, and that
// a command the matcher returns is a non-empty tail of the line.

#include "automation/events.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vemba;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string> Lines(const std::string& Input) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= Input.size() && lines.size() < 8) {
    size_t end = Input.find('\n', start);
    if (end == std::string::npos) end = Input.size();
    lines.push_back(Input.substr(start, end - start));
    start = end + 1;
  }
  lines.resize(8);
  return lines;
}

bool EndsWith(const std::string& S, const std::string& Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

void CheckParts(const std::string& Line) {
  TEventLine parsed;
  if (!ParseEventLine(Line, parsed)) {
    Check(Line.find(':') == std::string::npos);
    return;
  }
  Check(parsed.Head.find(':') == std::string::npos && parsed.Head.size() <= 45);
  Check(EndsWith(Line, ":" + parsed.Rest));
  for (int f = int(TEventFamily::None); f <= int(TEventFamily::File); ++f) {
    std::vector<std::string> fields;
    std::string command;
    if (!SplitEventFields(TEventFamily(f), parsed.Rest, fields, command)) continue;
    std::string joined;
    for (const std::string& field : fields) {
      Check(field.find(':') == std::string::npos);
      joined += field + ":";
    }
    Check(joined + command == parsed.Rest);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::vector<std::string> in = Lines(std::string(reinterpret_cast<const char*>(Data), Size));
  const std::string& line = in[0];
  CheckParts(line);

  TEventSystemRec set;
  set.Enabled = true;
  // The victim's level first, the causer's (which holds the line) after it,
  // so that the line is both the user's own and inherited by nobody.
  for (const std::string& name : {in[7], in[6]}) {
    if (!LevelNameProblem(set.Levels, name).empty()) continue;
    auto level = std::make_unique<TBotList>(name);
    level->UserList.Add(name == in[6] ? in[4] : in[5]);
    level->EventList.Add(line);
    level->EventList.Add("ON ANY:" + line);
    set.Levels.AddObject(name, level.release());
  }
  for (bool isChannel : {false, true})
    for (bool isOp : {false, true}) {
      std::string causer = in[4], victim = in[5], command;
      if (MatchEvent(causer, victim, in[3], in[1], in[2], command, isChannel, isOp, &set)) {
        Check(!command.empty());
        Check(EndsWith(line, command) || EndsWith("ON ANY:" + line, command));
      } else {
        Check(command.empty());
      }
    }
  std::string text = in[2];
  MatchTextPatterns(line, text);
  MatchChannelList(line, in[3], true, true);
  MatchFilePatterns(line, text);
  MatchCloneField(line, text);
  MatchLevelComparison(line, in[6], in[7]);
  return 0;
}
