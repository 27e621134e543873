/*
 * Keeps the hooks through which a wave player, a media player and a sound-path listener are
 * plugged in: each setter replaces the function in its slot, and the getters and PlayWaveFile read
 * it from there.
 */
#include "server/play_media.h"

namespace vemba {

namespace {
TPlayMediaHook& PlayMediaHookSlot() {
  static TPlayMediaHook hook;
  return hook;
}
TPlayWaveHook& PlayWaveHookSlot() {
  static TPlayWaveHook hook;
  return hook;
}
TSoundPathHook& SoundPathHookSlot() {
  static TSoundPathHook hook;
  return hook;
}
}  // namespace

void SetPlayWaveHook(TPlayWaveHook Hook) { PlayWaveHookSlot() = std::move(Hook); }
bool PlayWaveInstalled() { return static_cast<bool>(PlayWaveHookSlot()); }
void PlayWaveFile(TServerWindow* Server, const std::string& FileName) {
  // An empty std::function throws when called, so without a player the call does nothing.
  if (const TPlayWaveHook& play = PlayWaveHookSlot()) play(Server, FileName);
}
void SetPlayMediaHook(TPlayMediaHook Hook) { PlayMediaHookSlot() = std::move(Hook); }
const TPlayMediaHook& PlayMediaHook() { return PlayMediaHookSlot(); }
void SetSoundPathHook(TSoundPathHook Hook) { SoundPathHookSlot() = std::move(Hook); }
const TSoundPathHook& SoundPathHook() { return SoundPathHookSlot(); }

}  // namespace vemba
