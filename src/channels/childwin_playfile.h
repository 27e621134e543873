#pragma once
// Text file playback into a conversation window: the PLAYFILE, PLAYPAUSE,
// PLAYRESUME and PLAYSTOP commands over TMessageWindow's play queue.

#include <cstddef>

namespace vemba {

// The most lines one window holds waiting; a longer file is cut there.
constexpr std::size_t MaxPlayQueueLines = 100000;

// Registers the four words with the server's command table.
void InstallPlayFileCommands();

}  // namespace vemba
