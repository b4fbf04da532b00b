// Long renders split across processes: `render --jobs N` cuts the written
// frames into N segments, and N copies of glimmerax-render each render one.
// Each copy runs the show from its start as a one-process render does (the
// same Render calls, so the same world), with drawing off until its segment,
// and writes only the segment: an MP4 of its own starting on a key frame, or
// its PNG files. The first process then joins them: the MP4s without
// re-encoding, with the music encoded once for the whole length; the PNG
// files by renaming them into one folder.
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

// Whether the draw calls reach GL (draw_switch.cpp). Off, glBegin, glEnd,
// the vertices and glClear are dropped; everything else goes on.
void SetDrawing(bool on);

// Whether the drawing of the show before `seconds` can be left out: until
// then every frame clears its colour buffer, since nothing is pressed that
// keeps the picture from frame to frame (F4, the console).
bool FreshPictureUntil(const std::vector<KeyPress>& presses, double seconds);

// The written frames one process renders.
struct Segment {
  std::int64_t first = 0;  // output frame number of the first
  std::int64_t count = 0;
  int encoder_threads = 0;  // x264's threads; 0: ffmpeg's choice
};

// The segment this process is to render, when it is one of the jobs.
bool ChildSegment(Segment* segment);

// How many processes render a run of `outputs` frames at `fps`: --jobs, or
// for runs longer than a minute the processors this process may use; 1
// where the run cannot be split (Esc pressed during it, too few frames).
int JobsFor(const Options& options, std::int64_t outputs);

// The run in `count` processes, from the command line this one was given:
// frames [0, outputs), output frame i being Render call `skipped + i * step`
// of the show. `music` (may be null) is read from where it stands for
// `music_frames` frames into an MP4's sound. The exit status.
int RenderInJobs(const Options& options, int count, std::int64_t outputs, std::int64_t skipped, int step,
                 SoundReader* music, std::int64_t music_frames, const std::vector<std::string>& argv,
                 const std::atomic<bool>& interrupted);

// The segments of `outputs` frames for `count` processes, the later ones
// shorter by what their run up to the start costs; every frame in one, in order.
std::vector<Segment> PlanSegments(std::int64_t outputs, std::int64_t skipped, int step, int count);

}  // namespace jobs
