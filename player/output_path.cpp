// Output names, temporary outputs and the frames marker.
#include "output_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

// Carries an output name from the first check to the final rename. PrepareOutput picks the format,
// clears marked leftovers of dead renders, refuses what may not be replaced and creates a
// temporary file or folder. MakeJobsFolder can then mark a working folder for a split render,
// PlaceOutput moves the finished result to its name, and RemoveTemporaryOutput drops what remains.
// An OutputPlace hands the names and state from call to call, so PrepareOutput has to come first.
// EarlierFrames judges an existing folder twice: before the render, and again just before its
// frames are replaced.
static constexpr char kInsideTemp[] = "/.glimmerax-tmp-XXXXXX";
static constexpr char kJobsFolder[] = ".glimmerax-jobs-";
// IsTempName counts these characters, so the templates here must keep exactly six X's.
static constexpr std::size_t kTempSuffix = 6;  // mkstemp's XXXXXX

std::string PngFrameName(long index) {
  char name[32];
  // Index 12 gives "000012.png": ten characters, the length EarlierFrames expects of a frame.
  std::snprintf(name, sizeof name, "%06ld.png", index);
  return name;
}

static std::string StripTrailingSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

static std::string ParentFolder(const std::string& p) {
  // "a/b.mp4" gives "a", "b.mp4" gives "." and "/b.mp4" gives "/".
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

static std::string SystemReason(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// The frame count a marker names; -1 when the file is no marker of ours.
static long MarkerFrames(const std::string& file) {
  struct stat st;
  // lstat, so a symbolic link with the marker's name does not count as a marker.
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return -1;
  long frames = -1;
  // Only the leading count is read back; the rest of the line WriteMarker writes is for people. A
  // count of 0 is valid, a negative one is not.
  if (std::fscanf(f, "glimmerax frames: %ld", &frames) != 1 || frames < 0) frames = -1;
  std::fclose(f);
  return frames;
}

// The frames of an earlier render a folder holds: 0 for an empty folder, -1
// when it holds anything else than its marker and the frames it names (and
// the entry `own`, this render's temporary folder), with `in_way` the first such entry.
static long EarlierFrames(const std::string& folder, const std::string& own = {}, std::string* in_way = nullptr) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return -1;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 && own != e->d_name)
      names.emplace_back(e->d_name);
  ::closedir(dir);
  if (names.empty()) return 0;
  // Sorted, so that the entry reported as in the way does not depend on the order readdir gives.
  std::sort(names.begin(), names.end());
  const long frames = MarkerFrames(folder + "/" + kFramesMarker);
  const auto refuse = [&](const std::string& name) {
    if (in_way) *in_way = name;
    return -1L;
  };
  for (const std::string& name : names) {
    if (name == kFramesMarker) continue;
    // Without a valid marker nothing vouches for the other entries, so the first of them is
    // refused even if it is named like a frame.
    if (frames < 0) return refuse(name);
    // A frame's name within the marker's count, a regular file.
    if (name.size() != 10 || name.compare(6, 4, ".png") != 0) return refuse(name);
    // "000012.png" gives 12, which passes only when the marker counts at least 13 frames. Gaps are
    // accepted: a frame that was deleted since does not spoil the folder.
    long index = 0;
    for (std::size_t i = 0; i < 6; ++i) {
      if (name[i] < '0' || name[i] > '9') return refuse(name);
      index = index * 10 + (name[i] - '0');
    }
    struct stat st;
    if (index >= frames || ::lstat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return refuse(name);
  }
  // Reached when the only entry has the marker's name but is not a valid marker.
  if (frames < 0) return refuse(kFramesMarker);
  return frames;
}

// Removes a temporary folder of ours: its files, then itself.
static void RemoveFolder(const std::string& folder) {
  if (folder.empty()) return;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      ::unlink((folder + "/" + e->d_name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

// Works depth first, because rmdir removes only an empty folder. Failures are not reported; what
// cannot be removed stays.
void RemoveTree(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      const std::string child = path + "/" + e->d_name;
      struct stat st;
      if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveTree(child);
      else
        ::unlink(child.c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

// The start time of process `pid` in clock ticks after boot; 0 when it is not there.
static unsigned long long StartTimeOf(long pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return 0;
  char text[1024];
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  // Searching for the last ')' skips the whole name, since no later field holds a parenthesis.
  const char* p = std::strrchr(text, ')');  // the name may hold spaces and parentheses
  unsigned long long start = 0;
  // Fields 3 to 21 after the name, then the start time.
  if (!p || std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                        &start) != 1)
    return 0;
  return start;
}

// Whether `folder` is a working folder of a render of ours that is no longer running.
static bool LeftByKilledRender(const std::string& folder) {
  struct stat st;
  // Another user's folder is left alone, whatever marker it holds.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  const std::string marker = folder + "/" + kRenderMarker;
  if (::lstat(marker.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(marker.c_str(), "r");
  if (!f) return false;
  long pid = 0;
  unsigned long long start = 0;
  const bool read = std::fscanf(f, "glimmerax render %ld %llu", &pid, &start) == 2 && pid > 0;
  std::fclose(f);
  // The process number alone would not do, as the system reuses numbers: a new process with the
  // old number has another start time. For a process that is gone StartTimeOf gives 0, which
  // differs from the recorded time too.
  return read && StartTimeOf(pid) != start;
}

static bool IsTempName(const std::string& name, const std::string& prefix) {
  // For the prefix ".glimmerax-jobs-" (16 characters) only names of 22 characters match.
  return name.size() == prefix.size() + kTempSuffix && name.compare(0, prefix.size(), prefix) == 0;
}

// Removes what a killed split render into `name` left: its marked working
// folders beside the output and inside a folder output.
static void ClearLeftovers(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  struct stat st;
  const bool folder = ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // The prefixes must match the templates of MakeJobsFolder and PrepareOutput: jobs folders and
  // new folder outputs lie beside the output, the temporary folder of an existing output lies
  // inside it. An empty folder name skips the second place.
  const struct {
    std::string folder;
    std::vector<std::string> prefixes;
  } places[] = {
      {ParentFolder(name), {kJobsFolder, base + ".tmp-"}},
      {folder ? name : std::string(), {".glimmerax-tmp-"}},
  };
  for (const auto& place : places) {
    DIR* dir = place.folder.empty() ? nullptr : ::opendir(place.folder.c_str());
    if (!dir) continue;
    std::vector<std::string> found;
    while (const dirent* e = ::readdir(dir))
      for (const std::string& prefix : place.prefixes)
        if (IsTempName(e->d_name, prefix))
          found.emplace_back(e->d_name);
    ::closedir(dir);
    // Removal waits until the listing is closed, so the folder does not change while it is read. A
    // matching name is not enough: the marker must also show that its render has ended.
    for (const std::string& entry : found)
      if (const std::string path = place.folder + "/" + entry; LeftByKilledRender(path)) RemoveTree(path);
  }
}

bool MakeJobsFolder(OutputPlace* place, std::string* folder, std::string* error) {
  std::string work = place->temp;
  // A folder of frames is worked on in its own temporary folder; a file needs a new folder, made
  // beside the output so that the last rename stays on one file system.
  if (!place->format->folder) {
    work = ParentFolder(place->path) + "/" + kJobsFolder + "XXXXXX";
    if (!::mkdtemp(work.data())) {
      *error = SystemReason("cannot be written", errno);
      return false;
    }
  }
  // Process number and start time together identify this render for LeftByKilledRender.
  std::FILE* f = std::fopen((work + "/" + kRenderMarker).c_str(), "w");
  const bool marked = f && std::fprintf(f, "glimmerax render %ld %llu\n", static_cast<long>(::getpid()),
                                        StartTimeOf(::getpid())) > 0;
  // Buffered text may reach the disk only at fclose, so a failure there counts as a failed marker.
  if (f && std::fclose(f) != 0) f = nullptr;
  if (!marked || !f) {
    *error = SystemReason("cannot be written", errno);
    // Only a folder made here is removed; the temporary folder of a folder output still belongs to
    // `place`.
    if (!place->format->folder) RemoveTree(work);
    return false;
  }
  if (!place->format->folder) {
    ::unlink(place->temp.c_str());
    // For an .mp4 this gives "joined.mp4" in the working folder. PlaceOutput renames that file
    // away, but the working folder itself stays, its path handed out in `folder`.
    place->temp = work + "/joined" + place->format->extension;
  }
  *folder = work;
  return true;
}

static bool CheckFolder(OutputPlace* place, const struct stat& st, std::string* error) {
  if (!S_ISDIR(st.st_mode)) {
    *error = "exists and is not a folder";
    return false;
  }
  // Decides the later path: the temporary folder goes inside this one, and PlaceOutput moves
  // single frames instead of renaming a folder.
  place->existing = true;
  std::string in_way;
  place->earlier_frames = EarlierFrames(place->path, {}, &in_way);
  if (place->earlier_frames < 0) {
    *error = "folder holds other files than frames of an earlier render (" + in_way +
             " is in the way; choose an empty or new folder)";
    return false;
  }
  return true;
}

// A regular file passes and is replaced, but only by the rename in PlaceOutput; until then it
// stays as it was.
static bool CheckFile(const struct stat& st, std::string* error) {
  if (S_ISDIR(st.st_mode)) {
    *error = "is a folder";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "exists and is not a regular file";
    return false;
  }
  return true;
}

bool PrepareOutput(OutputPlace* place, const std::string& path, std::string* error) {
  const std::string name = StripTrailingSlashes(path);
  struct stat st;
  const bool exists = ::lstat(name.c_str(), &st) == 0;
  // Takes the name as given, not the stripped one: a trailing slash is what asks for a folder.
  place->format = OutputFormatOf(path);
  if (!place->format && exists && S_ISDIR(st.st_mode)) place->format = &PngFolderFormat();  // "take.2/" is there
  if (!place->format) {
    *error = "unknown kind of output '" + OutputExtension(path) +
             "' (give an .mp4 file, or a folder name without an extension)";
    return false;
  }
  place->path = name;
  ClearLeftovers(name);
  if (exists && S_ISLNK(st.st_mode)) {
    *error = "is a symbolic link; it is kept (give the path it points to, or a new name)";
    return false;
  }
  if (exists && !(place->format->folder ? CheckFolder(place, st, error) : CheckFile(st, error))) return false;
  const std::string parent = ParentFolder(name);
  struct stat parent_st;
  // An existing folder needs no look at its parent. stat follows links, so the parent may be a
  // symbolic link to a folder.
  if (!place->existing && (::stat(parent.c_str(), &parent_st) != 0 || !S_ISDIR(parent_st.st_mode))) {
    *error = "cannot be written: folder " + parent + " does not exist";
    return false;
  }
  // The temporary name: in the output's own folder, so that renames stay on one file system.
  std::string temp = place->existing ? name + kInsideTemp : name + ".tmp-XXXXXX";
  if (place->format->folder) {
    if (!::mkdtemp(temp.data())) {
      *error = SystemReason("cannot be written", errno);
      return false;
    }
  } else {
    // mkstemp creates the file as it picks the name, so no other process can get the same one.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
      *error = SystemReason("cannot be written", errno);
      return false;
    }
    ::close(fd);
  }
  // Set only once the file or folder exists.
  place->temp = temp;
  return true;
}

// A rename that never replaces what is there (where the file system cannot
// promise that, a look first).
static bool MoveNew(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL is the answer of a file system without RENAME_NOREPLACE; any other error is final.
  if (errno != EINVAL) return false;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {
    // Set by hand, so that PlaceOutput reports a name that has appeared the same way on either
    // path.
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

static bool WriteMarker(const std::string& file, long frames, int width, int height) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return false;
  // Three frames of 640 x 480 give "glimmerax frames: 3, 000000.png to 000002.png, 640 x 480
  // pixels". MarkerFrames parses the start, so the two must change together.
  std::fprintf(f, "glimmerax frames: %ld, %s to %s, %d x %d pixels\n", frames, PngFrameName(0).c_str(),
               PngFrameName(frames > 0 ? frames - 1 : 0).c_str(), width, height);
  return std::fclose(f) == 0;
}

// The new frames into an existing folder: the earlier render's frames and
// marker go, the new ones come in, the new marker last.
static bool MoveFramesIn(OutputPlace* place, long frames, int width, int height, std::string* error) {
  // Checked again, as files may have arrived during the render. The temporary folder lies inside
  // this one and would itself be refused, so its last name part is passed as `own`.
  const long earlier = EarlierFrames(place->path, place->temp.substr(place->temp.rfind('/') + 1));
  if (earlier < 0) {
    *error = "folder holds other files than frames of an earlier render now; nothing written";
    return false;
  }
  const std::string folder = place->path + "/";
  ::unlink((folder + kFramesMarker).c_str());
  // The marker went first: from here until the new one arrives, no marker claims a half-replaced
  // set of frames.
  for (long i = 0; i < earlier; ++i) ::unlink((folder + PngFrameName(i)).c_str());
  for (long i = 0; i < frames; ++i) {
    const std::string name = PngFrameName(i);
    if (!MoveNew(place->temp + "/" + name, folder + name)) {
      *error = SystemReason(("cannot move " + name + " in").c_str(), errno);
      return false;
    }
  }
  // Written in the temporary folder and then renamed, so the marker appears whole or not at all.
  if (!WriteMarker(place->temp + "/" + kFramesMarker, frames, width, height) ||
      std::rename((place->temp + "/" + kFramesMarker).c_str(), (folder + kFramesMarker).c_str()) != 0) {
    *error = SystemReason("cannot be written", errno);
    return false;
  }
  return true;
}

bool PlaceOutput(OutputPlace* place, long frames, int width, int height, std::string* error) {
  bool placed = false;
  if (place->existing) {
    placed = MoveFramesIn(place, frames, width, height, error);
  } else {
    // A new folder gets its marker before the rename, so it appears under its final name already
    // complete.
    if (place->format->folder && !WriteMarker(place->temp + "/" + kFramesMarker, frames, width, height)) {
      *error = SystemReason("cannot be written", errno);
    } else if (!(place->format->folder ? MoveNew(place->temp, place->path)
                                       : std::rename(place->temp.c_str(), place->path.c_str()) == 0)) {
      *error = errno == EEXIST || errno == ENOTEMPTY ? "appeared while rendering; it is kept, nothing written"
                                                     : SystemReason("cannot be written", errno);
    } else {
      // mkstemp and mkdtemp make private files; give the output the usual permissions.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::chmod(place->path.c_str(), (place->format->folder ? 0777 : 0666) & ~mask);
      // The temporary name is now the output itself, so there is nothing left for
      // RemoveTemporaryOutput to delete.
      place->temp.clear();
      placed = true;
    }
  }
  // Runs on success and failure alike; for an existing folder it removes the emptied temporary
  // folder.
  RemoveTemporaryOutput(place);
  return placed;
}

void RemoveTemporaryOutput(OutputPlace* place) {
  // An empty name means nothing is pending, which makes repeated calls harmless.
  if (place->temp.empty()) return;
  if (place->format && place->format->folder)
    RemoveFolder(place->temp);
  else
    ::unlink(place->temp.c_str());
  place->temp.clear();
}
