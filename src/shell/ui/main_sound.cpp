// The main window's wave player: the one that plays the sound files of the
// connections' sound requests and of the media player's own plays.

#include "platform/media_device.h"
#include "server/servwin.h"
#include "shell/ui/main.h"

#include <QFile>

namespace vemba {

void TMainForm::PlayWaveFile(TServerWindow* Server, const std::string& FileName) {
  if (!FWavePlayer) {
    FWavePlayer = OpenMediaDevice();
    if (!FWavePlayer) return;
    FWavePlayer->OnStatusChanged = [this](TMediaDevice::TStatus Status) {
      if (Status == TMediaDevice::TStatus::EndOfMedia) FWaveReachedEnd = true;
    };
  }
  if (Server && Server->RuntimeOptions().NoSoundOverlap && WavePlayerPlaying()) return;
  FWavePlayer->Stop();
  FWaveFile = FileName;
  FWaveReachedEnd = false;
  FWavePlayer->SetFile(QFile::decodeName(QByteArray::fromStdString(FileName)));
  FWavePlayer->Play();
}

bool TMainForm::WavePlayerPlaying() const {
  return FWavePlayer && FWavePlayer->State() == TMediaDevice::TState::Playing;
}

}  // namespace vemba
