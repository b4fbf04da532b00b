// PNG folders through the shared PNG writer, MP4 files through an ffmpeg child process.
#include "video_out.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "formats/png.h"
#include "options.h"

extern char** environ;

static constexpr int kPngCompression = 1;  // fast: frames are many and mostly dark
static constexpr std::size_t kQueuedFrames = 6;
static constexpr unsigned kPngWriters = 2;  // PNG files are independent; an MP4 has one ordered pipe

// Frames waiting to be written, and the threads that write them.
struct FrameWriters {
  struct Job {
    long index = 0;
    bool bottom_up = false;
    std::vector<std::uint8_t> rgba;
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

static void StartWriters(VideoOutput* out);
static void StopWriters(VideoOutput* out, bool drop);

std::string PngFrameName(long index) {
  char name[32];
  std::snprintf(name, sizeof name, "%06ld.png", index);
  return name;
}

std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= dirs.size()) {
    std::size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    std::string dir = dirs.substr(from, to - from);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    from = to + 1;
  }
  return {};
}

static std::string StripTrailingSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

static std::string ParentFolder(const std::string& p) {
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

static bool IsFrameName(const char* name) {
  const std::size_t n = std::strlen(name);
  if (n < 5 || std::strcmp(name + n - 4, ".png") != 0) return false;
  for (std::size_t i = 0; i + 4 < n; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Whether an existing folder holds nothing but frames of an earlier render.
static bool HoldsOnlyFrames(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool only = true;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!IsFrameName(e->d_name)) {
      only = false;
      break;
    }
  }
  ::closedir(dir);
  return only;
}

static void RemoveFolder(const std::string& folder) {
  if (folder.empty()) return;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      ::unlink((folder + "/" + e->d_name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

// Checks that an existing output may be replaced.
static bool CheckReplaceable(const VideoOutput& out, std::string* error) {
  struct stat st;
  if (::stat(out.path.c_str(), &st) != 0) return true;
  if (out.mp4) {
    if (S_ISDIR(st.st_mode)) {
      *error = "is a folder";
      return false;
    }
    return true;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = "exists and is not a folder";
    return false;
  }
  if (!HoldsOnlyFrames(out.path)) {
    *error = "folder holds other files than frames (choose an empty or new folder)";
    return false;
  }
  return true;
}

static bool StartFfmpeg(VideoOutput* out, const std::string& ffmpeg, std::string* error) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    return false;
  }
  const std::string size = std::to_string(out->width) + "x" + std::to_string(out->height);
  const std::string rate = std::to_string(out->fps);
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size,
                                   "-framerate", rate, "-i", "pipe:0"};
  if (!out->audio_path.empty()) {
    args.insert(args.end(), {"-i", out->audio_path, "-map", "0:v:0", "-map", "1:a:0"});
  }
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "superfast", "-crf", "18", "-pix_fmt", "yuv420p"});
  if (!out->audio_path.empty()) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
  args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4", out->temp_path});

  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  // A group of its own: Ctrl+C reaches the player, which then stops ffmpeg itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, ffmpeg.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    *error = std::string("cannot start ffmpeg: ") + std::strerror(rc);
    return false;
  }
  out->ffmpeg = pid;
  out->pipe_fd = fds[1];
  return true;
}

bool OpenVideoOutput(VideoOutput* out, const std::string& path, int width, int height, int fps,
                     const Audio* music, std::size_t first, std::size_t count, std::string* error) {
  *out = VideoOutput{};
  out->mp4 = IsMp4Output(path);  // "x.mp4/" names a folder
  out->path = StripTrailingSlashes(path);
  out->width = width;
  out->height = height;
  out->fps = fps;

  if (!CheckReplaceable(*out, error)) return false;
  const std::string parent = ParentFolder(out->path);
  struct stat st;
  if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "cannot be written: folder " + parent + " does not exist";
    return false;
  }

  std::string ffmpeg;
  if (out->mp4) {
    ffmpeg = FindProgram("ffmpeg");
    if (ffmpeg.empty()) {
      *error = "cannot be made: ffmpeg not found (install Debian's ffmpeg package)";
      return false;
    }
  }

  // The temporary name, in the output's own folder so that the rename stays on one file system.
  std::string temp = out->path + ".tmp-XXXXXX";
  if (out->mp4) {
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
      *error = std::string("cannot be written: ") + std::strerror(errno);
      return false;
    }
    ::close(fd);
  } else if (!::mkdtemp(temp.data())) {
    *error = std::string("cannot be written: ") + std::strerror(errno);
    return false;
  }
  out->temp_path = temp;

  if (out->mp4) {
    if (music && count > 0) {
      const char* tmpdir = std::getenv("TMPDIR");
      std::string folder = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/glimmerax-XXXXXX";
      if (!::mkdtemp(folder.data())) {
        *error = std::string("cannot write the music for the video: ") + std::strerror(errno);
        AbandonVideoOutput(out);
        return false;
      }
      out->temp_folder = folder;
      out->audio_path = folder + "/music.wav";
      std::string why;
      if (!WriteWavFile(out->audio_path, *music, first, count, &why)) {
        *error = "cannot write the music for the video: " + why;
        AbandonVideoOutput(out);
        return false;
      }
    }
    if (!StartFfmpeg(out, ffmpeg, error)) {
      AbandonVideoOutput(out);
      return false;
    }
  }
  StartWriters(out);
  return true;
}

static bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// RGBA, in either row order, to RGB rows top first.
static void ToRgb(const std::uint8_t* rgba, bool bottom_up, int width, int height, std::uint8_t* rgb) {
  const std::size_t w = static_cast<std::size_t>(width);
  for (int y = 0; y < height; ++y) {
    const int src_row = bottom_up ? height - 1 - y : y;
    const std::uint8_t* src = rgba + static_cast<std::size_t>(src_row) * w * 4;
    std::uint8_t* dst = rgb + static_cast<std::size_t>(y) * w * 3;
    for (std::size_t x = 0; x < w; ++x) {
      dst[3 * x + 0] = src[4 * x + 0];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
    }
  }
}

// Writes one converted frame; the reason when it fails.
static std::string WriteOne(const VideoOutput& out, long index, const std::uint8_t* rgb) {
  const std::size_t size = static_cast<std::size_t>(out.width) * out.height * 3;
  if (out.mp4) {
    if (!WriteAll(out.pipe_fd, rgb, size)) return std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
    return {};
  }
  formats::PngOptions png;
  png.compression = kPngCompression;
  png.sub_filter = true;
  std::string error;
  formats::WritePng(out.temp_path + "/" + PngFrameName(index), {rgb, out.width, out.height, formats::kPngRgb}, png,
                    &error);
  return error;
}

static void WriterThread(const VideoOutput* out, FrameWriters* w) {
  // A write to an ffmpeg that has gone fails with EPIPE instead of a signal.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(out->width) * out->height * 3);
  std::unique_lock<std::mutex> lock(w->mutex);
  for (;;) {
    w->changed.wait(lock, [w] { return w->stopping || w->closing || !w->queue.empty(); });
    if (w->stopping || (w->queue.empty() && w->closing)) return;
    FrameWriters::Job job = std::move(w->queue.front());
    w->queue.pop_front();
    const bool failed = !w->error.empty();
    lock.unlock();
    std::string why;
    if (!failed) {
      ToRgb(job.rgba.data(), job.bottom_up, out->width, out->height, rgb.data());
      why = WriteOne(*out, job.index, rgb.data());
    }
    lock.lock();
    if (!why.empty() && w->error.empty()) w->error = why;
    w->spare.push_back(std::move(job.rgba));
    w->changed.notify_all();
  }
}

static void StartWriters(VideoOutput* out) {
  out->writers = std::make_shared<FrameWriters>();
  const unsigned count = out->mp4 ? 1 : kPngWriters;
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
  if (drop && out->ffmpeg > 0) ::kill(out->ffmpeg, SIGTERM);  // a writer may be blocked on the pipe
  for (std::thread& t : w->threads) t.join();
  w->threads.clear();
}

bool WriteVideoFrame(VideoOutput* out, const std::uint8_t* rgba, bool bottom_up, std::string* error) {
  FrameWriters* w = out->writers.get();
  if (!w) {
    *error = "not open";
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(out->width) * out->height * 4;
  std::unique_lock<std::mutex> lock(w->mutex);
  w->changed.wait(lock, [w] { return !w->error.empty() || !w->spare.empty() || w->buffers < kQueuedFrames; });
  if (!w->error.empty()) {
    *error = w->error;
    return false;
  }
  FrameWriters::Job job;
  job.index = out->frames_written;
  job.bottom_up = bottom_up;
  if (!w->spare.empty()) {
    job.rgba = std::move(w->spare.back());
    w->spare.pop_back();
  } else {
    ++w->buffers;
  }
  lock.unlock();
  job.rgba.assign(rgba, rgba + size);
  lock.lock();
  w->queue.push_back(std::move(job));
  lock.unlock();
  w->changed.notify_all();
  ++out->frames_written;
  return true;
}

// Waits for ffmpeg; true when it exited with status 0.
static bool WaitFfmpeg(VideoOutput* out, std::string* error) {
  if (out->ffmpeg <= 0) return true;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(out->ffmpeg, &status, 0);
  } while (r < 0 && errno == EINTR);
  out->ffmpeg = -1;
  if (r < 0) {
    *error = std::string("ffmpeg: ") + std::strerror(errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status))
    *error = "ffmpeg failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  else
    *error = "ffmpeg was stopped by signal " + std::to_string(WTERMSIG(status));
  return false;
}

bool FinishVideoOutput(VideoOutput* out, std::string* error) {
  StopWriters(out, false);
  if (out->writers && !out->writers->error.empty()) {
    *error = out->writers->error;
    AbandonVideoOutput(out);
    return false;
  }
  if (out->mp4) {
    if (out->pipe_fd >= 0) ::close(out->pipe_fd);
    out->pipe_fd = -1;
    if (!WaitFfmpeg(out, error)) {
      AbandonVideoOutput(out);
      return false;
    }
    if (std::rename(out->temp_path.c_str(), out->path.c_str()) != 0) {
      *error = std::string("cannot be written: ") + std::strerror(errno);
      AbandonVideoOutput(out);
      return false;
    }
  } else {
    struct stat st;
    if (::stat(out->path.c_str(), &st) == 0) {
      if (!CheckReplaceable(*out, error)) {
        AbandonVideoOutput(out);
        return false;
      }
      RemoveFolder(out->path);
    }
    if (std::rename(out->temp_path.c_str(), out->path.c_str()) != 0) {
      *error = std::string("cannot be written: ") + std::strerror(errno);
      AbandonVideoOutput(out);
      return false;
    }
  }
  // mkstemp and mkdtemp make private files; give the output the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(out->path.c_str(), (out->mp4 ? 0666 : 0777) & ~mask);
  out->temp_path.clear();
  RemoveFolder(out->temp_folder);
  out->temp_folder.clear();
  return true;
}

void AbandonVideoOutput(VideoOutput* out) {
  StopWriters(out, true);
  if (out->pipe_fd >= 0) ::close(out->pipe_fd);
  out->pipe_fd = -1;
  if (out->ffmpeg > 0) {
    ::kill(out->ffmpeg, SIGTERM);
    std::string ignored;
    WaitFfmpeg(out, &ignored);
  }
  if (!out->temp_path.empty()) {
    if (out->mp4)
      ::unlink(out->temp_path.c_str());
    else
      RemoveFolder(out->temp_path);
    out->temp_path.clear();
  }
  RemoveFolder(out->temp_folder);
  out->temp_folder.clear();
}
