// Sound through SDL2 for the player: playback of pulled sound with the
// position being heard, live capture, and the list of capture devices (the
// monitors of the playback devices included). Includes no SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::sdl {

// Initialises SDL's audio; false with the reason.
bool StartAudio(std::string* error);
void StopAudio();
std::string AudioDriverName();

// Names of the capture devices; monitors of playback devices are included
// (the PulseAudio and PipeWire servers name them "Monitor of ...").
std::vector<std::string> CaptureDeviceNames();

// Gives up to `frames` interleaved 16-bit frames of the sound to play next;
// returns how many it gave (the rest of the device's buffer is silence).
// Called on SDL's audio thread: it must not block for long.
using SoundPull = std::size_t (*)(void* user, std::int16_t* out, std::size_t frames);

// Plays the frames `pull` gives, from frame 0.
bool StartPlayback(SoundPull pull, void* user, int channels, int rate, std::string* error);
// The frame being heard now: the frames handed to the device, less its
// output latency, advanced by the time since.
double PlaybackPosition();
void StopPlayback();

// Captures stereo 16-bit frames at `rate` from a named device (empty: the
// system's default).
bool StartCapture(const std::string& device, int rate, std::string* error);
// Appends the frames captured since the last call.
void TakeCaptured(std::vector<std::int16_t>* frames);
void StopCapture();

}  // namespace plat::sdl
