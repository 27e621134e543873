// The channel list: entries from the LIST replies (RFC 2812 5.1: 321 starts,
// 322 carries one channel, 323 ends), the filters and the topic runs, and
// the server window's side of a listing.

#include "server/chanlist.h"
#include "server/chanlist_filter.h"

#include "foundation/addrmask.h"
#include "foundation/utils.h"
#include "platform/profile.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "server/servwin.h"
#include "server/utility_ini.h"
#include "textview/line_codes.h"

#include <algorithm>
#include <cctype>

namespace vemba {

namespace {

// The colon separates as well as the blank, so the colon that opens a trailing topic parameter
// does not end up in the count.
const TCharSet CountDelims{'\0', ' ', ':'};
constexpr size_t CountLimit = 10;

}  // namespace

// Each NextToken call moves the cursor on, so the calls must stay in the order of the reply's
// parameters; what the cursor still points at after the count is appended as the topic.
std::string MakeChannelListEntry(const std::string& ReplyParams) {
  const char* cursor = ReplyParams.c_str();
  NextToken(cursor, WordDelims);  // the target: our own nick
  std::string entry = NextToken(cursor, WordDelims);
  std::string count = NextToken(cursor, CountDelims).substr(0, CountLimit);
  entry.append(" (").append(count).append(") ").append(cursor);
  return entry;
}

// Takes apart what MakeChannelListEntry puts together: " #c (12) hi there" gives Marked, "#c",
// "12" and "hi there". Nothing is rejected; an entry that stops early leaves the remaining parts
// empty.
TChannelListEntryParts SplitChannelListEntry(const std::string& Entry) {
  TChannelListEntryParts parts;
  const char* cursor = Entry.c_str();
  if (*cursor == ' ') {
    parts.Marked = true;
    ++cursor;
  }
  const char* start = cursor;
  while (*cursor && *cursor != ' ') ++cursor;
  parts.Name.assign(start, size_t(cursor - start));
  // Each separator is stepped over only when it is there, so the cursor cannot pass the
  // terminating NUL of a short entry.
  if (*cursor == ' ') ++cursor;
  if (*cursor == '(') ++cursor;
  start = cursor;
  while (*cursor && *cursor != ' ' && *cursor != ')') ++cursor;
  parts.Count.assign(start, size_t(cursor - start));
  if (*cursor == ')') ++cursor;
  // Just one blank is dropped here; further blanks belong to the topic and are kept.
  if (*cursor == ' ') ++cursor;
  parts.Topic = cursor;
  return parts;
}

// Whole entries are compared, so the mark's blank, the count and the topic take part in the order
// as well as the name.
void SortChannelListEntries(std::vector<std::string>& Entries) {
  std::stable_sort(Entries.begin(), Entries.end(),
                   [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
}

void ReadChannelListFilter(TChannelListHiding& Hiding) {
  std::string words;
  GetPrivateProfileString("ChanListing", "FilteredOut", "", words, 4096, UtilityIniName);
  // Emptied first, so reading again into the same object replaces the old words and does not add
  // to them.
  Hiding.FilterWords.clear();
  // IsHiddenChannel searches text in lower case, so a word with a capital left in it would never
  // match.
  const std::string lower = AsciiLowerCase(words);
  for (const char* cursor = lower.c_str(); *cursor;) {
    SkipDelimiters(cursor, WordDelims);
    std::string word = NextToken(cursor, WordDelims);
    // An empty word must not get in: find("") succeeds in any text, and every channel would be
    // hidden.
    if (!word.empty()) Hiding.FilterWords.push_back(word);
  }
  Hiding.HideNonAlpha = GetPrivateProfileInt("ChanListing", "HideNonAlpha", 0, UtilityIniName) != 0;
  Hiding.SaveChanList = GetPrivateProfileInt("ChanListing", "SaveChanList", 0, UtilityIniName) != 0;
}

// The words are looked for anywhere in name and topic, not as whole words: "art" hides "#party"
// and also a channel whose topic mentions "start".
bool IsHiddenChannel(const TChannelListHiding& Hiding, const std::string& Name, const std::string& Topic) {
  const std::string text = AsciiLowerCase(Name + " " + Topic);
  if (Hiding.HideNonAlpha) {
    // The joining blank is always present, so fewer than two characters means that name and topic
    // are both empty. The test also guards text[1] below.
    if (text.size() < 2) return true;
    // This is the character after the channel prefix: "#1st" stays, "##c" is hidden, and so is a
    // bare "#", where the joining blank comes second. The casts to unsigned char are needed
    // because toupper is undefined for negative values.
    const unsigned char second =
        static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[1])));
    if (!((second >= '0' && second <= '9') || (second >= 'A' && second <= 'Z'))) return true;
  }
  for (const std::string& word : Hiding.FilterWords)
    if (text.find(word) != std::string::npos) return true;
  return false;
}

bool TChannelListSelection::Active() const {
  return MinMembers != -1 || MaxMembers != -1 || !ChannelMask.empty() || !TopicMask.empty();
}

// The member limits are inclusive and both must hold: with 5 and 50, counts 5 and 50 pass, 4 and
// 51 do not. The masks come after them, and when both are set one match is enough.
bool TChannelListSelection::Selects(const std::string& Name, int32_t Count, const std::string& Topic) const {
  if (MinMembers != -1 && Count < MinMembers) return false;
  if (MaxMembers != -1 && Count > MaxMembers) return false;
  // The mask is taken by value, so whatever GetPatternMode does to it leaves the selection's own
  // mask alone.
  auto matches = [](std::string Mask, const std::string& Text) {
    const TMatchMode mode = GetPatternMode(Mask);
    return MatchString(Mask, Text, mode);
  };
  const bool byName = !ChannelMask.empty(), byTopic = !TopicMask.empty();
  if (byName && byTopic) return matches(TopicMask, Topic) || matches(ChannelMask, Name);
  if (byName) return matches(ChannelMask, Name);
  if (byTopic) return matches(TopicMask, Topic);
  return true;
}

void FilterChannelListEntries(std::vector<std::string>& Entries, const TChannelListHiding& Hiding,
                              const TChannelListSelection& Selection) {
  const bool active = Selection.Active();
  std::vector<std::string> kept;
  kept.reserve(Entries.size());
  for (std::string& entry : Entries) {
    TChannelListEntryParts parts = SplitChannelListEntry(entry);
    // Hidden entries go before any marking, so the selection cannot bring one back.
    if (IsHiddenChannel(Hiding, parts.Name, parts.Topic)) continue;
    if (active) {
      int32_t count = 0;
      // A count that is no number is taken as 0 for the limits, while the entry keeps its original
      // count text.
      if (!StrToIntStrict(parts.Count, count)) count = 0;
      const bool mark = Selection.Selects(parts.Name, count, parts.Topic);
      // Rebuilt from the parts, which no longer carry the old blank, so an entry marked before is
      // neither marked twice nor left marked when the selection does not take it.
      entry = (mark ? " " : "") + parts.Name + " (" + parts.Count + ") " + parts.Topic;
    }
    kept.push_back(std::move(entry));
  }
  // Sorting has to follow the marking, since the mark is part of the text compared.
  SortChannelListEntries(kept);
  Entries = std::move(kept);
}

// Name is overwritten in either case; when the result is false it is left empty.
bool ChannelNameOfEntry(const std::string& Entry, std::string& Name) {
  const char* cursor = Entry.c_str();
  if (*cursor == ' ') ++cursor;
  Name = NextToken(cursor, WordDelims);
  if (!Name.empty() && Name[0] == '\x01') Name.erase(0, 1);
  return !Name.empty();
}

// Collects text until a control code, then closes the run with the attributes it was collected
// under. "a^Bb^Bc" gives "a" normal, "b" bold and maroon, "c" normal again.
std::vector<TChannelTextRun> ChannelListTextRuns(const std::string& Topic) {
  std::vector<TChannelTextRun> runs;
  TChannelTextRun current;
  // The colour each toggle found when it was switched on.
  TChannelTextColour beforeBold = current.Colour, beforeMaroon = current.Colour,
                     beforeUnderline = current.Colour;
  bool maroon = false;
  auto flush = [&] {
    // Codes that follow each other directly leave no text between them and so make no empty run.
    if (!current.Text.empty()) runs.push_back(current);
    current.Text.clear();
  };
  for (char c : Topic) {
    const unsigned char code = static_cast<unsigned char>(c);
    // The test is on the unsigned value, so bytes above 127 count as text; a NUL is kept as text
    // too.
    if (code == 0 || code > 31) {
      current.Text.push_back(c);
      continue;
    }
    // Must come before the switch, or the text already collected would take the new attributes.
    flush();
    switch (code) {
      case 2:
        // Every toggle remembers its own earlier colour, so they nest: ^B inside underlined text
        // saves teal, shows maroon, and the next ^B returns to teal.
        current.Bold = !current.Bold;
        if (current.Bold)
          beforeBold = current.Colour, current.Colour = TChannelTextColour::Maroon;
        else
          current.Colour = beforeBold;
        break;
      case 30:
        maroon = !maroon;
        if (maroon)
          beforeMaroon = current.Colour, current.Colour = TChannelTextColour::Maroon;
        else
          current.Colour = beforeMaroon;
        break;
      case 31:
        current.Underline = !current.Underline;
        if (current.Underline)
          beforeUnderline = current.Colour, current.Colour = TChannelTextColour::Teal;
        else
          current.Colour = beforeUnderline;
        break;
      default:
        // Other codes change no attribute but still split the text into two runs.
        break;
    }
  }
  flush();
  return runs;
}

// --- The server window's listing -------------------------------------------------

void TServerWindow::HandleListStart(TIrcMessage& Msg) {
  (void)Msg;
  // Busy state, timer and list button are changed here for the length of the listing;
  // ShowChannelList is their counterpart at its end.
  ServerHost().SetBusy(true);
  NotificationTimer.SetEnabled(false);
  ChannelListItems.clear();
  ListBtnEnabled = false;
  StateChanged();
  DisplayMessage(TypeTag(mtInfo) + "Retrieving list of channel names");
  FChannelListCount = 0;
  // A non-null vector is what tells the other handlers that a listing is running. A second 321
  // replaces it, dropping what was collected, so count and cap start over with it.
  FChannelListEntries = std::make_unique<std::vector<std::string>>();
  FChannelListCap.Reset();
  if (FView) {
    FView->ChannelListChanged(false);
    if (NetworkChannelCount > 0) FView->ChannelListProgress(0, NetworkChannelCount);
  }
}

void TServerWindow::HandleListEntry(TIrcMessage& Msg) {
  // A 322 without its 321 starts the listing itself.
  if (!FChannelListEntries) HandleListStart(Msg);
  // An entry that is not admitted is dropped before it is stored or counted.
  if (!AdmitListEntry(FChannelListCap, FChannelListEntries->size())) return;
  FChannelListEntries->push_back(MakeChannelListEntry(Msg.Rest));
  ++FChannelListCount;
  if (FView && NetworkChannelCount > 0) FView->ChannelListProgress(FChannelListCount, NetworkChannelCount);
}

void TServerWindow::HandleListEnd(TIrcMessage& Msg) {
  (void)Msg;
  // A 323 with no listing running is ignored; ShowChannelList dereferences the vector and relies
  // on this check.
  if (FChannelListEntries) ShowChannelList();
}

namespace {

// "Always save channel list": every listing that arrives whole becomes the
// network's list file. Unasked, so a problem is a line in the status view,
// not a box; an empty listing keeps the file of the last one.
void AutoSaveChannelList(TServerWindow& Server) {
  if (Server.ChannelListItems.empty()) return;
  const std::string problem = SaveChannelListFile(Server.FNetworkName, Server.ChannelListItems);
  if (!problem.empty()) Server.DisplayMessageBreak(TypeTag(mtError) + problem);
}

}  // namespace

void TServerWindow::ShowChannelList() {
  Prompts().Beep();
  ListBtnEnabled = true;
  StateChanged();
  DisplayMessageBreak(TypeTag(mtInfo) + "Channel names list is complete");
  if (FView) FView->ChannelListProgress(0, -1);
  if (FOptions.noEnabled) NotificationTimer.SetEnabled(true);
  TChannelListHiding hiding;
  try {
    // Read at the end of each listing, so changed settings apply to the next one without a
    // restart.
    ReadChannelListFilter(hiding);
    std::vector<std::string> entries = std::move(*FChannelListEntries);
    TChannelListSelection selection{FListMinMembers, FListMaxMembers, FListChannelMask, FListTopicMask};
    FilterChannelListEntries(entries, hiding, selection);
    // Assigned only after filtering has succeeded, and before the save, so an exception while
    // saving leaves the new listing in the panel.
    ChannelListItems = std::move(entries);
    if (hiding.SaveChanList) AutoSaveChannelList(*this);
  } catch (const std::exception&) {
    // The exception stops here so that the steps below still run; otherwise the listing would stay
    // open and the host busy.
    DisplayMessageBreak(TypeTag(mtError) + "Unable to list channels");
  }
  FChannelListEntries.reset();
  ChannelListHeader = std::to_string(ChannelListItems.size()) + " Channels";
  if (FView) FView->ChannelListChanged(true);
  ServerHost().SetBusy(false);
}

// Drops a running listing without showing it; ChannelListItems is not touched.
void TServerWindow::AbandonChannelListing() {
  if (!FChannelListEntries) return;
  FChannelListEntries.reset();
  if (FView) FView->ChannelListProgress(0, -1);
}

void TServerWindow::ClearChannelList() {
  ChannelListHeader = ChannelListCaption;
  ChannelListItems.clear();
  if (FView) FView->ChannelListChanged(false);
}

void TServerWindow::ListBtnClick() {
  // The button stays disabled until ShowChannelList enables it again.
  ListBtnEnabled = false;
  StateChanged();
  std::string line = "/LIST";
  ExecuteCommand(this, line);
}

bool TServerWindow::SelectedChannelName(int Index, std::string& Name) const {
  // An index outside the list gives false and leaves Name as it was.
  if (Index < 0 || size_t(Index) >= ChannelListItems.size()) return false;
  return ChannelNameOfEntry(ChannelListItems[size_t(Index)], Name);
}

// The name is appended directly, so Command has to bring its own separating blank, as in "/JOIN ".
void TServerWindow::RunOnChannel(int Index, const std::string& Command) {
  std::string name;
  if (SelectedChannelName(Index, name)) ProcessCommand(this, Command + name);
}

}  // namespace vemba
