// glimmerax-gfx: makes the gfx pack, checks files with the plug-in's own
// readers, and renders a contact sheet of the pack's models.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "check.h"
#include "icon.h"
#include "lib/png_file.h"
#include "pack.h"
#include "preview.h"

namespace {

// Runs one command of the tool and turns its outcome into an exit status: 0 for success, 1 when
// the work itself fails, 2 when the command line or an output path is refused. The entry point
// first looks for the help and version options, then hands the arguments after the command name to
// that command's function. Preview, check and icon refuse bad arguments and a symbolic link as
// output before they start writing, while the argument of build is tested before its function is
// called.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;
constexpr float kMostYaw = 360;    // degrees either way
constexpr float kMostPitch = 89;   // short of straight down or up, where the view has no up

constexpr char kUsage[] =
    "usage: glimmerax-gfx build DIR            write the pack into DIR/gfx/\n"
    "       glimmerax-gfx check [--png OUT.png] FILE...\n"
    "                                          read files with the plug-in's readers\n"
    "       glimmerax-gfx preview OUT.png [--only FIGURE [--range NAME] [--skin N]] [--yaw DEG] [--pitch DEG]\n"
    "                                          render a contact sheet of the pack's models\n"
    "       glimmerax-gfx icon OUT.png             write the Linux player's desktop icon\n"
    "       glimmerax-gfx --help | --version\n";

// A usage error: one line on stderr, exit status 2.
int UsageError(const std::string& what) {
  std::fprintf(stderr, "glimmerax-gfx: %s (see glimmerax-gfx --help)\n", what.c_str());
  return kUsageError;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal integer from 0 to `most`.
bool ParseCount(const std::string& text, int most, int* out) {
  // The length limit stops long digit strings before the loop adds them up. Leading zeros count: a
  // limit of 2147483647 admits ten characters, so 00000000007 is refused.
  if (text.empty() || text.size() > std::to_string(most).size()) return false;
  long value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  // Ten digits can still be too many: 2147483648 passes the length test and fails here, with *out
  // untouched.
  if (value > most) return false;
  *out = static_cast<int>(value);
  return true;
}

// A decimal number (optional sign, digits, optional fraction) within +-most.
bool ParseDegrees(const std::string& text, float most, float* out) {
  std::size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  // The scan must have reached the end and met a digit, so "5." and ".5" pass while ".", "+",
  // "1e3" and "nan" do not. strtod alone would accept the last two.
  if (digits == 0 || i != text.size()) return false;
  const double value = std::strtod(text.c_str(), nullptr);
  // A very long run of digits comes back from strtod as infinity, and this range test refuses it.
  if (value < -most || value > most) return false;
  *out = static_cast<float>(value);
  return true;
}

// Makes the folder and those above it; false with the system's reason.
bool MakeDirs(const std::string& path, std::string* why) {
  // Each pass that ends at a slash or at the end of the path makes one prefix: "out/gfx/a" gives
  // "out", "out/gfx", "out/gfx/a". Starting at 1 keeps the leading slash of an absolute path from
  // yielding an empty name.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0755) != 0) {
      // Saved at once, because the stat call below may overwrite errno.
      const int error = errno;
      struct stat st;
      // A failed mkdir is no error if the folder is there already; stat follows links, so a link
      // to a folder counts as one. When something else holds the name, mkdir's "File exists" is
      // reported as "Not a directory".
      if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = part + ": " + std::strerror(error == EEXIST ? ENOTDIR : error);
        return false;
      }
    }
  }
  return true;
}

// An output file that is a symbolic link is kept, as the player keeps one:
// one line on stderr, exit status 2.
bool RefusedLink(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a link whose target is missing is caught too. A path that
  // does not exist yet returns false and may be written.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  std::fprintf(stderr, "glimmerax-gfx: %s: is a symbolic link; it is kept (give the path it points to, or a new name)\n",
               path.c_str());
  return true;
}

// Writes the files in pack order and stops at the first failure; those written before it stay on
// disk.
int Build(const std::string& dir) {
  const gfx::Pack pack = gfx::MakePack();
  const std::string root = dir + "/gfx";
  std::size_t total = 0;
  for (const gfx::PackFile& f : pack.files) {
    const std::string path = root + "/" + f.path;
    // The root ends in "/gfx" and a slash follows it, so there is a last slash to cut at. The
    // folders are made per file, since a file's own path may name subfolders.
    if (std::string why; !MakeDirs(path.substr(0, path.find_last_of('/')), &why)) {
      std::fprintf(stderr, "glimmerax-gfx: cannot make the folder of %s: %s\n", path.c_str(), why.c_str());
      return kFailed;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // fclose belongs to the test because output is buffered: a full disk may show up only when the
    // last bytes are flushed.
    if (!out || std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size() || std::fclose(out) != 0) {
      std::fprintf(stderr, "glimmerax-gfx: cannot write %s\n", path.c_str());
      return kFailed;
    }
    total += f.bytes.size();
  }
  std::printf("glimmerax-gfx: %zu files, %zu bytes in %s\n", pack.files.size(), total, root.c_str());
  return 0;
}

bool EndsWithTga(const std::string& s) {
  // Without this, size() - 4 would wrap around for a short name and substr would throw.
  if (s.size() < 4) return false;
  std::string end = s.substr(s.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".tga";
}

// Files and the option may come in any order. A name with a single dash is taken as a file.
int Check(const std::vector<std::string>& args) {
  std::string png;
  bool png_given = false;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--png") {
      if (png_given) return UsageError("--png given twice");
      if (i + 1 == args.size() || args[i + 1].empty()) return UsageError("--png needs an output file");
      png = args[++i];
      png_given = true;
    } else if (a.starts_with("--")) {
      return UsageError("unknown option " + a + " for check");
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return UsageError("check needs at least one file");
  if (png_given) {
    bool any_tga = false;
    // One Targa among the files is enough for --png.
    for (const std::string& f : files) any_tga = any_tga || EndsWithTga(f);
    if (!any_tga) return UsageError("--png " + png + ": no Targa among the files");
    if (RefusedLink(png)) return kUsageError;
  }
  // The PNG path is empty here when the option was not given.
  return gfx::CheckFiles(files, png, stdout) ? 0 : kFailed;
}

int Preview(const std::vector<std::string>& args) {
  if (args.empty() || args[0].starts_with("--")) return UsageError("preview needs OUT.png first");
  gfx::PreviewOptions o;
  bool only = false, range = false, skin = false, yaw = false, pitch = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Points at the flag of the option named by this argument, or is null for an unknown one. The
    // flags catch repeats here and tell the tests after the loop what was given.
    bool* seen = a == "--only" ? &only : a == "--range" ? &range : a == "--skin" ? &skin : a == "--yaw" ? &yaw
                                      : a == "--pitch" ? &pitch : nullptr;
    if (!seen) return UsageError("unknown option " + a + " for preview");
    if (*seen) return UsageError(a + " given twice");
    if (i + 1 == args.size()) return UsageError(a + " needs a value");
    *seen = true;
    // The value is taken as it stands, whatever it begins with, so "--yaw -30" works.
    const std::string& v = args[++i];
    // The parsers run inside the conditions: on success they have stored the value and the
    // remaining tests fail on the name, on failure the branch reports the error.
    if (a == "--only") o.only = v;
    else if (a == "--range") o.range = v;
    else if (a == "--skin" && !ParseCount(v, std::numeric_limits<int>::max(), &o.skin))
      return UsageError("--skin " + v + ": not a skin number (0, 1, ...)");
    else if (a == "--yaw" && !ParseDegrees(v, kMostYaw, &o.yaw))
      return UsageError("--yaw " + v + ": not a number of degrees from -360 to 360");
    else if (a == "--pitch" && !ParseDegrees(v, kMostPitch, &o.pitch))
      return UsageError("--pitch " + v + ": not a number of degrees from -89 to 89");
  }
  // Tested after the loop, so --range and --skin may stand before --only.
  if (range && !only) return UsageError("--range needs --only");
  if (skin && !only) return UsageError("--skin needs --only");
  if (RefusedLink(args[0])) return kUsageError;
  const gfx::Pack pack = gfx::MakePack();
  // These options are checked against the pack, so it has to be made first; a non-empty answer is
  // the usage error to print.
  const std::string wrong = gfx::PreviewOptionError(pack, o);
  if (!wrong.empty()) return UsageError(wrong);
  return gfx::RenderPreview(pack, args[0], o) ? 0 : kFailed;
}

int Icon(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty() || args[0].starts_with("--")) return UsageError("icon needs one OUT.png");
  if (RefusedLink(args[0])) return kUsageError;
  const gfx::Image icon = gfx::MakeIcon();
  std::string error;
  // The writer gets a pointer into the icon's pixels, so the image must stay alive through this
  // call.
  if (!png::WritePng(args[0], {icon.rgba.data(), icon.width, icon.height, png::kPngRgba}, {}, &error)) {
    std::fprintf(stderr, "glimmerax-gfx: %s\n", error.c_str());
    return kFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Every argument is searched before the command is looked at, so "build --help" prints the help
  // and writes no files. If both options are given, the first one wins.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("glimmerax-gfx %s\n", GLIMMERAX_VERSION);
      return 0;
    }
  }
  if (args.empty()) return UsageError("no command given");
  const std::string& cmd = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (cmd == "build") {
    if (rest.size() != 1 || rest[0].empty() || rest[0].starts_with("--")) return UsageError("build needs one folder");
    return Build(rest[0]);
  }
  if (cmd == "check") return Check(rest);
  if (cmd == "preview") return Preview(rest);
  if (cmd == "icon") return Icon(rest);
  return UsageError("unknown command " + cmd);
}
