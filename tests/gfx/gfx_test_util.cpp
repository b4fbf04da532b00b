// Shared pieces of the pack's tests.
#include "gfx_test_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace gfxtest {

// Builds the pack once, on the first call of ThePack(), and gives the tests lookups into it and
// temporary folders to write it to. Returned pointers refer into that one static pack, so callers
// neither free nor change them. TempDir() records each folder in g_cleanup, whose destructor
// deletes them when the program exits normally.
const gfx::Pack& ThePack() {
  static const gfx::Pack pack = gfx::MakePack();
  return pack;
}

const gfx::PackFile* FindFile(const std::string& path) {
  for (const gfx::PackFile& f : ThePack().files)
    if (f.path == path) return &f;
  return nullptr;
}

const gfx::Figure* FindFigure(const std::string& label) {
  for (const gfx::Figure& f : ThePack().figures)
    if (f.label == label) return &f;
  return nullptr;
}

namespace {
struct Cleanup {
  std::vector<std::filesystem::path> dirs;
  ~Cleanup() {
    // The error_code overload does not throw on a filesystem error, which matters inside a
    // destructor.
    std::error_code ec;
    for (const auto& d : dirs) std::filesystem::remove_all(d, ec);
  }
};
Cleanup g_cleanup;
}  // namespace

std::filesystem::path TempDir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("glimmerax-gfx-" + name + "-" + std::to_string(::getpid()));
  // A second call with the same name in one process empties the earlier folder.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  g_cleanup.dirs.push_back(dir);
  return dir;
}

std::string WriteFile(const std::filesystem::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const auto path = dir / name;
  // A name may hold folders, as "Snork/tris.md2" does.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

void WritePack(const std::filesystem::path& dir) {
  for (const gfx::PackFile& f : ThePack().files) WriteFile(dir / "gfx", f.path, f.bytes);
}

}  // namespace gfxtest
