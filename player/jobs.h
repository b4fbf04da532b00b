// Long renders split across processes: `render --jobs N` cuts the written
// frames into segments, and N jobs (copies of glimmerax-render) render them.
// Each job runs the show from its start as a one-process render does (the
// same Render calls, so the same world), with drawing off until its first
// segment, and writes only its segments: MP4s of their own starting on a key
// frame, or PNG files. A job that is done takes the last piece of the job with
// most left, so that none waits for another. The first process then joins
// them: the MP4s without re-encoding, with the music encoded once for the
// whole length; the PNG files by renaming them into one folder.
//
// A job is the program run under the name kJobName, with its orders on
// kOrdersFd from the render that started it and its reports to it on
// kReportFd; it ends when that render does.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio.h"
#include "options.h"
#include "presses.h"

namespace jobs {

constexpr char kJobName[] = "glimmerax-job";
constexpr int kOrdersFd = 3;
constexpr int kReportFd = 4;
constexpr int kSoundFd = 5;  // the demo's shared samples, when the job is told so

// Whether the draw calls reach GL (draw_switch.cpp). Off, glBegin, glEnd,
// the vertices and glClear are dropped; everything else goes on.
void SetDrawing(bool on);

// Whether the drawing of the show before `seconds` can be left out: until
// then every frame clears its colour buffer, since nothing is pressed that
// keeps the picture from frame to frame (F4, the console).
bool FreshPictureUntil(const std::vector<KeyPress>& presses, double seconds);

// Written frames [first, first + count) of the run.
struct Segment {
  std::int64_t first = 0;
  std::int64_t count = 0;
};

// A job's side of its orders.
struct JobLink {
  int job = 0;            // its number among the jobs
  int threads = 0;        // x264's and GL's threads; 0: their own choice
  std::string folder;     // where its segments go
  std::string extension;  // of a segment: ".mp4", or "" for a PNG folder
  bool shared_sound = false;  // the demo's samples on kSoundFd
};

// Whether this process is a job: the program's name as it was run.
bool IsJob(const char* argv0);

// The job's first orders, once it is set to end with the render that
// started it. False when they are not there or that render has gone.
bool JoinRender(JobLink* link);

// The next segment to render and where it goes; false when there is none.
bool NextSegment(JobLink* link, Segment* segment, std::string* path);

// Tells the render that `frames` more frames are written, or that the
// segment is complete.
void ReportFrames(const JobLink& link, std::int64_t frames);
void ReportSegmentDone(const JobLink& link);

// How many processes render a run of `outputs` frames: --jobs, or for runs
// longer than a minute the processors this process may use, and never more
// than those (`note`: why, when fewer than asked); 1 where the run cannot be
// split (Esc pressed during it, too few frames).
int JobsFor(const Options& options, std::int64_t outputs, std::string* note = nullptr);

// The run in `count` processes, from the command line this one was given:
// frames [0, outputs), output frame i being Render call `skipped + i * step`
// of the show. `music` (may be null) is read from where it stands for
// `music_frames` frames into an MP4's sound. The exit status.
int RenderInJobs(const Options& options, int count, std::int64_t outputs, std::int64_t skipped, int step,
                 SoundReader* music, std::int64_t music_frames, const std::vector<std::string>& argv,
                 const std::atomic<bool>& interrupted);

// What a Render call without drawing costs against a frame drawn and
// encoded at `height` rows.
double RunUpCost(int height);

// The plan: for each of `count` jobs a range of the `outputs` frames, the
// later ones shorter by what their run up to the start costs, each cut into
// pieces (`owner`: the job of each). Every frame in one piece, in order.
struct Plan {
  std::vector<Segment> pieces;
  std::vector<int> owner;
};
Plan PlanSegments(std::int64_t outputs, std::int64_t skipped, int step, int count, double run_up_cost);

// The piece a job that has rendered up to frame `at` takes next when its
// own are done: the last one left of the job with the most frames left,
// if it lies ahead; -1 when there is none. `taken` marks the pieces handed out.
int PieceToTake(const Plan& plan, const std::vector<bool>& taken, int job, std::int64_t at);

}  // namespace jobs
