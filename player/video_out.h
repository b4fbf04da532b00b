// Headless output: a folder of numbered PNG files, or an MP4 file made by
// Debian's ffmpeg from frames piped to it, with the music piped beside them
// and muxed in; every path it is given is a "file:" URL. Both are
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

struct FfmpegLog;     // what ffmpeg says on its stderr, kept for a failure
struct MusicWriter;   // the thread that pipes the music to ffmpeg

struct VideoOutput {
  bool mp4 = false;
  std::string path;          // the final name
  std::string temp_path;     // written meanwhile: the MP4, or the folder of PNGs
  int width = 0, height = 0, fps = 0;  // of the output's frames
  int picture_x = 0;         // the picture's left edge in them; black bars either side
  long frames_written = 0;
  int pipe_fd = -1;          // ffmpeg's standard input: the frames
  pid_t ffmpeg = -1;
  std::shared_ptr<FrameWriters> writers;
  std::shared_ptr<FfmpegLog> log;
  std::shared_ptr<MusicWriter> music;
  std::vector<std::uint8_t> filling;  // the frame between Begin and End
};

// Where the next frame's picture goes: rows top-down, 3 bytes a pixel (blue,
// green, red), `row_bytes` apart; the bars beside it are black already.
struct VideoFrameSlot {
  std::uint8_t* picture = nullptr;
  std::size_t row_bytes = 0;
};

// The name of frame `index` in a PNG folder: "000000.png", "000001.png", ...
std::string PngFrameName(long index);

// Checks the output and starts writing it: frames of width x height pixels
// with a picture `picture_width` wide in their middle. For an MP4,
// `music_frames` frames read from `music` from where it stands are piped to
// ffmpeg and muxed in (silence where the source ends); `music` may be null
// for no sound. The reader is taken over.
bool OpenVideoOutput(VideoOutput* out, const std::string& path, int width, int height, int picture_width, int fps,
                     SoundReader* music, std::int64_t music_frames, std::string* error);

// The next frame: the host fills the slot's picture, then ends the frame,
// which is written in the background; a failure shows at a later Begin or at
// Finish.
bool BeginVideoFrame(VideoOutput* out, VideoFrameSlot* slot, std::string* error);
void EndVideoFrame(VideoOutput* out);

// Completes the output and gives it its name.
bool FinishVideoOutput(VideoOutput* out, std::string* error);

// Stops and removes everything written so far.
void AbandonVideoOutput(VideoOutput* out);

// The encoder threads of the MP4s opened from now on; 0: ffmpeg's choice.
void SetEncoderThreads(int threads);

// The full path of a program found in $PATH, or empty.
std::string FindProgram(const std::string& name);
