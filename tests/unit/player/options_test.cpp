// glimmerax's command line: commands, sources, values and the errors that
// end in exit status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "output_format.h"

namespace {

// Puts the program's name in argv[0], as main would get it. The pointers refer to the strings in
// args, which live until the parser has returned.
ParsedCommandLine Parse(std::vector<std::string> args) {
  std::vector<const char*> argv = {"glimmerax"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(OptionsTest, NoArgumentsPlaysTheDemoInAWindow) {
  const ParsedCommandLine r = Parse({});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.options.command, Command::kPlay);
  EXPECT_EQ(r.options.source, SourceKind::kDemo);
  EXPECT_FALSE(r.options.fullscreen);
}

TEST(OptionsTest, PlayForms) {
  // The value of --capture is optional: a following word is taken as the device, but an option
  // such as --fullscreen is not. --av-offset does need a value and so takes -40 despite its dash.
  // After -- a name may start with a dash.
  const struct {
    std::vector<std::string> args;
    SourceKind source;
    std::string file, device;
    bool fullscreen;
    int display, offset;
    std::string root;
  } cases[] = {
      {{"play"}, SourceKind::kDemo, "", "", false, 0, 0, ""},
      {{"play", "song.flac"}, SourceKind::kFile, "song.flac", "", false, 0, 0, ""},
      {{"play", "--demo", "--fullscreen", "--display", "1"}, SourceKind::kDemo, "", "", true, 1, 0, ""},
      {{"play", "--capture"}, SourceKind::kCapture, "", "", false, 0, 0, ""},
      {{"play", "--capture", "Monitor of Built-in Audio"}, SourceKind::kCapture, "", "Monitor of Built-in Audio", false, 0,
       0, ""},
      {{"play", "--capture", "--fullscreen"}, SourceKind::kCapture, "", "", true, 0, 0, ""},
      {{"play", "--capture=2", "--av-offset", "-40"}, SourceKind::kCapture, "", "2", false, 0, -40, ""},
      {{"play", "a.mp3", "--av-offset=120", "--root", "/opt/gx"}, SourceKind::kFile, "a.mp3", "", false, 0, 120,
       "/opt/gx"},
      {{"play", "--", "-odd name.wav"}, SourceKind::kFile, "-odd name.wav", "", false, 0, 0, ""},
      {{"--fullscreen"}, SourceKind::kDemo, "", "", true, 0, 0, ""},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine r = Parse(c.args);
    // A row with a single argument has no args[1], so that argument labels it; no row here is
    // empty.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.command, Command::kPlay);
    EXPECT_EQ(r.options.source, c.source);
    EXPECT_EQ(r.options.file, c.file);
    EXPECT_EQ(r.options.capture_device, c.device);
    EXPECT_EQ(r.options.fullscreen, c.fullscreen);
    EXPECT_EQ(r.options.display, c.display);
    EXPECT_EQ(r.options.av_offset_ms, c.offset);
    EXPECT_EQ(r.options.root, c.root);
  }
}

TEST(OptionsTest, RenderForms) {
  // The same result is parsed twice more below, each time replaced as a whole, so nothing set by
  // one command line carries over to the next.
  ParsedCommandLine r = Parse({"render", "--demo", "-o", "out.mp4", "--seconds", "2"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.command, Command::kRender);
  EXPECT_EQ(r.options.source, SourceKind::kDemo);
  EXPECT_EQ(r.options.output, "out.mp4");
  EXPECT_DOUBLE_EQ(r.options.seconds, 2.0);
  EXPECT_DOUBLE_EQ(r.options.start, 0.0);
  EXPECT_EQ(r.options.fps, 60);
  EXPECT_FALSE(r.options.quiet);

  r = Parse({"render", "song.ogg", "--output=frames", "--start", "12.5", "--fps", "30", "-q", "--root=gx"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.source, SourceKind::kFile);
  EXPECT_EQ(r.options.file, "song.ogg");
  EXPECT_EQ(r.options.output, "frames");
  // A negative length cannot come from the command line, where --seconds refuses 0 and below, so
  // -1 is free to mark that none was given.
  EXPECT_DOUBLE_EQ(r.options.seconds, -1.0);  // to the end
  EXPECT_DOUBLE_EQ(r.options.start, 12.5);
  EXPECT_EQ(r.options.fps, 30);
  EXPECT_TRUE(r.options.quiet);
  EXPECT_EQ(r.options.root, "gx");

  r = Parse({"render", "-o", "x"});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.options.source, SourceKind::kDemo);  // the default source
}

TEST(OptionsTest, HelpVersionAndDevices) {
  EXPECT_EQ(Parse({"--help"}).options.command, Command::kHelp);
  // Help is given even though this render lacks the -o it would otherwise need, and the next line
  // shows that it also wins over an unknown option standing before it.
  EXPECT_EQ(Parse({"render", "-h"}).options.command, Command::kHelp);
  EXPECT_EQ(Parse({"play", "--bogus", "--help"}).options.command, Command::kHelp);
  EXPECT_EQ(Parse({"--version"}).options.command, Command::kVersion);
  EXPECT_EQ(Parse({"devices"}).options.command, Command::kDevices);
  EXPECT_NE(std::string(HelpText()).find("glimmerax render"), std::string::npos);
  // Searching backwards from position 0 can only match at the start, so this checks a prefix.
  EXPECT_EQ(std::string(VersionText()).rfind("glimmerax ", 0), 0u);
}

TEST(OptionsTest, BadUsageIsRefusedWithOneLine) {
  // Some rows are wrong only in combination: two files, two sources, an option of the other
  // command, a render without -o, or --loop in a render without --seconds. The rest have an
  // unknown word, a missing value, a bad number, or a value given to an option that takes none.
  const std::vector<std::vector<std::string>> cases = {
      {"dance"},
      {"play", "--bogus"},
      {"play", "a.wav", "b.wav"},
      {"play", "a.wav", "--demo"},
      {"play", "--demo", "--capture"},
      {"play", "--display"},
      {"play", "--display", "x"},
      {"play", "--display", "-1"},
      {"play", "--av-offset", "1e3"},
      {"play", "--av-offset", "99999"},
      {"play", "--root"},
      {"play", "-o", "x.mp4"},
      {"play", "--seconds", "3"},
      {"render", "--demo"},
      {"render", "-o"},
      {"render", "--capture", "-o", "x.mp4"},
      {"render", "-o", "x.mp4", "--fps", "25"},
      {"render", "-o", "x.mp4", "--fps", "60x"},
      {"render", "-o", "x.mp4", "--seconds", "0"},
      {"render", "-o", "x.mp4", "--seconds", "-2"},
      {"render", "-o", "x.mp4", "--seconds", "nan"},
      {"render", "-o", "x.mp4", "--seconds", "inf"},
      {"render", "-o", "x.mp4", "--start", "-1"},
      {"render", "-o", "x.mp4", "--fullscreen"},
      {"render", "-o", "x.mp4", "--demo=yes"},
      {"devices", "--demo"},
      {"devices", "extra"},
      {"render", "-o", "x.mp4", "--quiet=1"},
      {"render", "-o", "x.mp4", "--loop"},
      {"play", "--capture", "--loop"},
      {"play", "--loop=yes"},
  };
  for (const auto& args : cases) {
    const ParsedCommandLine r = Parse(args);
    // The whole command line, as the label of a failure.
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    EXPECT_FALSE(r.ok) << joined;
    EXPECT_FALSE(r.error.empty()) << joined;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << joined;
  }
}

// Numbers are plain decimal and within bounds, checked before any conversion,
// and each refusal names the option at fault.
TEST(OptionsTest, NumbersAreStrictAndErrorsNameTheirOption) {
  // The bounds are probed from just outside: 86400.5 is refused for --start where 86400 is
  // accepted below, and 10001 for --av-offset where -10000 is accepted. Exponents, hexadecimal, a
  // leading plus or space and trailing letters are refused even where the number itself would be
  // in range, as with 1e2.
  const struct {
    std::string option, value;
  } refused[] = {
      {"--start", "1e20"},   {"--start", "1e2"},     {"--start", "0x10"},  {"--start", "86400.5"},
      {"--start", " 5"},     {"--start", "+5"},      {"--start", "5s"},    {"--start", "."},
      {"--start", "1.2.3"},  {"--seconds", "1e18"},  {"--seconds", "0x10"}, {"--seconds", "0.001"},
      {"--seconds", "0"},    {"--seconds", "-1"},    {"--seconds", "100000"},
      {"--seconds", "99999999999999999999"},         {"--fps", "0x3c"},    {"--fps", "+60"},
      {"--display", "0x1"},  {"--display", " 1"},    {"--av-offset", "--40"}, {"--av-offset", "10001"},
      {"--av-offset", "4e1"},
  };
  for (const auto& c : refused) {
    // Each option goes with a command that accepts it, and render gets its -o, so that only the
    // value can be the reason for the refusal.
    const bool play = c.option == "--display" || c.option == "--av-offset";
    const ParsedCommandLine r = play ? Parse({"play", c.option, c.value})
                                     : Parse({"render", "-o", "x.mp4", c.option, c.value});
    EXPECT_FALSE(r.ok) << c.option << " " << c.value;
    // The message must begin with the option's name, not merely contain it.
    EXPECT_EQ(r.error.rfind(c.option, 0), 0u) << c.option << " " << c.value << ": " << r.error;
  }
  // A digit is needed on one side of the point only: .5 and 7. pass, while the lone point above
  // does not.
  const struct {
    std::string option, value;
    double expected;
  } accepted[] = {
      {"--start", "0", 0.0}, {"--start", "12.5", 12.5}, {"--start", "86400", 86400.0}, {"--start", ".5", 0.5},
      {"--seconds", "3600", 3600.0}, {"--seconds", "0.02", 0.02}, {"--seconds", "7.", 7.0},
  };
  for (const auto& c : accepted) {
    const ParsedCommandLine r = Parse({"render", "-o", "x.mp4", c.option, c.value});
    ASSERT_TRUE(r.ok) << c.option << " " << c.value << ": " << r.error;
    // The rows use just these two options; another one added here would be compared with seconds.
    EXPECT_DOUBLE_EQ(c.option == "--start" ? r.options.start : r.options.seconds, c.expected);
  }
  const ParsedCommandLine quiet = Parse({"render", "-o", "x.mp4", "--quiet=1"});
  EXPECT_EQ(quiet.error, "option --quiet takes no value");
  // The lower bound itself is accepted, and its minus sign does not make it look like an option.
  const ParsedCommandLine offset = Parse({"play", "--av-offset", "-10000"});
  ASSERT_TRUE(offset.ok) << offset.error;
  EXPECT_EQ(offset.options.av_offset_ms, -10000);
}

TEST(OptionsTest, LoopNeedsALengthInARender) {
  // The demo would end by itself, but looped it has no end, so --seconds sets the length; the same
  // render without it is among the refused command lines above. Playing needs no length.
  ParsedCommandLine r = Parse({"render", "--demo", "--loop", "--seconds", "3600", "-o", "soak.mp4"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.options.loop);
  r = Parse({"play", "song.flac", "--loop"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.options.loop);
}

// A visualizer runs until it is stopped: play loops the demo always, a file
// only with --loop; a render of the demo loops as long as --seconds asks,
// and without --seconds ends with the track.
TEST(OptionsTest, PlayLoopsTheDemoUntilStopped) {
  const struct {
    std::vector<std::string> args;
    bool loop;
  } cases[] = {
      {{}, true},
      {{"play"}, true},
      {{"play", "--demo"}, true},
      {{"play", "song.flac"}, false},
      {{"play", "--capture"}, false},
      {{"render", "--demo", "-o", "x.mp4"}, false},
      {{"render", "--demo", "-o", "x.mp4", "--seconds", "232"}, true},
      {{"render", "-o", "x.mp4", "--seconds", "232"}, true},  // the demo is the default source
      {{"render", "song.flac", "-o", "x.mp4", "--seconds", "232"}, false},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"glimmerax"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    const ParsedCommandLine r = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.loop, c.loop) << (c.args.empty() ? "(none)" : c.args.back());
  }
}

// The kind of output a name asks for: its extension in the table, or a
// folder; null for an extension the table lacks.
TEST(OptionsTest, OutputFormats) {
  // Formats are compared by address from here on, so OutputFormatOf must return the same object
  // for every name of a kind, and PngFolderFormat a reference to the one it returns for folders.
  const OutputFormat* mp4 = OutputFormatOf("x.mp4");
  ASSERT_NE(mp4, nullptr);
  EXPECT_FALSE(mp4->folder);
  EXPECT_TRUE(mp4->music);
  EXPECT_TRUE(mp4->even_sides);
  const OutputFormat* folder = &PngFolderFormat();
  EXPECT_TRUE(folder->folder);
  EXPECT_FALSE(folder->music);
  EXPECT_FALSE(folder->even_sides);
  // Only the last part of the path counts, so the dot in a.b/frames is no extension, nor is a
  // leading dot as in .hidden. Case is ignored, a trailing slash means a folder even after .mp4,
  // and a colon has no special meaning. An unknown extension gives null instead of a folder:
  // take.2 is refused, not treated as a name without one.
  const struct {
    std::string name;
    const OutputFormat* format;
  } cases[] = {
      {"out.mp4", mp4},       {"dir/Show.MP4", mp4},   {"frames", folder},      {"out.mp4/", folder},
      {"a.b/frames", folder}, {".hidden", folder},     {"video.mkv", nullptr},  {"x.mp4.bak", nullptr},
      {"take.2", nullptr},    {"file:z.mp4", mp4},     {"10:30.mp4", mp4},      {"mp4", folder},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputFormatOf(c.name), c.format) << c.name;
}

// Output names that name nothing of their own, and frame sizes whose hint
// must itself be accepted.
TEST(OptionsTest, OutputNamesAndSizeHints) {
  // Each size hint is fed back in the following row to show that it is accepted. For 642x482 a
  // folder is told 643x482, but an .mp4 needs even sides and is told 644x482. A lone dash is
  // refused as an output, while ./- names a file or folder in the usual way.
  const struct {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
  } cases[] = {
      {{"-o", "-"}, "-o -: a render cannot go to standard output"},
      {{"-o", ".mp4"}, "-o .mp4: the file needs a name before .mp4"},
      {{"-o", "dir/.MP4"}, "-o dir/.MP4: the file needs a name before .MP4"},
      {{"-o", "./-"}, ""},
      {{"-o", ".frames"}, ""},
      {{"-o", "x.mp4", "--size", "642x482"}, "at least 644x482"},
      {{"-o", "x.mp4", "--size", "644x482"}, ""},
      {{"-o", "frames", "--size", "642x482"}, "at least 643x482"},
      {{"-o", "frames", "--size", "643x482"}, ""},
      {{"-o", "x.mp4", "--size", "1440x1081"}, "an .mp4 (yuv420p) needs even numbers"},
  };
  for (const auto& c : cases) {
    // The fixed part is a valid render except for its output, so a row only supplies -o and
    // perhaps --size.
    std::vector<const char*> argv = {"glimmerax", "render", "--demo"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    const ParsedCommandLine r = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    // Rows have two or four arguments, so args[3], the size, exists whenever there are more than
    // two.
    const std::string line = c.args[1] + (c.args.size() > 2 ? " " + c.args[3] : "");
    // An empty string starts with its terminating zero, which makes this false for the rows to be
    // accepted.
    if (*c.error) {
      EXPECT_FALSE(r.ok) << line;
      // A part of the message is enough here, since the size rows give only the hint and not the
      // words around it.
      EXPECT_NE(r.error.find(c.error), std::string::npos) << line << ": " << r.error;
    } else {
      EXPECT_TRUE(r.ok) << line << ": " << r.error;
    }
  }
}

// --beat picks the scale of the spectrum bytes (auto unless told), --trace a
// file; both for play and render only.
TEST(OptionsTest, BeatScaleAndTrace) {
  const struct {
    std::vector<std::string> args;
    BeatScale beat;
    const char* trace;
  } forms[] = {
      {{"play"}, BeatScale::kAuto, ""},
      {{"play", "--beat", "fixed"}, BeatScale::kFixed, ""},
      {{"play", "a.ogg", "--beat=auto", "--trace", "t.tsv"}, BeatScale::kAuto, "t.tsv"},
      {{"render", "--demo", "-o", "x.mp4", "--beat", "fixed", "--trace=t.tsv"}, BeatScale::kFixed, "t.tsv"},
  };
  for (const auto& f : forms) {
    const ParsedCommandLine r = Parse(f.args);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.beat, f.beat) << f.args.size();
    EXPECT_EQ(r.options.trace, f.trace);
  }
  const std::vector<std::vector<std::string>> refused = {
      {"play", "--beat"},           {"play", "--beat", "loud"}, {"play", "--beat", "Auto"},
      {"render", "-o", "x.mp4", "--trace"}, {"play", "--trace="}, {"devices", "--beat", "auto"},
  };
  for (const auto& args : refused) {
    const ParsedCommandLine r = Parse(args);
    EXPECT_FALSE(r.ok) << args.back();
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

}  // namespace
