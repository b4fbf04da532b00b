// Headless output: a folder of numbered PNG files, or an MP4 file made by
// Debian's ffmpeg from frames piped to it, with the music muxed in. Both are
// written under a temporary name and renamed when complete, so that nothing
// half-written is ever left under the output's name.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio.h"

struct FrameWriters;  // the threads that convert and write frames while the next is drawn

struct VideoOutput {
  bool mp4 = false;
  std::string path;          // the final name
  std::string temp_path;     // written meanwhile: the MP4, or the folder of PNGs
  std::string temp_folder;   // the music for the mux, as a WAV
  std::string audio_path;
  int width = 0, height = 0, fps = 0;
  long frames_written = 0;
  int pipe_fd = -1;          // ffmpeg's standard input
  pid_t ffmpeg = -1;
  std::shared_ptr<FrameWriters> writers;
};

// The name of frame `index` in a PNG folder: "000000.png", "000001.png", ...
std::string PngFrameName(long index);

// Checks the output and starts writing it. For an MP4, `music` frames
// [first, first + count) are muxed in; `music` may be null for silence.
bool OpenVideoOutput(VideoOutput* out, const std::string& path, int width, int height, int fps,
                     const Audio* music, std::size_t first, std::size_t count, std::string* error);

// One RGBA frame of width x height pixels; `bottom_up` when its first row is
// the bottom of the picture (as GL reads it back). The frame is copied and
// written in the background; a failure shows at a later call or at Finish.
bool WriteVideoFrame(VideoOutput* out, const std::uint8_t* rgba, bool bottom_up, std::string* error);

// Completes the output and gives it its name.
bool FinishVideoOutput(VideoOutput* out, std::string* error);

// Stops and removes everything written so far.
void AbandonVideoOutput(VideoOutput* out);

// The full path of a program found in $PATH, or empty.
std::string FindProgram(const std::string& name);
