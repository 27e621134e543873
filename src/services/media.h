#pragma once
// Sound and media requests: what a connection's PlayMedia hands on once
// the name is bare. The file is looked for below the connection's sound
// folder and played by kind (a wave file by the wave player, a video or
// MIDI file by the media player, any other by the program the extension
// map names), then ON SOUND runs; a missing file raises ON NOSOUND for a
// peer's request and shows the "File does not exist" line when the
// connection's options ask for it.
//
// A peer's request plays a sound or media file found below the sound
// folder and nothing else: it never starts a program.

#include "server/play_media.h"

#include <string>

namespace vemba {

enum class TMediaKind { Wave, Media, Other };

// The kind by the lower-cased extension: none (".wav" is then appended to
// FileName) or ".wav" a wave file; ".avi", ".mid", ".rmi" a media file.
TMediaKind MediaKindOf(std::string& FileName);

// Where found files go; the program installs the players of its windows.
class TMediaOutputs {
 public:
  virtual ~TMediaOutputs() = default;
  // PlayWaveFile: Server's NoSoundOverlap option keeps a playing sound.
  virtual void PlayWave(TServerWindow* Server, const std::string& Path) = 0;
  virtual void PlayMediaFile(const std::string& Nick, const std::string& Path, bool NoOverlap) = 0;
  // Starts Program with Path as its one argument; the start's result
  // number (32 or more: started).
  virtual int RunProgram(const std::string& Program, const std::string& Path) = 0;
};

// Carries Request out for Server; Request.FileName becomes the path found.
void PlayMediaRequest(TServerWindow& Server, TPlayMediaRequest& Request, TMediaOutputs& Outputs);

}  // namespace vemba
