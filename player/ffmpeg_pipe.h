// ffmpeg as a child process: frames piped to its standard input, the music
// piped to a second input beside them, its stderr kept for a failure. Every
// name it is given is a "file:" URL.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio.h"
#include "output_format.h"

struct FfmpegLog;    // what ffmpeg says on its stderr
struct MusicWriter;  // the thread that pipes the music

struct FfmpegProcess {
  pid_t pid = -1;
  int frames_fd = -1;  // ffmpeg's standard input
  std::shared_ptr<FfmpegLog> log;
  std::shared_ptr<MusicWriter> music;
};

// What ffmpeg makes: `file` in `format` from raw BGR frames of width x
// height at `fps`, with the music of `music` (null: none) at its rate.
struct FfmpegJob {
  const OutputFormat* format = nullptr;
  std::string file;
  int width = 0, height = 0, fps = 0;
  const SoundReader* music = nullptr;
};

// ffmpeg's command line for a job.
std::vector<std::string> FfmpegArguments(const FfmpegJob& job);

// The encoder threads of the files started from now on; 0: ffmpeg's choice.
void SetEncoderThreads(int threads);

// Writes all of data to fd, again after an interrupted write; false when
// the write fails (a pipe whose reader has gone).
bool WriteAll(int fd, const void* data, std::size_t size);

// Starts ffmpeg. With music, at most `music_frames` frames read from `music`
// from where it stands are piped (silence where the source ends), never
// much more than the picture's length handed on so far (MusicUpTo); the
// file's music ends with its picture. The reader is taken over.
bool StartFfmpeg(FfmpegProcess* p, const std::string& ffmpeg, const FfmpegJob& job, SoundReader* music,
                 std::int64_t music_frames, std::string* error);

// The picture now lasts `video_frames` frames at `fps`: the music may follow
// that far. With `last`, the music ends there and its pipe is closed.
void MusicUpTo(FfmpegProcess* p, long video_frames, int fps, bool last);

// Closes the frames' pipe and waits for ffmpeg and the music; true when ffmpeg made the file.
bool FinishFfmpeg(FfmpegProcess* p, std::string* error);

// Why ffmpeg stopped taking frames: its own reason when it has one, else `ours`.
std::string FfmpegFailure(FfmpegProcess* p, const std::string& ours);

// Asks ffmpeg to stop (SIGTERM) and ends the music's pipe, so that nothing
// of ours waits on it; it may still be running.
void InterruptFfmpeg(FfmpegProcess* p);

// Stops ffmpeg at once and waits for it and its threads.
void StopFfmpeg(FfmpegProcess* p);

// The full path of a program found in $PATH, or empty.
std::string FindProgram(const std::string& name);
