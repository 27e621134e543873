// Event matching.

#include "automation/events.h"

#include "foundation/addrmask.h"

#include <functional>
#include <string_view>

namespace vemba {

namespace {

// A head is cut to this length before it is compared with the event name.
constexpr size_t MaxEventHeadLength = 45;
// The operator stands at the front of a level field, so cutting the field here does not change how
// it is read.
constexpr size_t MaxLevelFieldLength = 25;

// Ties an event name to the family that fixes how many fields its lines carry.
struct TFamilyRow {
  const char* Name;
  TEventFamily Family;
};

// Moving an event to another family changes how its existing lines are cut. A name not listed,
// such as "ON QUIT", has no fields, so its command follows the head's ":" directly.
constexpr TFamilyRow FamilyRows[] = {
    {"ON TEXT", TEventFamily::TextChannel},     {"ON INPUT", TEventFamily::TextChannel},
    {"ON ACTION", TEventFamily::TextChannel},   {"ON NOTICE", TEventFamily::TextChannel},
    {"ON OPNOTICE", TEventFamily::TextChannel}, {"ON CHAT", TEventFamily::Text},
    {"ON WALLOPS", TEventFamily::Text},         {"ON SNOTICE", TEventFamily::Text},
    {"ON CTCPREPLY", TEventFamily::Text},       {"ON JOIN", TEventFamily::Channel},
    {"ON JOINED", TEventFamily::Channel},       {"ON PART", TEventFamily::Channel},
    {"ON NICK", TEventFamily::Channel},         {"ON MODE", TEventFamily::Channel},
    {"ON INVITE", TEventFamily::Channel},       {"ON SERVERMODE", TEventFamily::Channel},
    {"ON TOPIC", TEventFamily::Channel},        {"ON OPED", TEventFamily::Channel},
    {"ON DEOPED", TEventFamily::Channel},       {"ON SERVERDEOP", TEventFamily::Channel},
    {"ON SERVEROP", TEventFamily::Channel},     {"ON SERVEROPED", TEventFamily::Channel},
    {"ON SERVERDEOPED", TEventFamily::Channel}, {"ON SOUND", TEventFamily::FileChannel},
    {"ON NOSOUND", TEventFamily::FileChannel},  {"ON CLONES", TEventFamily::CloneChannel},
    {"ON KICKED", TEventFamily::LevelChannel},  {"ON KICK", TEventFamily::LevelChannel},
    {"ON BAN", TEventFamily::LevelChannel},     {"ON DEOP", TEventFamily::LevelChannel},
    {"ON OP", TEventFamily::LevelChannel},      {"ON DCCDONE", TEventFamily::File},
    {"ON DCCSENT", TEventFamily::File},         {"ON DCCSENDFAIL", TEventFamily::File},
    {"ON DCCFAIL", TEventFamily::File},
};

// Calls Item for every ";"-separated item of Field (empty ones included)
// until it returns true; the result is whether one did.
bool AnyItem(const std::string& Field, const std::function<bool(const std::string&)>& Item) {
  // The "<=" lets the loop run once more after a final ";", so "a;" gives "a" and "", and an empty
  // Field gives one empty item.
  size_t start = 0;
  while (start <= Field.size()) {
    size_t end = Field.find(';', start);
    if (end == std::string::npos) end = Field.size();
    if (Item(Field.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

// A star at either end selects the comparison: "hi*" is a prefix test on "hi", "*bob" a suffix
// test, "*help*" a contains test, and no star asks for the whole text. A star inside the pattern
// is handed on as part of the text to find. An empty pattern or text never matches here.
bool MatchTextPattern(const std::string& Pattern, const std::string& Text) {
  if (Pattern.empty() || Text.empty()) return false;
  if (Pattern == "*") return true;
  const bool lead = Pattern.front() == '*', trail = Pattern.size() > 1 && Pattern.back() == '*';
  const std::string inner = Pattern.substr(lead, Pattern.size() - lead - trail);
  if (inner.empty()) return true;  // "**"
  const TMatchMode mode = lead && trail ? mmContains : lead ? mmSuffix : trail ? mmPrefix : mmExact;
  return MatchString(inner, Text, mode);
}

}  // namespace

TEventFamily EventFamily(const std::string& EventName) {
  for (const TFamilyRow& row : FamilyRows)
    if (EventName == row.Name) return row.Family;
  return TEventFamily::None;
}

// "hi*;*bob" needs both a start of "hi" and an end of "bob". An empty item counts as a failed
// pattern, so an empty field or a stray ";" makes the whole field fail. "*" alone is settled first
// and is the one field that also accepts an empty Text.
bool MatchTextPatterns(const std::string& Field, const std::string& Text) {
  if (Field == "*") return true;
  // Every pattern must match: no pattern may fail.
  return !AnyItem(Field, [&](const std::string& p) { return !MatchTextPattern(p, Text); });
}

bool MatchChannelList(const std::string& Field, const std::string& Channel, bool IsChannel, bool TextFamily) {
  if (Field.empty()) return false;
  const std::string channel = AsciiLowerCase(Channel);
  return AnyItem(Field, [&](const std::string& Raw) {
    const std::string item = AsciiLowerCase(Raw.substr(0, MaxUserMaskLength));
    // Skipping empty items keeps "#a;;#b" from matching an event whose Channel is empty.
    if (item.empty()) return false;
    if (item == "*" || item == channel) return true;
    if (item == "#") return !TextFamily || IsChannel;
    return TextFamily && item == "?" && !IsChannel;
  });
}

bool MatchFilePatterns(const std::string& Field, const std::string& FileName) {
  return AnyItem(Field, [&](const std::string& p) { return MatchString(p, FileName, mmWildcard); });
}

bool MatchCloneField(const std::string& Field, const std::string& Text) {
  const std::string field = AsciiLowerCase(Field);
  return field == "*" || field == Text.substr(0, MaxUserMaskLength);
}

// L and V are compared as strings, not as numbers, and whatever follows the operator in Field is
// ignored. "*" has no branch of its own; it passes through the final return.
bool MatchLevelComparison(const std::string& Field, const std::string& L, const std::string& V) {
  if (V.empty()) return true;
  const std::string_view f(Field);
  // Two-character operators first, so that ">=" is not read as ">".
  if (f.starts_with(">=")) return L >= V;
  if (f.starts_with("<=")) return L <= V;
  if (f.starts_with("<>")) return L != V;
  if (f.starts_with("=")) return L == V;
  if (f.starts_with(">")) return L > V;
  if (f.starts_with("<")) return L < V;
  return true;
}

// "=@ON TEXT:hi*:#:/say a:b" gives OwnLevel, NeedsOp, the head "ON TEXT" and the rest "hi*:#:/say
// a:b". Prefixes may come in any order or be repeated, and the first other character ends them.
// When there is no ":" Parsed is left as it was.
bool ParseEventLine(const std::string& Line, TEventLine& Parsed) {
  const size_t colon = Line.find(':');
  if (colon == std::string::npos) return false;
  Parsed = {};
  size_t start = 0;
  for (; start < colon; ++start) {
    const char c = Line[start];
    if (c == '=')
      Parsed.OwnLevel = true;
    else if (c == '@')
      Parsed.NeedsOp = true;
    else if (c != '<' && c != '>')
      break;
  }
  Parsed.Head = Line.substr(start, std::min(colon - start, MaxEventHeadLength));
  Parsed.Rest = Line.substr(colon + 1);
  return true;
}

// For TextChannel, "hi*:#:/say a:b" gives the fields "hi*" and "#" and the command "/say a:b":
// later colons stay in the command, but a field itself cannot hold one. On failure Fields may be
// partly filled and Command is unchanged.
bool SplitEventFields(TEventFamily Family, const std::string& Rest, std::vector<std::string>& Fields,
                      std::string& Command) {
  size_t count = 0;
  switch (Family) {
    case TEventFamily::None:
      break;
    case TEventFamily::Text:
    case TEventFamily::Channel:
    case TEventFamily::File:
      count = 1;
      break;
    // The families with a channel list as second field. A new family lands here unless it is
    // listed above, and FieldsMatch must index no more fields than are counted here.
    default:
      count = 2;
  }
  Fields.clear();
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t colon = Rest.find(':', start);
    if (colon == std::string::npos) return false;
    Fields.push_back(Rest.substr(start, colon - start));
    start = colon + 1;
  }
  Command = Rest.substr(start);
  return true;
}

namespace {

// What the field tests of one line need to know about the event.
struct TEventFacts {
  // These are references, so the struct must not outlive the MatchEvent call that fills it.
  const std::string& Channel;
  const std::string& Text;
  bool IsChannel;
  const std::string& CauserLevel;
  // Not const because the level look-up lower-cases it in place.
  std::string& Victim;
  const std::string& LowerChannel;
  const TEventSystemRec* EventSet;
};

// Fields must come from a successful SplitEventFields for the same Family, since they are indexed
// without a size check.
bool FieldsMatch(TEventFamily Family, const std::vector<std::string>& Fields, const TEventFacts& Facts) {
  auto channels = [&](const std::string& Field, bool TextFamily) {
    return MatchChannelList(Field, Facts.Channel, Facts.IsChannel, TextFamily);
  };
  switch (Family) {
    case TEventFamily::None:
      return true;
    case TEventFamily::TextChannel:
      return MatchTextPatterns(Fields[0], Facts.Text) && channels(Fields[1], true);
    case TEventFamily::Text:
      return MatchTextPatterns(Fields[0], Facts.Text);
    case TEventFamily::Channel:
      return channels(Fields[0], false);
    case TEventFamily::FileChannel:
      return MatchFilePatterns(Fields[0], Facts.Text) && channels(Fields[1], false);
    case TEventFamily::CloneChannel:
      return MatchCloneField(Fields[0], Facts.Text) && channels(Fields[1], false);
    case TEventFamily::LevelChannel: {
      std::string victimLevel;
      // The result is not checked: a victim whose level stays empty passes every comparison.
      FindUserLevel(Facts.Victim, Facts.LowerChannel, victimLevel, Facts.EventSet);
      return MatchLevelComparison(Fields[0].substr(0, MaxLevelFieldLength), Facts.CauserLevel, victimLevel) &&
             channels(Fields[1], false);
    }
    case TEventFamily::File:
      return MatchFilePatterns(Fields[0], Facts.Text);
  }
  return false;
}

}  // namespace

// Finds the causer's level, then walks from it down to index 0, so a user at index 2 is tried
// against levels 2, 1 and 0. The first level that yields a match ends the walk, which lets a
// higher level's line take precedence over those below it.
bool MatchEvent(std::string& NickAddress, std::string& Victim, const std::string& Channel,
                const std::string& EventName, const std::string& Text, std::string& Command, bool IsChannel,
                bool IsOp, const TEventSystemRec* EventSet) {
  Command.clear();
  if (!EventSet || !EventSet->Enabled) return false;
  const std::string lowerChannel = AsciiLowerCase(Channel);
  std::string userLevel;
  if (!FindUserLevel(NickAddress, lowerChannel, userLevel, EventSet)) return false;
  const int own = EventSet->Levels.IndexOf(userLevel);
  if (own < 0) return false;

  const TEventFamily family = EventFamily(EventName);
  const TEventFacts facts{Channel, Text, IsChannel, userLevel, Victim, lowerChannel, EventSet};
  const bool anyApplies = EventName != "ON INPUT";
  bool matched = false;  // carried across lines and levels
  std::string candidate;
  std::vector<std::string> fields;
  for (int i = own; i >= 0; --i) {
    const TBotList* level = LevelAt(EventSet->Levels, i);
    // A level that is not checked is skipped, yet the levels below it are still searched.
    if (!level || !level->Checked) continue;
    bool decided = false;
    for (int n = 0; n < level->EventList.Count() && !decided; ++n) {
      TEventLine line;
      if (!ParseEventLine(level->EventList[n], line)) continue;
      // ON ANY has no fields, so its whole rest is the command. It does not end the scan: with "ON
      // ANY:/a" followed by "ON JOIN:#:/b", a join first notes "/a" and then takes "/b".
      if (line.Head == "ON ANY" && anyApplies) {
        candidate = line.Rest;
        matched = true;
        continue;
      }
      if (line.Head != EventName) continue;
      if ((line.OwnLevel && i != own) || (line.NeedsOp && !IsOp)) continue;
      std::string command;
      // The cut must come first, as FieldsMatch relies on complete fields. The command goes to a
      // local so that a line that fails leaves candidate alone.
      matched = SplitEventFields(family, line.Rest, fields, command) && FieldsMatch(family, fields, facts);
      if (matched) candidate = command;
      decided = matched;
    }
    if (matched) break;
  }
  // A matching line with an empty command has already ended the walk, so it keeps the event from
  // reaching lower levels while itself running nothing.
  if (!matched || candidate.empty()) return false;
  Command = candidate;
  return true;
}

bool MatchEvent(const TEventQuery& Query, std::string& Command, const TEventSystemRec* EventSet) {
  // Copies, because the look-up behind the other overload changes both strings and Query is const.
  std::string causer = Query.SenderMask, victim = Query.Victim;
  return MatchEvent(causer, victim, Query.Channel, Query.EventName, Query.Text, Command, Query.IsChannel,
                    Query.IsOperator, EventSet);
}

}  // namespace vemba
