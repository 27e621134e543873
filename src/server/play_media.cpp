#include "server/play_media.h"

namespace vemba {

namespace {
TPlayMediaHook& PlayMediaHookSlot() {
  static TPlayMediaHook hook;
  return hook;
}
TSoundPathHook& SoundPathHookSlot() {
  static TSoundPathHook hook;
  return hook;
}
}  // namespace

void SetPlayMediaHook(TPlayMediaHook Hook) { PlayMediaHookSlot() = std::move(Hook); }
const TPlayMediaHook& PlayMediaHook() { return PlayMediaHookSlot(); }
void SetSoundPathHook(TSoundPathHook Hook) { SoundPathHookSlot() = std::move(Hook); }
const TSoundPathHook& SoundPathHook() { return SoundPathHookSlot(); }

}  // namespace vemba
