// The encoders' processes, their logs, the music pipe and the join.
#include "ffmpeg_pipe.h"

#include "audio_file.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

static constexpr std::size_t kFfmpegLogBytes = 4096;
static constexpr std::size_t kMusicChunkFrames = 4096;
static constexpr int kFramePipeBytes = 1 << 20;
static constexpr char kPictureName[] = "/picture";
static constexpr char kMusicName[] = "/music";

// An ffmpeg's stderr, read on a thread of its own so that it never blocks on it.
struct FfmpegLog {
  int fd = -1;
  std::mutex mutex;
  std::string text;  // the latest kFfmpegLogBytes of it
  std::thread thread;
};

// The music, read from the source and piped to ffmpeg's second input as far
// as the picture has gone.
struct MusicWriter {
  SoundReader reader;
  std::int64_t frames = 0;  // at most, silence past the source's end
  int fd = -1;
  std::mutex mutex;
  std::condition_variable changed;
  std::int64_t allowed = 0;  // written so far may reach this
  bool last = false;         // `allowed` is the end
  bool stopping = false;     // end at once
  bool failed = false;       // its ffmpeg has stopped taking it
  std::thread thread;
};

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

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

static void WriteMusic(MusicWriter* m) {
  // A write to an ffmpeg that has gone fails with EPIPE instead of a signal.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  const int channels = m->reader.channels;
  std::vector<std::int16_t> piece(kMusicChunkFrames * static_cast<std::size_t>(channels));
  std::int64_t done = 0;
  for (;;) {
    std::int64_t until = 0;
    {
      std::unique_lock<std::mutex> lock(m->mutex);
      m->changed.wait(lock, [m, done] { return m->stopping || m->last || m->allowed > done; });
      if (m->stopping) break;
      until = std::min(m->allowed, m->frames);
      if (until <= done && m->last) break;
    }
    bool failed = false;
    while (done < until) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(until - done, kMusicChunkFrames));
      const std::size_t got = ReadSound(&m->reader, piece.data(), want);
      std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got * channels),
                piece.begin() + static_cast<std::ptrdiff_t>(want * channels), std::int16_t{0});
      if (!WriteAll(m->fd, piece.data(), want * channels * sizeof(std::int16_t))) {
        failed = true;  // ffmpeg has gone; the frames' pipe tells why
        break;
      }
      done += static_cast<std::int64_t>(want);
    }
    if (failed) {
      std::lock_guard<std::mutex> lock(m->mutex);
      m->failed = true;
      break;
    }
    if (done >= m->frames) break;
  }
  ::close(m->fd);
  m->fd = -1;
}

void MusicUpTo(FfmpegProcess* p, long video_frames, int fps, bool last) {
  MusicWriter* m = p->music.get();
  if (!m || fps <= 0) return;
  {
    std::lock_guard<std::mutex> lock(m->mutex);
    m->allowed = std::min<std::int64_t>(m->frames, std::int64_t(video_frames) * m->reader.rate / fps);
    m->last = m->last || last;
  }
  m->changed.notify_all();
}

bool MusicFailed(FfmpegProcess* p) {
  MusicWriter* m = p->music.get();
  if (!m) return false;
  std::lock_guard<std::mutex> lock(m->mutex);
  return m->failed;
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

// The picture's ffmpeg reads the frames on its standard input (BGR: its
// fastest conversion to yuv420p), the music's raw samples on its own. Every
// name they are given is a "file:" URL, so that no output name is read as a
// protocol ("tcp:x.mp4", "10:30.mp4") or an option ("-x.mp4").
static int g_encoder_threads = 0;

void SetEncoderThreads(int threads) { g_encoder_threads = threads; }

static std::vector<std::string> Head() {
  return {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y"};
}

static void AddContainer(std::vector<std::string>* args, const OutputFormat& format, bool final,
                         const std::string& file) {
  if (final && std::string(format.container) == "mp4") args->insert(args->end(), {"-movflags", "+faststart"});
  args->insert(args->end(), {"-f", format.container, "file:" + file});
}

std::vector<std::string> PictureArguments(const FfmpegJob& job, const std::string& file) {
  const std::string size = std::to_string(job.width) + "x" + std::to_string(job.height);
  std::vector<std::string> args = Head();
  args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "bgr24", "-video_size", size, "-framerate",
                           std::to_string(job.fps), "-i", "pipe:0"});
  for (const char* const* a = job.format->video; *a; ++a) args.emplace_back(*a);
  if (g_encoder_threads > 0) args.insert(args.end(), {"-threads", std::to_string(g_encoder_threads)});
  AddContainer(&args, *job.format, !(job.music && job.format->music), file);
  return args;
}

std::vector<std::string> MusicArguments(const OutputFormat& format, int rate, int channels, const std::string& file) {
  std::vector<std::string> args = Head();
  args.insert(args.end(), {"-f", "s16le", "-ar", std::to_string(rate), "-ac", std::to_string(channels), "-i", "pipe:0"});
  for (const char* const* a = format.audio; *a; ++a) args.emplace_back(*a);
  AddContainer(&args, format, false, file);
  return args;
}

std::vector<std::string> JoinArguments(const OutputFormat& format, const std::vector<std::string>& picture_input,
                                       const std::string& music, const std::string& file) {
  std::vector<std::string> args = Head();
  args.emplace_back("-nostdin");  // it reads files only; the terminal's keys are not for it
  args.insert(args.end(), picture_input.begin(), picture_input.end());
  if (!music.empty()) args.insert(args.end(), {"-i", "file:" + music, "-map", "0:v:0", "-map", "1:a:0"});
  args.insert(args.end(), {"-c", "copy"});
  AddContainer(&args, format, true, file);
  return args;
}

bool SpawnFfmpeg(const std::string& ffmpeg, const std::vector<std::string>& args, int in_fd, FfmpegChild* child,
                 std::string* error) {
  int log[2] = {-1, -1};
  if (!MakePipe(log, error)) return false;
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, log[1], STDERR_FILENO);
  // A group of its own: Ctrl+C reaches the player, which then stops ffmpeg itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, ffmpeg.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(log[1]);
  if (rc != 0) {
    ::close(log[0]);
    *error = std::string("cannot start ffmpeg: ") + std::strerror(rc);
    return false;
  }
  child->pid = pid;
  child->log = std::make_shared<FfmpegLog>();
  child->log->fd = log[0];
  child->log->thread = std::thread(ReadFfmpegLog, child->log.get());
  return true;
}

bool WaitFfmpegChild(FfmpegChild* child, std::string* error) {
  if (child->pid <= 0) return true;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(child->pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  child->pid = -1;
  if (r < 0) {
    *error = std::string("ffmpeg: ") + std::strerror(errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status))
    *error = "ffmpeg failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  else
    *error = "ffmpeg was stopped by signal " + std::to_string(WTERMSIG(status));
  if (const std::string reason = FfmpegReason(child->log.get()); !reason.empty()) *error += ": " + reason;
  return false;
}

static void RemoveParts(FfmpegProcess* p) {
  if (p->parts.empty()) return;
  ::unlink((p->parts + kPictureName).c_str());
  ::unlink((p->parts + kMusicName).c_str());
  ::rmdir(p->parts.c_str());
  p->parts.clear();
}

bool StartFfmpeg(FfmpegProcess* p, const std::string& ffmpeg, const FfmpegJob& job, SoundReader* music,
                 std::int64_t music_frames, std::string* error) {
  p->ffmpeg = ffmpeg;
  p->format = job.format;
  p->file = job.file;
  const bool with_music = music && job.format->music && music_frames > 0;
  FfmpegJob picture_job = job;
  picture_job.music = with_music ? music : nullptr;
  std::string picture_file = job.file;
  if (with_music) {
    // The parts beside the file, in a folder of our own.
    p->parts = job.file + ".parts-XXXXXX";
    if (!::mkdtemp(p->parts.data())) {
      *error = std::string("cannot be written: ") + std::strerror(errno);
      p->parts.clear();
      return false;
    }
    picture_file = p->parts + kPictureName;
  }
  int frames[2] = {-1, -1}, sound[2] = {-1, -1};
  if (!MakePipe(frames, error) || (with_music && !MakePipe(sound, error))) {
    ClosePipe(frames);
    ClosePipe(sound);
    RemoveParts(p);
    return false;
  }
  bool started = SpawnFfmpeg(ffmpeg, PictureArguments(picture_job, picture_file), frames[0], &p->picture, error);
  ::close(frames[0]);
  if (started && with_music)
    started = SpawnFfmpeg(ffmpeg, MusicArguments(*job.format, music->rate, music->channels, p->parts + kMusicName),
                          sound[0], &p->sound, error);
  if (sound[0] >= 0) ::close(sound[0]);
  p->frames_fd = frames[1];
  if (!started) {
    if (sound[1] >= 0) ::close(sound[1]);
    StopFfmpeg(p);
    return false;
  }
  EnlargePipe(p->frames_fd);
  if (with_music) {
    p->music = std::make_shared<MusicWriter>();
    p->music->reader = std::move(*music);
    p->music->frames = music_frames;
    p->music->fd = sound[1];
    p->music->thread = std::thread(WriteMusic, p->music.get());
  }
  return true;
}

static void CloseFrames(FfmpegProcess* p) {
  if (p->frames_fd >= 0) ::close(p->frames_fd);
  p->frames_fd = -1;
}

// Ends the music at once: its pipe closes, so an ffmpeg waiting for it reads its end.
static void StopMusic(FfmpegProcess* p) {
  if (!p->music) return;
  {
    std::lock_guard<std::mutex> lock(p->music->mutex);
    p->music->stopping = true;
  }
  p->music->changed.notify_all();
}

void InterruptFfmpeg(FfmpegProcess* p) {
  StopMusic(p);
  for (FfmpegChild* c : {&p->picture, &p->sound})
    if (c->pid > 0) ::kill(c->pid, SIGTERM);
}

static void JoinLog(FfmpegChild* c) {
  if (c->log && c->log->thread.joinable()) c->log->thread.join();
}

// The threads beside the encoders end once they have.
static void JoinThreads(FfmpegProcess* p) {
  if (p->music) {
    StopMusic(p);
    if (p->music->thread.joinable()) p->music->thread.join();
  }
  JoinLog(&p->picture);
  JoinLog(&p->sound);
}

bool FinishFfmpeg(FfmpegProcess* p, std::string* error) {
  CloseFrames(p);
  std::string picture_error, music_error;
  const bool picture = WaitFfmpegChild(&p->picture, &picture_error);
  // The music's writer ends with the picture's length (MusicUpTo's last) or
  // when its ffmpeg has gone.
  if (p->music && p->music->thread.joinable()) p->music->thread.join();
  const bool music = WaitFfmpegChild(&p->sound, &music_error);
  JoinThreads(p);
  bool made = picture && music;
  if (!made) *error = picture ? music_error : picture_error;
  if (made && !p->parts.empty()) {
    // The picture and the music, each as long as the frames, into the file.
    FfmpegChild join;
    made = SpawnFfmpeg(p->ffmpeg, JoinArguments(*p->format, {"-i", "file:" + p->parts + kPictureName}, p->parts + kMusicName, p->file),
                       -1, &join, error) &&
           WaitFfmpegChild(&join, error);
    JoinLog(&join);
  }
  RemoveParts(p);
  return made;
}

std::string FfmpegFailure(FfmpegProcess* p, const std::string& ours) {
  CloseFrames(p);
  std::string theirs;
  if (!WaitFfmpegChild(&p->picture, &theirs)) return theirs;
  if (MusicFailed(p) && !WaitFfmpegChild(&p->sound, &theirs)) return theirs;
  return ours;
}

void StopFfmpeg(FfmpegProcess* p) {
  CloseFrames(p);
  InterruptFfmpeg(p);
  std::string ignored;
  WaitFfmpegChild(&p->picture, &ignored);
  WaitFfmpegChild(&p->sound, &ignored);
  JoinThreads(p);
  RemoveParts(p);
}
