// The command line of glimmerax: commands, sources, outputs and exit statuses.
#pragma once

#include <string>
#include <vector>

#include "auto_level.h"
#include "presses.h"

// Exit statuses.
enum ExitStatus : int {
  kExitSuccess = 0,
  kExitFatal = 1,   // the plug-in reported a fatal error or could not start
  kExitUsage = 2,   // bad usage, or an input or output that cannot be used
  kExitInterrupted = 130,  // Ctrl+C, SIGTERM or SIGHUP
};

enum class Command { kPlay, kRender, kDevices, kHelp, kVersion };
enum class SourceKind { kDemo, kFile, kCapture };

constexpr int kDefaultFps = 60;
constexpr int kMaxJobs = 256;
constexpr int kMaxDisplay = 63;
constexpr int kMaxAvOffsetMs = 10000;
// --size: the plug-in's 4:3 picture at most 2160 rows high, in frames up to 3840 wide.
constexpr int kDefaultWidth = 640, kDefaultHeight = 480;
constexpr int kMinHeight = 240;
constexpr int kMaxWidth = 3840, kMaxHeight = 2160;
constexpr int kPictureAspectWidth = 4, kPictureAspectHeight = 3;

struct Options {
  Command command = Command::kPlay;
  SourceKind source = SourceKind::kDemo;
  std::string file;                // SourceKind::kFile
  std::string capture_device;      // SourceKind::kCapture; empty: the default device
  std::string root;                // --root; empty: $GLIMMERAX_ROOT or beside the program
  std::vector<KeyPress> presses;   // --press, in the order given
  BeatScale beat = BeatScale::kAuto;  // --beat: the scale of the spectrum bytes
  std::string trace;               // --trace: a line per frame of what the plug-in heard

  // play
  bool fullscreen = false;
  int display = 0;
  int av_offset_ms = 0;
  bool loop = false;               // --loop: the source starts again at its end

  // render
  std::string output;              // -o: a file of a kind of output_format.h, or a folder of PNG files
  double seconds = -1.0;           // --seconds; negative: to the end of the source
  double start = 0.0;              // --start, seconds into the source
  double from = 0.0;               // --from, seconds of the show drawn before the output begins
  int fps = kDefaultFps;           // 60 or 30
  int width = kDefaultWidth;       // --size: the output's frames
  int height = kDefaultHeight;
  bool quiet = false;              // -q
  int jobs = 0;                    // --jobs; 0: the processors, for renders longer than a minute
};

struct ParsedCommandLine {
  bool ok = false;
  Options options;
  std::string error;  // one line, when !ok
};

// argv[0] is the program; no further argument plays the demo in a window.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// The width of the plug-in's 4:3 picture in a frame `height` rows high; a
// wider frame has black bars either side of it.
int PictureWidthFor(int height);

const char* HelpText();
const char* VersionText();
