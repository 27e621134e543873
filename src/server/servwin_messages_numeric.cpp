// Numeric replies: the general display (with the WHOIS look-ups waiting
// for their replies and the server's 005 announcements), channel
// information (modes, creation time, topics, invitations, names, bans),
// user information (user mode, away, idle, USERHOST, WHO) and the error
// replies.

#include "server/servwin.h"

#include "foundation/utils.h"
#include "platform/strings.h"
#include "textview/line_codes.h"

#include <algorithm>
#include <charconv>
#include <ctime>

namespace vemba {

namespace {

const TCharSet BlankColon{' ', ':'};
const TCharSet UserhostNickDelims{'\0', ' ', '+', '='};
const TCharSet AtDelims{'\0', '@'};

// A Unix time as "YYYY-MM-DD HH:MM:SS" in UTC; false when Text is no
// number or the time cannot be shown.
bool FormatUnixTime(const std::string& Text, std::string& Out) {
  // The whole text must be one number: "12x" stops from_chars before the end and is refused, and
  // so are an empty text, a leading blank and a value too large for 64 bits. Out is left untouched
  // on failure, so a caller must test the result.
  int64_t secs = 0;
  auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), secs);
  if (ec != std::errc() || end != Text.data() + Text.size() || Text.empty()) return false;
  // Years beyond four digits say nothing useful and overflow tm_year.
  if (secs < -62135596800LL || secs > 253402300799LL) return false;
  const time_t t = time_t(secs);
  tm parts{};
  if (!gmtime_r(&t, &parts)) return false;
  // The range check above limits the year to four digits, so the text takes 19 characters and its
  // NUL.
  char buffer[32];
  if (strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts) == 0) return false;
  Out = buffer;
  return true;
}

// The date and time of a reply, or its raw text when it is not a number.
std::string GmtOrRaw(const std::string& Text, const char* RawSuffix = "") {
  // "0" gives "1970-01-01 00:00:00 (GMT)". "abc" comes back as it is, followed by RawSuffix.
  std::string shown;
  if (FormatUnixTime(Text, shown)) return shown + " (GMT)";
  return Text + RawSuffix;
}

TDeferredByNick::iterator FindPending(TDeferredByNick& List, const std::string& Nick) {
  // Just the sought nick is lowered here, so entries must be stored under a key already passed
  // through AsciiLowerCase, or they are not found. With several entries for one nick the first in
  // the list wins.
  const std::string key = AsciiLowerCase(Nick);
  return std::find_if(List.begin(), List.end(), [&](const auto& e) { return e.first == key; });
}

// Inserts into a list kept sorted without regard to case; equal names are
// taken once, as a sorted string list that ignores duplicates does.
void AddSortedName(std::vector<std::string>& List, std::string Name) {
  // The same comparison serves the search and the duplicate test, which keeps the two in
  // agreement. The spelling that came first stays: with "carol" in the list, "Carol" is dropped,
  // while "carol+" is a different name and goes in.
  auto less = [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; };
  auto at = std::lower_bound(List.begin(), List.end(), Name, less);
  if (at != List.end() && CompareText(*at, Name) == 0) return;
  List.insert(at, std::move(Name));
}

}  // namespace

// --- Look-up continuations ------------------------------------------------------

void TServerWindow::RunLookupContinuation(TDeferredByNick& List, size_t Index,
                                          const TCommandVariables& Vars) {
  // Takes an index instead of an iterator and checks it, so a stale position or an entry without
  // commands ends quietly. The values are written into the entry before it is copied, so the copy
  // that runs has them too.
  if (Index >= List.size() || !List[Index].second) return;
  TDeferredCommands& entry = *List[Index].second;
  for (const auto& [name, value] : Vars) entry.VariableList.SetString(name, value);
  // The run may re-enter the receive path and drop the entry: it works on a copy.
  const TDeferredCommands copy = entry;
  // From here on entry and Index may no longer fit the list. Callers look the nick up again before
  // they erase.
  MessageRouter().RunDeferred(*this, copy);
}

// Drops the waiting look-ups without running their commands. A reply that still comes in for one
// of them is then treated as an ordinary one and displayed.
void TServerWindow::ClearPendingLookups() {
  FPendingLookups.clear();
  FPendingWho.clear();
  FPendingUserhost.clear();
  // A names list cut off by the end of the connection, and what the old
  // server announced, do not carry over to the next one.
  FNamesList.reset();
  FISupport = TISupport{};
}

// --- General display ----------------------------------------------------------------

void TServerWindow::HandleNumeric(TIrcMessage& Msg) {
  // The announcements are stored and the line still goes on to the display below.
  if (Msg.Numeric == 5) ParseISupportParams(FISupport, Msg.Rest);
  const char* cursor = Msg.Rest;
  // The first word is the reply's target and is not shown. What follows stays untouched under
  // cursor, while text is a copy that may be edited for display.
  NextToken(cursor, WordDelims);
  std::string text = cursor;
  if (Msg.Numeric == 311) {
    // "nick user host * :name": user and host read as one address.
    const size_t first = text.find(' ');
    // In "bob user host * :name" the blanks are at 3 and 8, so the one at 8 becomes "@": "bob
    // user@host * :name". With fewer than two blanks the text stays as it is.
    const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
    if (second != std::string::npos) text[second] = '@';
  }
  const char type = Msg.Numeric == 301 ? '\x11' : Msg.Numeric == 313 ? '\x12' : '\x10';
  const char* second = cursor;
  // The nick is cut before the search, so a look-up stored under a longer key would not match.
  const std::string nick = NextToken(second, WordDelims).substr(0, MaxNickLength);
  auto pending = FindPending(FPendingLookups, nick);
  // Kept as a bool because the 318 branch can invalidate the iterator, and the closing "-" below
  // still needs the answer. While a look-up waits for this nick, its numerics are not displayed
  // here: 311 fills the variables, 318 runs the commands, and others are dropped from view.
  const bool isPending = pending != FPendingLookups.end();
  if (!isPending) {
    DisplayMessage(type + text);
  } else if (Msg.Numeric == 311) {
    // Parsed from the original text, where user and host are still two words: "bob user host" sets
    // nick to bob, ident to user and address to host.
    const char* fields = second;
    const std::string user = NextToken(fields, WordDelims);
    const std::string host = NextToken(fields, WordDelims);
    TDeferredCommands& lookup = *pending->second;
    lookup.VariableList.SetString("nick", nick);
    lookup.VariableList.SetString("ident", user);
    lookup.VariableList.SetString("address", host);
  } else if (Msg.Numeric == 318) {
    const size_t index = size_t(pending - FPendingLookups.begin());
    // A 311 has stored three variables by now, so a look-up that got one passes this test. One
    // that ends with a single variable or none does not run, but is still removed below. No
    // further values are passed, as they are already in the entry.
    if (pending->second->VariableList.size() > 1) RunLookupContinuation(FPendingLookups, index, {});
    // The run may have changed the list.
    auto again = FindPending(FPendingLookups, nick);
    if (again != FPendingLookups.end()) FPendingLookups.erase(again);
  }
  // 315 ends the oldest WHO, since replies are matched by order and not by name. Entries without
  // commands are popped as well, which keeps the queue in step with the replies.
  if (Msg.Numeric == 315 && !FPendingWho.empty()) FPendingWho.pop_front();
  // The event fires even if a look-up hid the line. Its result is ignored, as the display is
  // already done, and "*@*" fills in for the address, which this reply does not carry.
  if (Msg.Numeric == 301) {
    const char* away = second;
    SkipColon(away);
    MessageRouter().FireServerEvent(*this, "ON AWAY", nick, "*@*", "", {}, away);
  }
  // A "-" line closes the listing in the view, unless a look-up kept the listing itself out of
  // sight.
  if (!isPending && (Msg.Numeric == 318 || Msg.Numeric == 369 || Msg.Numeric == 315 || Msg.Numeric == 374))
    DisplayMessage("-");
}

// --- Channel information ----------------------------------------------------------------

void TServerWindow::HandleChannelMode(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  const std::string channel = NextToken(cursor, WordDelims);
  // Modes are cut to 60 characters for the window and the status view alike. The router returns
  // false when no window took them, and the text is then shown here.
  const std::string modes = std::string(cursor).substr(0, 60);
  if (!MessageRouter().SetChannelModes(*this, channel, modes))
    DisplayMessageBreak(TypeTag(mtInfo) + channel + " channel mode: " + modes);
}

void TServerWindow::HandleCreationTime(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  const std::string channel = NextToken(cursor, WordDelims);
  SkipColon(cursor);
  DisplayMessageBreak(TypeTag(mtInfo) + channel + " created on " + GmtOrRaw(NextToken(cursor, WordDelims)));
}

void TServerWindow::HandleTopicReply(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  // This is the target of the reply, not the one who set the topic; that name comes in
  // HandleTopicSetBy.
  const std::string nick = NextToken(cursor, WordDelims);
  const std::string channel = NextToken(cursor, WordDelims);
  SkipColon(cursor);
  const std::string topic = cursor;
  TMessageRouter& router = MessageRouter();
  if (router.Find(*this, channel).Conversation)
    router.ProcessEvent(*this, channel, ecTopicReply, nick, std::string(Msg.UserHost), topic);
  else
    DisplayMessageBreak(TypeTag(mtInfo) + "Topic for " + channel + " is: " + topic);
}

void TServerWindow::HandleTopicSetBy(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  const std::string channel = NextToken(cursor, WordDelims);
  SkipDelimiters(cursor, BlankColon);
  // Both fields are cut to the nick limit, the time included. "me #c bob 0" gives "#c: Topic set
  // by bob on 1970-01-01 00:00:00 (GMT)".
  const std::string setter = NextToken(cursor, WordDelims).substr(0, MaxNickLength);
  const std::string when = NextToken(cursor, WordDelims).substr(0, MaxNickLength);
  DisplayMessage(TypeTag(mtInfo) + channel + ": Topic set by " + setter + " on " + GmtOrRaw(when));
}

void TServerWindow::HandleInviting(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  const std::string nick = NextToken(cursor, WordDelims);
  SkipColon(cursor);
  const std::string channel = NextToken(cursor, WordDelims);
  DisplayMessageBreak(TypeTag(mtNote) + nick + " has been invited to " + channel);
}

void TServerWindow::HandleNames(TIrcMessage& Msg) {
  // One list gathers the names of successive replies until HandleEndOfNames takes it. The cap is
  // reset just when a list begins, so it covers the whole list and not a single reply.
  if (!FNamesList) {
    FNamesList = std::make_unique<std::vector<std::string>>();
    FNamesListCap.Reset();
  }
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);  // target
  NextToken(cursor, WordDelims);  // channel type: "=", "*" or "@"
  NextToken(cursor, WordDelims);  // channel
  SkipDelimiters(cursor, BlankColon);
  while (*cursor != '\0') {
    // The prefix counts towards the length, as the cut comes before "+bob" is turned into "bob+".
    // An empty token ends the loop, so trailing blanks add no nameless entry.
    std::string name = NextToken(cursor, WordDelims).substr(0, MaxNickLength);
    if (name.empty()) break;
    // Voice is kept behind the nick, so that the sorted names keep the
    // operators together at the top.
    if (name[0] == '+') name = name.substr(1) + "+";
    // Asked with the present size before the insertion. A refusal drops the rest of this reply,
    // while names already taken stay.
    if (!AdmitListEntry(FNamesListCap, FNamesList->size())) break;
    AddSortedName(*FNamesList, std::move(name));
  }
}

void TServerWindow::HandleEndOfNames(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  const std::string channel = NextToken(cursor, WordDelims);
  if (!FNamesList) return;
  // The list leaves the member before the router is called, so the next names reply starts a fresh
  // one. An end without a list, such as after ClearPendingLookups, shows nothing.
  std::unique_ptr<std::vector<std::string>> names = std::move(FNamesList);
  // 0 means that a window took the names. Another result, such as the default router's -1, lists
  // them here.
  if (MessageRouter().FillNamesList(*this, channel, *names) == 0) return;
  DisplayMessage(TypeTag(mtInfo) + "Names for " + channel);
  std::string line = TypeTag(mtInfo);
  for (const std::string& name : *names) {
    // Counts the name and its blank: at 505 characters a name of 6 brings the line to 512 and
    // fits, one of 7 would make 513 and starts a new line. The first test keeps a bare tag from
    // being sent as a line.
    if (line.size() > 1 && line.size() + name.size() + 1 > 512) {
      DisplayMessage(line);
      line = TypeTag(mtInfo);
    }
    line += name + " ";
  }
  if (line.size() > 1) DisplayMessage(line);
  DisplayMessageBreak(TypeTag(mtInfo) + "End of Names for " + channel);
}

void TServerWindow::HandleBanList(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  const std::string channel = NextToken(cursor, WordDelims);
  std::string text;
  if (Msg.Numeric == 368) {
    // The end of the list carries only its end text.
    SkipColon(cursor);
    text = cursor;
  } else {
    const std::string mask = NextToken(cursor, WordDelims);
    const std::string setter = NextToken(cursor, WordDelims);
    // The time is the whole remainder, with its ":" removed if present. If the server sends no
    // time, GmtOrRaw returns the empty text and the line ends after "on".
    std::string when = cursor;
    if (!when.empty() && when[0] == ':') when.erase(0, 1);
    text = mask + " banned by " + setter + " on " + GmtOrRaw(when);
  }
  TMessageRouter& router = MessageRouter();
  if (router.Find(*this, channel).Conversation) {
    // The numeric itself is the event code, so the window tells an entry from the end of the list
    // by 368.
    router.ProcessEvent(*this, channel, Msg.Numeric, std::string(Msg.Nick), std::string(Msg.UserHost), text);
    return;
  }
  if (Msg.Numeric == 368)
    DisplayMessageBreak(TypeTag(mtInfo) + channel + ": " + text);
  else
    DisplayMessage(TypeTag(mtInfo) + channel + ": " + text);
}

// --- User information ------------------------------------------------------------------

void TServerWindow::HandleUserMode(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  SkipColon(cursor);
  const std::string modes = NextToken(cursor, WordDelims);
  // HandleMode passes false for a change of modes; this reply states the mode as it stands and
  // passes true.
  DecodeUserMode(modes, true);
  DisplayMessageBreak(TypeTag(mtInfo) + "Your mode is " + modes);
}

void TServerWindow::HandleAwayReply(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  SkipColon(cursor);
  DisplayMessageBreak(std::string("\x01") + cursor);
}

void TServerWindow::HandleWhoisIdle(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  SkipColon(cursor);
  const std::string nick = NextToken(cursor, ParamDelims).substr(0, 60);
  const std::string idle = NextToken(cursor, ParamDelims).substr(0, 60);
  const std::string signon = NextToken(cursor, ParamDelims).substr(0, 60);
  // A waiting look-up hides this line, as HandleNumeric does with its own; the entry stays until
  // 318.
  if (FindPending(FPendingLookups, nick) != FPendingLookups.end()) return;
  DisplayMessage(TypeTag(mtInfo) + nick + ": " + idle + " seconds idle, logged in at " +
                 GmtOrRaw(signon, " *** "));
}

void TServerWindow::HandleUserhost(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, ParamDelims);
  // Copied before the fields are split off, so that the reply can be shown whole.
  std::string reply = cursor;
  const std::string nick = NextToken(cursor, UserhostNickDelims);
  const std::string user = NextToken(cursor, AtDelims);
  const std::string host = NextToken(cursor, WordDelims);
  // An empty reply names nobody, so the oldest request is taken as the one it answers. Its key is
  // in lower case, and so is the name shown.
  if (reply.empty() && !FPendingUserhost.empty()) reply = FPendingUserhost.front().first + " not found";
  auto pending = nick.empty() ? FPendingUserhost.end() : FindPending(FPendingUserhost, nick);
  auto showReply = [&] { DisplayMessageBreak(TypeTag(mtInfo) + "USERHOST: " + reply); };
  // A reply that matches no request is shown and uses up the oldest one, so a request for an
  // unknown nick does not wait for ever.
  if (pending == FPendingUserhost.end()) {
    showReply();
    if (!FPendingUserhost.empty()) FPendingUserhost.erase(FPendingUserhost.begin());
    return;
  }
  std::string port, domain;
  // Numeric hosts split at the last dot, names at the first: "1.2.3" gives port "3" and domain
  // "1.2", "a.b.c" gives port "a" and domain "b.c". Without a dot the whole host is the port and
  // the domain is empty.
  if (IsDigitsAndDots(host)) {
    const size_t dot = host.rfind('.');
    port = dot == std::string::npos ? host : host.substr(dot + 1);
    domain = dot == std::string::npos ? "" : host.substr(0, dot);
  } else {
    const size_t dot = host.find('.');
    port = host.substr(0, dot);
    domain = dot == std::string::npos ? "" : host.substr(dot + 1);
  }
  // A request without command lines just wants its reply displayed. Otherwise the commands run
  // with the split fields and the reply itself is not shown.
  if (pending->second->AliasList.empty()) {
    showReply();
  } else {
    const size_t index = size_t(pending - FPendingUserhost.begin());
    RunLookupContinuation(
        FPendingUserhost, index,
        {{"nick", nick}, {"ident", user}, {"address", host}, {"port", port}, {"domain", domain}});
  }
  // Searched again by nick, since the commands may have added or removed requests and moved the
  // entry.
  auto again = FindPending(FPendingUserhost, nick);
  if (again != FPendingUserhost.end()) FPendingUserhost.erase(again);
}

void TServerWindow::HandleWhoReply(TIrcMessage& Msg) {
  const char* cursor = Msg.Rest;
  NextToken(cursor, WordDelims);
  const std::string channel = NextToken(cursor, WordDelims);
  const std::string user = NextToken(cursor, WordDelims);
  const std::string host = NextToken(cursor, WordDelims);
  NextToken(cursor, WordDelims);  // server
  const std::string nick = NextToken(cursor, WordDelims);
  const std::string flags = NextToken(cursor, WordDelims);
  // Unlike WHOIS, a WHO line is displayed even when commands wait for it. What is left under
  // cursor is the tail of the reply after the flags.
  DisplayMessage(TypeTag(mtInfo) + "\x05" + nick + "\x05 " + flags + " " + user + "@" + host + " " + cursor +
                 " (" + channel + ")");
  // The front entry stays until 315, so its commands run once per reply line, with the three
  // variables set anew before the run. An entry without commands leaves just the display.
  if (FPendingWho.empty() || !FPendingWho.front()) return;
  TDeferredCommands& lookup = *FPendingWho.front();
  lookup.VariableList.SetString("nick", nick);
  lookup.VariableList.SetString("ident", user);
  lookup.VariableList.SetString("address", host);
  // The run may lead to the entry being popped, so it works on a copy.
  const TDeferredCommands copy = lookup;
  MessageRouter().RunDeferred(*this, copy);
}

// --- Errors ------------------------------------------------------------------------------

void TServerWindow::HandleErrorReply(TIrcMessage& Msg) {
  const char* text = Msg.Rest;
  NextToken(text, ParamDelims);
  // Replies without a text of their own below get a single blank; the server's wording is shown in
  // either case.
  std::string suffix = " ";
  switch (Msg.Numeric) {
    case 473:
      suffix = " [ Channel is invite only ]";
      break;
    case 474:
      suffix = " [ You have been banned ]";
      break;
    case 475:
      suffix = " [ Channel key required ]";
      break;
    default:
      break;
  }
  // Debug mode adds the sender's address after the explanation.
  if (FDebug) suffix += " (" + std::string(Msg.UserHost) + ")";
  DisplayMessageBreak(std::string(TypeTag(mtError)) + text + suffix);
}

}  // namespace vemba
