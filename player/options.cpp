// Parsing of glimmerax's command line.
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "numbers.h"
#include "output_format.h"

#ifndef GLIMMERAX_VERSION
// Used when the build passes no version of its own. Whatever defines it must be a string literal,
// quotes included, because kVersion joins it to its neighbours at compile time.
#define GLIMMERAX_VERSION "0.0.0"
#endif

// The limits in this text are typed out by hand: 86400 is kMaxSeconds (24 * 60 * 60), and the size
// and offset ranges stand here as plain numbers too. A changed constant must be repeated here and
// in the error messages further down.
static constexpr char kHelp[] =
    "Usage:\n"
    "  glimmerax                      play the demo track in a window until Esc\n"
    "  glimmerax play [FILE | --demo | --capture [DEVICE]] [--fullscreen] [--display N]\n"
    "                 [--av-offset MS] [--loop] [--beat auto|fixed] [--trace FILE.tsv]\n"
    "                 [--root DIR] [--press KEY[@S]]...\n"
    "  glimmerax render [FILE | --demo] -o OUT [--seconds N] [--start S] [--from S] [--fps 60|30]\n"
    "                 [--size WxH] [--loop] [--jobs N] [--beat auto|fixed] [--trace FILE.tsv]\n"
    "                 [--root DIR] [--press KEY[@S]]... [-q]\n"
    "  glimmerax devices              list the capture devices, playback monitors included\n"
    "  glimmerax --help | --version\n"
    "\n"
    "play: shows the show in a 640 x 480 window (F11 or Alt+Enter: full screen; Esc ends,\n"
    "F1 to F8 switch the plug-in's displays) on an audio file (WAV, FLAC, Ogg Vorbis,\n"
    "Opus, MP3; 8000 Hz or more; more than two channels are mixed down to stereo), the\n"
    "live sound of a capture device, or the built-in demo track (the default).\n"
    "           --fullscreen     start in full screen\n"
    "           --display N      the display to use (0 the first)\n"
    "           --av-offset MS   move the picture against the sound (positive: ahead of\n"
    "                            what is heard, negative: behind it), -10000 to 10000\n"
    "           --loop           start the file again at its end (the demo always loops)\n"
    "render: renders headless at 60 frames a second of virtual time; OUT is an .mp4 file\n"
    "(H.264 and AAC through ffmpeg, the music included) or a folder of PNG files (a name\n"
    "without extension; an existing folder must be empty or hold an earlier render's\n"
    "frames, and is written into). When the plug-in ends the show (--press Esc), the\n"
    "render ends there, the music too, and says so.\n"
    "           -o OUT           the output file or folder\n"
    "           --seconds N      length in seconds (default: to the end of the source; the\n"
    "                            demo loops on as long as asked, a file ends at its end\n"
    "                            unless --loop, and the summary says so)\n"
    "           --start S        seconds into the source to begin at (the music only: the\n"
    "                            show always starts from its beginning)\n"
    "           --from S         draw the show's first S seconds but write from there on, the\n"
    "                            music too: the frames are those of a render from 0 (a later\n"
    "                            stanza or act); --seconds counts from S\n"
    "           --fps 60|30      frames per second of the output (30 keeps every second frame)\n"
    "           --size WxH       frame size (default 640x480): the plug-in's 4:3 picture drawn\n"
    "                            H rows high, e.g. 1440x1080 or 2880x2160; a wider frame such\n"
    "                            as 1920x1080 has black bars either side. H from 240 to 2160,\n"
    "                            W from H x 4/3 to 3840; even numbers for an .mp4\n"
    "           --loop           start the source again at its end (needs --seconds)\n"
    "           --jobs N         render in N processes at once, each a part of the run\n"
    "                            (default: one per processor for runs longer than a\n"
    "                            minute, else 1); the output is joined without re-encoding,\n"
    "                            every frame the picture a one-process render draws. Not\n"
    "                            split when Esc is pressed during the run\n"
    "           -q               no progress bar (drawn only on a terminal) and no summary\n"
    "         Seconds (here and in --press) are plain decimal numbers (12 or 12.5), at\n"
    "         most 86400.\n"
    "play and render:\n"
    "           --root DIR       the folder that stands for C:\\Glimmerax, holding the gfx pack\n"
    "                            in DIR/gfx. The pack is found in the first of: --root,\n"
    "                            $GLIMMERAX_ROOT, the installed pack (PREFIX/share/glimmerax\n"
    "                            beside PREFIX/bin/glimmerax), the Glimmerax folder beside\n"
    "                            the program.\n"
    "           --beat auto|fixed\n"
    "                            the scale of the spectrum the plug-in gets. auto (the\n"
    "                            default): one gain on every byte, following the last few\n"
    "                            seconds of the music, so that each kick's bass crosses the\n"
    "                            plug-in's beat threshold once and falls back between kicks,\n"
    "                            on quiet or loud masters. fixed: the classic player's scale,\n"
    "                            the same bytes the plug-in gets there.\n"
    "           --trace FILE.tsv\n"
    "                            write a line per frame: show time in seconds, the bass\n"
    "                            bytes' sum (0 to 510), the beat level, 1 when the beat rule\n"
    "                            hit, the stanza. A render with it runs in one process.\n"
    "           --press KEY[@S]  press KEY (F1 to F12, Esc) in the plug-in's window S seconds\n"
    "                            into the show (default 0: before the first frame); repeatable.\n"
    "                            --press F5 hides the HUD from the start, --press F1@10 shows\n"
    "                            the help at 10 s.\n"
    "\n"
    "Exit status: 0 success, 1 the plug-in reported a fatal error, 2 bad usage or an input\n"
    "or output that cannot be used, 130 Ctrl+C, SIGTERM or SIGHUP (a render then writes\n"
    "nothing).\n";

// Adjacent string literals are joined by the compiler, so the text needs no building at run time
// and the pointer stays valid for the whole run.
static constexpr char kVersion[] = "glimmerax " GLIMMERAX_VERSION "\n";

const char* HelpText() { return kHelp; }
const char* VersionText() { return kVersion; }

// Adding half the divisor before the integer division rounds to the nearest column instead of
// down. At 4:3, 480 rows give (1920 + 1) / 3 = 640, and 1001 rows give (4004 + 1) / 3 = 1335,
// where plain division would give 1334.
int PictureWidthFor(int height) {
  return (height * kPictureAspectWidth + kPictureAspectHeight / 2) / kPictureAspectHeight;
}

// WxH, two plain decimal numbers; false when it is not of that form.
static bool ParseSize(const std::string& text, int* width, int* height) {
  // Splits at the first small x. A second one, as in 640x480x2, lands in the height text and is
  // refused there, since ParseInt takes digits alone; a missing side is an empty text and is
  // refused too.
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  // These wide bounds just keep the numbers small enough for the int arithmetic of
  // PictureWidthFor. The real limits wait for CheckSize. A bad height leaves the width already
  // written, which does no harm because the caller then gives up the whole line.
  return ParseInt(text.substr(0, x), 1, 100000, width) && ParseInt(text.substr(x + 1), 1, 100000, height);
}

// Why a frame size cannot be rendered into `format`; empty when it can. A
// hint names a size that is accepted.
static std::string CheckSize(int width, int height, const OutputFormat& format) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // The height is settled first, because the least width below is worked out from it.
  if (height < kMinHeight) return "--size " + size + ": too small (at least 240 rows)";
  if (height > kMaxHeight || width > kMaxWidth) return "--size " + size + ": too large (at most 3840x2160)";
  // An odd height is refused before the width is looked at, so that the size hinted at below has a
  // height the format takes.
  if (format.even_sides && height % 2 != 0)
    return "--size " + size + ": " + format.name + " (yuv420p) needs even numbers";
  // Example for an even-sided format: 242 rows need (968 + 1) / 3 = 323 columns, which is odd, so
  // the hint says 324x242. Without the rounding up, following the hint would lead straight to the
  // next error.
  if (int least = PictureWidthFor(height); width < least) {
    if (format.even_sides) least += least % 2;
    return "--size " + size + ": narrower than the 4:3 picture (at least " + std::to_string(least) + "x" +
           std::to_string(height) + ")";
  }
  // Comes last, so a width both odd and too narrow gets the message with a usable size in it.
  if (format.even_sides && width % 2 != 0)
    return "--size " + size + ": " + format.name + " (yuv420p) needs even numbers";
  return {};
}

// Starts from a fresh result, so the options read before the error are dropped and the caller sees
// defaults beside the message.
static ParsedCommandLine Fail(std::string message) {
  ParsedCommandLine r;
  r.error = std::move(message);
  return r;
}

// The arguments being read, and what has been read of them so far.
struct ArgumentReader {
  std::vector<std::string> args;
  // Index of the first argument not yet read. The main loop moves it, and so do options that take
  // their value from the following argument.
  std::size_t next = 0;
  // Counts --demo, --capture and files alike. Options holds one source, the last one given, so
  // this count is what shows that there were several.
  int sources = 0;             // source arguments given
  bool only_positional = false;  // after "--"
  // Short forms are entered under their long names, so -o and --output count as the same option.
  std::set<std::string> given;   // options given so far, by their long names
};

// --help anywhere before "--" wins over everything else, then --version.
static bool FindEarlyCommand(const std::vector<std::string>& args, Command* command) {
  // The outer loop goes over the wanted words, not the arguments, which gives --help its
  // precedence: `--version --help` prints the help.
  for (const char* wanted : {"--help", "--version"}) {
    for (const std::string& a : args) {
      if (a == "--") break;
      // Compares whole arguments without knowing which of them are values, so `-o --help` also
      // asks for the help.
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
  // With no word, the command stays at its default and the argument is left for the main loop. A
  // first argument without a dash has to be a command, so a file cannot stand there alone: it
  // needs `play` before it.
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
  // Steps past the word, which would otherwise be read again as a file name.
  in->next = 1;
  return {};
}

static std::string ReadPositional(ArgumentReader* in, Options* o, const std::string& arg) {
  if (o->command == Command::kDevices) return "devices takes no arguments";
  // Catches a second file at once, so that the message can name it. A file next to --demo or
  // --capture passes here and is caught by the source count in CheckComplete.
  if (o->source == SourceKind::kFile && in->sources > 0) return "more than one file given ('" + arg + "')";
  o->source = SourceKind::kFile;
  o->file = arg;
  ++in->sources;
  return {};
}

// An option being read: its name, a value given with '=', and the next arguments.
struct OptionReader {
  ArgumentReader* in;
  std::string name;
  std::string value;
  // Kept apart from the text so that `--root=`, a value that is empty, differs from `--root`,
  // where the value is the next argument.
  bool has_value = false;

  // The option's value: after '=', else the next argument.
  bool TakeValue(std::string* out) {
    if (has_value) {
      *out = value;
      return true;
    }
    // The next argument is taken whatever it looks like, even with a leading dash. That lets
    // `--av-offset -50` work, but it also means `-o -q` names an output called -q. False when the
    // line has ended.
    if (in->next >= in->args.size()) return false;
    *out = in->args[in->next++];
    return true;
  }
  std::string Misplaced() const { return "option " + name + " does not belong to this command"; }
  // For flags: empty when nothing was attached with '=', so callers test has_value first and
  // return this as the error.
  std::string NoValue() const { return has_value ? "option " + name + " takes no value" : std::string(); }
};

// Options of the source, shared by play and render. `*known` false when `opt` is none of them.
static std::string ReadSourceOption(OptionReader* opt, Options* o, bool* known) {
  // Several options here suit play and render but not devices, which has no options of its own,
  // hence the test of both commands in each branch.
  const bool play = o->command == Command::kPlay;
  const bool render = o->command == Command::kRender;
  *known = true;
  if (opt->name == "--demo") {
    if (!play && !render) return opt->Misplaced();
    if (opt->has_value) return opt->NoValue();
    o->source = SourceKind::kDemo;
    // Counted even when repeated, so `--demo --demo` ends in the error about choosing one source.
    ++opt->in->sources;
  } else if (opt->name == "--capture") {
    if (!play) return opt->Misplaced();
    o->source = SourceKind::kCapture;
    ArgumentReader* in = opt->in;
    // The device is optional, so the next argument is taken only if it is not empty and has no
    // leading dash: `--capture --loop` leaves --loop to be read as an option. A device whose name
    // starts with a dash has to be given as --capture=NAME.
    if (opt->has_value) {
      o->capture_device = opt->value;
    } else if (in->next < in->args.size() && !in->args[in->next].empty() && in->args[in->next][0] != '-') {
      o->capture_device = in->args[in->next++];
    }
    ++in->sources;
  } else if (opt->name == "--root") {
    if (!play && !render) return opt->Misplaced();
    if (!opt->TakeValue(&o->root) || o->root.empty()) return "--root needs a folder";
  } else if (opt->name == "--loop") {
    if (!play && !render) return opt->Misplaced();
    if (opt->has_value) return opt->NoValue();
    o->loop = true;
  } else if (opt->name == "--press") {
    if (!play && !render) return opt->Misplaced();
    std::string v;
    KeyPress press;
    if (!opt->TakeValue(&v) || !ParseKeyPress(v, &press))
      return "--press needs KEY or KEY@SECONDS (F1 to F12 or Esc; seconds a decimal number from 0 to 86400)";
    // Presses add up in the order given, unlike the other options, which hold one value.
    o->presses.push_back(press);
  } else if (opt->name == "--beat") {
    if (!play && !render) return opt->Misplaced();
    std::string v;
    if (!opt->TakeValue(&v) || (v != "auto" && v != "fixed")) return "--beat needs auto or fixed";
    o->beat = v == "auto" ? BeatScale::kAuto : BeatScale::kFixed;
  } else if (opt->name == "--trace") {
    if (!play && !render) return opt->Misplaced();
    if (!opt->TakeValue(&o->trace) || o->trace.empty()) return "--trace needs a file";
  } else {
    *known = false;
  }
  return {};
}

// Also run by IsOptionOf on throwaway options, so a branch here must change nothing beyond `opt`
// and `o`. `*known` stays true when the value is bad: it tells whose option this is, not whether
// it was read well.
static std::string ReadPlayOption(OptionReader* opt, Options* o, bool* known) {
  *known = true;
  std::string v;
  if (opt->name == "--fullscreen") {
    if (opt->has_value) return opt->NoValue();
    o->fullscreen = true;
  } else if (opt->name == "--display") {
    // A minimum of 0 makes ParseInt refuse any minus sign, while the negative minimum of
    // --av-offset below allows one.
    if (!opt->TakeValue(&v) || !ParseInt(v, 0, kMaxDisplay, &o->display))
      return "--display needs a display number (0 the first)";
  } else if (opt->name == "--av-offset") {
    if (!opt->TakeValue(&v) || !ParseInt(v, -kMaxAvOffsetMs, kMaxAvOffsetMs, &o->av_offset_ms))
      return "--av-offset needs whole milliseconds, -10000 to 10000";
  } else {
    *known = false;
  }
  return {};
}

static std::string ReadRenderOption(OptionReader* opt, Options* o, bool* known) {
  *known = true;
  std::string v;
  if (opt->name == "-o" || opt->name == "--output") {
    if (!opt->TakeValue(&o->output) || o->output.empty()) return "-o needs an output file or folder";
  } else if (opt->name == "--seconds") {
    // ParseSeconds includes both ends of its range, so zero needs the extra test. Negative lengths
    // are refused as well, which leaves a negative `seconds` free to mean that none was given.
    if (!opt->TakeValue(&v) || !ParseSeconds(v, 0.0, kMaxSeconds, &o->seconds) || o->seconds <= 0.0)
      return "--seconds needs a length in seconds, a decimal number more than 0 and at most 86400";
    // Counts frames at kDefaultFps: at 60 a second, 0.01 s is 0.6 of a frame and is refused, while
    // 0.02 s is 1.2 and passes.
    if (o->seconds * kDefaultFps < 1.0) return "--seconds " + v + ": shorter than one frame (1/60 s)";
  } else if (opt->name == "--start") {
    if (!opt->TakeValue(&v) || !ParseSeconds(v, 0.0, kMaxSeconds, &o->start))
      return "--start needs a time in seconds, a decimal number from 0 to 86400";
  } else if (opt->name == "--from") {
    if (!opt->TakeValue(&v) || !ParseSeconds(v, 0.0, kMaxSeconds, &o->from))
      return "--from needs a time in seconds, a decimal number from 0 to 86400";
  } else if (opt->name == "--fps") {
    // The wide range only makes it a number; the two accepted rates are tested after it, so one
    // message serves for both failures.
    if (!opt->TakeValue(&v) || !ParseInt(v, 1, 1000, &o->fps) || (o->fps != 60 && o->fps != 30))
      return "--fps must be 60 or 30";
  } else if (opt->name == "--size") {
    // Only the form is checked here. Which sizes are allowed depends on the output format, and -o
    // may still follow, so CheckSize runs from CheckComplete.
    if (!opt->TakeValue(&v) || !ParseSize(v, &o->width, &o->height))
      return "--size needs WIDTHxHEIGHT in pixels, e.g. 1440x1080";
  } else if (opt->name == "--jobs") {
    if (!opt->TakeValue(&v) || !ParseInt(v, 1, kMaxJobs, &o->jobs))
      return "--jobs needs a number of processes, 1 to " + std::to_string(kMaxJobs);
  } else if (opt->name == "-q" || opt->name == "--quiet") {
    if (opt->has_value) return opt->NoValue();
    o->quiet = true;
  } else {
    *known = false;
  }
  return {};
}

// Play's and render's own options, for the message when one is given to the other.
static bool IsOptionOf(Command command, const std::string& name) {
  // A dry run of the command's own reader, so that the option names are listed in one place.
  // Values land in `probe` and are thrown away.
  Options probe;
  probe.command = command;
  ArgumentReader none;
  // An attached empty value keeps TakeValue from touching the empty argument list. Flags and
  // numbers then return an error, which is ignored, because `known` alone answers the question.
  OptionReader opt{&none, name, "", true};
  bool known = false;
  if (command == Command::kPlay) ReadPlayOption(&opt, &probe, &known);
  if (command == Command::kRender) ReadRenderOption(&opt, &probe, &known);
  return known;
}

// One option and its value. Empty on success, else the error.
static std::string ReadOption(ArgumentReader* in, Options* o, const std::string& arg) {
  OptionReader opt{in, arg, "", false};
  // Only long options are split at '='. `-o=x` keeps its full text as the name and ends as an
  // unknown option.
  if (arg.rfind("--", 0) == 0) {
    // The first '=' divides name and value, so a value may contain more of them: `--root=a=b`
    // gives the folder a=b.
    const std::size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      opt.value = arg.substr(eq + 1);
      opt.name = arg.substr(0, eq);
      opt.has_value = true;
    }
  }
  // Each option once, but for the keys pressed: a second value would silently win.
  const std::string name = opt.name == "-o" ? "--output" : opt.name == "-q" ? "--quiet" : opt.name;
  // insert() reports false when the name is already in the set. --demo and --capture are left out
  // because the source count covers them, with a message that fits better.
  if (name != "--press" && name != "--demo" && name != "--capture" && !in->given.insert(name).second)
    return "option " + opt.name + " given twice (give it once)";
  bool known = false;
  // The shared options are tried first, then those of the current command. Each reader sets
  // `known` itself, and a later one runs only if it is still false.
  std::string error = ReadSourceOption(&opt, o, &known);
  if (!known && o->command == Command::kPlay) error = ReadPlayOption(&opt, o, &known);
  if (!known && o->command == Command::kRender) error = ReadRenderOption(&opt, o, &known);
  if (known) return error;
  // Reached when no reader for this command knows the name. `render --fullscreen` is then called
  // misplaced, while a mistyped name is called unknown. For devices, play's and render's own
  // options all arrive here.
  if (IsOptionOf(Command::kPlay, opt.name) || IsOptionOf(Command::kRender, opt.name)) return opt.Misplaced();
  return "unknown option '" + opt.name + "'";
}

// An output name that names no file or folder of its own.
static std::string CheckOutputName(const std::string& output) {
  if (output == "-")
    return "-o -: a render cannot go to standard output; give an .mp4 file or a folder (./- for a folder named -)";
  // Only the last part of the path counts, so out/.mp4 is refused just like .mp4.
  const std::size_t slash = output.rfind('/');
  const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
  // A last dot at position 0 means the name has no other dot. The length test lets "." through,
  // and ".." passes because its last dot is at 1.
  if (name.size() > 1 && name.rfind('.') == 0) {  // ".mp4": an extension alone
    // Putting a letter in front turns .mp4 into x.mp4, so the format lookup sees an ordinary name
    // with that extension. A hidden folder name that matches no file format passes.
    const OutputFormat* format = OutputFormatOf("x" + name);
    if (format && !format->folder)
      return "-o " + output + ": the file needs a name before " + name + " (e.g. show" + name + ")";
  }
  return {};
}

// What the whole line must satisfy once every argument is read.
static std::string CheckComplete(const ArgumentReader& in, const Options& o) {
  // These rules involve several options at once, and options may come in any order, so none of
  // them can be tested while the line is still being read.
  if (in.sources > 1) return "choose one source: a file, --demo or --capture";
  if (o.command == Command::kRender && o.output.empty()) return "render needs an output: -o OUT (.mp4 file or folder)";
  // A negative length means --seconds was not given, and a looped source has no end of its own to
  // stop the render.
  if (o.command == Command::kRender && o.loop && o.seconds < 0.0) return "--loop needs --seconds in a render";
  if (o.loop && o.source == SourceKind::kCapture) return "--loop plays a file or the demo, not a capture";
  if (o.command == Command::kRender) {
    if (std::string error = CheckOutputName(o.output); !error.empty()) return error;
    // The lookup can give null; the size is then held to the rules of a PNG folder.
    const OutputFormat* format = OutputFormatOf(o.output);
    if (std::string error = CheckSize(o.width, o.height, format ? *format : PngFolderFormat()); !error.empty())
      return error;
  }
  return {};
}

// Looks for help or version first, then reads the command word, then sends each argument to
// ReadPositional or ReadOption, and last checks the line as a whole. The command must be known
// before any option is read, since it decides which options are accepted. The first error ends the
// reading and is the one reported.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ArgumentReader in;
  // Leaves out the program name. A null entry becomes an empty text, because building a
  // std::string from null is undefined.
  for (int i = 1; i < argc; ++i) in.args.emplace_back(argv[i] ? argv[i] : "");

  ParsedCommandLine result;
  Options& o = result.options;
  // Returns before anything is validated, so `render --bogus --help` still prints the help.
  if (FindEarlyCommand(in.args, &o.command)) {
    result.ok = true;
    return result;
  }
  if (std::string error = ReadCommandWord(&in, &o); !error.empty()) return Fail(std::move(error));

  while (in.next < in.args.size()) {
    const std::string arg = in.args[in.next++];
    // The first -- is swallowed and turns option reading off. A second one is then taken as a file
    // name, as is anything else with a leading dash.
    if (!in.only_positional && arg == "--") {
      in.only_positional = true;
      continue;
    }
    // An empty argument is tested before its first character is looked at. A lone dash counts as a
    // file name, not as an option.
    const bool positional = in.only_positional || arg.empty() || arg[0] != '-' || arg == "-";
    std::string error = positional ? ReadPositional(&in, &o, arg) : ReadOption(&in, &o, arg);
    if (!error.empty()) return Fail(std::move(error));
  }
  if (std::string error = CheckComplete(in, o); !error.empty()) return Fail(std::move(error));
  // A visualizer runs until it is stopped: the demo plays again and again
  // until Esc, and a render of the demo as long as --seconds asks.
  if (o.source == SourceKind::kDemo && (o.command == Command::kPlay || o.seconds >= 0.0)) o.loop = true;
  // Set after every check has passed; apart from help and version, no other path reports success.
  result.ok = true;
  return result;
}
