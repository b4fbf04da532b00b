// Long renders split across processes: the plan of the segments, the jobs'
// processes, and the joining of what they wrote.
#include "jobs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"
#include "platform/platform.h"
#include "progress.h"
#include "video_out.h"

extern char** environ;

namespace {

constexpr const char* kSegmentVariable = "GLIMMERAX_JOB_SEGMENT";
constexpr double kDefaultJobsAfterSeconds = 60.0;  // shorter runs stay in one process
constexpr std::int64_t kMinSegmentFrames = 30;     // no process for less
// What a Render call without drawing costs against one drawn and encoded.
constexpr double kRunUpCost = 0.04;
constexpr std::size_t kMusicChunkFrames = 4096;

int Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

std::string SegmentName(std::size_t index, const std::string& extension) {
  char name[32];
  std::snprintf(name, sizeof name, "segment-%03zu", index);
  return name + extension;
}

void RemoveTree(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st;
      if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveTree(child);
      else
        ::unlink(child.c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

// A child process of `program` with `args`, its standard input from `in_fd`
// (-1: as ours) and `extra` added to the environment. -1 with the reason.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& extra,
            int in_fd, std::string* error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = extra;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) env_strings.push_back(entry);
  }
  std::vector<char*> envp;
  for (const std::string& e : env_strings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0) posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = "cannot start " + program + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

// The exit status of a finished child as ours: its own, or fatal for a signal.
int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT ? kExitInterrupted : kExitFatal;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kExitFatal;
  }
  return StatusOf(status);
}

// The music of the whole run into an AAC file of its own, encoded as a
// one-process render encodes it beside the frames; silence past the
// source's end. Runs while the jobs render.
pid_t StartMusic(const std::string& ffmpeg, const OutputFormat& format, SoundReader* music, const std::string& path,
                 int* fd, std::string* error) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    return -1;
  }
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
                                   "-f", "s16le", "-ar", std::to_string(music->rate), "-ac",
                                   std::to_string(music->channels), "-i", "pipe:0"};
  for (const char* const* a = format.audio; *a; ++a) args.emplace_back(*a);
  args.insert(args.end(), {"-f", format.container, "file:" + path});
  const pid_t pid = Spawn(ffmpeg, args, {}, fds[0], error);
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    return -1;
  }
  *fd = fds[1];
  return pid;
}

void WriteMusic(SoundReader* music, std::int64_t frames, int fd) {
  const int channels = music->channels;
  std::vector<std::int16_t> piece(kMusicChunkFrames * static_cast<std::size_t>(channels));
  for (std::int64_t left = frames; left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, kMusicChunkFrames));
    const std::size_t got = ReadSound(music, piece.data(), want);
    std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got * channels),
              piece.begin() + static_cast<std::ptrdiff_t>(want * channels), std::int16_t{0});
    if (!WriteAll(fd, piece.data(), want * channels * sizeof(std::int16_t))) break;
    left -= static_cast<std::int64_t>(want);
  }
  ::close(fd);
}

// "file 'file:/path'" lines for ffmpeg's concat demuxer; a quote in a name
// is closed, escaped and opened again.
// Each with its length in frames as its duration, so that every segment
// starts exactly where the frames before it end.
std::string ConcatList(const std::vector<std::string>& paths, const std::vector<jobs::Segment>& segments, int fps) {
  std::string list;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    list += "file '";
    for (char c : "file:" + paths[i]) list += c == '\'' ? std::string("'\\''") : std::string(1, c);
    char duration[64];
    std::snprintf(duration, sizeof duration, "'\nduration %.9f\n", static_cast<double>(segments[i].count) / fps);
    list += duration;
  }
  return list;
}

// The arguments of a job: ours, with its output, one job and quiet, placed
// before a "--" (after which everything is a file name).
std::vector<std::string> JobArguments(const std::vector<std::string>& argv, const std::string& output) {
  std::vector<std::string> args = argv;
  auto at = std::find(args.begin() + 1, args.end(), std::string("--"));
  args.insert(at, {"-o", output, "--jobs", "1", "-q"});
  return args;
}

// This very program, even when its file has been replaced meanwhile.
std::string ProgramPath() { return "/proc/self/exe"; }

}  // namespace

bool jobs::FreshPictureUntil(const std::vector<KeyPress>& presses, double seconds) {
  for (const KeyPress& p : presses)
    if (p.virtual_key == plat::kVkF4 && p.seconds <= seconds) return false;
  return true;
}

bool jobs::ChildSegment(Segment* segment) {
  const char* text = std::getenv(kSegmentVariable);
  if (!text || !*text) return false;
  long long first = -1, count = -1;
  int threads = 0;
  if (std::sscanf(text, "%lld,%lld,%d", &first, &count, &threads) != 3 || first < 0 || count < 1 || threads < 0)
    return false;
  segment->first = first;
  segment->count = count;
  segment->encoder_threads = threads;
  return true;
}

int jobs::JobsFor(const Options& options, std::int64_t outputs) {
  Segment mine;
  if (ChildSegment(&mine)) return 1;
  int count = options.jobs;
  if (count == 0) count = static_cast<double>(outputs) / options.fps > kDefaultJobsAfterSeconds ? Processors() : 1;
  for (const KeyPress& p : options.presses)
    if (p.virtual_key == plat::kVkEscape) return 1;  // the show may stop before a segment starts
  return static_cast<int>(std::clamp<std::int64_t>(outputs / kMinSegmentFrames, 1, count));
}

std::vector<jobs::Segment> jobs::PlanSegments(std::int64_t outputs, std::int64_t skipped, int step, int count) {
  // Job i starting at output frame s costs kRunUpCost for each Render before
  // it and 1 for each of its own frames (kRunUpCost more for each Render
  // between two written ones). The smallest time in which `count` jobs so
  // balanced cover every frame, by bisection.
  const double frame_cost = 1.0 + kRunUpCost * (step - 1);
  const auto lengths = [&](double t, std::vector<Segment>* out) {
    std::int64_t start = 0;
    for (int i = 0; i < count && start < outputs; ++i) {
      const double run_up = kRunUpCost * static_cast<double>(skipped + start * step);
      const auto length = std::min<std::int64_t>(outputs - start, std::max<std::int64_t>(1, std::llround((t - run_up) / frame_cost)));
      if (out) out->push_back({start, length});
      start += length;
    }
    return start;
  };
  double low = 0.0, high = kRunUpCost * static_cast<double>(skipped + outputs * step) + frame_cost * outputs;
  for (int i = 0; i < 60; ++i) {
    const double mid = (low + high) / 2;
    (lengths(mid, nullptr) >= outputs ? high : low) = mid;
  }
  std::vector<Segment> segments;
  lengths(high, &segments);
  segments.back().count = outputs - segments.back().first;  // every frame, whatever the rounding
  return segments;
}

int jobs::RenderInJobs(const Options& options, int count, std::int64_t outputs, std::int64_t skipped, int step,
                       SoundReader* music, std::int64_t music_frames, const std::vector<std::string>& argv,
                       const std::atomic<bool>& interrupted) {
  std::string error;
  // The output is checked and made ready as a one-process render does it;
  // a folder's frames are renamed into its temporary folder.
  const OutputFormat* asked = OutputFormatOf(options.output);
  const bool mp4 = asked && !asked->folder;  // a file made by ffmpeg
  const std::string ffmpeg = mp4 ? FindProgram("ffmpeg") : std::string();
  if (mp4 && ffmpeg.empty()) {
    PrintError(options.output + ": cannot be made: ffmpeg not found (install Debian's ffmpeg package)");
    return kExitUsage;
  }
  OutputPlace place;
  if (!PrepareOutput(&place, options.output, &error)) {
    PrintError(options.output + ": " + error);
    return kExitUsage;
  }
  const OutputFormat& format = *place.format;
  std::string work = place.temp;
  if (mp4) {
    work = place.path + ".jobs-XXXXXX";
    if (!::mkdtemp(work.data())) {
      PrintError(options.output + ": cannot be written: " + std::strerror(errno));
      RemoveTemporaryOutput(&place);
      return kExitUsage;
    }
  }
  const auto fail = [&](int status) {
    if (mp4) RemoveTree(work);
    RemoveTemporaryOutput(&place);
    return status;
  };

  const std::string program = ProgramPath();
  const std::vector<Segment> segments = PlanSegments(outputs, skipped, step, count);
  // Each job's share of the processors, for GL's threads and x264's alike.
  const int threads = std::max(1, Processors() / static_cast<int>(segments.size()));
  std::vector<pid_t> pids;
  std::vector<std::string> parts;
  int status = kExitSuccess;
  for (std::size_t i = 0; i < segments.size() && status == kExitSuccess; ++i) {
    parts.push_back(work + "/" + SegmentName(i, mp4 ? format.extension : ""));
    std::vector<std::string> env = {std::string(kSegmentVariable) + "=" + std::to_string(segments[i].first) + "," +
                                    std::to_string(segments[i].count) + "," + std::to_string(threads)};
    if (!std::getenv("LP_NUM_THREADS")) env.push_back("LP_NUM_THREADS=" + std::to_string(threads));
    const pid_t pid = Spawn(program, JobArguments(argv, parts.back()), env, -1, &error);
    if (pid < 0) {
      PrintError(error);
      status = kExitFatal;
    } else {
      pids.push_back(pid);
    }
  }

  // The music while the jobs render.
  std::string music_path;
  pid_t music_pid = -1;
  if (status == kExitSuccess && mp4 && format.music && music && music_frames > 0) {
    music_path = work + "/music" + format.extension;
    int fd = -1;
    music_pid = StartMusic(ffmpeg, format, music, music_path, &fd, &error);
    if (music_pid < 0) {
      PrintError(options.output + ": " + error);
      status = kExitFatal;
    } else {
      WriteMusic(music, music_frames, fd);
    }
  }

  Progress progress;
  StartProgress(&progress, static_cast<long>(outputs), options.quiet);
  long done = 0;
  std::size_t left = pids.size();
  while (left > 0) {
    int wait_status = 0;
    const pid_t pid = ::waitpid(-1, &wait_status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const auto it = std::find(pids.begin(), pids.end(), pid);
    if (it == pids.end()) {
      if (pid == music_pid) {
        music_pid = -1;
        if (StatusOf(wait_status) != kExitSuccess && status == kExitSuccess) {
          PrintError(options.output + ": ffmpeg could not encode the music");
          status = kExitFatal;
        }
      }
      continue;
    }
    *it = -1;
    --left;
    const int job = StatusOf(wait_status);
    const Segment& part = segments[static_cast<std::size_t>(it - pids.begin())];
    if (WIFSIGNALED(wait_status) && status == kExitSuccess && !interrupted)
      PrintError("the job of frames " + std::to_string(part.first) + " to " + std::to_string(part.first + part.count - 1) +
                 " ended by signal " + std::to_string(WTERMSIG(wait_status)));
    if (job != kExitSuccess && status == kExitSuccess) {
      status = interrupted ? kExitInterrupted : job;
      for (pid_t other : pids)
        if (other > 0) ::kill(other, SIGTERM);
    }
    done += static_cast<long>(part.count);
    if (status == kExitSuccess) UpdateProgress(&progress, done);
  }
  if (music_pid > 0 && WaitFor(music_pid) != kExitSuccess && status == kExitSuccess) {
    PrintError(options.output + ": ffmpeg could not encode the music");
    status = kExitFatal;
  }
  if (status == kExitSuccess && interrupted) status = kExitInterrupted;
  if (status != kExitSuccess) {
    if (status == kExitInterrupted) std::fprintf(stderr, "\nglimmerax: interrupted; nothing written\n");
    return fail(status);
  }

  if (mp4) {
    // The segments joined as they are, each starting on its key frame, and the music beside them.
    const std::string list = work + "/segments.txt";
    std::FILE* f = std::fopen(list.c_str(), "w");
    const std::string text = ConcatList(parts, segments, options.fps);
    const bool listed = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f) std::fclose(f);
    if (!listed) {
      PrintError(options.output + ": cannot be written: " + std::strerror(errno));
      return fail(kExitUsage);
    }
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
                                     "-f", "concat", "-safe", "0", "-i", "file:" + list};
    if (!music_path.empty()) args.insert(args.end(), {"-i", "file:" + music_path, "-map", "0:v:0", "-map", "1:a:0"});
    args.insert(args.end(), {"-c", "copy"});
    if (std::string(format.container) == "mp4") args.insert(args.end(), {"-movflags", "+faststart"});
    args.insert(args.end(), {"-f", format.container, "file:" + place.temp});
    const pid_t pid = Spawn(ffmpeg, args, {}, -1, &error);
    if (pid < 0 || WaitFor(pid) != kExitSuccess) {
      PrintError(options.output + ": " + (pid < 0 ? error : std::string("ffmpeg could not join the segments")));
      return fail(kExitFatal);
    }
    RemoveTree(work);
  } else {
    // Each job's frames renamed into the one folder, numbered from the show's first.
    for (std::size_t i = 0; i < segments.size(); ++i) {
      for (std::int64_t n = 0; n < segments[i].count; ++n) {
        const std::string from = parts[i] + "/" + PngFrameName(static_cast<long>(n));
        const std::string to = work + "/" + PngFrameName(static_cast<long>(segments[i].first + n));
        if (std::rename(from.c_str(), to.c_str()) != 0) {
          PrintError(options.output + ": cannot be written: " + std::strerror(errno));
          return fail(kExitUsage);
        }
      }
      RemoveTree(parts[i]);
    }
  }
  if (!PlaceOutput(&place, static_cast<long>(outputs), options.width, options.height, &error)) {
    PrintError(options.output + ": " + error);
    return kExitUsage;
  }
  FinishProgress(&progress, done);
  return kExitSuccess;
}
