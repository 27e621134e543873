#pragma once
// The media and speech side of the program: the media player and the wave
// player behind the connections' PlayMedia, the PLAYMEDIA and SPEAK
// commands, the program's speech service, and their menu items.

#include "server/play_media.h"

#include <string>

class QMenu;
class QWidget;

namespace vemba {

// Registers the commands and the speech service, reads the speech
// settings, and adds "&Media Control Panel..." to Tools and "&Text to
// Speech..." to Options.
void InstallMediaSubsystem(QWidget* Main, QMenu* Tools, QMenu* Options);

// PlayMedia's players: the program's wave player, media player and the
// extension map's programs (the hook the composition root installs).
void PlayMediaWithPlayers(TServerWindow& Server, TPlayMediaRequest& Request);
// A connection's sound folder: the media player takes it when it differs.
void TakeSoundPath(const std::string& SoundPath);

}  // namespace vemba
