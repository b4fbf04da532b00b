// Long renders split across processes: the plan of the segments, the jobs'
// processes and their orders, and the joining of what they wrote.
#include "jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "host.h"
#include "platform/platform.h"
#include "progress.h"
#include "video_out.h"

extern char** environ;

namespace {

constexpr double kDefaultJobsAfterSeconds = 60.0;  // shorter runs stay in one process
constexpr std::int64_t kMinSegmentFrames = 30;     // no process for less
constexpr int kPiecesPerJob = 4;                   // a job's range is cut into this many pieces
constexpr std::size_t kMusicChunkFrames = 4096;
constexpr int kPollMs = 100;

// What a job reports: frames written, or a segment complete. One write each,
// shorter than the pipe's atomic size, so that reports of jobs never mix.
struct Report {
  std::int32_t job;
  std::int32_t done;  // 1: the segment is complete
  std::int64_t frames;
};

// The first orders: the render that starts the job, then the folder.
struct OrdersHeader {
  std::int32_t parent;
  std::int32_t job;
  std::int32_t threads;
  std::int32_t shared_sound;
  std::uint32_t folder_size;
  std::uint32_t extension_size;
};

// A segment to render; `index` -1: none left.
struct Order {
  std::int64_t index;
  std::int64_t first;
  std::int64_t count;
};

int Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

std::string SegmentName(std::int64_t index, const std::string& extension) {
  char name[40];
  std::snprintf(name, sizeof name, "segment-%03lld", static_cast<long long>(index));
  return name + extension;
}

bool ReadFull(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

struct SpawnSetup {
  std::vector<std::pair<int, int>> dups;  // (from, to)
  std::string folder;                     // working folder; empty: ours
  bool own_group = false;
};

// A child process of `program` with `args` and `extra` added to the
// environment. -1 with the reason.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& extra,
            const SpawnSetup& setup, std::string* error) {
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
  for (const auto& [from, to] : setup.dups) posix_spawn_file_actions_adddup2(&actions, from, to);
  if (!setup.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (setup.own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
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

// "file 'segment-000.mp4'" lines for ffmpeg's concat demuxer, each with its
// length in frames as its duration, so that every segment starts exactly
// where the frames before it end. The names are ours alone.
std::string ConcatList(const std::vector<jobs::Segment>& pieces, const std::string& extension, int fps) {
  std::string list;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "file '%s'\nduration %.9f\n",
                  SegmentName(static_cast<std::int64_t>(i), extension).c_str(),
                  static_cast<double>(pieces[i].count) / fps);
    list += line;
  }
  return list;
}

// The arguments of a job: ours, run under the job's name.
std::vector<std::string> JobArguments(const std::vector<std::string>& argv) {
  std::vector<std::string> args = argv;
  args[0] = jobs::kJobName;
  return args;
}

// This very program, even when its file has been replaced meanwhile.
std::string ProgramPath() { return "/proc/self/exe"; }

// One job as the render sees it.
struct Job {
  pid_t pid = -1;
  int orders = -1;       // our end of its orders
  std::int64_t at = 0;   // the frame after its last segment
  std::string stderr_text;  // a line not complete yet
  int stderr_fd = -1;
};

bool SendOrder(Job* job, std::int64_t index, const jobs::Segment& segment) {
  const Order order = {index, segment.first, segment.count};
  if (index >= 0) job->at = segment.first + segment.count;
  return WriteAll(job->orders, &order, sizeof order);
}

// The music of the whole run, as a one-process render encodes it beside
// the frames; silence past the source's end. Fed while the jobs render.
struct MusicFeed {
  pid_t pid = -1;
  int fd = -1;
  SoundReader* reader = nullptr;
  std::int64_t left = 0;
  std::vector<std::int16_t> piece;
  std::size_t sent = 0, size = 0;  // bytes of `piece`
};

bool StartMusic(const std::string& ffmpeg, const OutputFormat& format, const std::string& folder, MusicFeed* m,
                std::string* error) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    return false;
  }
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
                                   "-f", "s16le", "-ar", std::to_string(m->reader->rate), "-ac",
                                   std::to_string(m->reader->channels), "-i", "pipe:0"};
  for (const char* const* a = format.audio; *a; ++a) args.emplace_back(*a);
  args.insert(args.end(), {"-f", format.container, std::string("file:music") + format.extension});
  SpawnSetup setup;
  setup.dups = {{fds[0], 0}};
  setup.folder = folder;
  setup.own_group = true;
  m->pid = Spawn(ffmpeg, args, {}, setup, error);
  ::close(fds[0]);
  if (m->pid < 0) {
    ::close(fds[1]);
    return false;
  }
  m->fd = fds[1];
  ::fcntl(m->fd, F_SETFL, ::fcntl(m->fd, F_GETFL) | O_NONBLOCK);
  m->piece.resize(kMusicChunkFrames * static_cast<std::size_t>(m->reader->channels));
  return true;
}

// Writes what the pipe takes; closes it at the end.
void FeedMusic(MusicFeed* m) {
  while (m->fd >= 0) {
    if (m->sent == m->size) {
      if (m->left <= 0) {
        ::close(m->fd);
        m->fd = -1;
        return;
      }
      const int channels = m->reader->channels;
      const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(m->left, kMusicChunkFrames));
      const std::size_t got = ReadSound(m->reader, m->piece.data(), want);
      std::fill(m->piece.begin() + static_cast<std::ptrdiff_t>(got * channels),
                m->piece.begin() + static_cast<std::ptrdiff_t>(want * channels), std::int16_t{0});
      m->left -= static_cast<std::int64_t>(want);
      m->sent = 0;
      m->size = want * channels * sizeof(std::int16_t);
    }
    const ssize_t n = ::write(m->fd, reinterpret_cast<const char*>(m->piece.data()) + m->sent, m->size - m->sent);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {  // ffmpeg has gone; its status tells
      ::close(m->fd);
      m->fd = -1;
      return;
    }
    m->sent += static_cast<std::size_t>(n);
  }
}

// The lines of the jobs' standard error, each line once for the run: all
// jobs read the same pack and report the same faults.
void PassLines(Job* job, std::set<std::string>* seen, Progress* progress) {
  char chunk[4096];
  const ssize_t n = ::read(job->stderr_fd, chunk, sizeof chunk);
  if (n < 0 && errno == EINTR) return;
  if (n > 0) job->stderr_text.append(chunk, static_cast<std::size_t>(n));
  const bool end = n == 0 || (n < 0 && errno != EAGAIN);
  if (end && !job->stderr_text.empty() && job->stderr_text.back() != '\n') job->stderr_text += '\n';
  for (std::size_t nl; (nl = job->stderr_text.find('\n')) != std::string::npos;) {
    const std::string line = job->stderr_text.substr(0, nl + 1);
    job->stderr_text.erase(0, nl + 1);
    if (!seen->insert(line).second) continue;
    EndProgressLine(progress);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  if (end) {
    ::close(job->stderr_fd);
    job->stderr_fd = -1;
  }
}

}  // namespace

bool jobs::FreshPictureUntil(const std::vector<KeyPress>& presses, double seconds) {
  for (const KeyPress& p : presses)
    if (p.virtual_key == plat::kVkF4 && p.seconds <= seconds) return false;
  return true;
}

bool jobs::IsJob(const char* argv0) { return argv0 && std::strcmp(argv0, kJobName) == 0; }

bool jobs::JoinRender(JobLink* link) {
  // Ends with the render that started it, even when that one is killed.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  ::prctl(PR_SET_NAME, kJobName);
  OrdersHeader header;
  if (!ReadFull(kOrdersFd, &header, sizeof header) || header.folder_size > 65536 || header.extension_size > 64)
    return false;
  // Gone before the death signal was set: the parent is someone else now.
  if (::getppid() != header.parent) return false;
  std::string folder(header.folder_size, '\0'), extension(header.extension_size, '\0');
  if (!ReadFull(kOrdersFd, folder.data(), folder.size()) || !ReadFull(kOrdersFd, extension.data(), extension.size()))
    return false;
  link->job = header.job;
  link->threads = header.threads;
  link->folder = folder;
  link->extension = extension;
  link->shared_sound = header.shared_sound != 0;
  return true;
}

bool jobs::NextSegment(JobLink* link, Segment* segment, std::string* path) {
  Order order;
  if (!ReadFull(kOrdersFd, &order, sizeof order) || order.index < 0 || order.first < 0 || order.count < 1) return false;
  segment->first = order.first;
  segment->count = order.count;
  *path = link->folder + "/" + SegmentName(order.index, link->extension);
  return true;
}

void jobs::ReportFrames(const JobLink& link, std::int64_t frames) {
  const Report report = {link.job, 0, frames};
  WriteAll(kReportFd, &report, sizeof report);
}

void jobs::ReportSegmentDone(const JobLink& link) {
  const Report report = {link.job, 1, 0};
  WriteAll(kReportFd, &report, sizeof report);
}

int jobs::JobsFor(const Options& options, std::int64_t outputs, std::string* note) {
  const int processors = Processors();
  int count = options.jobs;
  if (count == 0) count = static_cast<double>(outputs) / options.fps > kDefaultJobsAfterSeconds ? processors : 1;
  if (count > processors) {
    // Each job runs the whole show up to its part: more jobs than processors only share them.
    if (note)
      *note = "--jobs " + std::to_string(count) + ": at most " + std::to_string(processors) + " jobs, one for each processor " +
              "this render may use (more would share them and render slower)";
    count = processors;
  }
  for (const KeyPress& p : options.presses)
    if (p.virtual_key == plat::kVkEscape) return 1;  // the show may stop before a segment starts
  return static_cast<int>(std::clamp<std::int64_t>(outputs / kMinSegmentFrames, 1, count));
}

double jobs::RunUpCost(int height) {
  // Measured: an undrawn Render with its sound analysis takes about 0.45 ms;
  // a frame drawn and encoded about 15 ms at 480 rows and 47 ms at 1080.
  const double pixels = static_cast<double>(PictureWidthFor(height)) * height;
  const double drawn_ms = 9.2 + 37.8 * pixels / (1440.0 * 1080.0);
  return 0.45 / drawn_ms;
}

jobs::Plan jobs::PlanSegments(std::int64_t outputs, std::int64_t skipped, int step, int count, double run_up_cost) {
  // Job i starting at output frame s costs run_up_cost for each Render
  // before it and 1 for each of its own frames (run_up_cost more for each
  // Render between two written ones). The smallest time in which `count`
  // jobs so balanced cover every frame, by bisection.
  const double frame_cost = 1.0 + run_up_cost * (step - 1);
  const auto lengths = [&](double t, std::vector<Segment>* out) {
    std::int64_t start = 0;
    for (int i = 0; i < count && start < outputs; ++i) {
      const double run_up = run_up_cost * static_cast<double>(skipped + start * step);
      const auto length =
          std::min<std::int64_t>(outputs - start, std::max<std::int64_t>(1, std::llround((t - run_up) / frame_cost)));
      if (out) out->push_back({start, length});
      start += length;
    }
    return start;
  };
  double low = 0.0, high = run_up_cost * static_cast<double>(skipped + outputs * step) + frame_cost * outputs;
  for (int i = 0; i < 60; ++i) {
    const double mid = (low + high) / 2;
    (lengths(mid, nullptr) >= outputs ? high : low) = mid;
  }
  std::vector<Segment> ranges;
  lengths(high, &ranges);
  ranges.back().count = outputs - ranges.back().first;  // every frame, whatever the rounding
  Plan plan;
  for (std::size_t j = 0; j < ranges.size(); ++j) {
    const std::int64_t pieces =
        std::clamp<std::int64_t>(ranges[j].count / kMinSegmentFrames, 1, kPiecesPerJob);
    for (std::int64_t p = 0; p < pieces; ++p) {
      const std::int64_t from = ranges[j].first + ranges[j].count * p / pieces;
      const std::int64_t to = ranges[j].first + ranges[j].count * (p + 1) / pieces;
      plan.pieces.push_back({from, to - from});
      plan.owner.push_back(static_cast<int>(j));
    }
  }
  return plan;
}

int jobs::PieceToTake(const Plan& plan, const std::vector<bool>& taken, int job, std::int64_t at) {
  // Its own first, in order.
  for (std::size_t i = 0; i < plan.pieces.size(); ++i)
    if (plan.owner[i] == job && !taken[i]) return static_cast<int>(i);
  std::vector<std::int64_t> left;
  for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
    const auto owner = static_cast<std::size_t>(plan.owner[i]);
    if (left.size() <= owner) left.resize(owner + 1, 0);
    if (!taken[i]) left[owner] += plan.pieces[i].count;
  }
  int best = -1;
  std::int64_t most = 0;
  for (std::size_t i = plan.pieces.size(); i-- > 0;) {
    if (taken[i] || plan.pieces[i].first < at) continue;
    const std::int64_t owner_left = left[static_cast<std::size_t>(plan.owner[i])];
    // The last piece left of its owner, which goes on with the ones before it.
    bool last = true;
    for (std::size_t k = i + 1; k < plan.pieces.size(); ++k) last = last && (taken[k] || plan.owner[k] != plan.owner[i]);
    if (!last) continue;
    if (owner_left > most) {
      most = owner_left;
      best = static_cast<int>(i);
    }
  }
  return best;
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
  std::string work;
  if (!PrepareOutput(&place, options.output, &error) || !MakeJobsFolder(&place, &work, &error)) {
    PrintError(options.output + ": " + error);
    RemoveTemporaryOutput(&place);
    return kExitUsage;
  }
  const OutputFormat& format = *place.format;
  const auto fail = [&](int status) {
    RemoveTree(work);
    RemoveTemporaryOutput(&place);
    return status;
  };

  const std::string program = ProgramPath();
  const Plan plan = PlanSegments(outputs, skipped, step, count, RunUpCost(options.height));
  int jobs_count = 0;
  for (int owner : plan.owner) jobs_count = std::max(jobs_count, owner + 1);
  std::vector<bool> taken(plan.pieces.size(), false);
  // Each job's share of the processors, for GL's threads and x264's alike.
  const int threads = std::max(1, Processors() / jobs_count);
  const std::string extension = mp4 ? format.extension : "";
  int reports[2];
  if (::pipe2(reports, O_CLOEXEC) != 0) {
    PrintError(std::string("cannot start the jobs: ") + std::strerror(errno));
    return fail(kExitFatal);
  }
  // The demo synthesised once for all the jobs and the music.
  const int shared_sound = options.source == SourceKind::kDemo ? MakeSharedDemo() : -1;
  if (shared_sound >= 0 && music) UseSharedDemo(music, shared_sound);
  std::vector<Job> jobs(static_cast<std::size_t>(jobs_count));
  int status = kExitSuccess;
  for (int j = 0; j < jobs_count && status == kExitSuccess; ++j) {
    Job& job = jobs[static_cast<std::size_t>(j)];
    int orders[2], errors[2];
    if (::pipe2(orders, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) {
      PrintError(std::string("cannot start the jobs: ") + std::strerror(errno));
      status = kExitFatal;
      break;
    }
    std::vector<std::string> env;
    if (!std::getenv("LP_NUM_THREADS")) env.push_back("LP_NUM_THREADS=" + std::to_string(threads));
    SpawnSetup setup;
    setup.dups = {{orders[0], kOrdersFd}, {reports[1], kReportFd}, {errors[1], STDERR_FILENO}};
    if (shared_sound >= 0) setup.dups.push_back({shared_sound, kSoundFd});
    job.pid = Spawn(program, JobArguments(argv), env, setup, &error);
    ::close(orders[0]);
    ::close(errors[1]);
    job.orders = orders[1];
    job.stderr_fd = errors[0];
    ::fcntl(job.stderr_fd, F_SETFL, ::fcntl(job.stderr_fd, F_GETFL) | O_NONBLOCK);
    const OrdersHeader header = {static_cast<std::int32_t>(::getpid()), j, threads, shared_sound >= 0,
                                 static_cast<std::uint32_t>(work.size()), static_cast<std::uint32_t>(extension.size())};
    const int first = PieceToTake(plan, taken, j, 0);
    if (job.pid < 0) {
      PrintError(error);
      status = kExitFatal;
    } else if (first >= 0) {
      taken[static_cast<std::size_t>(first)] = true;
      WriteAll(job.orders, &header, sizeof header);
      WriteAll(job.orders, work.data(), work.size());
      WriteAll(job.orders, extension.data(), extension.size());
      SendOrder(&job, first, plan.pieces[static_cast<std::size_t>(first)]);
    }
  }
  ::close(reports[1]);
  if (shared_sound >= 0) ::close(shared_sound);
  ::fcntl(reports[0], F_SETFL, ::fcntl(reports[0], F_GETFL) | O_NONBLOCK);

  // The music while the jobs render.
  MusicFeed feed;
  if (status == kExitSuccess && mp4 && format.music && music && music_frames > 0) {
    feed.reader = music;
    feed.left = music_frames;
    if (!StartMusic(ffmpeg, format, work, &feed, &error)) {
      PrintError(options.output + ": " + error);
      status = kExitFatal;
    }
  }

  Progress progress;
  StartProgress(&progress, static_cast<long>(outputs), options.quiet);
  UpdateProgress(&progress, 0);
  std::set<std::string> seen_lines;
  long done = 0;
  std::size_t live = 0;
  for (const Job& job : jobs) live += job.pid > 0;
  bool stopped = false;
  int report_fd = reports[0];
  const auto stop_all = [&] {
    if (stopped) return;
    stopped = true;
    for (const Job& job : jobs)
      if (job.pid > 0) ::kill(job.pid, SIGTERM);
    if (feed.pid > 0) ::kill(feed.pid, SIGTERM);
    if (feed.fd >= 0) ::close(feed.fd);
    feed.fd = -1;
  };
  if (status != kExitSuccess) stop_all();
  while (live > 0 || feed.pid > 0 || report_fd >= 0) {
    // A signal to us is passed on to the jobs and the music's ffmpeg.
    if (interrupted) {
      if (status == kExitSuccess) status = kExitInterrupted;
      stop_all();
    }
    std::vector<pollfd> fds;
    if (report_fd >= 0) fds.push_back({report_fd, POLLIN, 0});
    if (feed.fd >= 0) fds.push_back({feed.fd, POLLOUT, 0});
    for (const Job& job : jobs)
      if (job.stderr_fd >= 0) fds.push_back({job.stderr_fd, POLLIN, 0});
    if (!fds.empty() && ::poll(fds.data(), fds.size(), kPollMs) < 0 && errno != EINTR) break;
    for (Job& job : jobs)
      if (job.stderr_fd >= 0) PassLines(&job, &seen_lines, &progress);
    FeedMusic(&feed);
    for (Report r; report_fd >= 0;) {
      const ssize_t n = ::read(report_fd, &r, sizeof r);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      if (n != sizeof r) {
        ::close(report_fd);
        report_fd = -1;
        break;
      }
      if (r.job < 0 || r.job >= jobs_count) continue;
      Job& job = jobs[static_cast<std::size_t>(r.job)];
      if (!r.done) {
        done += static_cast<long>(r.frames);
        continue;
      }
      const int next = stopped ? -1 : PieceToTake(plan, taken, r.job, job.at);
      if (next >= 0) taken[static_cast<std::size_t>(next)] = true;
      SendOrder(&job, next, next >= 0 ? plan.pieces[static_cast<std::size_t>(next)] : Segment{});
    }
    for (;;) {
      int wait_status = 0;
      const pid_t pid = ::waitpid(-1, &wait_status, WNOHANG);
      if (pid <= 0) break;
      if (pid == feed.pid) {
        feed.pid = -1;
        if (feed.fd >= 0) ::close(feed.fd);
        feed.fd = -1;
        if ((StatusOf(wait_status) != kExitSuccess || feed.left > 0) && status == kExitSuccess) {
          EndProgressLine(&progress);
          PrintError(options.output + ": ffmpeg could not encode the music");
          status = kExitFatal;
          stop_all();
        }
        continue;
      }
      const auto it = std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.pid == pid; });
      if (it == jobs.end()) continue;
      it->pid = -1;
      ::close(it->orders);
      --live;
      const int job = StatusOf(wait_status);
      if (WIFSIGNALED(wait_status) && status == kExitSuccess && !interrupted) {
        EndProgressLine(&progress);
        PrintError("job " + std::to_string(it - jobs.begin() + 1) + " of the render ended by signal " +
                   std::to_string(WTERMSIG(wait_status)));
      }
      if (job != kExitSuccess && status == kExitSuccess) {
        status = interrupted ? kExitInterrupted : job;
        stop_all();
      }
    }
    if (status == kExitSuccess) UpdateProgress(&progress, done);
  }
  for (Job& job : jobs)
    if (job.stderr_fd >= 0) {
      ::fcntl(job.stderr_fd, F_SETFL, ::fcntl(job.stderr_fd, F_GETFL) & ~O_NONBLOCK);
      while (job.stderr_fd >= 0) PassLines(&job, &seen_lines, &progress);
    }
  if (report_fd >= 0) ::close(report_fd);
  if (status == kExitSuccess && interrupted) status = kExitInterrupted;
  if (status == kExitSuccess && std::find(taken.begin(), taken.end(), false) != taken.end()) {
    PrintError("the jobs ended before every frame was rendered");
    status = kExitFatal;
  }
  if (status != kExitSuccess) {
    EndProgressLine(&progress);
    if (status == kExitInterrupted) std::fprintf(stderr, "glimmerax: interrupted; nothing written\n");
    return fail(status);
  }

  if (mp4) {
    // The segments joined as they are, each starting on its key frame, and
    // the music beside them; ffmpeg works in our folder, on our names only.
    std::FILE* f = std::fopen((work + "/segments.txt").c_str(), "w");
    const std::string text = ConcatList(plan.pieces, extension, options.fps);
    const bool listed = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) f = nullptr;
    if (!listed || !f) {
      EndProgressLine(&progress);
      PrintError(options.output + ": cannot be written: " + std::strerror(errno));
      return fail(kExitUsage);
    }
    // -nostdin: in a process group of its own, a terminal on its input would stop it.
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
                                     "-f", "concat", "-safe", "0", "-i", "file:segments.txt"};
    if (format.music && music && music_frames > 0)
      args.insert(args.end(), {"-i", std::string("file:music") + format.extension, "-map", "0:v:0", "-map", "1:a:0"});
    args.insert(args.end(), {"-c", "copy"});
    if (std::string(format.container) == "mp4") args.insert(args.end(), {"-movflags", "+faststart"});
    const std::string joined = place.temp.substr(place.temp.rfind('/') + 1);
    args.insert(args.end(), {"-f", format.container, "file:" + joined});
    // ffmpeg's lines kept back in memory (the disk may be full), to be told as ours.
    int log[2] = {-1, -1};
    SpawnSetup setup;
    setup.folder = work;
    setup.own_group = true;
    if (::pipe2(log, O_CLOEXEC) == 0) setup.dups = {{log[1], STDERR_FILENO}};
    const pid_t pid = Spawn(ffmpeg, args, {}, setup, &error);
    if (log[1] >= 0) ::close(log[1]);
    std::string said;
    for (char chunk[1024]; log[0] >= 0;) {
      const ssize_t n = ::read(log[0], chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      said.append(chunk, static_cast<std::size_t>(n));
    }
    if (log[0] >= 0) ::close(log[0]);
    const int joined_status = pid < 0 ? kExitFatal : WaitFor(pid);
    if (joined_status != kExitSuccess || interrupted) {
      EndProgressLine(&progress);
      if (interrupted) {
        std::fprintf(stderr, "glimmerax: interrupted; nothing written\n");
        return fail(kExitInterrupted);
      }
      // ffmpeg's reason as a one-process render gives it: one line, about the user's output.
      std::string reason;
      if (said.find("No space left on device") != std::string::npos) reason = std::strerror(ENOSPC);
      if (said.find("Disk quota exceeded") != std::string::npos) reason = std::strerror(EDQUOT);
      PrintError(options.output + ": " + (pid < 0            ? error
                                          : !reason.empty() ? "cannot be written: " + reason
                                                            : std::string("ffmpeg could not join the segments")));
      return fail(reason.empty() ? kExitFatal : kExitUsage);
    }
  } else {
    // Each job's frames renamed into the one folder, numbered from the show's first.
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
      const std::string part = work + "/" + SegmentName(static_cast<std::int64_t>(i), "");
      for (std::int64_t n = 0; n < plan.pieces[i].count; ++n) {
        const std::string from = part + "/" + PngFrameName(static_cast<long>(n));
        const std::string to = work + "/" + PngFrameName(static_cast<long>(plan.pieces[i].first + n));
        if (std::rename(from.c_str(), to.c_str()) != 0) {
          EndProgressLine(&progress);
          PrintError(options.output + ": cannot be written: " + std::strerror(errno));
          return fail(kExitUsage);
        }
      }
      RemoveTree(part);
    }
    ::unlink((work + "/" + kRenderMarker).c_str());
  }
  if (!PlaceOutput(&place, static_cast<long>(outputs), options.width, options.height, &error)) {
    EndProgressLine(&progress);
    PrintError(options.output + ": " + error);
    return fail(kExitUsage);
  }
  if (mp4) RemoveTree(work);
  FinishProgress(&progress, done);
  return kExitSuccess;
}
