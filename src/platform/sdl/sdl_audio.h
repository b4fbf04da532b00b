// Sound through SDL2 for the player: playback of decoded sound with the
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

// Plays interleaved 16-bit frames from memory, which must outlive the
// playback. Starts at frame `first`.
bool StartPlayback(const std::int16_t* samples, std::size_t frames, int channels, int rate, std::size_t first,
                   std::string* error);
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
