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
#include <algorithm>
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
static constexpr std::size_t kFfmpegLogBytes = 4096;
static constexpr std::size_t kMusicChunkFrames = 4096;
static constexpr int kMusicFd = 3;  // ffmpeg's second input, "pipe:3"
static constexpr int kFramePipeBytes = 1 << 20;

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

// ffmpeg's stderr, read on a thread of its own so that it never blocks on it.
struct FfmpegLog {
  int fd = -1;
  std::mutex mutex;
  std::string text;  // the latest kFfmpegLogBytes of it
  std::thread thread;
};

// The music, read from the source and piped to ffmpeg's second input.
struct MusicWriter {
  SoundReader reader;
  std::int64_t frames = 0;  // to write, silence past the source's end
  int fd = -1;
  std::thread thread;
};

static int g_encoder_threads = 0;

void SetEncoderThreads(int threads) { g_encoder_threads = threads; }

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

// Whether an existing folder holds nothing but frames of an earlier render:
// regular files with frame names, no links, no folders.
static bool HoldsOnlyFrames(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool only = true;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    if (!IsFrameName(e->d_name) || ::lstat((folder + "/" + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      only = false;
      break;
    }
  }
  ::closedir(dir);
  return only;
}

// Removes a folder of frames or a temporary folder of ours: its files, then itself.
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

// Checks that an existing output may be replaced. Nothing is ever replaced
// through a symbolic link, and a folder only when it holds frames alone.
static bool CheckReplaceable(const VideoOutput& out, std::string* error) {
  struct stat st;
  if (::lstat(out.path.c_str(), &st) != 0) return true;
  if (S_ISLNK(st.st_mode)) {
    *error = "is a symbolic link; it is kept (give the path it points to, or a new name)";
    return false;
  }
  if (out.mp4) {
    if (S_ISDIR(st.st_mode)) {
      *error = "is a folder";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      *error = "exists and is not a regular file";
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

// The reason in ffmpeg's last line, without its "[muxer @ 0x...] " prefix.
static std::string FfmpegReason(FfmpegLog* log) {
  if (!log) return {};
  if (log->thread.joinable()) log->thread.join();
  std::string text;
  {
    std::lock_guard<std::mutex> lock(log->mutex);
    text = log->text;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const std::size_t nl = text.find_last_of("\r\n");
  std::string line = nl == std::string::npos ? text : text.substr(nl + 1);
  if (!line.empty() && line[0] == '[') {
    const std::size_t close = line.find("] ");
    if (close != std::string::npos) line = line.substr(close + 2);
  }
  return line;
}

static void ReadFfmpegLog(FfmpegLog* log) {
  char chunk[512];
  for (;;) {
    const ssize_t n = ::read(log->fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard<std::mutex> lock(log->mutex);
    log->text.append(chunk, static_cast<std::size_t>(n));
    if (log->text.size() > kFfmpegLogBytes) log->text.erase(0, log->text.size() - kFfmpegLogBytes);
  }
  ::close(log->fd);
  log->fd = -1;
}

static bool WriteAll(int fd, const std::uint8_t* data, std::size_t size);

static void WriteMusic(MusicWriter* m) {
  const int channels = m->reader.channels;
  std::vector<std::int16_t> piece(kMusicChunkFrames * static_cast<std::size_t>(channels));
  std::int64_t left = m->frames;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, kMusicChunkFrames));
    const std::size_t got = ReadSound(&m->reader, piece.data(), want);
    std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got * channels),
              piece.begin() + static_cast<std::ptrdiff_t>(want * channels), std::int16_t{0});
    if (!WriteAll(m->fd, reinterpret_cast<const std::uint8_t*>(piece.data()), want * channels * sizeof(std::int16_t)))
      break;  // ffmpeg has gone; the frames' pipe tells why
    left -= static_cast<std::int64_t>(want);
  }
  ::close(m->fd);
  m->fd = -1;
}

// A pipe whose ends are closed in ffmpeg but for the one it is given.
static bool MakePipe(int fds[2], std::string* error) {
  if (::pipe2(fds, O_CLOEXEC) == 0) return true;
  *error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
  return false;
}

// A frame pipe of 64 KB makes ffmpeg and the player take turns many times a
// frame; the largest the system allows an unprivileged process, up to a
// megabyte, lets a frame pass in a few writes. Where it is refused the pipe
// works as it is.
static void EnlargePipe(int fd) {
  int size = kFramePipeBytes;
  if (std::FILE* f = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    int most = 0;
    if (std::fscanf(f, "%d", &most) == 1 && most > 0) size = std::min(size, most);
    std::fclose(f);
  }
  ::fcntl(fd, F_SETPIPE_SZ, size);
}

static void ClosePipe(int fds[2]) {
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0) ::close(fds[i]);
}

// ffmpeg reads the frames on its standard input (BGR: its fastest
// conversion to yuv420p) and the music on descriptor
// 3, both raw, and writes the MP4 to the temporary name. Every name it is
// given is a "file:" URL, so that no output name is read as a protocol
// ("tcp:x.mp4", "10:30.mp4") or an option ("-x.mp4").
static std::vector<std::string> FfmpegArguments(const VideoOutput& out, const SoundReader* music) {
  const std::string size = std::to_string(out.width) + "x" + std::to_string(out.height);
  const std::string rate = std::to_string(out.fps);
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "bgr24", "-video_size", size,
                                   "-framerate", rate, "-i", "pipe:0"};
  if (music) {
    args.insert(args.end(), {"-f", "s16le", "-ar", std::to_string(music->rate), "-ac", std::to_string(music->channels),
                             "-i", "pipe:" + std::to_string(kMusicFd), "-map", "0:v:0", "-map", "1:a:0"});
  }
  // A fixed pattern of B frames, no scene-cut search and no weighted
  // prediction: a sixth less of x264's time for a file of the same size.
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "superfast", "-crf", "18", "-x264-params",
                           "scenecut=0:b-adapt=0:weightp=0", "-pix_fmt", "yuv420p"});
  if (g_encoder_threads > 0) args.insert(args.end(), {"-threads", std::to_string(g_encoder_threads)});
  if (music) args.insert(args.end(), {"-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k"});
  args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4", "file:" + out.temp_path});
  return args;
}

static bool StartFfmpeg(VideoOutput* out, const std::string& ffmpeg, SoundReader* music, std::int64_t music_frames,
                        std::string* error) {
  int frames[2] = {-1, -1}, sound[2] = {-1, -1}, log[2] = {-1, -1};
  if (!MakePipe(frames, error) || !MakePipe(log, error) || (music && !MakePipe(sound, error))) {
    ClosePipe(frames);
    ClosePipe(log);
    ClosePipe(sound);
    return false;
  }
  std::vector<std::string> args = FfmpegArguments(*out, music);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, frames[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, log[1], STDERR_FILENO);
  if (music) posix_spawn_file_actions_adddup2(&actions, sound[0], kMusicFd);
  // A group of its own: Ctrl+C reaches the player, which then stops ffmpeg itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, ffmpeg.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(frames[0]);
  ::close(log[1]);
  if (sound[0] >= 0) ::close(sound[0]);
  if (rc != 0) {
    ::close(frames[1]);
    ::close(log[0]);
    if (sound[1] >= 0) ::close(sound[1]);
    *error = std::string("cannot start ffmpeg: ") + std::strerror(rc);
    return false;
  }
  out->ffmpeg = pid;
  out->pipe_fd = frames[1];
  EnlargePipe(out->pipe_fd);
  out->log = std::make_shared<FfmpegLog>();
  out->log->fd = log[0];
  out->log->thread = std::thread(ReadFfmpegLog, out->log.get());
  if (music) {
    out->music = std::make_shared<MusicWriter>();
    out->music->reader = std::move(*music);
    out->music->frames = music_frames;
    out->music->fd = sound[1];
    out->music->thread = std::thread(WriteMusic, out->music.get());
  }
  return true;
}

bool OpenVideoOutput(VideoOutput* out, const std::string& path, int width, int height, int picture_width, int fps,
                     SoundReader* music, std::int64_t music_frames, std::string* error) {
  *out = VideoOutput{};
  const OutputKind kind = OutputKindOf(path);  // "x.mp4/" names a folder
  out->mp4 = kind == OutputKind::kMp4;
  out->path = StripTrailingSlashes(path);
  out->width = width;
  out->height = height;
  out->picture_x = (width - picture_width) / 2;
  out->fps = fps;

  struct stat st;
  if (kind == OutputKind::kUnknown && !(::lstat(out->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    const std::size_t dot = out->path.rfind('.');
    *error = "unknown kind of output '" + out->path.substr(dot) +
             "' (give an .mp4 file, or a folder name without an extension)";
    return false;
  }
  if (!CheckReplaceable(*out, error)) return false;
  const std::string parent = ParentFolder(out->path);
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

  if (out->mp4 && !StartFfmpeg(out, ffmpeg, music_frames > 0 ? music : nullptr, music_frames, error)) {
    AbandonVideoOutput(out);
    return false;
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

// BGR pixels to RGB, in place, for a PNG file.
static void SwapRedAndBlue(std::vector<std::uint8_t>* pixels) {
  for (std::size_t i = 0; i + 2 < pixels->size(); i += 3) std::swap((*pixels)[i], (*pixels)[i + 2]);
}

// Writes one frame; the reason when it fails.
static std::string WriteOne(const VideoOutput& out, long index, std::vector<std::uint8_t>* bgr) {
  if (out.mp4) {
    if (!WriteAll(out.pipe_fd, bgr->data(), bgr->size()))
      return std::string("ffmpeg stopped taking frames: ") + std::strerror(errno);
    return {};
  }
  SwapRedAndBlue(bgr);
  const std::uint8_t* rgb = bgr->data();
  const std::string file = out.temp_path + "/" + PngFrameName(index);
  formats::PngOptions png;
  png.compression = kPngCompression;
  png.sub_filter = true;
  std::string error;
  if (!formats::WritePng(file, {rgb, out.width, out.height, formats::kPngRgb}, png, &error)) return error;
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
  if (const std::string reason = FfmpegReason(out->log.get()); !reason.empty()) *error += ": " + reason;
  return false;
}

// Why an MP4 failed once ffmpeg stopped taking frames: ffmpeg's own reason
// when it has one, else ours.
static std::string Mp4Failure(VideoOutput* out, const std::string& ours) {
  if (out->pipe_fd >= 0) ::close(out->pipe_fd);
  out->pipe_fd = -1;
  std::string theirs;
  return WaitFfmpeg(out, &theirs) ? ours : theirs;
}

// The threads beside ffmpeg end once it has.
static void JoinFfmpegThreads(VideoOutput* out) {
  if (out->music && out->music->thread.joinable()) out->music->thread.join();
  if (out->log && out->log->thread.joinable()) out->log->thread.join();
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
    if (out->mp4) *error = Mp4Failure(out, *error);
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
}

bool FinishVideoOutput(VideoOutput* out, std::string* error) {
  StopWriters(out, false);
  if (out->writers && !out->writers->error.empty()) {
    *error = out->mp4 ? Mp4Failure(out, out->writers->error) : out->writers->error;
    AbandonVideoOutput(out);
    return false;
  }
  if (out->mp4) {
    if (out->pipe_fd >= 0) ::close(out->pipe_fd);
    out->pipe_fd = -1;
    const bool made = WaitFfmpeg(out, error);
    JoinFfmpegThreads(out);
    if (!made) {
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
  JoinFfmpegThreads(out);
  if (!out->temp_path.empty()) {
    if (out->mp4)
      ::unlink(out->temp_path.c_str());
    else
      RemoveFolder(out->temp_path);
    out->temp_path.clear();
  }
}
