#pragma once
// A private sound server for the media tests: one PulseAudio with a null
// sink for the whole test program, started on first use (before anything
// opens a sound device) and stopped by its process id when the program
// ends. Qt Multimedia reaches it through PULSE_SERVER.

#include <string>

namespace vemba::test {

// Starts the server (once) and points PULSE_SERVER at it; false when
// pulseaudio is missing or does not answer in time.
bool StartPrivatePulseAudio();

// A WAV of Text spoken by espeak-ng into Path (its text on standard input);
// false when espeak-ng is missing or fails.
bool SpeakToWav(const std::string& Text, const std::string& Path);

// A WAV file's header is sound and it holds audio data past the header.
bool IsSpeechWav(const std::string& Path);

// A silent 8 kHz, 8-bit mono WAV that lasts Milliseconds.
bool WriteSilentWav(const std::string& Path, int Milliseconds);

}  // namespace vemba::test
