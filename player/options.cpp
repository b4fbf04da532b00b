// Parsing of glimmerax's command line.
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#ifndef GLIMMERAX_VERSION
#define GLIMMERAX_VERSION "0.0.0"
#endif

static constexpr char kHelp[] =
    "Usage:\n"
    "  glimmerax                      play the demo track in a window\n"
    "  glimmerax play [FILE | --demo | --capture [DEVICE]] [--fullscreen] [--display N]\n"
    "                 [--av-offset MS] [--root DIR] [--press KEY[@S]]...\n"
    "  glimmerax render [FILE | --demo] -o OUT [--seconds N] [--start S] [--fps 60|30]\n"
    "                 [--root DIR] [--press KEY[@S]]... [-q]\n"
    "  glimmerax devices              list the capture devices, playback monitors included\n"
    "  glimmerax --help | --version\n"
    "\n"
    "play     shows the show in a 640 x 480 window (F11 or Alt+Enter: full screen;\n"
    "         Esc ends, F1 to F8 switch the plug-in's displays) on an audio file\n"
    "         (WAV, FLAC, Ogg Vorbis, Opus, MP3), the live sound of a capture device,\n"
    "         or the built-in demo track (the default).\n"
    "           --fullscreen     start in full screen\n"
    "           --display N      the display to use (0 the first)\n"
    "           --av-offset MS   move the picture against the sound (positive: ahead of\n"
    "                            what is heard, negative: behind it)\n"
    "render   renders headless at 60 frames a second of virtual time; OUT is an .mp4 file\n"
    "         (H.264 and AAC through ffmpeg, the music included) or a folder of PNG files.\n"
    "           -o OUT           the output file or folder\n"
    "           --seconds N      length (default: to the end of the source)\n"
    "           --start S        seconds into the source to begin at\n"
    "           --fps 60|30      frames per second of the output (30 keeps every second frame)\n"
    "           -q               no progress bar\n"
    "--press KEY[@S]  press KEY (F1 to F12, Esc) in the plug-in's window S seconds into\n"
    "            the show (default 0: before the first frame); repeatable. --press F5 hides\n"
    "            the HUD from the start, --press F1@10 shows the help at 10 s.\n"
    "--root DIR  the folder that stands for C:\\Glimmerax, holding the gfx pack in DIR/gfx\n"
    "            (default: $GLIMMERAX_ROOT, else the Glimmerax folder beside the program)\n"
    "\n"
    "Exit status: 0 success, 1 the plug-in reported a fatal error, 2 bad usage or an input\n"
    "or output that cannot be used, 130 an interrupted render.\n";

static constexpr char kVersion[] = "glimmerax " GLIMMERAX_VERSION "\n";

const char* HelpText() { return kHelp; }
const char* VersionText() { return kVersion; }

bool IsMp4Output(const std::string& output) {
  if (output.size() < 4) return false;
  std::string ext = output.substr(output.size() - 4);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".mp4";
}

static bool ParseInt(const std::string& text, long min, long max, int* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *out = static_cast<int>(v);
  return true;
}

static bool ParseSeconds(const std::string& text, double* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

static ParsedCommandLine Fail(std::string message) {
  ParsedCommandLine r;
  r.error = std::move(message);
  return r;
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");

  ParsedCommandLine result;
  Options& o = result.options;

  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      o.command = Command::kHelp;
      result.ok = true;
      return result;
    }
  }
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--version") {
      o.command = Command::kVersion;
      result.ok = true;
      return result;
    }
  }

  std::size_t i = 0;
  if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
    if (args[0] == "play") {
      o.command = Command::kPlay;
    } else if (args[0] == "render") {
      o.command = Command::kRender;
    } else if (args[0] == "devices") {
      o.command = Command::kDevices;
    } else {
      return Fail("unknown command '" + args[0] + "'");
    }
    i = 1;
  }

  const bool play = o.command == Command::kPlay;
  const bool render = o.command == Command::kRender;
  int sources = 0;
  bool only_positional = false;

  while (i < args.size()) {
    std::string arg = args[i++];
    if (!only_positional && arg == "--") {
      only_positional = true;
      continue;
    }
    if (only_positional || arg.empty() || arg[0] != '-' || arg == "-") {
      if (o.command == Command::kDevices) return Fail("devices takes no arguments");
      if (o.source == SourceKind::kFile && sources > 0) return Fail("more than one file given ('" + arg + "')");
      o.source = SourceKind::kFile;
      o.file = arg;
      ++sources;
      continue;
    }

    std::string value;
    bool has_value = false;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        has_value = true;
      }
    }
    auto take_value = [&](std::string* out) -> bool {
      if (has_value) {
        *out = value;
        return true;
      }
      if (i >= args.size()) return false;
      *out = args[i++];
      return true;
    };
    auto misplaced = [&]() { return Fail("option " + arg + " does not belong to this command"); };

    if (arg == "--demo") {
      if (!play && !render) return misplaced();
      if (has_value) return Fail("option --demo takes no value");
      o.source = SourceKind::kDemo;
      ++sources;
    } else if (arg == "--capture") {
      if (!play) return misplaced();
      o.source = SourceKind::kCapture;
      if (has_value) {
        o.capture_device = value;
      } else if (i < args.size() && !args[i].empty() && args[i][0] != '-') {
        o.capture_device = args[i++];
      }
      ++sources;
    } else if (arg == "--fullscreen") {
      if (!play) return misplaced();
      if (has_value) return Fail("option --fullscreen takes no value");
      o.fullscreen = true;
    } else if (arg == "--display") {
      if (!play) return misplaced();
      std::string v;
      if (!take_value(&v) || !ParseInt(v, 0, 63, &o.display)) return Fail("--display needs a display number (0 the first)");
    } else if (arg == "--av-offset") {
      if (!play) return misplaced();
      std::string v;
      if (!take_value(&v) || !ParseInt(v, -10000, 10000, &o.av_offset_ms))
        return Fail("--av-offset needs milliseconds, -10000 to 10000");
    } else if (arg == "--root") {
      if (!play && !render) return misplaced();
      if (!take_value(&o.root) || o.root.empty()) return Fail("--root needs a folder");
    } else if (arg == "--press") {
      if (!play && !render) return misplaced();
      std::string v;
      KeyPress press;
      if (!take_value(&v) || !ParseKeyPress(v, &press))
        return Fail("--press needs KEY or KEY@SECONDS (F1 to F12 or Esc, seconds 0 or more)");
      o.presses.push_back(press);
    } else if (arg == "-o" || arg == "--output") {
      if (!render) return misplaced();
      if (!take_value(&o.output) || o.output.empty()) return Fail("-o needs an output file or folder");
    } else if (arg == "--seconds") {
      if (!render) return misplaced();
      std::string v;
      if (!take_value(&v) || !ParseSeconds(v, &o.seconds) || o.seconds <= 0.0)
        return Fail("--seconds needs a length in seconds greater than 0");
    } else if (arg == "--start") {
      if (!render) return misplaced();
      std::string v;
      if (!take_value(&v) || !ParseSeconds(v, &o.start) || o.start < 0.0)
        return Fail("--start needs a time in seconds, 0 or more");
    } else if (arg == "--fps") {
      if (!render) return misplaced();
      std::string v;
      if (!take_value(&v) || !ParseInt(v, 1, 1000, &o.fps) || (o.fps != 60 && o.fps != 30))
        return Fail("--fps must be 60 or 30");
    } else if (arg == "-q" || arg == "--quiet") {
      if (!render) return misplaced();
      o.quiet = true;
    } else {
      return Fail("unknown option '" + arg + "'");
    }
  }

  if (sources > 1) return Fail("choose one source: a file, --demo or --capture");
  if (render && o.output.empty()) return Fail("render needs an output: -o OUT (.mp4 file or folder)");
  result.ok = true;
  return result;
}
