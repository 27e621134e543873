#pragma once
// The channel list panel's logic without widgets: the entries made from the
// 322 replies, their order, the hiding filter of [ChanListing], the marking
// by member count and masks, the channel name of an entry, and the runs in
// which a topic is drawn. The server window's 321/322/323 handlers that
// collect a listing live in chanlist.cpp too.
//
// An entry is the channel, " (", the user count, ") " and the topic. An
// entry that begins with a blank is marked; the blank is not shown.

#include <cstdint>
#include <string>
#include <vector>

namespace vemba {

// The channel list panel's caption while it holds no listing.
inline constexpr const char* ChannelListCaption = "List of Channels";

// The entry of one 322 reply from its parameters (target, channel, count,
// topic): the target is skipped, the count cut to 10 characters.
std::string MakeChannelListEntry(const std::string& ReplyParams);

// An entry taken apart for drawing and filtering: the leading blank says
// Marked, the name and count are the first two words (the count without its
// brackets), the rest is the topic.
struct TChannelListEntryParts {
  bool Marked = false;
  std::string Name;
  std::string Count;
  std::string Topic;
};
TChannelListEntryParts SplitChannelListEntry(const std::string& Entry);

// The order of the panel's sorted list: case-insensitive, stable.
void SortChannelListEntries(std::vector<std::string>& Entries);

// The hiding filter ([ChanListing] of the utility settings file).
struct TChannelListHiding {
  std::vector<std::string> FilterWords;  // lower case
  bool HideNonAlpha = false;
  bool SaveChanList = false;
};
void ReadChannelListFilter(TChannelListHiding& Hiding);
bool IsHiddenChannel(const TChannelListHiding& Hiding, const std::string& Name, const std::string& Topic);

// The marking filter: member limits (-1 none) and masks (either may be empty).
struct TChannelListSelection {
  int32_t MinMembers = -1;
  int32_t MaxMembers = -1;
  std::string ChannelMask;
  std::string TopicMask;
  bool Active() const;
  bool Selects(const std::string& Name, int32_t Count, const std::string& Topic) const;
};

// Drops hidden entries and marks (with a leading blank) those the selection
// takes; the others keep their mark. The result is sorted.
void FilterChannelListEntries(std::vector<std::string>& Entries, const TChannelListHiding& Hiding,
                              const TChannelListSelection& Selection);

// The channel of an entry: its first word without the mark and without a
// leading ^A; false for an entry without one.
bool ChannelNameOfEntry(const std::string& Entry, std::string& Name);

// A topic as drawn: the control codes 1..31 are not drawn; ^B toggles bold
// (drawn maroon), ^^ toggles maroon, ^_ toggles underline (drawn teal);
// leaving a code gives back the colour that was in force before it.
enum class TChannelTextColour { Normal, Maroon, Teal };
struct TChannelTextRun {
  std::string Text;
  bool Bold = false;
  bool Underline = false;
  TChannelTextColour Colour = TChannelTextColour::Normal;
  bool operator==(const TChannelTextRun&) const = default;
};
std::vector<TChannelTextRun> ChannelListTextRuns(const std::string& Topic);

}  // namespace vemba
