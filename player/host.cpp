// The player's host pieces: program folder, root, sources, sound feed, and
// the player's word after the plug-in's fatal report.
#include "host.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo_track.h"
#include "platform/posix/posix.h"
#include "shell/fatal.h"

// Settles which folder on disk stands for the plug-in's fixed root, feeds sound to the analyser,
// and turns a fatal message box into one more line on stderr. SetupRoot passes the chosen folder
// to plat::posix and keeps its origin as text, which ArtFailureLine later puts in brackets after
// its explanation. HostServices slips NotedMessageBox in front of the backend's box and has to run
// before a box is shown, because the wrapper calls through a pointer set there. The root's origin,
// the services and the pending line are file-wide state, so the wrapper handles one box at a time.
static constexpr char kInstalledPack[] = "/../share/glimmerax";  // from PREFIX/bin
static constexpr char kPackBeside[] = "/Glimmerax";
static constexpr char kGfxFolder[] = "gfx";
// In lower case because it is searched for in lowered text.
static constexpr char kFixedRoot[] = "c:/glimmerax/";
static constexpr std::size_t kFeedChunkFrames = 4096;

static std::string g_root_origin;

static bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Works on the text alone. Trailing slashes go first, so "/a/b/" gives "/a"; "/x" gives "/", and a
// bare name gives ".".
static std::string ParentOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

static std::string NameOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Changes ASCII letters byte for byte, so an offset found in the lowered text also holds in the
// original; FixedPathIn depends on that.
static std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// "/usr/bin/../share" as "/usr/share": the folder of a path that exists.
static std::string Resolved(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  // A path that cannot be resolved comes back as it was, so messages can still name it.
  if (!real) return path;
  std::string r = real;
  std::free(real);
  return r;
}

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  // readlink adds no terminating zero; the string is built from the returned count instead.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return ".";
  return ParentOf(std::string(buffer.data(), static_cast<std::size_t>(n)));
}

static void UseRoot(const std::string& folder, const std::string& origin) {
  plat::posix::SetRoot(Resolved(folder));
  g_root_origin = origin;
}

bool SetupRoot(const std::string& root_option, std::string* error) {
  const char* env = std::getenv("GLIMMERAX_ROOT");
  // The order is the precedence: the option beats the environment variable.
  const struct {
    std::string folder, origin;
  } named[] = {
      {root_option, "--root " + root_option},
      {env ? env : "", std::string("GLIMMERAX_ROOT=") + (env ? env : "")},
  };
  for (const auto& n : named) {
    // Empty counts as not given and falls through to the next candidate.
    if (n.folder.empty()) continue;
    // A named folder that is missing ends the search. Going on to the packs would quietly use art
    // other than what was asked for.
    if (!IsFolder(n.folder)) {
      *error = n.origin + ": no such folder";
      return false;
    }
    UseRoot(n.folder, n.origin);
    return true;
  }
  const std::string program = ProgramFolder();
  const std::string installed = program + kInstalledPack;
  const std::string beside = program + kPackBeside;
  // The installed pack must hold gfx to be chosen, while the folder beside the program need only
  // exist. With the program in /usr/bin this tests /usr/bin/../share/glimmerax/gfx.
  if (IsFolder(installed + "/" + kGfxFolder)) {
    UseRoot(Resolved(installed), "the installed pack " + Resolved(installed));
    return true;
  }
  if (IsFolder(beside)) {
    UseRoot(beside, "beside the program: " + beside);
    return true;
  }
  *error = "no gfx pack found: neither " + Resolved(program + "/..") + "/share/glimmerax/gfx nor " + beside +
           " is there (give --root DIR, the folder that holds gfx, or set GLIMMERAX_ROOT)";
  return false;
}

const std::string& RootOrigin() { return g_root_origin; }

bool OpenSource(const Options& options, SoundReader* reader, std::string* error) {
  if (options.source == SourceKind::kDemo) {
    OpenDemoTrack(reader);
  } else if (std::string why; !OpenSoundFile(options.file, reader, &why)) {
    *error = options.file + ": " + why;
    return false;
  }
  reader->loop = options.loop;
  return true;
}

void FeedAnalyserTo(SoundAnalyser* analyser, SoundFeed* feed, std::int64_t frame) {
  const int channels = feed->reader.channels;
  feed->buffer.resize(kFeedChunkFrames * static_cast<std::size_t>(channels));
  // From next = 0 to frame = 10000 this takes chunks of 4096, 4096 and 1808 frames. A frame at or
  // before next feeds nothing.
  while (feed->next < frame) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kFeedChunkFrames, frame - feed->next));
    // A short read leaves the previous chunk's samples in the rest of the buffer, so that part
    // must be zeroed before the analyser sees it.
    std::size_t got = ReadSound(&feed->reader, feed->buffer.data(), want);
    // Past the end: silence.
    std::fill(feed->buffer.begin() + static_cast<std::ptrdiff_t>(got * channels),
              feed->buffer.begin() + static_cast<std::ptrdiff_t>(want * channels), std::int16_t{0});
    // The silence counts as read, so next advances and the loop ends even when the source gives
    // nothing.
    got = want;
    FeedAnalyser(analyser, feed->buffer.data(), got, channels);
    feed->next += static_cast<std::int64_t>(got);
  }
}

// --- the player's line after a fatal report ------------------------------------

// The first fixed path in a message: from "c:/Glimmerax/" (any letter case)
// to the next space, quote or bracket, without a closing full stop or "!".
static std::string FixedPathIn(const std::string& text) {
  const std::string lower = Lower(text);
  std::string key = kFixedRoot;
  std::size_t at = lower.find(key);
  if (at == std::string::npos) {
    // The backslash spelling is tried when no forward-slash one is found anywhere in the text.
    std::replace(key.begin(), key.end(), '/', '\\');
    at = lower.find(key);
  }
  if (at == std::string::npos) return {};
  std::size_t end = text.find_first_of(" \t\r\n'\"[]()", at);
  if (end == std::string::npos) end = text.size();
  // Cut from the original text, not the lowered copy, to keep the letter case of the names.
  std::string path = text.substr(at, end - at);
  // Strips a run of closing marks, colons and commas included: "c:/Glimmerax/gfx/a.tga'" ends at
  // the quote, and "a.tga.:" loses both marks.
  while (!path.empty() && (path.back() == '.' || path.back() == ':' || path.back() == ',' || path.back() == '!'))
    path.pop_back();
  return path;
}

// Whether a folder looks like the gfx folder itself: named gfx, or holding
// art files and no gfx folder.
static bool LooksLikeGfxFolder(const std::string& root) {
  if (Lower(NameOf(root)) == kGfxFolder) return true;
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return false;
  bool art = false, gfx = false;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = Lower(e->d_name);
    if (name == kGfxFolder) gfx = true;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
      const std::string ext = name.substr(dot);
      if (ext == ".tga" || ext == ".md2" || ext == ".kvx") art = true;
    }
  }
  ::closedir(dir);
  // Art lying next to a gfx folder does not count, since such a root can still be the right one.
  return art && !gfx;
}

// What an entry that is there but is no regular file is ("is a folder"), or
// why it cannot be looked at (a loop of links); empty when there is none.
static std::string KindOfEntry(const std::string& path) {
  struct stat st;
  // lstat sees the link itself, so a link whose target is gone is reported with stat's reason
  // instead of as a missing file.
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (::stat(path.c_str(), &st) != 0) return std::string("cannot be opened: ") + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder";
  if (S_ISFIFO(st.st_mode)) return "is a named pipe (FIFO), not a file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a file";
  if (S_ISSOCK(st.st_mode)) return "is a socket, not a file";
  return {};
}

std::string ArtFailureLine(const std::string& text) {
  const std::string fixed = FixedPathIn(text);
  if (fixed.empty()) return {};
  const std::string& root = plat::posix::Root();
  const std::string mapped = plat::posix::MapFixedPath(fixed.c_str(), root);
  if (mapped.empty()) return {};
  const std::string folder = ParentOf(mapped);
  std::string line;
  // Regular files are tested first, so the open below cannot block as it would on a named pipe
  // without a writer.
  if (IsFile(mapped)) {
    const int fd = ::open(mapped.c_str(), O_RDONLY);
    // Saved before close, which may change errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    line = fd >= 0 ? mapped + " is damaged or not of a kind the plug-in reads"
                   : mapped + " cannot be read: " + std::strerror(error);
  } else if (const std::string kind = KindOfEntry(mapped); !kind.empty()) {
    line = mapped + " " + kind;
  } else {
    // Tells a missing file from a missing folder: with /p/gfx there, the line reads "a.tga is
    // missing from /p/gfx".
    line = IsFolder(folder) ? NameOf(mapped) + " is missing from " + folder
                            : NameOf(mapped) + " is missing: there is no folder " + folder;
  }
  line += " (" + RootOrigin() + ")";
  // The root is resolved before its parent is taken, because the parent of a relative "." would be
  // "." again.
  if (LooksLikeGfxFolder(root))
    line += "; " + root + " looks like the gfx folder itself: give the folder that holds it, --root " +
            ParentOf(Resolved(root));
  return line;
}

// --- message boxes --------------------------------------------------------------

static plat::PlatformServices g_services;
static void (*g_backend_box)(plat::Handle, const char*, const char*) = nullptr;
static bool g_interruptible = false;
static bool g_fatal_reported = false;
// The line for the fatal report, kept where a signal handler can write it.
static char g_pending_line[1024];
// Zero means that no line is waiting.
static std::size_t g_pending_length = 0;

static volatile sig_atomic_t g_box_up = 0;
static pid_t g_box_owner = 0;  // the process that shows the box

// The box may be drawn by a child process of the backend's (SDL forks one on
// X11): it dies with the player.
static void OnForkDuringBox() {
  // The fork handler stays registered for the life of the process, so the flag limits it to forks
  // made while a box is up.
  if (g_box_up) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

static void OnSignalDuringBox(int) {
  // A forked child inherits this handler; it leaves without writing, so the line appears once.
  if (::getpid() != g_box_owner) ::_exit(kExitFatal);
  if (g_pending_length > 0) {
    // Only write and _exit are used, as stdio and allocation are not allowed in a signal handler.
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, g_pending_line, g_pending_length);
  }
  ::_exit(kExitFatal);
}

static void NotedMessageBox(plat::Handle owner, const char* text, const char* caption) {
  const bool fatal = caption && std::strcmp(caption, kErrorCaption) == 0;
  // Cleared first, so an ordinary box does not repeat the line of an earlier one.
  g_pending_length = 0;
  if (fatal) {
    g_fatal_reported = true;
    // Made before the box is shown, because it allocates and looks at the disk, which the signal
    // handler cannot do.
    const std::string line = ArtFailureLine(text ? text : "");
    if (!line.empty()) {
      const std::string full = "glimmerax: " + line + "\n";
      g_pending_length = std::min(full.size(), sizeof g_pending_line);
      std::memcpy(g_pending_line, full.data(), g_pending_length);
    }
  }
  struct sigaction saved_int = {}, saved_term = {}, saved_hup = {};
  if (g_interruptible) {
    // The static initialiser registers the handler once, however many boxes follow; pthread_atfork
    // has no way to take it back.
    static const int registered = pthread_atfork(nullptr, nullptr, OnForkDuringBox);
    (void)registered;
    // Set before the handlers are installed, since OnSignalDuringBox compares against it.
    g_box_owner = ::getpid();
    g_box_up = 1;
    struct sigaction sa = {};
    sa.sa_handler = OnSignalDuringBox;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &saved_int);
    sigaction(SIGTERM, &sa, &saved_term);
    sigaction(SIGHUP, &sa, &saved_hup);
  }
  g_backend_box(owner, text, caption);
  if (g_interruptible) {
    g_box_up = 0;
    // The former handlers return before the line is printed below, so a signal during printing
    // cannot write it a second time.
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGTERM, &saved_term, nullptr);
    sigaction(SIGHUP, &saved_hup, nullptr);
  }
  if (g_pending_length > 0) {
    std::fwrite(g_pending_line, 1, g_pending_length, stderr);
    std::fflush(stderr);
    g_pending_length = 0;
  }
}

const plat::PlatformServices& HostServices(const plat::PlatformServices& backend, bool interruptible) {
  // Copies the backend's table and swaps one entry. The result refers to shared storage that the
  // next call overwrites, and it must not be passed back in as the backend, or the wrapper would
  // call itself.
  g_services = backend;
  g_backend_box = backend.message_box;
  g_services.message_box = NotedMessageBox;
  g_interruptible = interruptible;
  g_fatal_reported = false;
  return g_services;
}

bool FatalReported() { return g_fatal_reported; }

void PrintError(const std::string& text) {
  std::fprintf(stderr, "glimmerax: %s\n", text.c_str());
  std::fflush(stderr);
}
