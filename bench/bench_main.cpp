// The benchmarks' main: Google Benchmark with a memory manager that counts
// every heap allocation (malloc and operator new alike) while it records.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "alloc_count.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {

// Buffers up to 32 MB come from the heap and stay there when freed.
constexpr int kMmapThresholdBytes = 32 << 20;
constexpr int kTrimThresholdBytes = 256 << 20;

std::atomic<bool> g_recording{false};
std::atomic<std::int64_t> g_allocs{0};
std::atomic<std::int64_t> g_total{0};
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};
std::atomic<bool> g_counting{false};
std::atomic<std::int64_t> g_counted{0};

void Note(void* p) {
  if (p && g_counting.load(std::memory_order_relaxed)) g_counted.fetch_add(1, std::memory_order_relaxed);
  if (!p || !g_recording.load(std::memory_order_relaxed)) return;
  const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  g_total.fetch_add(size, std::memory_order_relaxed);
  const std::int64_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

void Unnote(void* p) {
  if (!p || !g_recording.load(std::memory_order_relaxed)) return;
  g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

class CountingMemoryManager : public benchmark::MemoryManager {
 public:
  void Start() override {
    g_allocs = 0;
    g_total = 0;
    g_live = 0;
    g_peak = 0;
    g_recording = true;
  }
  void Stop(Result* result) override {
    g_recording = false;
    result->num_allocs = g_allocs;
    result->max_bytes_used = g_peak;
    result->total_allocated_bytes = g_total;
    result->net_heap_growth = g_live;
  }
  void Stop(Result& result) override { Stop(&result); }
};

}  // namespace

void benchalloc::StartCounting() {
  g_counted = 0;
  g_counting = true;
}

std::int64_t benchalloc::StopCounting() {
  g_counting = false;
  return g_counted;
}

// The program's allocator: glibc's, counted.
extern "C" {
void* malloc(std::size_t size) {
  void* p = __libc_malloc(size);
  Note(p);
  return p;
}
void* calloc(std::size_t count, std::size_t size) {
  void* p = __libc_calloc(count, size);
  Note(p);
  return p;
}
void* realloc(void* old, std::size_t size) {
  Unnote(old);
  void* p = __libc_realloc(old, size);
  Note(p ? p : (size ? old : nullptr));
  return p;
}
void free(void* p) {
  Unnote(p);
  __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) {
  void* p = __libc_memalign(alignment, size);
  Note(p);
  return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

int main(int argc, char** argv) {
  // Fixed thresholds: glibc otherwise raises its mmap threshold after the
  // first large free, so whether a fresh multi-megabyte buffer page-faults
  // (and how fast a reader seems) would depend on which benchmarks ran before.
  mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
  mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
  static CountingMemoryManager memory;
  benchmark::RegisterMemoryManager(&memory);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::RegisterMemoryManager(nullptr);
  benchmark::Shutdown();
  return 0;
}
