// Other tools read the pack: ImageMagick's identify every Targa, assimp every
// MD2. And glimmerax-gfx's own command line: arguments, messages, exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/tga.h"
#include "formats/tga_write.h"
#include "gfx_test_util.h"
#include "tool_platform.h"

namespace {

// Runs programs through the shell and judges them by exit status and printed text. OtherTools
// writes the whole pack once and lets identify and assimp read it, skipping a test when its
// program is absent. ToolCommandLine prepares small whole and damaged files once, then RunTool()
// starts glimmerax-gfx on them and collects its status, stdout and stderr. The tests of a suite
// share one static folder, so each keeps to its own output names and clears them where a leftover
// would matter.
bool Have(const char* tool) {
  // The shell looks the name up without starting the tool, and both streams are discarded to keep
  // the test log quiet.
  const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a command; its output and exit status.
int RunCommand(const std::string& cmd, std::string& out) {
  out.clear();
  // The redirection is added at the end of the text, so stderr joins the pipe for the last command
  // in it; pass a single command to catch all its messages.
  std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  // -1 differs from the 0 that callers expect, so a failed start counts as a failed command.
  if (!p) return -1;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // This is the wait status as pclose gives it, not the bare exit code: an exit with 1 arrives as
  // 256 on Linux. Compare it with 0 only, or decode it as RunTool() does.
  return pclose(p);
}

// The pack is written once for the suite because the tests only read it. The folder is static
// since SetUpTestSuite() runs without a test object.
class OtherTools : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = gfxtest::TempDir("tools").string();
    gfxtest::WritePack(dir_);
  }
  static std::string dir_;
};
std::string OtherTools::dir_;

TEST_F(OtherTools, IdentifyReadsEveryTarga) {
  if (!Have("identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
  for (const gfx::PackFile& f : gfxtest::ThePack().files) {
    if (!f.path.ends_with(".tga")) continue;
    std::string out;
    ASSERT_EQ(RunCommand("identify '" + dir_ + "/gfx/" + f.path + "'", out), 0) << f.path << ": " << out;
    // The match is case-sensitive and needs a space on both sides, so the ".tga" in the printed
    // path cannot satisfy it; the format name has to.
    EXPECT_NE(out.find(" TGA "), std::string::npos) << out;
  }
}

TEST_F(OtherTools, AssimpReadsEveryMd2) {
  if (!Have("assimp")) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
  for (const gfx::Figure& fig : gfxtest::ThePack().figures) {
    std::string out;
    ASSERT_EQ(RunCommand("assimp info '" + dir_ + "/gfx/" + fig.model_path + "'", out), 0) << fig.model_path << ": " << out;
    // The spaces copy assimp's column layout and belong to the match. The line break ends the
    // number, so 12 expected faces do not match a printed 120.
    const std::string faces = "Faces:              " + std::to_string(fig.model.tris.size()) + "\n";
    EXPECT_NE(out.find(faces), std::string::npos) << fig.model_path << ": every triangle is read\n" << out;
    // The line break straight after "triangles", and the padding straight before it, leave no room
    // for a second primitive type such as lines or points.
    EXPECT_NE(out.find("Primitive Types:    triangles\n"), std::string::npos) << fig.model_path << ": no degenerate triangles";
  }
}

// ---- glimmerax-gfx itself

struct Ran {
  // Stays -1 unless a normal exit was decoded, so it equals no status the tests expect.
  int status = -1;
  std::string out, err;
};

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, so that one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. An empty string becomes '', which still reaches the tool as an argument; the empty
// yaw case needs that.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, not an error,
// so existence has to be checked separately.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the tool with these arguments; its exit status and both streams.
Ran RunTool(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  // Under the sanitizers, the leaks Mesa keeps until exit are not the tool's.
  const std::string suppressions = GLIMMERAX_SOURCE_DIR "/tests/gfx/lsan.supp";
  // The assignment in front of the command sets the variable for this one run and leaves the test
  // program's own environment alone.
  std::string cmd = "LSAN_OPTIONS=print_suppressions=0:suppressions=" + Quote(suppressions) + " " + Quote(GLIMMERAX_GFX_TOOL);
  for (const std::string& a : args) cmd += " " + Quote(a);
  // Every run in a folder reuses these two names and overwrites them, so the texts are read into
  // the result before returning, and two runs must not share a folder at the same time.
  const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
  Ran r;
  const int raw = std::system((cmd + " >" + Quote(out) + " 2>" + Quote(err)).c_str());
  // std::system returns a wait status: exit code 2 arrives as 512 on Linux, and WEXITSTATUS brings
  // back the 2. Without a normal exit there is no code to extract, hence -1.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  return r;
}

// A 2 x 2 Targa whose picture is red and green on top, blue and white below,
// stored top-down (descriptor bit 0x20) or bottom-up.
std::vector<std::uint8_t> Quadrants(bool top_down) {
  formats::TGAHeader h;
  h.width = h.height = 2;
  h.descriptor = top_down ? formats::kTGATopDown : 0;
  std::vector<std::uint8_t> file = formats::EncodeTGAHeader(h);
  const std::uint8_t top[] = {0, 0, 255, 0, 255, 0};           // red, green as blue-green-red
  const std::uint8_t bottom[] = {255, 0, 0, 255, 255, 255};    // blue, white
  // A row is 2 pixels of 3 bytes, so 6 bytes. The top row goes first in the file when top_down is
  // set and last otherwise; together with the descriptor, both files describe the same picture.
  for (const std::uint8_t* row : {top_down ? top : bottom, top_down ? bottom : top}) file.insert(file.end(), row, row + 6);
  return file;
}

// The input files are made once and the tests leave them as they are. Outputs and the captured
// streams go to the same folder, so a new test needs output names that no input uses.
class ToolCommandLine : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = gfxtest::TempDir("cli");
    gfxtest::WriteFile(dir_, "top_down.tga", Quadrants(true));
    gfxtest::WriteFile(dir_, "bottom_up.tga", Quadrants(false));
    // Only the height is set. The width stays 0, which gives the "0 x 5" that the empty image case
    // expects, and no pixels need to follow the header.
    formats::TGAHeader empty;
    empty.height = 5;
    gfxtest::WriteFile(dir_, "zero_width.tga", formats::EncodeTGAHeader(empty));
    // Pack files cut short: the header whole, the rest not.
    const auto cut = [](const std::string& path, std::size_t size) {
      // The result is dereferenced at once, so the path must name a file of the pack, and size
      // must not exceed that file's length.
      const std::vector<std::uint8_t>& bytes = gfxtest::FindFile(path)->bytes;
      return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // 18 bytes are the header and not one byte more; the 1000-byte cut below keeps 982 bytes after
    // it. Together they cover a picture with no data and one with too little.
    gfxtest::WriteFile(dir_, "wall_18.tga", cut("wall.tga", 18));
    gfxtest::WriteFile(dir_, "wall_1000.tga", cut("wall.tga", 1000));
    gfxtest::WriteFile(dir_, "cut.md2", cut(gfxtest::ThePack().figures[0].model_path, 1000));
    // Has the name of the pack's model but only its first 1000 bytes; the whole one is not in this
    // folder.
    gfxtest::WriteFile(dir_, "ginny.kvx", cut("ginny.kvx", 1000));
    // A plain file of one byte, used below where a folder would have to be, so that making the
    // pack's folder under it fails.
    gfxtest::WriteFile(dir_, "a_file", {1});
  }
  static std::string At(const std::string& name) { return (dir_ / name).string(); }
  static std::filesystem::path dir_;
};
std::filesystem::path ToolCommandLine::dir_;

// Every wrong use: exit status 2, nothing on stdout, one line on stderr that
// names what is wrong, and no file written.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the output file
  // A part of the message is enough here; the prefix and the single line are checked for every
  // case in the loop.
  const char* says;
};

TEST_F(ToolCommandLine, WrongUseIsOneLineAndExitTwo) {
  // Neighbouring cases take different paths to a refusal. Skin 2147483647 still fits an int and is
  // refused against the figure's range of 0 to 4, while 99999999999 does not fit and is refused as
  // no number at all. Likewise yaw 360.5 lies just past the limit of 360.
  const UsageCase cases[] = {
      {"no command", {}, "no command given"},
      {"unknown command", {"frob"}, "unknown command frob"},
      {"build with two folders", {"build", "a", "b"}, "build needs one folder"},
      {"check without files", {"check"}, "check needs at least one file"},
      {"check with an unknown option", {"check", "--bogus", "x.tga"}, "unknown option --bogus for check"},
      {"--png without its file", {"check", "x.tga", "--png"}, "--png needs an output file"},
      {"--png twice", {"check", "--png", "@", "--png", "@", "x.tga"}, "--png given twice"},
      {"--png without a Targa", {"check", "--png", "@", "x.md2"}, "no Targa among the files"},
      {"preview without its file", {"preview", "--only", "Snork"}, "preview needs OUT.png first"},
      {"preview with an unknown option", {"preview", "@", "--size", "2"}, "unknown option --size for preview"},
      {"a skin the figure lacks", {"preview", "@", "--only", "Snork", "--skin", "99"}, "--skin 99: Snork has skins 0 to 4"},
      {"the largest int as a skin", {"preview", "@", "--only", "Snork", "--skin", "2147483647"},
       "--skin 2147483647: Snork has skins 0 to 4"},
      {"a skin beyond int", {"preview", "@", "--only", "Snork", "--skin", "99999999999"}, "--skin 99999999999: not a skin number"},
      {"a negative skin", {"preview", "@", "--only", "Snork", "--skin", "-1"}, "--skin -1: not a skin number"},
      {"a hexadecimal skin", {"preview", "@", "--only", "Snork", "--skin", "0x1"}, "--skin 0x1: not a skin number"},
      {"a skin with trailing text", {"preview", "@", "--only", "Snork", "--skin", "1a"}, "--skin 1a: not a skin number"},
      {"one skin only", {"preview", "@", "--only", "BobaFett", "--skin", "1"}, "--skin 1: BobaFett has one skin, 0"},
      {"--skin without --only", {"preview", "@", "--skin", "1"}, "--skin needs --only"},
      {"--range without --only", {"preview", "@", "--range", "wave"}, "--range needs --only"},
      {"an unknown figure", {"preview", "@", "--only", "Nobody"}, "--only Nobody: no such figure; the figures are BobaFett,"},
      {"an unknown range", {"preview", "@", "--only", "BobaFett", "--range", "moonwalk"},
       "--range moonwalk: BobaFett has no such range; its ranges are stand, run,"},
      {"yaw in exponent form", {"preview", "@", "--yaw", "1e3"}, "--yaw 1e3: not a number of degrees from -360 to 360"},
      {"yaw with trailing text", {"preview", "@", "--yaw", "12abc"}, "--yaw 12abc: not a number"},
      {"yaw beyond a turn", {"preview", "@", "--yaw", "360.5"}, "--yaw 360.5: not a number"},
      {"an empty yaw", {"preview", "@", "--yaw", ""}, "--yaw : not a number"},
      {"pitch straight down", {"preview", "@", "--pitch", "-90"}, "--pitch -90: not a number of degrees from -89 to 89"},
      {"pitch not a number", {"preview", "@", "--pitch", "nan"}, "--pitch nan: not a number"},
      {"yaw twice", {"preview", "@", "--yaw", "1", "--yaw", "2"}, "--yaw given twice"},
      {"pitch without its value", {"preview", "@", "--pitch"}, "--pitch needs a value"},
  };
  // All cases name the same output. None may create it, so a file left by one case would also fail
  // those after it.
  const std::string output = At("usage.png");
  for (const UsageCase& c : cases) {
    std::vector<std::string> args = c.args;
    // Only an argument that is exactly "@" is replaced, unlike in the table of the next test,
    // where the mark may stand inside a text.
    for (std::string& a : args)
      if (a == "@") a = output;
    const Ran r = RunTool(args, dir_);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_TRUE(r.err.starts_with("glimmerax-gfx: ")) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    // Exactly one line break means one message: a usage text printed after it would fail here.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
  }
}

// The uses that are not wrong: what each prints where, its exit status, and
// the file it leaves.
struct UseCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the output file, "%NAME" for a fixture file
  int status;
  const char* out;                // a line stdout holds ("" for none)
  // Compared whole after its marks are filled in, so "" demands that stderr stays silent.
  const char* err;                // all of stderr
  bool output_left;               // whether the output file exists afterwards
};

TEST_F(ToolCommandLine, UsesPrintAndExitAsTheySay) {
  // In these rows the findings of check go to stdout even when the status is 1, while preview and
  // build report a failed write on stderr. A new row has to put its text in the matching field.
  const UseCase cases[] = {
      {"help", {"--help"}, 0, "usage: glimmerax-gfx build DIR", "", false},
      {"help after a command", {"preview", "--help"}, 0, "glimmerax-gfx preview OUT.png", "", false},
      {"version", {"--version"}, 0, "glimmerax-gfx " GLIMMERAX_VERSION "\n", "", false},
      {"preview into a missing folder", {"preview", "%missing/sheet.png", "--only", "Chair"}, 1, "",
       "glimmerax-gfx: cannot write %missing/sheet.png: No such file or directory\n", false},
      {"preview of one figure", {"preview", "@", "--only", "Chair", "--yaw", "-12.5", "--pitch", "+10"}, 0, "", "", true},
      {"a bottom-up Targa", {"check", "%bottom_up.tga"}, 0, "%bottom_up.tga: Targa 2 x 2, type 2, 24 bits\n", "", false},
      {"a top-down Targa", {"check", "%top_down.tga"}, 0,
       "%top_down.tga: warning: stored top-down (descriptor bit 0x20), but the plug-in reads every Targa bottom-up, so "
       "it shows upside down; flip it and save it bottom-up, e.g. `convert in.tga -flip -orient bottom-left "
       "out.tga`\n",
       "", false},
      {"a Targa as PNG", {"check", "--png", "@", "%bottom_up.tga"}, 0, "%bottom_up.tga: Targa 2 x 2", "", true},
      {"a 0-width Targa as PNG", {"check", "--png", "@", "%zero_width.tga"}, 1,
       "%zero_width.tga: cannot write @: the image is empty (0 x 5)\n", "", false},
      {"a Targa of its header alone", {"check", "%wall_18.tga"}, 1,
       "%wall_18.tga: damaged: shorter than its header says; the plug-in does not load it\n", "", false},
      {"a Targa cut to 1000 bytes", {"check", "--png", "@", "%wall_1000.tga"}, 1,
       "%wall_1000.tga: damaged: shorter than its header says; the plug-in does not load it\n", "", false},
      {"an MD2 cut short", {"check", "%cut.md2"}, 1, "%cut.md2: damaged: shorter than its header says", "", false},
      {"a KoVEX file cut short", {"check", "%ginny.kvx"}, 1, "%ginny.kvx: damaged or not a KoVEX file", "", false},
      {"a missing file", {"check", "%none.md2"}, 1, "%none.md2: cannot be opened: No such file or directory\n", "",
       false},
      {"a pack under a file", {"build", "%a_file/root"}, 1, "",
       "glimmerax-gfx: cannot make the folder of %a_file/root/gfx/floor7.tga: %a_file: Not a directory\n", false},
  };
  const std::string output = At("use.png");
  // Turns the marks into real paths, in arguments and expected texts alike: "%cut.md2" becomes the
  // fixture folder, a slash and cut.md2. Each search starts again from the front, so the loops end
  // only because the inserted paths hold neither mark.
  auto fill = [&](std::string s) {
    for (std::size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, output);
    for (std::size_t at; (at = s.find('%')) != std::string::npos;) s.replace(at, 1, dir_.string() + "/");
    return s;
  };
  for (const UseCase& c : cases) {
    // Clears what the previous row left, so that the existence check below speaks of this run
    // alone.
    std::filesystem::remove(output);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(fill(a));
    const Ran r = RunTool(args, dir_);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    // An empty expectation needs its own branch, because find("") succeeds on any text and would
    // let unwanted output pass.
    if (*c.out) {
      EXPECT_NE(r.out.find(fill(c.out)), std::string::npos) << c.name << ": " << r.out;
    } else {
      EXPECT_EQ(r.out, "") << c.name;
    }
    EXPECT_EQ(r.err, fill(c.err)) << c.name;
    EXPECT_EQ(std::filesystem::exists(output), c.output_left) << c.name;
    if (c.output_left) {
      // A PNG file starts with the byte 0x89 followed by these three letters, so the check begins
      // at index 1.
      EXPECT_EQ(ReadAll(output).substr(1, 3), "PNG") << c.name;
    }
  }
  // The table only proves that the expected line is present; this makes sure that no warning
  // stands beside it for a bottom-up file.
  EXPECT_EQ(RunTool({"check", At("bottom_up.tga")}, dir_).out.find("warning"), std::string::npos);
}

// An output that is a symbolic link is kept, and the tool says so as the
// player does, with exit status 2.
TEST_F(ToolCommandLine, OutputLinksAreKept) {
  // The target is never created, so the link dangles. A tool that wrote through the link would
  // make target.png appear, and one that replaced the link would leave a regular file; the last
  // two checks tell these apart.
  const std::filesystem::path link = dir_ / "link.png", target = dir_ / "target.png";
  // Removes the link itself, not what it points to. The name has to be free, since create_symlink
  // throws when it is taken.
  std::filesystem::remove(link);
  std::filesystem::create_symlink(target, link);
  // Covers both commands that write a picture, so neither can lose the check unnoticed.
  const std::vector<std::vector<std::string>> uses = {{"preview", link.string(), "--only", "Chair"},
                                                      {"check", "--png", link.string(), At("bottom_up.tga")}};
  for (const std::vector<std::string>& args : uses) {
    const Ran r = RunTool(args, dir_);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, "glimmerax-gfx: " + link.string() +
                         ": is a symbolic link; it is kept (give the path it points to, or a new name)\n")
        << args[0];
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << args[0];
    EXPECT_FALSE(std::filesystem::exists(target)) << args[0];
  }
}

// The flip the warning names makes a bottom-up file that the plug-in shows
// upright and the check takes without a warning.
TEST_F(ToolCommandLine, TheAdvisedFlipMakesAnUprightBottomUpFile) {
  if (!Have("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string warning = RunTool({"check", At("top_down.tga")}, dir_).out;
  // The command stands between the first and the last backtick of the output. With no backtick
  // both positions are npos and with a single one they are equal, so the assertion below catches
  // both before the text is cut.
  const std::size_t open = warning.find('`'), close = warning.rfind('`');
  ASSERT_LT(open, close) << warning;
  // Leaves out both marks: with backticks at 5 and 9, it takes the 3 characters from 6 on.
  std::string advice = warning.substr(open + 1, close - open - 1);
  // 6 and 7 are the lengths of the two placeholder names. If the advice stops using a name, find
  // gives npos and replace throws, which fails the test.
  advice.replace(advice.find("in.tga"), 6, Quote(At("top_down.tga")));
  advice.replace(advice.find("out.tga"), 7, Quote(At("flipped.tga")));
  std::string said;
  ASSERT_EQ(RunCommand(advice, said), 0) << advice << ": " << said;

  const Ran again = RunTool({"check", At("flipped.tga")}, dir_);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.out.find("warning"), std::string::npos) << again.out;
  gfx::InstallToolPlatform();
  std::uint8_t* pixels = nullptr;
  std::int32_t w = 0, h = 0;
  // Reads the result with the plug-in's reader in this process, so the claim does not rest on the
  // tool's own word.
  ASSERT_EQ(LoadTGA(At("flipped.tga").c_str(), &pixels, &w, &h), 1) << gfx::LastReport();
  // Takes over the array the reader allocated before the next assertions, which may leave the test
  // early. The size checks must stay ahead of the copy, which reads 16 bytes: 2 x 2 pixels of 4.
  std::unique_ptr<std::uint8_t[]> owned(pixels);
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 2);
  // Row 0 of the reader's buffer is the top of the picture: red, green.
  const std::vector<std::uint8_t> rows(pixels, pixels + 16);
  // The reader gives red, green, blue and alpha, with alpha 255 for this picture. The file's 0, 0,
  // 255 for the red pixel therefore comes out as 255, 0, 0, 255. An upside-down picture would
  // start with blue.
  EXPECT_EQ(rows, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
}

}  // namespace
