#pragma once
// A media device, the stand-in for MCI and PlaySound: it plays one sound or
// media file at a time through the desktop's sound server. Its engine (Qt
// Multimedia, with the sound server's and the codecs' libraries) is a
// module of its own, loaded when the first device opens: a run that plays
// nothing never loads it.

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace vemba {

class TMediaDevice {
 public:
  enum class TState { Stopped, Playing, Paused };
  enum class TStatus { NoMedia, Loading, Loaded, Stalled, Buffering, Buffered, EndOfMedia, Invalid };

  virtual ~TMediaDevice() = default;

  // The file to play; a new one stops the one before.
  virtual void SetFile(const QString& FileName) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual void Seek(long long Ms) = 0;

  virtual TState State() const = 0;
  virtual TStatus Status() const = 0;
  // The last file could not be opened or played.
  virtual bool Failed() const = 0;
  virtual long long DurationMs() const = 0;
  virtual long long PositionMs() const = 0;
  // The file's audio and video tracks.
  virtual int Tracks() const = 0;
  // 0 (silent) to 1 (loudest).
  virtual float Volume() const = 0;
  virtual void SetVolume(float Volume) = 0;

  // The engine's player and output objects, for a look at what the engine
  // itself reports.
  virtual QObject* Player() = 0;
  virtual QObject* Output() = 0;

  // Called on the UI thread as the engine reports.
  std::function<void()> OnStateChanged;
  std::function<void(TStatus)> OnStatusChanged;
  std::function<void()> OnError;
};

// A new device, or null when the engine cannot be loaded; then
// MediaEngineError() says why.
std::unique_ptr<TMediaDevice> OpenMediaDevice();
const std::string& MediaEngineError();

// The module's entry point and the interface version both sides were built
// with: a module of another version is refused.
constexpr int MediaDeviceInterface = 1;
using TNewMediaDevice = TMediaDevice* (*)(int Interface);
inline constexpr const char* NewMediaDeviceSymbol = "VembaNewMediaDevice";
inline constexpr const char* MediaEngineModule = "vemba32_media.so";

}  // namespace vemba
