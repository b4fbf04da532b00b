// Headless output, of a kind of the table in output_format.h: a folder of
// numbered PNG files, or a file made by Debian's ffmpeg from frames piped to
// it, with the music piped beside them and muxed in. Nothing half-written is
// ever left under the output's name (see output_path.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio.h"
#include "ffmpeg_pipe.h"
#include "output_format.h"
#include "output_path.h"

struct FrameWriters;  // the threads that convert and write frames while the next is drawn

struct VideoOutput {
  OutputPlace place;
  const OutputFormat* format = nullptr;
  int width = 0, height = 0, fps = 0;  // of the output's frames
  int picture_x = 0;         // the picture's left edge in them; black bars either side
  long frames_written = 0;
  FfmpegProcess ffmpeg;      // for a file
  std::shared_ptr<FrameWriters> writers;
  std::vector<std::uint8_t> filling;  // the frame between Begin and End
};

// Where the next frame's picture goes: rows top-down, 3 bytes a pixel (blue,
// green, red), `row_bytes` apart; the bars beside it are black already.
struct VideoFrameSlot {
  std::uint8_t* picture = nullptr;
  std::size_t row_bytes = 0;
};

// Checks the output and starts writing it: frames of width x height pixels
// with a picture `picture_width` wide in their middle. For a kind with
// music, up to `music_frames` frames read from `music` from where it stands
// are muxed in, as far as the frames written reach (silence where the source
// ends); `music` may be null for no sound. The reader is taken over.
bool OpenVideoOutput(VideoOutput* out, const std::string& path, int width, int height, int picture_width, int fps,
                     SoundReader* music, std::int64_t music_frames, std::string* error);

// The next frame: the host fills the slot's picture, then ends the frame,
// which is written in the background; a failure shows at a later Begin or at
// Finish.
bool BeginVideoFrame(VideoOutput* out, VideoFrameSlot* slot, std::string* error);
void EndVideoFrame(VideoOutput* out);

// Completes the output with the frames ended so far (the music as long as
// they are) and gives it its name.
bool FinishVideoOutput(VideoOutput* out, std::string* error);

// Stops and removes everything written so far.
void AbandonVideoOutput(VideoOutput* out);
