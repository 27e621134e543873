#pragma once
// The player behind TServerWindow::PlayMedia: finding the file below the
// connection's sound folder, playing it and the ON SOUND / ON NOSOUND
// events belong to the media subsystem, which installs itself here. By
// default nothing is played.

#include <functional>
#include <string>

namespace vemba {

class TServerWindow;

struct TPlayMediaRequest {
  std::string Requester;  // the nick who asked; "Local" for PLAYMEDIA
  std::string UserHost;   // a peer's address, else empty
  std::string Target;     // the channel or nick the request went to
  std::string FileName;   // a bare name with its extension, or a local path
  // A peer's CTCP request: it raises ON NOSOUND when the file is missing,
  // and it never starts a program.
  bool FromPeer = false;
};

// PlayWaveFile: the program's wave player (the main window's), which plays
// FileName without waiting; Server, when given, lends its NoSoundOverlap
// option. Without an installed player nothing is played.
using TPlayWaveHook = std::function<void(TServerWindow* Server, const std::string& FileName)>;
void SetPlayWaveHook(TPlayWaveHook Hook);
bool PlayWaveInstalled();
void PlayWaveFile(TServerWindow* Server, const std::string& FileName);

using TPlayMediaHook = std::function<void(TServerWindow& Server, TPlayMediaRequest& Request)>;
void SetPlayMediaHook(TPlayMediaHook Hook);
const TPlayMediaHook& PlayMediaHook();

// The connection's SoundPath option as ApplyWindowOptions leaves it: the
// media player takes it as its sound folder.
using TSoundPathHook = std::function<void(const std::string& SoundPath)>;
void SetSoundPathHook(TSoundPathHook Hook);
const TSoundPathHook& SoundPathHook();

}  // namespace vemba
