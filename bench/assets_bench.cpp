// The asset readers against reference readers on the same files: Targa
// decoding against stb_image, MD2 loading against assimp's MD2 importer. Both
// sides open the same host paths through a platform that keeps no records,
// and each reference runs before the reader it is compared with, so that its
// heap is not the one the reader's loads have shaped.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb_image.h>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "asset_files.h"
#include "assets/md2.h"
#include "assets/tga.h"
#include "bench_platform.h"

namespace {

// The files, written once into a temporary root for the whole run.
struct Files {
  assetfiles::TempRoot root;
  Files() {
    for (int side : {256, 1024})
      for (int depth : {24, 32})
        for (bool rle : {false, true})
          root.Write(TGAName(side, depth, rle),
                     assetfiles::EncodeTGA(assetfiles::PatternImage(side, side, depth == 32), depth, rle));
    root.Write("figure.md2", assetfiles::EncodeMD2(assetfiles::FigureMD2(200, 20, 24)));
  }
  static std::string TGAName(int side, int depth, bool rle) {
    return std::string(rle ? "rle" : "raw") + std::to_string(depth) + "_" + std::to_string(side) + ".tga";
  }
};

// The files, with the benchmarks' platform installed (another benchmark may
// have installed its own meanwhile).
Files& TheFiles() {
  static Files files;
  benchplat::Install(files.root.Dir());
  return files;
}

// Minor page faults of the process so far: a fresh buffer that the kernel
// must map page by page shows here, whatever the machine's load.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void CountFaults(benchmark::State& state, long before) {
  state.counters["faults_per_load"] =
      benchmark::Counter(static_cast<double>(MinorFaults() - before), benchmark::Counter::kAvgIterations);
}

// Arguments: side, depth, run-length (0 or 1).
void TGAArguments(benchmark::internal::Benchmark* b) {
  for (int side : {256, 1024})
    for (int depth : {24, 32})
      for (int rle : {0, 1}) b->Args({side, depth, rle});
}

double SecondsPerIteration(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / static_cast<double>(state.iterations());
}

// This thread's processor time: what the decode itself costs, whatever else
// the machine runs.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The Targa decode timed against itself after an MD2 load (BM_LoadTGAAfterMD2Load):
// its file, and its processor time per decode in this process before any MD2 load.
constexpr int kOrderSide = 1024, kOrderDepth = 32, kOrderRle = 0;
constexpr double kOrderTolerance = 1.10;
double g_tga_alone_seconds = 0.0;

void BM_LoadTGA(benchmark::State& state) {
  const std::string name = Files::TGAName(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
  const std::string path = TheFiles().root.HostPath(name);
  const long faults = MinorFaults();
  const double start = ThreadSeconds();
  for (auto _ : state) {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    if (LoadTGA(path.c_str(), &pixels, &width, &height) != 1) state.SkipWithError("LoadTGA failed");
    benchmark::DoNotOptimize(pixels);
    delete[] pixels;
  }
  if (state.range(0) == kOrderSide && state.range(1) == kOrderDepth && state.range(2) == kOrderRle)
    g_tga_alone_seconds = (ThreadSeconds() - start) / static_cast<double>(state.iterations());
  CountFaults(state, faults);
  state.SetLabel(name);
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

void BM_StbImageTGA(benchmark::State& state) {
  const std::string name = Files::TGAName(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
  const std::string path = TheFiles().root.HostPath(name);
  const long faults = MinorFaults();
  for (auto _ : state) {
    int width = 0, height = 0, components = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &components, 4);
    if (!pixels) state.SkipWithError("stbi_load failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  CountFaults(state, faults);
  state.SetLabel(name);
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_StbImageTGA)->Apply(TGAArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTGA)->Apply(TGAArguments)->Unit(benchmark::kMicrosecond);

// 200 frames of 480 vertices and 912 triangles. CMD2 decodes every frame;
// assimp's importer reads the file and builds the mesh of one frame. The
// reader's runs report assimp_ratio: assimp's time over theirs, the median of
// assimp's runs so far against this run.
constexpr std::int64_t kRatioMinIterations = 100;  // runs shorter than this are not timed for the ratio
std::vector<double> g_assimp_seconds;              // mean time of one import, per timed run

std::vector<double> g_assimp_user_seconds;         // the same for $GLIMMERAX_BENCH_MD2

double Median(const std::vector<double>& seconds) {
  if (seconds.empty()) return 0.0;
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t half = sorted.size() / 2;
  return sorted.size() % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
}

void BM_AssimpMD2(benchmark::State& state) {
  const std::string path = TheFiles().root.HostPath("figure.md2");
  Assimp::Importer importer;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene || scene->mNumMeshes != 1) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
    importer.FreeScene();
  }
  if (state.iterations() >= kRatioMinIterations) g_assimp_seconds.push_back(SecondsPerIteration(start, state));
}
BENCHMARK(BM_AssimpMD2)->Unit(benchmark::kMicrosecond);

void BM_LoadMD2(benchmark::State& state) {
  const std::string path = TheFiles().root.HostPath("figure.md2");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto model = std::make_unique<CMD2>();
    if (model->LoadMD2(path.c_str()) != 1) state.SkipWithError("LoadMD2 failed");
    benchmark::DoNotOptimize(model->frames.data());
  }
  const double ours = SecondsPerIteration(start, state);
  if (!g_assimp_seconds.empty()) state.counters["assimp_ratio"] = Median(g_assimp_seconds) / ours;
}
BENCHMARK(BM_LoadMD2)->Unit(benchmark::kMicrosecond);

// The same key frames as CMD2 holds, from assimp: one import per frame.
void BM_AssimpMD2AllFrames(benchmark::State& state) {
  const std::string path = TheFiles().root.HostPath("figure.md2");
  Assimp::Importer importer;
  for (auto _ : state) {
    for (int frame = 0; frame < 200; ++frame) {
      importer.SetPropertyInteger(AI_CONFIG_IMPORT_MD2_KEYFRAME, frame);
      const aiScene* scene = importer.ReadFile(path, 0);
      if (!scene || scene->mNumMeshes != 1) state.SkipWithError(importer.GetErrorString());
      benchmark::DoNotOptimize(scene);
      importer.FreeScene();
    }
  }
}
BENCHMARK(BM_AssimpMD2AllFrames)->Unit(benchmark::kMillisecond);

// The Targa decode of BM_LoadTGA/1024/32/0 again, after an MD2 load in the same
// process: a vector routine of the load that left the upper halves of the
// AVX registers dirty would slow every later SSE instruction of the process,
// this decode by 1.6 to 2.8 times. Reports vs_alone, this run's processor
// time over the first run's, and fails beyond 10 %. Needs that run in the same process,
// before any MD2 load (as the registration order runs them).
void BM_LoadTGAAfterMD2Load(benchmark::State& state) {
  Files& files = TheFiles();
  if (g_tga_alone_seconds == 0.0) {
    state.SkipWithError("BM_LoadTGA/1024/32/0 must run first in the same process (--benchmark_filter='TGA')");
    return;
  }
  {
    CMD2 model;
    if (model.LoadMD2(files.root.HostPath("figure.md2").c_str()) != 1) state.SkipWithError("LoadMD2 failed");
  }
  const std::string path = files.root.HostPath(Files::TGAName(kOrderSide, kOrderDepth, kOrderRle != 0));
  const double start = ThreadSeconds();
  for (auto _ : state) {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    if (LoadTGA(path.c_str(), &pixels, &width, &height) != 1) state.SkipWithError("LoadTGA failed");
    benchmark::DoNotOptimize(pixels);
    delete[] pixels;
  }
  const double ratio = (ThreadSeconds() - start) / static_cast<double>(state.iterations()) / g_tga_alone_seconds;
  state.counters["vs_alone"] = ratio;
  if (ratio > kOrderTolerance)
    state.SkipWithError(("the Targa decode after an MD2 load takes " + std::to_string(ratio) +
                         " times its time alone (at most 1.10)").c_str());
}
BENCHMARK(BM_LoadTGAAfterMD2Load)->Unit(benchmark::kMicrosecond);

// ---- Files a user points to: $GLIMMERAX_BENCH_TGA and $GLIMMERAX_BENCH_MD2
// name a Targa file and an MD2 model; each is timed against its reference
// reader. Registered only when the variable is set.

std::string AbsolutePath(const char* path) {
  if (path[0] == '/') return path;
  const char* pwd = std::getenv("PWD");
  return std::string(pwd ? pwd : ".") + "/" + path;
}

void LoadUserTGA(benchmark::State& state, const std::string& path) {
  TheFiles();  // the platform that opens host paths
  const long faults = MinorFaults();
  std::int32_t width = 0, height = 0;
  for (auto _ : state) {
    std::uint8_t* pixels = nullptr;
    if (LoadTGA(path.c_str(), &pixels, &width, &height) != 1) {
      state.SkipWithError(("LoadTGA refused " + path).c_str());
      break;
    }
    benchmark::DoNotOptimize(pixels);
    delete[] pixels;
  }
  CountFaults(state, faults);
  state.SetLabel(path);
  state.SetItemsProcessed(state.iterations() * std::int64_t(width) * height);
}

void StbUserTGA(benchmark::State& state, const std::string& path) {
  const long faults = MinorFaults();
  int width = 0, height = 0, components = 0;
  for (auto _ : state) {
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &components, 4);
    if (!pixels) {
      state.SkipWithError(("stbi_load refused " + path).c_str());
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  CountFaults(state, faults);
  state.SetLabel(path);
  state.SetItemsProcessed(state.iterations() * std::int64_t(width) * height);
}

void LoadUserMD2(benchmark::State& state, const std::string& path) {
  TheFiles();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto model = std::make_unique<CMD2>();
    if (model->LoadMD2(path.c_str()) != 1) {
      state.SkipWithError(("LoadMD2 refused " + path).c_str());
      break;
    }
    benchmark::DoNotOptimize(model->frames.data());
  }
  if (!g_assimp_user_seconds.empty() && state.iterations() >= kRatioMinIterations)
    state.counters["assimp_ratio"] = Median(g_assimp_user_seconds) / SecondsPerIteration(start, state);
  state.SetLabel(path);
}

void AssimpUserMD2(benchmark::State& state, const std::string& path) {
  Assimp::Importer importer;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene) {
      state.SkipWithError(importer.GetErrorString());
      break;
    }
    benchmark::DoNotOptimize(scene);
    importer.FreeScene();
  }
  if (state.iterations() >= kRatioMinIterations) g_assimp_user_seconds.push_back(SecondsPerIteration(start, state));
  state.SetLabel(path);
}

const bool g_user_files = [] {
  if (const char* tga = std::getenv("GLIMMERAX_BENCH_TGA"); tga && *tga) {
    const std::string path = AbsolutePath(tga);
    benchmark::RegisterBenchmark("BM_StbImageUserTGA", StbUserTGA, path)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_LoadUserTGA", LoadUserTGA, path)->Unit(benchmark::kMicrosecond);
  }
  if (const char* md2 = std::getenv("GLIMMERAX_BENCH_MD2"); md2 && *md2) {
    const std::string path = AbsolutePath(md2);
    benchmark::RegisterBenchmark("BM_AssimpUserMD2", AssimpUserMD2, path)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_LoadUserMD2", LoadUserMD2, path)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
