// The progress bar of a headless render, on stderr.
#pragma once

#include <chrono>
#include <string>

// "[#########-----------]  45%  251 fps  0:12 left"
std::string FormatProgressLine(long done, long total, double frames_per_second, double seconds_left);

struct Progress {
  long total = 0;
  bool quiet = false;
  bool terminal = false;     // redraws one line; otherwise a line every tenth
  int last_tenth = -1;
  std::chrono::steady_clock::time_point started, last_drawn;
};

void StartProgress(Progress* progress, long total_frames, bool quiet);
void UpdateProgress(Progress* progress, long done);
// Draws the final state and ends the line.
void FinishProgress(Progress* progress, long done);
