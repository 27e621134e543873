// The media engine module (vemba32_media.so): TMediaDevice over Qt
// Multimedia. The program loads it when the first device opens.

#include "platform/media_device.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QUrl>

namespace vemba {
namespace {

// Wraps one player and its audio output. The player's signals are passed on to the callbacks of
// the base class, while the queries read the player or the output directly, so there is no second
// copy of the state to keep in step.
class TQtMediaDevice final : public TMediaDevice {
 public:
  TQtMediaDevice() {
    FPlayer.setAudioOutput(&FOutput);
    // The callback is tested when the signal arrives, so it may be set after the device is created
    // or left empty.
    QObject::connect(&FPlayer, &QMediaPlayer::playbackStateChanged, &FPlayer, [this] {
      if (OnStateChanged) OnStateChanged();
    });
    QObject::connect(&FPlayer, &QMediaPlayer::mediaStatusChanged, &FPlayer,
                     [this](QMediaPlayer::MediaStatus S) {
                       if (OnStatusChanged) OnStatusChanged(StatusOf(S));
                     });
    QObject::connect(&FPlayer, &QMediaPlayer::errorOccurred, &FPlayer, [this] {
      if (OnError) OnError();
    });
  }
  ~TQtMediaDevice() override {
    // What the player reports while it goes reaches no one.
    QObject::disconnect(&FPlayer, nullptr, nullptr, nullptr);
    // Has to come after the disconnect: stopping a file that plays changes the state, and the
    // signal would call OnStateChanged from inside the destructor.
    FPlayer.stop();
  }

  // fromLocalFile takes the name as a path, so a '#' or '%' in it stays part of the file name and
  // is not read as URL syntax.
  void SetFile(const QString& FileName) override { FPlayer.setSource(QUrl::fromLocalFile(FileName)); }
  void Play() override { FPlayer.play(); }
  void Pause() override { FPlayer.pause(); }
  void Stop() override { FPlayer.stop(); }
  void Seek(long long Ms) override { FPlayer.setPosition(Ms); }

  // The stopped state leaves the switch, so a value outside the three cases reads as Stopped too.
  TState State() const override {
    switch (FPlayer.playbackState()) {
      case QMediaPlayer::PlayingState:
        return TState::Playing;
      case QMediaPlayer::PausedState:
        return TState::Paused;
      case QMediaPlayer::StoppedState:
        break;
    }
    return TState::Stopped;
  }
  TStatus Status() const override { return StatusOf(FPlayer.mediaStatus()); }
  bool Failed() const override { return FPlayer.error() != QMediaPlayer::NoError; }
  long long DurationMs() const override { return FPlayer.duration(); }
  long long PositionMs() const override { return FPlayer.position(); }
  int Tracks() const override { return int(FPlayer.audioTracks().size() + FPlayer.videoTracks().size()); }
  float Volume() const override { return FOutput.volume(); }
  void SetVolume(float Volume) override { FOutput.setVolume(Volume); }
  QObject* Player() override { return &FPlayer; }
  QObject* Output() override { return &FOutput; }

 private:
  // Used by both Status() and the status signal, so a callback and a query name the same condition
  // alike. Invalid media, and a value not listed here, come out as Invalid.
  static TStatus StatusOf(QMediaPlayer::MediaStatus S) {
    switch (S) {
      case QMediaPlayer::NoMedia:
        return TStatus::NoMedia;
      case QMediaPlayer::LoadingMedia:
        return TStatus::Loading;
      case QMediaPlayer::LoadedMedia:
        return TStatus::Loaded;
      case QMediaPlayer::StalledMedia:
        return TStatus::Stalled;
      case QMediaPlayer::BufferingMedia:
        return TStatus::Buffering;
      case QMediaPlayer::BufferedMedia:
        return TStatus::Buffered;
      case QMediaPlayer::EndOfMedia:
        return TStatus::EndOfMedia;
      case QMediaPlayer::InvalidMedia:
        break;
    }
    return TStatus::Invalid;
  }

  // The output first: the player, destroyed before it, lets it go.
  QAudioOutput FOutput;
  QMediaPlayer FPlayer;
};

}  // namespace
}  // namespace vemba

// C linkage keeps the name unmangled and default visibility exports it, so dlsym finds it; the
// name has to match NewMediaDeviceSymbol. The caller owns the device.
extern "C" __attribute__((visibility("default"))) vemba::TMediaDevice* VembaNewMediaDevice(int Interface) {
  if (Interface != vemba::MediaDeviceInterface) return nullptr;
  return new vemba::TQtMediaDevice;
}
