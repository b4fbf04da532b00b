// The progress bar of a headless render, on stderr when it is a terminal
// (a log file gets none of it).
#pragma once

#include <chrono>
#include <string>

// "[#########-----------]  45%  251 fps  0:12 left"
std::string FormatProgressLine(long done, long total, double frames_per_second, double seconds_left);

struct Progress {
  long total = 0;
  bool quiet = false;
  bool terminal = false;     // stderr is a terminal: the bar is drawn, one line redrawn
  bool drawn = false;        // a bar's line is open
  std::chrono::steady_clock::time_point started, last_drawn;
};

void StartProgress(Progress* progress, long total_frames, bool quiet);
void UpdateProgress(Progress* progress, long done);
// Draws the final state and ends the line.
void FinishProgress(Progress* progress, long done);
// Ends an open bar's line before another message.
void EndProgressLine(Progress* progress);
