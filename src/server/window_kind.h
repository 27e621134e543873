#pragma once

namespace vemba {

// The kinds of conversation window; the numbers are the system's.
enum class TWindowKind : int { Channel = 0, Query = 1, NonDedicated = 2, DccChat = 3, Display = 4 };

// How a new conversation window first shows.
enum class TWindowMode : int { Normal = 0, Minimised = 1, Maximised = 2 };

}  // namespace vemba
