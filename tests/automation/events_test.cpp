// Event matching: event lines against events, with the level hierarchy.

#include "automation/events.h"

#include <gtest/gtest.h>

#include <memory>

namespace vemba::test {
namespace {

struct TLevelSpec {
  std::string Name;
  std::vector<std::string> Users;
  std::vector<std::string> Lines;
  // Levels are on unless a spec says otherwise, so most specs give just name, masks and lines.
  bool On = true;
};

// The order of Levels is kept and matters: a user's own level is a later one in the list, and the
// levels before it are those he inherits.
std::unique_ptr<TEventSystemRec> MakeSet(const std::vector<TLevelSpec>& Levels, bool Enabled = true) {
  auto set = std::make_unique<TEventSystemRec>();
  set->Enabled = Enabled;
  for (const TLevelSpec& spec : Levels) {
    auto level = std::make_unique<TBotList>(spec.Name);
    level->Checked = spec.On;
    for (const std::string& u : spec.Users) level->UserList.Add(u);
    for (const std::string& l : spec.Lines) level->EventList.Add(l);
    // release() gives up the unique_ptr's ownership, so from here on the level belongs to
    // set->Levels. Its name is stored twice, in the level and as the list entry.
    set->Levels.AddObject(spec.Name, level.release());
  }
  return set;
}

struct TEvent {
  // The defaults describe the commonest case: a channel event by a user who is not operator and
  // with no victim. A private message passes false as its fifth argument, and a kick has to spell
  // out both flags to reach the victim.
  TEvent(std::string S, std::string C, std::string E, std::string T, bool InChannel = true, bool Op = false,
         std::string V = "")
      : Sender(std::move(S)),
        Channel(std::move(C)),
        Event(std::move(E)),
        Text(std::move(T)),
        IsChannel(InChannel),
        IsOp(Op),
        Victim(std::move(V)) {}
  std::string Sender, Channel, Event, Text;
  bool IsChannel, IsOp;
  std::string Victim;
};

std::string Fire(const TEventSystemRec& Set, const TEvent& E) {
  TEventQuery q;
  q.SenderMask = E.Sender;
  q.Victim = E.Victim;
  q.Channel = E.Channel;
  q.EventName = E.Event;
  q.Text = E.Text;
  q.IsChannel = E.IsChannel;
  q.IsOperator = E.IsOp;
  // The command starts non-empty on purpose. If MatchEvent left it alone when nothing fires, the
  // text would come back and fail the caller's comparison with "".
  std::string command = "left over";
  const bool found = MatchEvent(q, command, &Set);
  // Result and command must agree: true comes with a command and false with an empty one. A line
  // such as "ON JOIN:#c:", whose fields match but whose command is empty, therefore counts as not
  // found.
  EXPECT_EQ(found, !command.empty());
  return command;
}

// Joe's user part "~joe" fits the mask "*!*joe@*" of the Friends level as well as "*!*@*" of All,
// so his own level is Friends.
const std::string Joe = "joe!~joe@host.example.net";
// Bob fits only "*!*@*", which makes All his own level. He never reaches the lines of Friends.
const std::string Bob = "bob!bob@else.org";

TEST(MatchEvent, EventLinesAgainstEvents) {
  struct Case {
    const char* What;
    // AllLines go to the first level and FriendLines to the second, so a case with Joe can test
    // which of the two answers first.
    std::vector<std::string> AllLines, FriendLines;
    TEvent Event;
    const char* Expected;  // "" when nothing fires
  } cases[] = {
      {"a line of an earlier level applies to a later level's user",
       {"ON TEXT:*hello*:#:/say hi $nick"},
       {},
       {Joe, "#any", "ON TEXT", "well hello there"},
       "/say hi $nick"},
      {"\"=\" keeps a line to the level's own users: not joe's inherited one",
       {"=ON TEXT:*hello*:#:/say hi"},
       {},
       {Joe, "#any", "ON TEXT", "hello"},
       ""},
      {"\"=\" applies to the level's own user",
       {"=ON TEXT:*hello*:#:/say hi"},
       {},
       {Bob, "#any", "ON TEXT", "hello"},
       "/say hi"},
      {"every text pattern must match, without regard to case",
       {"ON TEXT:*hi*;*there*:#chat:/say yes"},
       {},
       {Bob, "#Chat", "ON TEXT", "Oh HI there"},
       "/say yes"},
      {"one pattern failing fails the line",
       {"ON TEXT:*hi*;*there*:#chat:/say yes"},
       {},
       {Bob, "#chat", "ON TEXT", "hi"},
       ""},
      {"another channel",
       {"ON TEXT:*hi*;*there*:#chat:/say yes"},
       {},
       {Bob, "#other", "ON TEXT", "hi there"},
       ""},
      {"begins with", {"ON TEXT:!echo*:#:/msg # ok"}, {}, {Bob, "#c", "ON TEXT", "!ECHO this"}, "/msg # ok"},
      {"ends with", {"ON TEXT:*bye:#:/x"}, {}, {Bob, "#c", "ON TEXT", "good bye"}, "/x"},
      {"a pattern without stars is the whole text",
       {"ON TEXT:hi:#:/x"},
       {},
       {Bob, "#c", "ON TEXT", "hi you"},
       ""},
      {"an empty text matches only \"*\"",
       {"ON TEXT:*a*:#:/x", "ON TEXT:*:#:/y"},
       {},
       {Bob, "#c", "ON TEXT", ""},
       "/y"},
      {"an empty pattern matches nothing", {"ON TEXT:a;:#:/x"}, {}, {Bob, "#c", "ON TEXT", "a"}, ""},
      {"\"?\" admits private messages",
       {"ON TEXT:*:?:/beep"},
       {},
       {Bob, "me", "ON TEXT", "psst", false},
       "/beep"},
      {"\"?\" refuses channel messages", {"ON TEXT:*:?:/beep"}, {}, {Bob, "#c", "ON TEXT", "psst"}, ""},
      {"\"#\" refuses private messages in the text family",
       {"ON TEXT:*:#:/beep"},
       {},
       {Bob, "me", "ON TEXT", "psst", false},
       ""},
      {"an empty channel list matches nothing", {"ON TEXT:*::/beep"}, {}, {Bob, "#c", "ON TEXT", "x"}, ""},
      {"\"@\" while the user is operator",
       {"@ON JOIN:#test:/mode # +o $nick"},
       {},
       {Bob, "#test", "ON JOIN", "", true, true},
       "/mode # +o $nick"},
      {"\"@\" while he is not", {"@ON JOIN:#test:/mode # +o $nick"}, {}, {Bob, "#test", "ON JOIN", ""}, ""},
      {"\"@\" in another channel",
       {"@ON JOIN:#test:/mode # +o $nick"},
       {},
       {Bob, "#else", "ON JOIN", "", true, true},
       ""},
      {"\"<\" and \">\" are skipped", {"<>ON JOIN:#:/hello"}, {}, {Bob, "#x", "ON JOIN", ""}, "/hello"},
      {"\"#\" is any channel outside the text family",
       {"ON PART:#:/bye"},
       {},
       {Bob, "", "ON PART", "", false},
       "/bye"},
      {"the head is compared whole", {"ON JOINED:#:/a"}, {}, {Bob, "#x", "ON JOIN", ""}, ""},
      {"the command keeps its colons and its suffix",
       {"ON JOIN:#x:/msg # a:b:+"},
       {},
       {Bob, "#x", "ON JOIN", ""},
       "/msg # a:b:+"},
      {"file patterns: the first that matches",
       {"ON DCCDONE:*.txt;*.doc:/run notepad.exe"},
       {},
       {Bob, "", "ON DCCDONE", "notes.TXT", false},
       "/run notepad.exe"},
      {"file patterns: none matches",
       {"ON DCCDONE:*.txt;*.doc:/run notepad.exe"},
       {},
       {Bob, "", "ON DCCDONE", "tool.exe", false},
       ""},
      {"sound: file and channel",
       {"ON SOUND:*.wav:#snd:/play"},
       {},
       {Bob, "#snd", "ON SOUND", "bell.wav"},
       "/play"},
      {"clones: the field is the text",
       {"ON CLONES:Host.Net:#:/warn", "ON CLONES:*:#:/any"},
       {},
       {Bob, "#c", "ON CLONES", "other.net"},
       "/any"},
      {"clones: lower-cased field, text as it is",
       {"ON CLONES:Host.Net:#:/warn"},
       {},
       {Bob, "#c", "ON CLONES", "host.net"},
       "/warn"},
      {"a family without fields", {"ON QUIT:/say gone"}, {}, {Bob, "", "ON QUIT", "bye", false}, "/say gone"},
      {"ON ANY answers other events",
       {"ON ANY:/say something"},
       {},
       {Bob, "#c", "ON JOIN", ""},
       "/say something"},
      {"ON ANY never answers ON INPUT", {"ON ANY:/say something"}, {}, {Bob, "#c", "ON INPUT", "typed"}, ""},
      {"a later line for the event that fails undoes ON ANY",
       {"ON ANY:/say something", "ON JOIN:#other:/x"},
       {},
       {Bob, "#c", "ON JOIN", ""},
       ""},
      {"a matching line ends the search at once",
       {"ON JOIN:#c:/first", "ON JOIN:#c:/second"},
       {},
       {Bob, "#c", "ON JOIN", ""},
       "/first"},
      {"the user's own level comes before the levels he inherits",
       {"ON JOIN:#:/all"},
       {"ON JOIN:#:/friend"},
       {Joe, "#c", "ON JOIN", ""},
       "/friend"},
      {"a failing line of his level lets the earlier levels answer",
       {"ON JOIN:#:/all"},
       {"ON JOIN:#zzz:/friend"},
       {Joe, "#c", "ON JOIN", ""},
       "/all"},
      {"ON ANY of his level stops the search before earlier levels",
       {"ON JOIN:#:/all"},
       {"ON ANY:/any"},
       {Joe, "#c", "ON JOIN", ""},
       "/any"},
      {"a line with fields but no command", {"ON JOIN:#c:"}, {}, {Bob, "#c", "ON JOIN", ""}, ""},
      {"a line whose fields are cut short", {"ON TEXT:*"}, {}, {Bob, "#c", "ON TEXT", "x"}, ""},
  };
  for (const Case& c : cases) {
    // A fresh set is built for each case, All before Friends. For Joe the search begins with
    // Friends and goes back to All if nothing there fired. With "ON JOIN:#zzz:/friend" in Friends
    // and "ON JOIN:#:/all" in All, a join in #c fails the first and gets "/all". An "ON ANY" in
    // Friends would already have answered, and All would not be asked.
    auto set = MakeSet({{"All", {"*!*@*"}, c.AllLines}, {"Friends", {"*!*joe@*"}, c.FriendLines}});
    EXPECT_EQ(Fire(*set, c.Event), c.Expected) << c.What;
  }
}

TEST(MatchEvent, ADisabledLevelIsPassedOverButEarlierOnesStillAnswer) {
  // Joe fits both levels, but the trailing false switches Friends off. His search then ends at All
  // and not at nothing, so a disabled level does not shut its users out of the earlier ones.
  auto set =
      MakeSet({{"All", {"*!*@*"}, {"ON JOIN:#:/all"}}, {"Friends", {"*!*joe@*"}, {"ON JOIN:#:/f"}, false}});
  EXPECT_EQ(Fire(*set, {Joe, "#c", "ON JOIN", ""}), "/all");
}

TEST(MatchEvent, NothingFiresWithTheMasterSwitchOffOrWithoutASet) {
  // The level itself is on and would match. Only the set's Enabled flag, the second argument, is
  // false.
  auto set = MakeSet({{"All", {"*!*@*"}, {"ON JOIN:#:/all"}}}, false);
  EXPECT_EQ(Fire(*set, {Joe, "#c", "ON JOIN", ""}), "");
  std::string command = "x", causer = Joe, victim;
  // This overload takes the addresses as variables because it changes them, so literals would not
  // do. With a null set it still empties the command, which started as "x".
  EXPECT_FALSE(MatchEvent(causer, victim, "#c", "ON JOIN", "", command, true, false, nullptr));
  EXPECT_EQ(command, "");
}

TEST(MatchEvent, AUserOfNoLevelCausesNothing) {
  // No level has a mask that fits Bob, so he has no starting point and the join line is not tried
  // for him, though its channel field admits any channel.
  auto set = MakeSet({{"Friends", {"*!*joe@*"}, {"ON JOIN:#:/f"}}});
  EXPECT_EQ(Fire(*set, {Bob, "#c", "ON JOIN", ""}), "");
}

TEST(MatchEvent, KickComparesTheLevelNamesAsText) {
  // "10" sorts before "9": a user of "9" outranks one of "10".
  auto set = MakeSet({{"10", {"*!*@ten.net"}, {"ON KICK:>:#:/say outranked"}}, {"9", {"*!*@nine.net"}, {}}});
  const std::string ten = "t!t@ten.net", nine = "n!n@nine.net";
  // Kicker "9" against victim "10": as text "9" > "10" holds, since the first characters already
  // decide, so the line fires.
  EXPECT_EQ(Fire(*set, {nine, "#c", "ON KICK", "", true, false, ten}), "/say outranked");
  // The same pair the other way round: "10" > "9" fails as text, although it would hold for
  // numbers.
  EXPECT_EQ(Fire(*set, {ten, "#c", "ON KICK", "", true, false, nine}), "");
  // A victim of no level passes every comparison.
  EXPECT_EQ(Fire(*set, {ten, "#c", "ON KICK", "", true, false, "x!x@nowhere"}), "/say outranked");
}

TEST(MatchEvent, LowerCasesTheCallersAddresses) {
  auto set = MakeSet({{"All", {"*!*@*"}, {"ON BAN:*:#:/x"}}});
  std::string causer = "Joe!~Joe@Host", victim = "Bob!B@Else", command;
  // The addresses are lower-cased in place, so the caller sees the change afterwards. The channel
  // is passed as "#C" and fits the field "#", which admits any channel.
  EXPECT_TRUE(MatchEvent(causer, victim, "#C", "ON BAN", "", command, true, false, set.get()));
  EXPECT_EQ(causer, "joe!~joe@host");
  EXPECT_EQ(victim, "bob!b@else");
}

TEST(MatchLevelComparison, EachOperator) {
  struct Case {
    // Field is the operator as written in the event line, L the level name of the one who caused
    // the event and V that of the victim.
    const char* Field;
    const char* L;
    const char* V;
    bool Passes;
  } cases[] = {
      {"*", "a", "b", true},   {"=", "a", "a", true},        {"=", "a", "b", false},  {">", "b", "a", true},
      {">", "a", "a", false},  {">=", "a", "a", true},       {">=", "a", "b", false}, {"<", "a", "b", true},
      {"<", "b", "a", false},  {"<=", "b", "b", true},       {"<=", "c", "b", false}, {"<>", "a", "b", true},
      {"<>", "a", "a", false}, {"whatever", "a", "b", true}, {">", "a", "", true},    {"", "a", "b", true},
      {"<", "Z", "a", true},  // by character code: upper case first
  };
  // Three rules are easy to miss in the table. An unknown or empty operator passes, as "whatever"
  // does. An empty V passes too, even for ">". Names are compared by character code, so "Z" (90)
  // is less than "a" (97).
  for (const Case& c : cases)
    EXPECT_EQ(MatchLevelComparison(c.Field, c.L, c.V), c.Passes) << c.Field << " " << c.L << " " << c.V;
}

TEST(ParseEventLine, StripsThePrefixesAndKeepsTheRest) {
  TEventLine line;
  // The prefixes are read off one by one: "=" sets OwnLevel, "@" sets NeedsOp and "<" is skipped
  // without a flag. The head then runs to the first colon.
  ASSERT_TRUE(ParseEventLine("=@<ON TEXT:*a*:#:/x:y", line));
  EXPECT_EQ(line.Head, "ON TEXT");
  EXPECT_TRUE(line.OwnLevel);
  EXPECT_TRUE(line.NeedsOp);
  // The rest is not split yet, because how many fields it has depends on the event's family. For
  // ON TEXT these are the text and the channel, and "/x:y" keeps its own colon.
  EXPECT_EQ(line.Rest, "*a*:#:/x:y");
  // Without a colon there is neither field nor command, so the line is refused.
  EXPECT_FALSE(ParseEventLine("ON TEXT", line));
}

TEST(EventFamily, NamesTheFieldsOfEachEvent) {
  // The family says which fields stand between the head and the command: here a text pattern and
  // then the channels. The ON CTCPREPLY below has the text alone.
  EXPECT_EQ(EventFamily("ON INPUT"), TEventFamily::TextChannel);
  EXPECT_EQ(EventFamily("ON CTCPREPLY"), TEventFamily::Text);
  EXPECT_EQ(EventFamily("ON SERVERDEOPED"), TEventFamily::Channel);
  EXPECT_EQ(EventFamily("ON NOSOUND"), TEventFamily::FileChannel);
  // The level field holds a comparison such as ">" and stands before the channels.
  EXPECT_EQ(EventFamily("ON OP"), TEventFamily::LevelChannel);
  EXPECT_EQ(EventFamily("ON DCCFAIL"), TEventFamily::File);
  // None stands for an event without fields, whose command follows the head at once.
  EXPECT_EQ(EventFamily("ON NOTIFY"), TEventFamily::None);
  // Event names are compared exactly, so a lower-case name is not recognised and falls back to
  // None, just like an event without fields.
  EXPECT_EQ(EventFamily("on text"), TEventFamily::None);
}

}  // namespace
}  // namespace vemba::test
