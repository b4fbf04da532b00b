// glimmerax-gfx: makes the gfx pack, checks files with the plug-in's own
// readers, and renders a contact sheet of the pack's models.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "pack.h"
#include "preview.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: glimmerax-gfx build DIR            write the pack into DIR/gfx/\n"
               "       glimmerax-gfx check [--png OUT.png] FILE...\n"
               "                                          read files with the plug-in's readers\n"
               "       glimmerax-gfx preview OUT.png [--only FIGURE [--range NAME] [--skin N]] [--yaw DEG]\n"
               "                                          render a contact sheet of the pack's models\n");
}

bool MakeDirs(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0755) != 0) {
      struct stat st;
      if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
  }
  return true;
}

int Build(const std::string& dir) {
  const gfx::Pack pack = gfx::MakePack();
  const std::string root = dir + "/gfx";
  std::size_t total = 0;
  for (const gfx::PackFile& f : pack.files) {
    const std::string path = root + "/" + f.path;
    if (!MakeDirs(path.substr(0, path.find_last_of('/')))) {
      std::fprintf(stderr, "glimmerax-gfx: cannot make the folder of %s\n", path.c_str());
      return 1;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size() || std::fclose(out) != 0) {
      std::fprintf(stderr, "glimmerax-gfx: cannot write %s\n", path.c_str());
      return 1;
    }
    total += f.bytes.size();
  }
  std::printf("glimmerax-gfx: %zu files, %zu bytes in %s\n", pack.files.size(), total, root.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  const std::string cmd = argv[1];
  if (cmd == "build" && argc == 3) return Build(argv[2]);
  if (cmd == "check" && argc >= 3) {
    std::string png;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
      if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) png = argv[++i];
      else files.push_back(argv[i]);
    }
    if (files.empty()) {
      Usage();
      return 2;
    }
    return gfx::CheckFiles(files, png, stdout) ? 0 : 1;
  }
  if (cmd == "preview" && argc >= 3) {
    gfx::PreviewOptions o;
    for (int i = 3; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--only" && i + 1 < argc) o.only = argv[++i];
      else if (a == "--range" && i + 1 < argc) o.range = argv[++i];
      else if (a == "--skin" && i + 1 < argc) o.skin = std::atoi(argv[++i]);
      else if (a == "--yaw" && i + 1 < argc) o.yaw = static_cast<float>(std::atof(argv[++i]));
      else if (a == "--pitch" && i + 1 < argc) o.pitch = static_cast<float>(std::atof(argv[++i]));
      else {
        Usage();
        return 2;
      }
    }
    return gfx::RenderPreview(gfx::MakePack(), argv[2], o) ? 0 : 1;
  }
  Usage();
  return 2;
}
