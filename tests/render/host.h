// A small in-process host for the render layer: it plays the media player's
// part through the plug-in's published records on the offscreen backend, one
// Render per frame on the virtual clock, and reads the frames back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/offscreen/offscreen.h"

struct VisModule;

namespace render {

using plat::offscreen::Frame;

struct HostOptions {
  int frame_ms = 0;                    // virtual time between Render calls; 0: the module's delay
  std::uint32_t start_clock = 100000;  // the virtual clock at Init
  bool refuse_display_mode = false;    // exercise the fatal path
  bool echo_boxes = true;
};

// Points "c:/Glimmerax/" at $GLIMMERAX_ROOT, else at the build's generated
// pack when it exists; installs the backend, finds the module through
// winampVisGetHeader and GetModule(0), and calls Init. Returns Init's result
// (0: running).
int Start(const HostOptions& options = {});
// Calls Init again on the same backend, as a host that starts the
// visualization a second time with the library still loaded.
int StartAgain();
// Calls Quit when a run is open.
void Stop();
bool Running();

VisModule* Module();

// Advances the virtual clock by one frame period (the n-th frame at
// start + n x frame_ms), calls Render and returns the last swapped frame.
const Frame& RenderFrame();
int FramesRendered();
int FrameMs();

// Sound data of the module record: every spectrum byte of both channels, and
// every waveform byte (a signed sample, 0 for silence).
void SetSpectrum(unsigned char level);
void SetWaveform(signed char sample);
// A synthetic beat: a bass hit twice a second fading over the bands, and a
// sine tone in the waveform. The same for the same time (ms since the start).
void FillSyntheticSound(VisModule* module, std::uint32_t time_ms);

// The root the host chose, for messages.
std::string RootFolder();

struct Rgb {
  int r, g, b;
};
Rgb PixelAt(const Frame& frame, int x, int y);  // x right, y down from the top-left

// PNG files of frames (8-bit RGB, rows top-down).
bool WritePng(const std::string& path, const Frame& frame, std::string* error);
bool ReadPng(const std::string& path, Frame* frame, std::string* error);

}  // namespace render
