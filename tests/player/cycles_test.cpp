// The plug-in started and stopped again and again in one process, as a host
// does that switches visualizations: every Init rebuilds the world and draws,
// and (under the sanitizers) nothing leaks and nothing is touched out of
// bounds. The values that outlive a run by design (the fade, the working
// level, the disco light's angle and colour cycle, the kinds' statics) make
// each run's frames differ from the run before; what must hold is that the
// same sequence of runs draws the same frames, run for run, in a second
// process. GLIMMERAX_CYCLES sets the number of runs (default 100),
// GLIMMERAX_ROOT the pack's folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.h"
#include "platform/offscreen/offscreen.h"
#include "platform/posix/posix.h"
#include "shell/plugin.h"

extern char** environ;

namespace {

constexpr int kDefaultCycles = 100;
constexpr int kFramesPerCycle = 12;
constexpr int kRendersPerSecond = 60;
constexpr int kSampleRate = 44100;
constexpr int kHashFd = 3;  // where a child process writes its hashes
constexpr char kChildVariable[] = "GLIMMERAX_CYCLES_CHILD";

int Cycles() {
  const char* env = std::getenv("GLIMMERAX_CYCLES");
  const int n = env ? std::atoi(env) : kDefaultCycles;
  return n > 1 ? n : 2;
}

// FNV-1a of a frame's pixels.
std::uint64_t Hash(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// One run: Init, frames at a fixed clock with a beat every fourth, Quit.
// The frames' hashes, or none when the run failed.
std::vector<std::uint64_t> OneRun(VisModule* module) {
  std::vector<std::uint64_t> hashes;
  plat::offscreen::ClearQuit();
  plat::offscreen::SetClock(0);
  if (module->init(module) != 0) return {};
  for (int f = 0; f < kFramesPerCycle; ++f) {
    plat::offscreen::SetClock(static_cast<std::uint32_t>(f * 1000 / kRendersPerSecond));
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 576; ++i) {
        module->spectrum_data[c][i] = static_cast<unsigned char>(f % 4 == 0 && i < 8 ? 200 : (i * 7 + f) & 63);
        module->waveform_data[c][i] = static_cast<unsigned char>((i * 3 + f * 5) & 255);
      }
    const std::uint64_t before = plat::offscreen::FrameCount();
    module->render(module);
    if (plat::offscreen::FrameCount() != before + 1) return {};
    hashes.push_back(Hash(plat::offscreen::LastFrame().rgba));
  }
  module->quit(module);
  return hashes;
}

// The child's part: `cycles` runs, every frame's hash to kHashFd, then the
// end through exit() so that LeakSanitizer checks the process.
[[noreturn]] void RunsOfAChild(int cycles) {
  plat::posix::SetRoot(std::getenv("GLIMMERAX_ROOT"));
  plat::offscreen::Install();
  VisModule* module = HostModule(kSampleRate, 2);
  bool ok = module != nullptr;
  for (int c = 0; ok && c < cycles; ++c) {
    const std::vector<std::uint64_t> run = OneRun(module);
    const ssize_t size = static_cast<ssize_t>(run.size() * sizeof(std::uint64_t));
    ok = run.size() == static_cast<std::size_t>(kFramesPerCycle) && run.front() != run.back() &&
         ::write(kHashFd, run.data(), static_cast<std::size_t>(size)) == size;
  }
  ok = ok && plat::offscreen::Boxes().empty() &&
       plat::offscreen::ContextsCreated() == plat::offscreen::ContextsDeleted();
  ::close(kHashFd);
  std::exit(ok ? 0 : 1);
}

// This program again, as a child doing the runs (a fresh process: the
// sanitizers do not take to a fork without exec). The hashes of every frame
// of every run, and the child's exit status.
std::vector<std::uint64_t> RunsInAChild(int* status) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kHashFd);
  ::setenv(kChildVariable, "1", 1);
  char program[] = "/proc/self/exe";
  char filter[] = "--gtest_filter=PluginCycles.*";
  char* argv[] = {program, filter, nullptr};
  pid_t child = -1;
  const int rc = posix_spawn(&child, program, &actions, nullptr, argv, environ);
  ::unsetenv(kChildVariable);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::vector<std::uint64_t> hashes;
  std::uint64_t h;
  while (rc == 0 && ::read(fds[0], &h, sizeof h) == static_cast<ssize_t>(sizeof h)) hashes.push_back(h);
  ::close(fds[0]);
  if (rc == 0) ::waitpid(child, status, 0);
  return hashes;
}

TEST(PluginCycles, EveryRunDrawsAndTheRunsRepeat) {
  const char* root = std::getenv("GLIMMERAX_ROOT");
  ASSERT_TRUE(root && *root) << "GLIMMERAX_ROOT names the pack's folder";
  const int cycles = Cycles();
  if (std::getenv(kChildVariable)) RunsOfAChild(cycles);
  int first_status = -1, second_status = -1;
  const std::vector<std::uint64_t> first = RunsInAChild(&first_status);
  const std::vector<std::uint64_t> second = RunsInAChild(&second_status);
  ASSERT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == 0)
      << "the runs failed, drew nothing, showed a box, kept a context or leaked (status " << first_status << ")";
  ASSERT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == 0) << "status " << second_status;
  ASSERT_EQ(first.size(), static_cast<std::size_t>(cycles * kFramesPerCycle));
  for (int c = 0; c < cycles; ++c)
    for (int f = 0; f < kFramesPerCycle; ++f) {
      const std::size_t i = static_cast<std::size_t>(c * kFramesPerCycle + f);
      ASSERT_EQ(first[i], second[i]) << "run " << c + 1 << ", frame " << f << " differs between two processes";
    }
}

}  // namespace
