// The main window's wave player: the one that plays the sound files of the
// connections' sound requests and of the media player's own plays.

#include "server/servwin.h"
#include "shell/ui/main.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

namespace vemba {

void TMainForm::PlayWaveFile(TServerWindow* Server, const std::string& FileName) {
  if (!FWavePlayer) {
    FWavePlayer = new QMediaPlayer(this);
    FWavePlayer->setAudioOutput(new QAudioOutput(FWavePlayer));
    connect(FWavePlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus Status) {
      if (Status == QMediaPlayer::EndOfMedia) FWaveReachedEnd = true;
    });
  }
  if (Server && Server->RuntimeOptions().NoSoundOverlap && WavePlayerPlaying()) return;
  FWavePlayer->stop();
  FWaveFile = FileName;
  FWaveReachedEnd = false;
  FWavePlayer->setSource(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(FileName))));
  FWavePlayer->play();
}

bool TMainForm::WavePlayerPlaying() const {
  return FWavePlayer && FWavePlayer->playbackState() == QMediaPlayer::PlayingState;
}

}  // namespace vemba
