// ffmpeg as child processes: frames piped to the standard input of one,
// which encodes the picture; the music, when there is any, piped to a second,
// which encodes it into a file of its own, exactly as long as the picture;
// the two joined without re-encoding once the picture ends. Each keeps its
// stderr for a failure. Every name they are given is a "file:" URL.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio.h"
#include "output_format.h"

struct FfmpegLog;    // what an ffmpeg says on its stderr
struct MusicWriter;  // the thread that pipes the music

struct FfmpegChild {
  pid_t pid = -1;
  std::shared_ptr<FfmpegLog> log;
};

struct FfmpegProcess {
  std::string ffmpeg;             // the program
  const OutputFormat* format = nullptr;
  std::string file;               // what is made
  FfmpegChild picture;            // encodes the frames
  int frames_fd = -1;             // its standard input
  FfmpegChild sound;              // encodes the music, when there is any
  std::shared_ptr<MusicWriter> music;
  std::string parts;              // the folder of the two streams until they are joined
};

// What ffmpeg makes: `file` in `format` from raw BGR frames of width x
// height at `fps`, with the music of `music` (null: none) at its rate.
struct FfmpegJob {
  const OutputFormat* format = nullptr;
  std::string file;
  int width = 0, height = 0, fps = 0;
  const SoundReader* music = nullptr;
};

// ffmpeg's command lines: the picture of a job from the frames on its
// standard input into `file` (the job's own file when it has no music, else
// the part that the music joins); the music of `rate` and `channels` from
// its standard input into `file`; the join of a picture read through
// `picture_input` (ffmpeg's input options and -i) with the music in `music`
// (empty: none) into `file`, without re-encoding.
std::vector<std::string> PictureArguments(const FfmpegJob& job, const std::string& file);
std::vector<std::string> MusicArguments(const OutputFormat& format, int rate, int channels, const std::string& file);
std::vector<std::string> JoinArguments(const OutputFormat& format, const std::vector<std::string>& picture_input,
                                       const std::string& music, const std::string& file);

// The encoder threads of the files started from now on; 0: ffmpeg's choice.
void SetEncoderThreads(int threads);

// Writes all of data to fd, again after an interrupted write; false when
// the write fails (a pipe whose reader has gone).
bool WriteAll(int fd, const void* data, std::size_t size);

// Starts ffmpeg as `args` in a process group of its own, its standard input
// from `in_fd` (-1: none), its stderr kept. False with the reason.
bool SpawnFfmpeg(const std::string& ffmpeg, const std::vector<std::string>& args, int in_fd, FfmpegChild* child,
                 std::string* error);

// Waits for a child; true when it exited with status 0, else the reason,
// with ffmpeg's own last line.
bool WaitFfmpegChild(FfmpegChild* child, std::string* error);

// Starts the encoding. With music, at most `music_frames` frames read from
// `music` from where it stands are piped (silence where the source ends),
// never more than the picture's length handed on so far (MusicUpTo); the
// file's music ends with its picture. The reader is taken over.
bool StartFfmpeg(FfmpegProcess* p, const std::string& ffmpeg, const FfmpegJob& job, SoundReader* music,
                 std::int64_t music_frames, std::string* error);

// The picture now lasts `video_frames` frames at `fps`: the music may follow
// that far. With `last`, the music ends there and its pipe is closed.
void MusicUpTo(FfmpegProcess* p, long video_frames, int fps, bool last);

// Whether the music's ffmpeg has stopped taking the music.
bool MusicFailed(FfmpegProcess* p);

// Closes the frames' pipe, waits for both encoders and joins their streams;
// true when the file is made.
bool FinishFfmpeg(FfmpegProcess* p, std::string* error);

// Why the encoding stopped: an ffmpeg's own reason when it has one, else `ours`.
std::string FfmpegFailure(FfmpegProcess* p, const std::string& ours);

// Asks the encoders to stop (SIGTERM) and ends the music's pipe, so that
// nothing of ours waits on them; they may still be running.
void InterruptFfmpeg(FfmpegProcess* p);

// Stops the encoders at once, waits for them and their threads, and removes
// the parts.
void StopFfmpeg(FfmpegProcess* p);

// The full path of a program found in $PATH, or empty.
std::string FindProgram(const std::string& name);
