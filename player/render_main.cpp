// glimmerax-render: the headless half of the player, run by `glimmerax
// render`. It hosts the plug-in on the offscreen backend (OSMesa) with a
// virtual clock: each Render advances the clock by 1000/60 ms and consumes
// 1/60 s of the music, so the same input gives the same frames, as fast as
// the machine can draw them. Frames go to a PNG folder or to ffmpeg.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis.h"
#include "host.h"
#include "jobs.h"
#include "trace.h"
#include "options.h"
#include "presses.h"
#include "platform/offscreen/offscreen.h"
#include "platform/platform.h"
#include "progress.h"
#include "shell/plugin.h"
#include "shell/settings.h"
#include "video_out.h"

static constexpr int kRendersPerSecond = 60;  // the virtual clock's rate of Render calls
// The analysis starts this many frames before --start, so that its filter has settled.
static constexpr std::int64_t kAnalyserWarmupFrames = 8192;

static std::atomic<bool> g_interrupted{false};

static void OnSignal(int) { g_interrupted = true; }

static void InstallSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // A closed terminal or a dropped ssh session (SIGHUP) ends the render as Ctrl+C does.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);  // a dead ffmpeg shows as a failed write
}

// The virtual clock before Render number `r` of the run. It starts a second
// after 0, as a system clock reads some time after boot: world setup makes
// its clock reading the first stanza's time, and a time of 0 stops the
// director, which would leave the whole show on the Ninja's view.
static constexpr std::uint32_t kClockStartMs = 1000;
static std::uint32_t ClockAt(std::int64_t r) {
  return kClockStartMs + static_cast<std::uint32_t>(r * 1000 / kRendersPerSecond);
}

// What a run renders: Render calls from a start frame of the sound, and which are kept.
struct RenderPlan {
  std::int64_t first = 0;    // the sound's frame at the start
  std::int64_t skipped = 0;  // Render calls of --from, drawn but not written
  std::int64_t renders = 0;  // Render calls, the skipped included
  int step = 1;              // every `step`th Render is an output frame
  std::int64_t outputs = 0;  // output frames
  std::int64_t music_frames = 0;
};

// The run's length from --start, --from, --seconds and --fps; false with the reason.
static bool PlanRun(const Options& options, const SoundReader& sound, RenderPlan* plan, std::string* error) {
  plan->first = std::llround(options.start * sound.rate);
  if (plan->first >= sound.frames) {
    char text[160];
    std::snprintf(text, sizeof text, "--start %g: past the end of the sound (%.1f s long)", options.start,
                  static_cast<double>(sound.frames) / sound.rate);
    *error = text;
    return false;
  }
  // Every Render consumes 1/60 s; the run ends with the sound (unless it loops) or at --seconds.
  const std::int64_t asked = static_cast<std::int64_t>(options.seconds * kRendersPerSecond + 1e-6);
  const std::int64_t available = (sound.frames - plan->first) * kRendersPerSecond / sound.rate;
  if (!sound.loop && available < 1) {
    char text[160];
    if (plan->first == 0)  // the whole sound is shorter than a frame
      std::snprintf(text, sizeof text, ": less than one frame of sound (%.3f s long; a frame is 1/60 s)",
                    static_cast<double>(sound.frames) / sound.rate);
    else
      std::snprintf(text, sizeof text, "--start %g: less than one frame of sound from there to the end (%.1f s long)",
                    options.start, static_cast<double>(sound.frames) / sound.rate);
    *error = (plan->first == 0 ? options.file : std::string()) + text;
    return false;
  }
  plan->skipped = std::llround(options.from * kRendersPerSecond);
  if (!sound.loop && plan->skipped >= available) {
    char text[160];
    std::snprintf(text, sizeof text, "--from %g: past the end of the sound (%.1f s from --start; --loop goes on)",
                  options.from, static_cast<double>(available) / kRendersPerSecond);
    *error = text;
    return false;
  }
  plan->renders = options.seconds < 0.0 ? available
                  : sound.loop          ? plan->skipped + asked
                                        : std::min(available, plan->skipped + asked);
  if (plan->renders < 1) {
    char text[160];
    std::snprintf(text, sizeof text, "--start %g: less than one frame of sound from there to the end", options.start);
    *error = text;
    return false;
  }
  plan->step = kRendersPerSecond / options.fps;  // 1, or 2 for --fps 30
  plan->outputs = (plan->renders - plan->skipped + plan->step - 1) / plan->step;
  plan->music_frames = (plan->renders - plan->skipped) * sound.rate / kRendersPerSecond;
  return true;
}

// The sound's frame where the written part of the run begins.
static std::int64_t WrittenMusicStart(const RenderPlan& plan, const SoundReader& sound) {
  const std::int64_t at = plan.first + plan.skipped * sound.rate / kRendersPerSecond;
  return sound.loop && sound.frames > 0 ? at % sound.frames : at;
}

// How a run of Render calls went.
struct RunResult {
  int status = kExitSuccess;
  std::int64_t written = 0;      // output frames
  std::int64_t renders = 0;      // Render calls that drew, the skipped included
  bool ended_by_plugin = false;  // the plug-in quit (Esc, its window closed) before the planned end
};

// The show as far as it has run: the analysis, the keys, the next Render
// call, and the trace it writes (none when null).
struct ShowState {
  SoundAnalyser analyser;
  PressSchedule presses;
  std::int64_t next = 0;
  TraceFile* trace = nullptr;
  struct {
    unsigned char spectrum[2][kSoundBytes];
    unsigned char waveform[2][kSoundBytes];
  } sound;
};

static void StartShow(const Options& options, ShowState* show) {
  InitAnalyser(&show->analyser);
  SetBeatScale(&show->analyser, options.beat, kRendersPerSecond);
  show->presses = SchedulePresses(options.presses);
  show->next = 0;
}

// The frames of the run into `out`, from where the show stands; a job
// reports each frame written through `link`.
static RunResult RenderFrames(const Options& options, const RenderPlan& plan, ShowState* show, SoundFeed* feed,
                              VisModule* module, VideoOutput* out, Progress* progress, const jobs::JobLink* link) {
  RunResult result;
  const int rate = feed->reader.rate;
  std::string error;
  const auto analyse = [&](std::int64_t r) {
    FeedAnalyserTo(&show->analyser, feed, plan.first + (r + 1) * rate / kRendersPerSecond);
    ComputeSoundData(&show->analyser, show->sound.spectrum, show->sound.waveform);
  };
  // A frame that is not written is run without drawing, unless a key keeps
  // the picture from one frame to the next.
  const bool picture_carries = !jobs::FreshPictureUntil(options.presses, static_cast<double>(plan.renders) / kRendersPerSecond);
  for (std::int64_t r = show->next; r < plan.renders; ++r) {
    if (plat::offscreen::QuitRequested()) {
      result.ended_by_plugin = true;
      break;
    }
    if (g_interrupted) {
      result.status = kExitInterrupted;
      return result;
    }
    jobs::SetDrawing(picture_carries || (r >= plan.skipped && (r - plan.skipped) % plan.step == 0));
    plat::offscreen::SetClock(ClockAt(r));
    if (r == 0) analyse(0);
    std::memcpy(module->spectrum_data, show->sound.spectrum, sizeof show->sound.spectrum);
    std::memcpy(module->waveform_data, show->sound.waveform, sizeof show->sound.waveform);
    // Keys reach the window between two Render calls, as from the host's pump.
    DeliverDuePresses(&show->presses, static_cast<double>(r) / kRendersPerSecond, plat::offscreen::InjectKey);
    const std::uint64_t before = plat::offscreen::FrameCount();
    NoteBeforeRender(show->trace);
    module->render(module);
    if (plat::offscreen::FrameCount() == before) break;  // nothing drawn: the plug-in has stopped
    TraceFrame(show->trace, static_cast<double>(r) / kRendersPerSecond, module);
    show->next = r + 1;
    result.renders = r + 1;
    // The next frame's sound while GL's threads finish this frame's picture.
    analyse(r + 1);
    if (r < plan.skipped) {  // --from: the show runs on, nothing is written
      UpdateProgress(progress, static_cast<long>((r + 1) / plan.step));
      continue;
    }
    if ((r - plan.skipped) % plan.step != 0) continue;
    const int picture_width = PictureWidthFor(options.height);
    if (plat::offscreen::PictureWidth() != picture_width || plat::offscreen::PictureHeight() != options.height) {
      EndProgressLine(progress);
      PrintError("the plug-in drew a frame of " + std::to_string(plat::offscreen::PictureWidth()) + " x " +
                 std::to_string(plat::offscreen::PictureHeight()) + " pixels, not " + std::to_string(picture_width) +
                 " x " + std::to_string(options.height));
      result.status = kExitFatal;
      return result;
    }
    VideoFrameSlot slot;
    if (!BeginVideoFrame(out, &slot, &error)) {
      EndProgressLine(progress);
      PrintError(options.output + ": " + error);
      result.status = kExitUsage;
      return result;
    }
    // The one copy of the frame: from GL straight into the frame that is written.
    const bool read = plat::offscreen::ReadFrameBgr(slot.picture, slot.row_bytes);
    EndVideoFrame(out);
    if (!read) {
      EndProgressLine(progress);
      PrintError("the plug-in's frame could not be read");
      result.status = kExitFatal;
      return result;
    }
    ++result.written;
    if (link) jobs::ReportFrames(*link, 1);
    UpdateProgress(progress, static_cast<long>(plan.skipped / plan.step + result.written));
  }
  return result;
}

// The readers of the run: the analysis's from a little before the start, and
// for an MP4 the music's from the start. False with the reason.
static bool OpenSound(const Options& options, bool with_music, SoundFeed* feed, SoundReader* music,
                      RenderPlan* plan, std::string* error) {
  if (!OpenSource(options, &feed->reader, error) || !PlanRun(options, feed->reader, plan, error)) return false;
  feed->next = std::max<std::int64_t>(0, plan->first - kAnalyserWarmupFrames);
  if (!SeekSound(&feed->reader, feed->next, error)) {
    *error = options.file + ": " + *error;
    return false;
  }
  const OutputFormat* format = OutputFormatOf(options.output);
  if (!with_music || !format || !format->music) return true;
  if (!OpenSource(options, music, error)) return false;
  if (!SeekSound(music, WrittenMusicStart(*plan, *music), error)) {
    *error = options.file + ": " + *error;
    return false;
  }
  return true;
}

// The run's exit status: its own, or a fault of the plug-in's that it shows
// (a fatal report, frames it stopped drawing, an end before anything was
// written), with the line that tells it in `message`.
static int JudgeRun(const RenderPlan& plan, const RunResult& run, std::string* message) {
  if (run.status != kExitSuccess) return run.status;
  if (FatalReported()) return kExitFatal;
  if (run.written < plan.outputs && !run.ended_by_plugin) {
    *message = "the plug-in stopped drawing after " + std::to_string(run.written) + " frames";
    return kExitFatal;
  }
  if (run.written == 0) {
    char text[160];
    std::snprintf(text, sizeof text, "the plug-in ended the show at %.2f s, before the first frame to write; nothing written",
                  static_cast<double>(run.renders) / kRendersPerSecond);
    *message = text;
    return kExitFatal;
  }
  return kExitSuccess;
}

// The summary line: what was written, and when the show is shorter than
// asked, why: the plug-in ended it (where), or the sound ended before
// --seconds. Printed even with -q when it is shorter.
static void PrintSummary(const Options& options, const RunResult& run, std::chrono::steady_clock::time_point started) {
  const double seconds = static_cast<double>(run.renders) / kRendersPerSecond;
  const double asked = options.from + options.seconds;
  const bool sound_ended = !run.ended_by_plugin && options.seconds >= 0.0 && seconds + 0.5 / kRendersPerSecond < asked;
  if (options.quiet && !run.ended_by_plugin && !sound_ended) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char ended[160] = "";
  if (run.ended_by_plugin)
    std::snprintf(ended, sizeof ended, ", ended by the plug-in at %.2f s", seconds);
  else if (sound_ended)
    std::snprintf(ended, sizeof ended, ", the end of the sound (--seconds asked for %.2f s; --loop goes on)", asked);
  std::fprintf(stderr, "glimmerax: wrote %s: %lld frames, %.2f s of show in %.1f s (%.1f times real time)%s\n",
               options.output.c_str(), static_cast<long long>(run.written), seconds, elapsed,
               elapsed > 0 ? seconds / elapsed : 0.0, ended);
}

// A job's part of the run: its segment of the output frames.
static void TakeSegment(const jobs::Segment& segment, RenderPlan* plan) {
  plan->skipped += segment.first * plan->step;
  plan->outputs = segment.count;
  plan->renders = std::min(plan->renders, plan->skipped + (segment.count - 1) * plan->step + 1);
  plan->music_frames = 0;
}

// The plug-in on the offscreen backend, its picture `options.height` rows
// high; null when it does not start.
static VisModule* StartPlugin(const Options& options, const SoundFeed& feed) {
  plat::offscreen::Options backend;
  backend.keep_frames = false;  // frames are read straight into the output
  backend.picture_width = PictureWidthFor(options.height);
  backend.picture_height = options.height;
  plat::offscreen::Install(backend);
  plat::SetPlatform(&HostServices(plat::offscreen::Services(), false));
  plat::offscreen::SetClock(ClockAt(0));
  VisModule* module = HostModule(feed.reader.rate, feed.reader.channels);
  if (!module) PrintError("the plug-in offers no module");
  if (!module || module->init(module) != 0) return nullptr;
  return module;
}

// A job: the segments it is given, one after the other, in one run of the show.
static int RenderJob(const Options& options, const RenderPlan& whole, SoundFeed* feed, jobs::JobLink* link) {
  SetEncoderThreads(link->threads);
  if (link->shared_sound) {
    UseSharedDemo(&feed->reader, jobs::kSoundFd);
    ::close(jobs::kSoundFd);
  }
  VisModule* module = StartPlugin(options, *feed);
  if (!module) return kExitFatal;
  ShowState show;
  StartShow(options, &show);
  Progress progress;
  StartProgress(&progress, 0, true);
  int status = kExitSuccess;
  jobs::Segment segment;
  std::string path, error;
  while (status == kExitSuccess && jobs::NextSegment(link, &segment, &path)) {
    RenderPlan plan = whole;
    TakeSegment(segment, &plan);
    VideoOutput out;
    if (!OpenVideoOutput(&out, path, options.width, options.height, PictureWidthFor(options.height), options.fps,
                         nullptr, 0, &error)) {
      PrintError(options.output + ": " + error);
      status = kExitUsage;
      break;
    }
    const RunResult run = RenderFrames(options, plan, &show, feed, module, &out, &progress, link);
    std::string message;
    status = JudgeRun(plan, run, &message);
    if (status != kExitSuccess) {
      if (!message.empty()) PrintError(message);
      AbandonVideoOutput(&out);
    } else if (!FinishVideoOutput(&out, &error)) {
      PrintError(options.output + ": " + error);
      status = kExitUsage;
    } else {
      jobs::ReportSegmentDone(*link);
    }
  }
  module->quit(module);
  return status;
}

static int Render(const Options& options, const std::vector<std::string>& argv, jobs::JobLink* link) {
  std::string error;
  if (!SetupRoot(options.root, &error)) {
    PrintError(error);
    return kExitUsage;
  }
  SoundFeed feed;
  SoundReader music;
  RenderPlan plan;
  if (!OpenSound(options, !link, &feed, &music, &plan, &error)) {
    PrintError(error);
    return kExitUsage;
  }
  if (link) return RenderJob(options, plan, &feed, link);
  std::string note;
  // A render with a trace runs in one process, which writes the whole trace.
  if (const int count = options.trace.empty() ? jobs::JobsFor(options, plan.outputs, &note) : 1; count > 1) {
    if (!note.empty() && !options.quiet) PrintError(note);
    const auto started = std::chrono::steady_clock::now();
    const int status = jobs::RenderInJobs(options, count, plan.outputs, plan.skipped, plan.step,
                                          music.rate > 0 ? &music : nullptr, plan.music_frames, argv, g_interrupted);
    if (status == kExitSuccess) {
      RunResult run;
      run.written = plan.outputs;
      run.renders = plan.renders;
      PrintSummary(options, run, started);
    }
    return status;
  }
  VideoOutput out;
  // The plug-in draws its 640 x 480 window's picture into a GL buffer of
  // the size asked for; its projection depends only on the aspect, 4:3.
  const int picture_width = PictureWidthFor(options.height);
  if (!OpenVideoOutput(&out, options.output, options.width, options.height, picture_width, options.fps,
                       music.rate > 0 ? &music : nullptr, plan.music_frames, &error)) {
    PrintError(options.output + ": " + error);
    return kExitUsage;
  }
  VisModule* module = StartPlugin(options, feed);
  if (!module) {
    AbandonVideoOutput(&out);
    return kExitFatal;
  }
  TraceFile trace;
  if (!options.trace.empty() && !OpenTrace(options.trace, &trace, &error)) {
    module->quit(module);
    AbandonVideoOutput(&out);
    PrintError(error);
    return kExitUsage;
  }
  Progress progress;
  StartProgress(&progress, static_cast<long>(plan.skipped / plan.step + plan.outputs), options.quiet);
  const auto started = std::chrono::steady_clock::now();
  ShowState show;
  StartShow(options, &show);
  show.trace = &trace;
  const RunResult run = RenderFrames(options, plan, &show, &feed, module, &out, &progress, nullptr);
  module->quit(module);
  if (!CloseTrace(&trace, &error)) {
    EndProgressLine(&progress);
    PrintError(options.trace + ": " + error);
    AbandonVideoOutput(&out);
    return kExitUsage;
  }

  std::string message;
  const int status = JudgeRun(plan, run, &message);
  if (status != kExitSuccess) {
    EndProgressLine(&progress);
    if (!message.empty()) PrintError(message);
    AbandonVideoOutput(&out);
    if (status == kExitInterrupted) std::fprintf(stderr, "glimmerax: interrupted; nothing written\n");
    return status;
  }
  if (!FinishVideoOutput(&out, &error)) {
    PrintError(options.output + ": " + error);
    return kExitUsage;
  }
  FinishProgress(&progress, static_cast<long>(plan.skipped / plan.step + run.written));
  PrintSummary(options, run, started);
  return kExitSuccess;
}

int main(int argc, char** argv) {
  // A job of a split render: its orders come from the render that started it.
  jobs::JobLink link;
  const bool job = argc > 0 && jobs::IsJob(argv[0]);
  if (job && !jobs::JoinRender(&link)) return kExitFatal;
  // Run directly, the command word may be left out.
  std::vector<const char*> args(argv, argv + argc);
  if (argc < 2 || std::strcmp(argv[1], "render") != 0) args.insert(args.begin() + 1, "render");
  const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(args.size()), args.data());
  if (!parsed.ok) {
    PrintError(parsed.error + " (glimmerax --help shows the usage)");
    return kExitUsage;
  }
  switch (parsed.options.command) {
    case Command::kHelp:
      std::fputs(HelpText(), stdout);
      return kExitSuccess;
    case Command::kVersion:
      std::fputs(VersionText(), stdout);
      return kExitSuccess;
    case Command::kRender:
      InstallSignals();
      return Render(parsed.options, std::vector<std::string>(args.begin(), args.end()), job ? &link : nullptr);
    default:
      PrintError("glimmerax-render only renders");
      return kExitUsage;
  }
}
