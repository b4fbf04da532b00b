// Fixed-path mapping, private profiles and the clock for the Linux backends.
#include "platform/posix/posix.h"

#include <dirent.h>
#include <sys/stat.h>
#if __has_include(<pwd.h>)
#include <pwd.h>
#include <unistd.h>
#define GLIMMERAX_HAS_PASSWD 1
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace plat::posix {

// Turns the plug-in's Windows-style paths into POSIX ones and keeps its settings in an ini file.
// Art paths go from OpenFixedPath through MapFixedPath, which resolves them one folder at a time
// under a root shared by the whole process. Settings calls reread the file each time, so no parsed
// state is kept between them; a write rebuilds all the lines and swaps in a new file. SetRoot has
// to come before the first path is opened to affect it.
static std::string g_root;
// Tells a root that was set, even to an empty string, from one not chosen yet; Root() consults the
// environment only in the second case, and then keeps the answer.
static bool g_root_set = false;

static constexpr char kFixedPrefix[] = "c:/glimmerax/";

void SetRoot(const std::string& root) {
  g_root = root;
  g_root_set = true;
}

const std::string& Root() {
  if (!g_root_set) {
    const char* env = std::getenv("GLIMMERAX_ROOT");
    g_root = (env && *env) ? env : ".";
    g_root_set = true;
  }
  return g_root;
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names compare exactly.
static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

static bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of `folder` named `name` ignoring letter case, or `name` itself.
static std::string FindNoCase(const std::string& folder, const std::string& name) {
  // An exact match wins, so names differing only in case stay distinct when the caller spells one
  // exactly. Otherwise the first match in directory order is taken.
  if (Exists(folder + "/" + name)) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return name;
  std::string found = name;
  while (dirent* entry = ::readdir(dir)) {
    if (EqualNoCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::string MapFixedPath(const char* path, const std::string& root) {
  if (!path) return {};
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  // Leaves out the terminating NUL, giving 13. The prefix's final slash must match too, so
  // "c:/glimmeraxe/a" is refused.
  const std::size_t prefix = sizeof kFixedPrefix - 1;
  if (p.size() < prefix) return {};
  for (std::size_t i = 0; i < prefix; ++i)
    if (Lower(p[i]) != kFixedPrefix[i]) return {};

  std::vector<std::string> parts;
  std::stringstream rest(p.substr(prefix));
  for (std::string part; std::getline(rest, part, '/');) {
    if (part.empty()) continue;
    // Refused before any lookup, so the mapped name cannot step up out of the root.
    if (part == "." || part == "..") return {};
    parts.push_back(part);
  }
  if (parts.empty()) return {};

  std::string mapped = root.empty() ? std::string(".") : root;
  for (const std::string& part : parts) {
    // Each lookup runs in the folder already resolved: with "GFX" on disk, "gfx/a.tga" first
    // becomes root/GFX, and "a.tga" is then sought there.
    const std::string found = FindNoCase(mapped, part);
    mapped += '/';
    mapped += found;
  }
  return mapped;
}

std::FILE* OpenFixedPath(const char* path) {
  const std::string mapped = MapFixedPath(path, Root());
  if (mapped.empty()) return nullptr;
  struct stat st;
  // fopen can succeed on a directory and can block on a FIFO, so only regular files get that far.
  if (::stat(mapped.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return std::fopen(mapped.c_str(), "rb");
}

// --- private profile -------------------------------------------------------

static std::string NativePath(const char* path) {
  std::string p(path ? path : "");
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

static std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n";
  const std::size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Whether `path` can be a settings file of ours: a full path (never one
// relative to the current folder), and a regular file no larger than any
// real one, or none. A file too large is said once.
static bool UsableSettings(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  struct stat st;
  // A missing file is usable because a write may create it; other stat errors, such as a denied
  // folder, are not.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  if (st.st_size <= kMaxSettingsBytes) return true;
  // Settings are read key by key, so without this the message would repeat on every call.
  static std::string said;
  if (said != path) {
    std::fprintf(stderr, "glimmerax: %s: %lld bytes, larger than a settings file can be (1 MB); not read, defaults used\n",
                 path.c_str(), static_cast<long long>(st.st_size));
    said = path;
  }
  return false;
}

static std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  if (!UsableSettings(path)) return lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // Stored lines carry no line ending; the writer adds CRLF to each, and a kept '\r' would be
    // doubled there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Text after the first ']' is ignored: " [ Main ] x" gives "Main".
static bool IsSection(const std::string& line, std::string* name) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const std::size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

static bool IsKey(const std::string& line, const char* key, std::string* value) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  // Splits at the first '=', so a value may itself contain '='.
  if (!EqualNoCase(Trim(line.substr(0, eq)), Trim(key))) return false;
  *value = Trim(line.substr(eq + 1));
  return true;
}

int ProfileInt(const char* section, const char* key, int default_value, const char* path) {
  if (!section || !key) return default_value;
  const std::vector<std::string> lines = ReadLines(NativePath(path));
  bool in_section = false;
  for (const std::string& line : lines) {
    std::string name, value;
    if (IsSection(line, &name)) {
      // Recomputed at every header, so a section that appears twice is searched in both places.
      in_section = EqualNoCase(name, Trim(section));
    } else if (in_section && IsKey(line, key, &value)) {
      // Like Windows: the leading decimal number, 0 when there is none.
      return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
    }
  }
  return default_value;
}

static bool MakeFolders(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  std::error_code error;
  // The error code decides, because the call returns false when the folders already exist.
  std::filesystem::create_directories(file.substr(0, slash), error);
  return !error;
}

bool ProfileWriteString(const char* section, const char* key, const char* value, const char* path) {
  if (!section || !key || !value) return false;
  const std::string file = NativePath(path);
  // ReadLines returns no lines for a refused file as well as for a missing one; without this check
  // the rename below would replace a refused file with just the new setting.
  if (!UsableSettings(file)) return false;
  std::vector<std::string> lines = ReadLines(file);

  // lines.size() stands for "section not found", as no real index can equal it.
  std::size_t section_line = lines.size(), insert_at = lines.size();
  bool in_section = false, done = false;
  for (std::size_t i = 0; i < lines.size() && !done; ++i) {
    std::string name, old;
    if (IsSection(lines[i], &name)) {
      if (in_section) break;
      in_section = EqualNoCase(name, Trim(section));
      if (in_section) {
        section_line = i;
        insert_at = i + 1;
      }
    } else if (in_section) {
      if (IsKey(lines[i], key, &old)) {
        lines[i] = std::string(key) + "=" + value;
        done = true;
      } else if (!Trim(lines[i]).empty()) {
        // Moves past non-blank lines only, so a new key joins the section's text ahead of trailing
        // blanks. With "[a]", "x=1", "", "[b]", adding y to a inserts at index 2.
        insert_at = i + 1;
      }
    }
  }
  if (!done) {
    if (section_line == lines.size()) {
      lines.push_back("[" + std::string(section) + "]");
      lines.push_back(std::string(key) + "=" + value);
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), std::string(key) + "=" + value);
    }
  }

  if (!MakeFolders(file)) return false;
  // Placed beside the target so that rename stays on one file system and replaces the old file in
  // a single step.
  const std::string temp = file + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& line : lines) out << line << "\r\n";
    // Buffered output may fail only when flushed, for instance on a full disk; the old settings
    // are then still untouched.
    if (!out.flush()) {
      out.close();
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), file.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

// --- settings location and clock --------------------------------------------

std::string SettingsFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Taken as it stands; a relative value gives a path that UsableSettings later refuses.
  if (xdg && *xdg) return std::string(xdg) + "/glimmerax";
  const char* home = std::getenv("HOME");
  // Without HOME (a service, env -i), the home the system gives the user, as the C library finds it.
#ifdef GLIMMERAX_HAS_PASSWD
  if (!home || !*home)
    if (const passwd* user = ::getpwuid(::getuid())) home = user->pw_dir;
#endif
  // No home at all: no settings (never the current folder's).
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/.config/glimmerax";
}

unsigned ModuleFileName(char* buffer, unsigned size) {
  if (!buffer || size == 0) return 0;
  const std::string folder = SettingsFolder();
  if (folder.empty()) {  // no settings: the bare name, which is never used
    buffer[0] = '\0';
    return 0;
  }
  const std::string name = folder + "\\Glimmerax";
  // Leaves room for the NUL: with size 8, a longer name is cut to 7 characters.
  const unsigned length = static_cast<unsigned>(name.size() < size ? name.size() : size - 1);
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
  return length;
}

std::uint32_t Millis() {
  using namespace std::chrono;
  // The steady clock ignores changes to the system time, but its start is arbitrary, so only
  // differences mean anything. Unsigned subtraction survives the wrap: 5 - 4294967290 gives 11.
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace plat::posix
