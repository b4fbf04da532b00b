// Runs of the loaded library one after another, as a host that starts and
// stops the visualization: each Quit frees what its run allocated, and under
// the sanitizers nothing leaks.
#include <gtest/gtest.h>

#include <cstddef>

#include "fake_platform.h"
#include "frame/world.h"
#include "glrec.h"
#include "saved_globals.h"
#include "shell/plugin.h"
#include "world_art.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // GCC ships no header for it
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Bytes taken from the heap now; -1 where the runtime cannot tell.
long long HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
  return static_cast<long long>(mallinfo2().uordblks);
#else
  return -1;
#endif
}

// What the heap may still hold of a run besides the plug-in's.
constexpr long long kHostSlack = 16 * 1024;

// Forgets what the recorder and the fake platform noted of the run.
void ForgetRecords(fake::State& fake) {
  glrec::Reset();
  std::vector<std::string>().swap(fake.calls);
  std::vector<std::string>().swap(fake.opened_paths);
  std::vector<fake::WindowRequest>().swap(fake.windows_created);
  std::vector<fake::DisplayMode>().swap(fake.display_modes);
  std::vector<plat::PixelFormatRequest>().swap(fake.pixel_formats);
  std::vector<fake::ProfileRead>().swap(fake.profile_reads);
}

TEST(LifeTest, EachQuitFreesWhatItsRunAllocated) {
  support::SavedGlobals saved;
  fake::State& fake = world_art::FreshPlugin();
  VisModule* module = GetModule(0);
  ReturnToLoad();
  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE(run);
    ForgetRecords(fake);
    const long long before = HeapInUse();
    ASSERT_EQ(Init(module), 0);
    const long long running = HeapInUse();
    for (int frame = 0; frame < 40; ++frame) {
      fake.clock += 25;
      Render(module);
    }
    Quit(module);
    ForgetRecords(fake);
    const long long after = HeapInUse();
    if (before < 0) continue;
    EXPECT_GT(running - before, 4 * kHostSlack) << "the run builds its world";
    EXPECT_LE(after - before, kHostSlack) << "held after Quit: " << after - before << " bytes";
  }
  EXPECT_TRUE(fake.boxes.empty());
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
