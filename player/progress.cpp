// Progress bar: percent, frames per second and time left.
#include "progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

// Progress calls turn a frame count and the time since the start into one line on stderr, redrawn
// in place. StartProgress must come first, since it sets the clock and the terminal check that the
// later calls rely on. `drawn` records whether a line is still open, so that other output can
// close it first.
static constexpr int kBarWidth = 30;
static constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string FormatProgressLine(long done, long total, double frames_per_second, double seconds_left) {
  // Raising a total of 0 to 1 avoids a division by zero, and the limits on `done` keep both bar
  // lengths from going negative.
  if (total < 1) total = 1;
  if (done < 0) done = 0;
  if (done > total) done = total;
  const int percent = static_cast<int>(done * 100 / total);
  // Division rounds down: 45 of 100 fills 13 of the 30 cells, and the bar is full only when done
  // equals total.
  const int filled = static_cast<int>(done * kBarWidth / total);
  std::string line = "[";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  line += "]";
  // Infinite, NaN or negative times show as 0:00; 75.4 seconds rounds to 75 and shows as 1:15.
  const long left = std::isfinite(seconds_left) && seconds_left > 0 ? std::lround(seconds_left) : 0;
  char tail[96];
  std::snprintf(tail, sizeof tail, " %3d%%  %4.0f fps  %ld:%02ld left", percent,
                std::isfinite(frames_per_second) ? frames_per_second : 0.0, left / 60, left % 60);
  return line + tail;
}

static void Draw(Progress* p, long done, bool final) {
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - p->started).count();
  // This is the average rate since the start, so the time left reacts slowly to a change of speed.
  const double fps = elapsed > 0.0 ? done / elapsed : 0.0;
  const double left = fps > 0.0 ? (p->total - done) / fps : 0.0;
  const std::string line = FormatProgressLine(done, p->total, fps, left);
  std::fprintf(stderr, "\r%s%s", line.c_str(), final ? "\n" : "");
  std::fflush(stderr);
  p->drawn = !final;
  p->last_drawn = now;
}

void StartProgress(Progress* p, long total_frames, bool quiet) {
  p->total = total_frames;
  p->quiet = quiet;
  p->terminal = ::isatty(STDERR_FILENO) == 1;
  // Setting `last_drawn` here holds the first bar back for at least 100 ms.
  p->started = p->last_drawn = std::chrono::steady_clock::now();
}

void UpdateProgress(Progress* p, long done) {
  if (p->quiet || !p->terminal) return;
  if (std::chrono::steady_clock::now() - p->last_drawn >= kRedrawInterval) Draw(p, done, false);
}

void FinishProgress(Progress* p, long done) {
  if (p->quiet || !p->terminal) return;
  // The last state is drawn whatever the redraw interval.
  Draw(p, done, true);
}

void EndProgressLine(Progress* p) {
  if (!p->drawn) return;
  std::fputc('\n', stderr);
  p->drawn = false;
}
