// The frames of a headless output: written on threads of their own, as PNG
// files into the output's temporary folder or down ffmpeg's pipe.
#include "video_out.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "lib/png_file.h"

static constexpr int kPngCompression = 1;  // fast: frames are many and mostly dark
static constexpr std::size_t kQueuedFrames = 6;
static constexpr unsigned kPngWriters = 2;  // PNG files are independent; a file has one ordered pipe

// Frames waiting to be written, and the threads that write them.
struct FrameWriters {
  struct Job {
    long index = 0;
    std::vector<std::uint8_t> bgr;  // the whole frame
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> queue;
  std::vector<std::vector<std::uint8_t>> spare;  // buffers of written frames, for reuse
  std::size_t buffers = 0;                        // allocated so far
  bool closing = false;                           // no more jobs: finish the queue
  bool stopping = false;                          // drop the queue
  std::string error;                              // the first failure
  std::vector<std::thread> threads;
};

// BGR pixels to RGB, in place, for a PNG file.
static void SwapRedAndBlue(std::vector<std::uint8_t>* pixels) {
  for (std::size_t i = 0; i + 2 < pixels->size(); i += 3) std::swap((*pixels)[i], (*pixels)[i + 2]);
}

// Writes one frame; the reason when it fails.
static std::string WriteOne(const VideoOutput& out, long index, std::vector<std::uint8_t>* bgr) {
  if (!out.format->folder) {
    if (!WriteAll(out.ffmpeg.frames_fd, bgr->data(), bgr->size()))
      return std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
    return {};
  }
  SwapRedAndBlue(bgr);
  const std::string file = out.place.temp + "/" + PngFrameName(index);
  png::PngOptions png;
  png.compression = kPngCompression;
  png.sub_filter = true;
  std::string error;
  if (!png::WritePng(file, {bgr->data(), out.width, out.height, png::kPngRgb}, png, &error)) return error;
  return {};
}

static void WriterThread(const VideoOutput* out, FrameWriters* w) {
  // A write to an ffmpeg that has gone fails with EPIPE instead of a signal.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  std::unique_lock<std::mutex> lock(w->mutex);
  for (;;) {
    w->changed.wait(lock, [w] { return w->stopping || w->closing || !w->queue.empty(); });
    if (w->stopping || (w->queue.empty() && w->closing)) return;
    FrameWriters::Job job = std::move(w->queue.front());
    w->queue.pop_front();
    const bool failed = !w->error.empty();
    lock.unlock();
    std::string why;
    if (!failed) why = WriteOne(*out, job.index, &job.bgr);
    // (A PNG's picture is RGB now; the next frame overwrites all of it.)
    lock.lock();
    if (!why.empty() && w->error.empty()) w->error = why;
    w->spare.push_back(std::move(job.bgr));
    w->changed.notify_all();
  }
}

static void StartWriters(VideoOutput* out) {
  out->writers = std::make_shared<FrameWriters>();
  const unsigned count = out->format->folder ? kPngWriters : 1;
  for (unsigned i = 0; i < count; ++i) out->writers->threads.emplace_back(WriterThread, out, out->writers.get());
}

// Ends the writer threads: after the queue is written, or at once.
static void StopWriters(VideoOutput* out, bool drop) {
  FrameWriters* w = out->writers.get();
  if (!w) return;
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    (drop ? w->stopping : w->closing) = true;
  }
  w->changed.notify_all();
  if (drop) InterruptFfmpeg(&out->ffmpeg);  // a writer may be blocked on the pipe
  for (std::thread& t : w->threads) t.join();
  w->threads.clear();
}

bool OpenVideoOutput(VideoOutput* out, const std::string& path, int width, int height, int picture_width, int fps,
                     SoundReader* music, std::int64_t music_frames, std::string* error) {
  *out = VideoOutput{};
  out->width = width;
  out->height = height;
  out->picture_x = (width - picture_width) / 2;
  out->fps = fps;
  std::string ffmpeg;
  const OutputFormat* asked = OutputFormatOf(path);
  if (asked && !asked->folder) {
    ffmpeg = FindProgram("ffmpeg");
    if (ffmpeg.empty()) {
      *error = "cannot be made: ffmpeg not found (install Debian's ffmpeg package)";
      return false;
    }
  }
  if (!PrepareOutput(&out->place, path, error)) return false;
  out->format = out->place.format;
  if (!out->format->folder) {
    FfmpegJob job;
    job.format = out->format;
    job.file = out->place.temp;
    job.width = width;
    job.height = height;
    job.fps = fps;
    job.music = music;
    if (!StartFfmpeg(&out->ffmpeg, ffmpeg, job, music, music_frames, error)) {
      AbandonVideoOutput(out);
      return false;
    }
  }
  StartWriters(out);
  return true;
}

bool BeginVideoFrame(VideoOutput* out, VideoFrameSlot* slot, std::string* error) {
  FrameWriters* w = out->writers.get();
  if (!w) {
    *error = "not open";
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(out->width) * out->height * 3;
  std::unique_lock<std::mutex> lock(w->mutex);
  w->changed.wait(lock, [w] { return !w->error.empty() || !w->spare.empty() || w->buffers < kQueuedFrames; });
  if (!w->error.empty()) {
    *error = w->error;
    lock.unlock();
    if (!out->format->folder) *error = FfmpegFailure(&out->ffmpeg, *error);
    return false;
  }
  if (!w->spare.empty()) {
    out->filling = std::move(w->spare.back());
    w->spare.pop_back();
  } else {
    ++w->buffers;
    out->filling.clear();
  }
  lock.unlock();
  // Black bars, kept through reuse: nothing but the picture is written.
  if (out->filling.size() != size) out->filling.assign(size, 0);
  slot->row_bytes = static_cast<std::size_t>(out->width) * 3;
  slot->picture = out->filling.data() + static_cast<std::size_t>(out->picture_x) * 3;
  return true;
}

void EndVideoFrame(VideoOutput* out) {
  FrameWriters* w = out->writers.get();
  FrameWriters::Job job;
  job.index = out->frames_written;
  job.bgr = std::move(out->filling);
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->queue.push_back(std::move(job));
  }
  w->changed.notify_all();
  ++out->frames_written;
  MusicUpTo(&out->ffmpeg, out->frames_written, out->fps, false);
}

bool FinishVideoOutput(VideoOutput* out, std::string* error) {
  MusicUpTo(&out->ffmpeg, out->frames_written, out->fps, true);
  StopWriters(out, false);
  if (out->writers && !out->writers->error.empty()) {
    *error = out->format->folder ? out->writers->error : FfmpegFailure(&out->ffmpeg, out->writers->error);
    AbandonVideoOutput(out);
    return false;
  }
  if (!out->format->folder && !FinishFfmpeg(&out->ffmpeg, error)) {
    AbandonVideoOutput(out);
    return false;
  }
  return PlaceOutput(&out->place, out->frames_written, out->width, out->height, error);
}

void AbandonVideoOutput(VideoOutput* out) {
  StopWriters(out, true);
  StopFfmpeg(&out->ffmpeg);
  RemoveTemporaryOutput(&out->place);
}
