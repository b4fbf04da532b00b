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
    "                 [--av-offset MS] [--root DIR]\n"
    "  glimmerax render [FILE | --demo] -o OUT [--seconds N] [--start S] [--fps 60|30]\n"
    "                 [--root DIR] [-q]\n"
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

// The arguments being read, and what has been read of them so far.
struct ArgumentReader {
  std::vector<std::string> args;
  std::size_t next = 0;
  int sources = 0;             // source arguments given
  bool only_positional = false;  // after "--"
};

// --help anywhere before "--" wins over everything else, then --version.
static bool FindEarlyCommand(const std::vector<std::string>& args, Command* command) {
  for (const char* wanted : {"--help", "--version"}) {
    for (const std::string& a : args) {
      if (a == "--") break;
      if (a == wanted || (a == "-h" && std::string(wanted) == "--help")) {
        *command = std::string(wanted) == "--help" ? Command::kHelp : Command::kVersion;
        return true;
      }
    }
  }
  return false;
}

// The command word, when the first argument is one. Empty on success.
static std::string ReadCommandWord(ArgumentReader* in, Options* o) {
  if (in->args.empty() || in->args[0].empty() || in->args[0][0] == '-') return {};
  const std::string& word = in->args[0];
  if (word == "play") {
    o->command = Command::kPlay;
  } else if (word == "render") {
    o->command = Command::kRender;
  } else if (word == "devices") {
    o->command = Command::kDevices;
  } else {
    return "unknown command '" + word + "'";
  }
  in->next = 1;
  return {};
}

static std::string ReadPositional(ArgumentReader* in, Options* o, const std::string& arg) {
  if (o->command == Command::kDevices) return "devices takes no arguments";
  if (o->source == SourceKind::kFile && in->sources > 0) return "more than one file given ('" + arg + "')";
  o->source = SourceKind::kFile;
  o->file = arg;
  ++in->sources;
  return {};
}

// One option and its value. Empty on success, else the error.
static std::string ReadOption(ArgumentReader* in, Options* o, std::string arg) {
  const bool play = o->command == Command::kPlay;
  const bool render = o->command == Command::kRender;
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
    if (in->next >= in->args.size()) return false;
    *out = in->args[in->next++];
    return true;
  };
  const std::string misplaced = "option " + arg + " does not belong to this command";

  if (arg == "--demo") {
    if (!play && !render) return misplaced;
    if (has_value) return "option --demo takes no value";
    o->source = SourceKind::kDemo;
    ++in->sources;
  } else if (arg == "--capture") {
    if (!play) return misplaced;
    o->source = SourceKind::kCapture;
    if (has_value) {
      o->capture_device = value;
    } else if (in->next < in->args.size() && !in->args[in->next].empty() && in->args[in->next][0] != '-') {
      o->capture_device = in->args[in->next++];
    }
    ++in->sources;
  } else if (arg == "--fullscreen") {
    if (!play) return misplaced;
    if (has_value) return "option --fullscreen takes no value";
    o->fullscreen = true;
  } else if (arg == "--display") {
    if (!play) return misplaced;
    std::string v;
    if (!take_value(&v) || !ParseInt(v, 0, 63, &o->display)) return "--display needs a display number (0 the first)";
  } else if (arg == "--av-offset") {
    if (!play) return misplaced;
    std::string v;
    if (!take_value(&v) || !ParseInt(v, -10000, 10000, &o->av_offset_ms))
      return "--av-offset needs milliseconds, -10000 to 10000";
  } else if (arg == "--root") {
    if (!play && !render) return misplaced;
    if (!take_value(&o->root) || o->root.empty()) return "--root needs a folder";
  } else if (arg == "-o" || arg == "--output") {
    if (!render) return misplaced;
    if (!take_value(&o->output) || o->output.empty()) return "-o needs an output file or folder";
  } else if (arg == "--seconds") {
    if (!render) return misplaced;
    std::string v;
    if (!take_value(&v) || !ParseSeconds(v, &o->seconds) || o->seconds <= 0.0)
      return "--seconds needs a length in seconds greater than 0";
  } else if (arg == "--start") {
    if (!render) return misplaced;
    std::string v;
    if (!take_value(&v) || !ParseSeconds(v, &o->start) || o->start < 0.0)
      return "--start needs a time in seconds, 0 or more";
  } else if (arg == "--fps") {
    if (!render) return misplaced;
    std::string v;
    if (!take_value(&v) || !ParseInt(v, 1, 1000, &o->fps) || (o->fps != 60 && o->fps != 30))
      return "--fps must be 60 or 30";
  } else if (arg == "-q" || arg == "--quiet") {
    if (!render) return misplaced;
    o->quiet = true;
  } else {
    return "unknown option '" + arg + "'";
  }
  return {};
}

// What the whole line must satisfy once every argument is read.
static std::string CheckComplete(const ArgumentReader& in, const Options& o) {
  if (in.sources > 1) return "choose one source: a file, --demo or --capture";
  if (o.command == Command::kRender && o.output.empty()) return "render needs an output: -o OUT (.mp4 file or folder)";
  return {};
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ArgumentReader in;
  for (int i = 1; i < argc; ++i) in.args.emplace_back(argv[i] ? argv[i] : "");

  ParsedCommandLine result;
  Options& o = result.options;
  if (FindEarlyCommand(in.args, &o.command)) {
    result.ok = true;
    return result;
  }
  if (std::string error = ReadCommandWord(&in, &o); !error.empty()) return Fail(std::move(error));

  while (in.next < in.args.size()) {
    const std::string arg = in.args[in.next++];
    if (!in.only_positional && arg == "--") {
      in.only_positional = true;
      continue;
    }
    const bool positional = in.only_positional || arg.empty() || arg[0] != '-' || arg == "-";
    std::string error = positional ? ReadPositional(&in, &o, arg) : ReadOption(&in, &o, arg);
    if (!error.empty()) return Fail(std::move(error));
  }
  if (std::string error = CheckComplete(in, o); !error.empty()) return Fail(std::move(error));
  result.ok = true;
  return result;
}
