// The writers against the plug-in's own readers, and the MD2 file's layout
// as other MD2 tools read it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>

#include "assets/file_reader.h"
#include "assets/md2.h"
#include "assets/tga.h"
#include "gfx_test_util.h"
#include "kvx_encode.h"
#include "lib/png_file.h"
#include "md2_encode.h"
#include "paint.h"
#include "tga_encode.h"
#include "tool_platform.h"

namespace {

using gfx::Image;

// Pictures that exercise both kinds of packet: noise (raw packets), flat
// areas (runs across row ends and longer than one packet), and pairs.
enum class Fill { kNoise, kFlat, kStripes, kPairs };

// The picture follows from its arguments alone, so a failure repeats exactly. Pixels are numbered
// y * w + x, row after row, which lets stripes and pairs run on past a row's end.
Image Picture(int w, int h, Fill fill, bool alpha) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = 0;
      switch (fill) {
        case Fill::kNoise: v = gfx::Hash(x, y, 1); break;
        case Fill::kFlat: v = 0x336699; break;
        // Each stripe is 131 pixels, three more than the 128 a Targa packet can hold, so one
        // colour needs at least two packets. In a 50-wide picture the first stripe ends at x 30 of
        // row 2.
        case Fill::kStripes: v = (y * w + x) / 131 % 2 ? 0xFF0000 : 0x00FF00; break;
        // Pixels 0 and 1 share a colour, 2 and 3 the other. With an odd width such as 31 a pair
        // straddles the row end: pixel 30 is the last of row 0 and pixel 31 the first of row 1.
        case Fill::kPairs: v = ((y * w + x) / 2) % 2 ? 0x102030 : 0x405060; break;
      }
      // The low byte of v goes into the first channel, so 0x336699 is stored as 0x99, 0x66, 0x33.
      // The alpha grows by 7 a column and 3 a row and wraps at 256, so a mix-up of columns or rows
      // shows in it too.
      img.Set(x, y, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(alpha ? (x * 7 + y * 3) & 0xFF : 255)});
    }
  return img;
}

// One picture and the form it is written in. The name becomes both the file name and the test
// name, so it must be unique and hold only letters, digits and underscores.
struct TgaCase {
  const char* name;
  int w, h;
  gfx::TgaType type;
  int bits;
  Fill fill;
};
// Printed by name: ctest's test names carry the printed parameter.
void PrintTo(const TgaCase& c, std::ostream* os) { *os << c.name; }

class TgaRoundTrip : public testing::TestWithParam<TgaCase> {};

TEST_P(TgaRoundTrip, ReaderGetsThePicture) {
  const TgaCase& c = GetParam();
  gfx::InstallToolPlatform();
  const Image img = Picture(c.w, c.h, c.fill, c.bits == 32);
  const auto dir = gfxtest::TempDir("tga");
  const std::string path = gfxtest::WriteFile(dir, std::string(c.name) + ".tga", gfx::EncodeTGA(img, c.type, c.bits));
  std::uint8_t* pixels = nullptr;
  std::int32_t w = 0, h = 0;
  ASSERT_EQ(LoadTGA(path.c_str(), &pixels, &w, &h), 1) << gfx::LastReport();
  // The reader hands over an array from new[]. Taking ownership before the next ASSERT matters,
  // because a failed ASSERT returns from the test at once.
  std::unique_ptr<std::uint8_t[]> owned(pixels);
  ASSERT_EQ(w, c.w);
  ASSERT_EQ(h, c.h);
  // Row 0 of the reader's buffer is the top of the picture, as painted.
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const std::uint8_t* want = img.At(x, y);
      // The reader's buffer has four bytes a pixel even when the file has 24 bits, hence the
      // factor 4 rather than bits / 8.
      const std::uint8_t* got = pixels + (static_cast<std::size_t>(y) * c.w + x) * 4;
      ASSERT_EQ(std::memcmp(want, got, 3), 0) << c.name << " at " << x << "," << y;
      // A 24-bit file carries no alpha, so the reader has to fill in 255.
      ASSERT_EQ(got[3], c.bits == 32 ? want[3] : 255) << c.name << " alpha at " << x << "," << y;
    }
}

// The sizes are part of the cases: 3 x 200 flat is 600 equal pixels, at least five packets with
// runs spanning many three-pixel rows; 1 x 1 is the smallest picture, where no neighbour exists to
// compare with.
INSTANTIATE_TEST_SUITE_P(
    Writer, TgaRoundTrip,
    testing::Values(TgaCase{"raw24_noise", 17, 9, gfx::TgaType::kUncompressed, 24, Fill::kNoise},
                    TgaCase{"raw32_noise", 16, 16, gfx::TgaType::kUncompressed, 32, Fill::kNoise},
                    TgaCase{"rle24_noise", 33, 7, gfx::TgaType::kRle, 24, Fill::kNoise},
                    TgaCase{"rle32_noise", 8, 40, gfx::TgaType::kRle, 32, Fill::kNoise},
                    TgaCase{"rle24_flat", 3, 200, gfx::TgaType::kRle, 24, Fill::kFlat},
                    TgaCase{"rle24_stripes", 50, 50, gfx::TgaType::kRle, 24, Fill::kStripes},
                    TgaCase{"rle24_pairs", 31, 5, gfx::TgaType::kRle, 24, Fill::kPairs},
                    TgaCase{"rle32_flat", 257, 2, gfx::TgaType::kRle, 32, Fill::kFlat},
                    TgaCase{"rle24_one", 1, 1, gfx::TgaType::kRle, 24, Fill::kNoise}),
    [](const testing::TestParamInfo<TgaCase>& i) { return std::string(i.param.name); });

TEST(TgaWriter, RunsAreSmallerThanTheRawPicture) {
  const Image flat = Picture(64, 64, Fill::kFlat, false);
  // The bound is 12288 / 20 = 614 bytes. 4096 equal pixels fit in 32 packets of 4 bytes, 128 bytes
  // beside the 18-byte header, so the limit leaves room for shorter runs but not for raw packets.
  EXPECT_LT(gfx::EncodeTGA(flat, gfx::TgaType::kRle, 24).size(), 64u * 64 * 3 / 20);
}

// ---- MD2

std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) { return LittleInt32(&b[at]); }
// Neither this nor I32 checks the range; the caller must know that four bytes remain at the
// offset.
float F32(const std::vector<std::uint8_t>& b, std::size_t at) { return LittleFloat(&b[at]); }

// A small model: a tetrahedron in two key frames.
gfx::Md2Model Tetrahedron() {
  gfx::Md2Model m;
  m.skin_name = "tetra.tga";
  m.skin_width = 64, m.skin_height = 32;
  // Texture coordinates are in texels of the 64 x 32 skin, so 63 and 31 are the last column and
  // row.
  m.st = {{0, 0}, {63, 0}, {32, 31}, {10, 20}};
  // Each triangle lists its vertices, then its texture coordinates. The last one pairs vertex 0
  // with coordinate 3, where the others pair it with 0: a seam, so a strip cannot join triangles
  // by vertex number alone.
  m.tris = {{{0, 1, 2}, {0, 1, 2}}, {{0, 3, 1}, {0, 3, 1}}, {{1, 3, 2}, {1, 3, 2}}, {{2, 3, 0}, {2, 3, 3}}};
  m.frames.push_back({"base1", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}}});
  // The second frame has negative coordinates and a different extent on each axis (11, 16 and 17),
  // so scale and translation must be worked out per frame and per axis.
  m.frames.push_back({"base2", {{1, 2, 3}, {11, -4, 3}, {0, 12, -2}, {5, 5, 15}}});
  return m;
}

// The layout other MD2 tools rely on: identifier, version, offsets in the
// order skins, texture coordinates, triangles, frames, GL commands, and a
// GL command list of strips that covers every triangle.
void ExpectWellFormed(const std::vector<std::uint8_t>& b, const std::string& name) {
  SCOPED_TRACE(name);
  // The header is 17 four-byte integers, and the reads below rely on it being there. A failed
  // ASSERT leaves only this function; the calling test goes on.
  ASSERT_GE(b.size(), 68u);
  EXPECT_EQ(std::memcmp(b.data(), "IDP2", 4), 0);
  EXPECT_EQ(I32(b, 4), 8);
  const int num_skins = I32(b, 20), num_verts = I32(b, 24), num_st = I32(b, 28), num_tris = I32(b, 32);
  const int num_glcmds = I32(b, 36), num_frames = I32(b, 40), frame_size = I32(b, 16);
  EXPECT_EQ(num_skins, 1);
  // A frame opens with three scale and three translation floats and a 16-byte name, 40 bytes,
  // followed by three coordinate bytes and a normal index per vertex. Four vertices make 56.
  EXPECT_EQ(frame_size, 40 + 4 * num_verts);
  // Each section must begin where the one before ends. For the tetrahedron the offsets are 68,
  // 132, 148, 196 and 308.
  EXPECT_EQ(I32(b, 44), 68);
  EXPECT_EQ(I32(b, 48), 68 + 64 * num_skins);
  EXPECT_EQ(I32(b, 52), I32(b, 48) + 4 * num_st);
  EXPECT_EQ(I32(b, 56), I32(b, 52) + 12 * num_tris);
  EXPECT_EQ(I32(b, 60), I32(b, 56) + frame_size * num_frames);
  EXPECT_EQ(I32(b, 64), I32(b, 60) + 4 * num_glcmds);
  ASSERT_EQ(static_cast<std::size_t>(I32(b, 64)), b.size());
  // Skin name and frame names are NUL-terminated text.
  EXPECT_NE(std::memchr(&b[68], 0, 64), nullptr);
  EXPECT_NE(b[68], 0);
  for (int f = 0; f < num_frames; ++f) {
    const std::size_t at = I32(b, 56) + static_cast<std::size_t>(f) * frame_size;
    EXPECT_NE(b[at + 24], 0) << "frame " << f << " has no name";
    EXPECT_NE(std::memchr(&b[at + 24], 0, 16), nullptr);
    // The format's table has 162 normals, so 161 is the highest index.
    for (int v = 0; v < num_verts; ++v) ASSERT_LT(b[at + 40 + 4 * v + 3], 162) << "normal index of frame " << f;
  }
  for (int t = 0; t < num_tris; ++t)
    for (int k = 0; k < 3; ++k) {
      const std::size_t at = I32(b, 52) + 12 * static_cast<std::size_t>(t);
      // A triangle is six 16-bit indices: three vertices in bytes 0 to 5, three texture
      // coordinates in bytes 6 to 11.
      ASSERT_LT(LittleInt16(&b[at + 2 * k]), num_verts);
      ASSERT_LT(LittleInt16(&b[at + 6 + 2 * k]), num_st);
    }
  // GL commands.
  std::size_t at = I32(b, 60);
  int covered = 0;
  // A positive count opens a strip, a negative one a fan, and zero ends the list. The offset moves
  // past the count before the zero is tested, so after the loop it stands just behind the
  // terminator.
  for (;;) {
    ASSERT_LE(at + 4, b.size());
    const int n = I32(b, at);
    at += 4;
    if (n == 0) break;
    const int count = n < 0 ? -n : n;
    ASSERT_GE(count, 3);
    // A strip or fan of n corners draws n - 2 triangles: 5 corners add 3.
    covered += count - 2;
    for (int k = 0; k < count; ++k, at += 12) {
      ASSERT_LE(at + 12, b.size());
      // Each corner is 12 bytes: s and t as fractions of the skin, not texels, then the vertex
      // number.
      EXPECT_GE(F32(b, at), 0.0f);
      EXPECT_LE(F32(b, at), 1.0f);
      EXPECT_GE(F32(b, at + 4), 0.0f);
      EXPECT_LE(F32(b, at + 4), 1.0f);
      ASSERT_LT(I32(b, at + 8), num_verts);
    }
  }
  EXPECT_EQ(at, b.size()) << "the GL command list ends the file";
  EXPECT_EQ(covered, num_tris) << "the strips cover every triangle once";
}

TEST(Md2Writer, SmallModelIsWellFormed) { ExpectWellFormed(gfx::EncodeMD2(Tetrahedron()), "tetrahedron"); }

TEST(Md2Writer, EveryModelOfThePackIsWellFormed) {
  // The length test must come first: on a shorter path size() - 4 would wrap around and substr
  // would throw.
  for (const gfx::PackFile& f : gfxtest::ThePack().files)
    if (f.path.size() > 4 && f.path.substr(f.path.size() - 4) == ".md2") ExpectWellFormed(f.bytes, f.path);
}

TEST(Md2Writer, ReaderDecodesTheWrittenModel) {
  gfx::InstallToolPlatform();
  const gfx::Md2Model m = Tetrahedron();
  const auto dir = gfxtest::TempDir("md2");
  const std::string path = gfxtest::WriteFile(dir, "tetra.md2", gfx::EncodeMD2(m));
  CMD2 model;
  ASSERT_EQ(model.LoadMD2(path.c_str()), 1) << gfx::LastReport();
  ASSERT_EQ(model.num_frames, 2);
  ASSERT_EQ(model.num_verts, 4);
  ASSERT_EQ(model.num_tris, 4);
  for (int f = 0; f < 2; ++f)
    for (int v = 0; v < 4; ++v) {
      // The reader's x is file y, its y file z, its z minus file x; bytes
      // quantise each axis to 1/255 of the frame's extent.
      const gfx::Vec3 p = m.frames[f].verts[v];
      const float* q = &model.frames[f].verts[3 * v];
      // The widest extent is 17, a step of 17 / 255 = 0.067. Rounding to the nearest step errs by
      // at most 0.033, which 0.05 admits, while an error of a whole step there would not pass.
      // Vertex 1 of frame 1, (11, -4, 3), should read as (-4, 3, -11).
      EXPECT_NEAR(q[0], p.y, 0.05f) << "frame " << f << " vertex " << v;
      EXPECT_NEAR(q[1], p.z, 0.05f);
      EXPECT_NEAR(q[2], -p.x, 0.05f);
    }
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(model.triangles[t].vertex[k], m.tris[t].vert[k]);
      // The reader keeps the coordinates themselves in each corner, not their index. Corner 2 of
      // triangle 3 is vertex 0 yet must hold (10, 20), the seam's coordinate.
      EXPECT_EQ(model.triangles[t].st[2 * k], m.st[m.tris[t].st[k]][0]);
      EXPECT_EQ(model.triangles[t].st[2 * k + 1], m.st[m.tris[t].st[k]][1]);
    }
}

TEST(Md2Writer, NormalsPointOutwards) {
  // Triangles run clockwise seen from outside in the file: the normal byte of
  // the vertex at the apex of the tetrahedron points up (file +z).
  const auto b = gfx::EncodeMD2(Tetrahedron());
  const std::size_t frame0 = I32(b, 56);
  // Vertex 3 is the apex; its normal index is the last of its four bytes, after the 40-byte frame
  // head and three earlier vertices.
  const int apex = b[frame0 + 40 + 4 * 3 + 3];
  EXPECT_GT(gfx::kMd2Normals[apex][2], 0.3f);
  const int origin = b[frame0 + 40 + 3];
  // The other three vertices lie along the positive axes from vertex 0, so outwards there means
  // towards negative x, y and z, and the sum is below zero.
  EXPECT_LT(gfx::kMd2Normals[origin][0] + gfx::kMd2Normals[origin][1] + gfx::kMd2Normals[origin][2], 0.0f);
}

}  // namespace

namespace {

// The shared PNG writer: what each caller writes reads back as it was, and a
// failure leaves no file behind.
struct PngCase {
  const char* name;
  int channels;
  png::PngOptions options;
  // Whether the source alpha should survive; if not, 255 is expected for every pixel.
  bool alpha_kept;
};

class PngRoundTrip : public testing::TestWithParam<PngCase> {};

TEST_P(PngRoundTrip, ReaderGetsThePixels) {
  const PngCase& c = GetParam();
  constexpr int kW = 7, kH = 5;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kW) * kH * c.channels);
  // 37 is odd, so the values repeat only after 256 bytes. The largest case has 140, all different,
  // so any swapped channel or shifted row is caught.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const std::string path = (gfxtest::TempDir("png") / (std::string(c.name) + ".png")).string();
  std::string error;
  ASSERT_TRUE(png::WritePng(path, {pixels.data(), kW, kH, c.channels}, c.options, &error)) << error;
  png::PngImage back;
  ASSERT_TRUE(png::ReadPng(path, kW, &back, &error)) << error;
  ASSERT_EQ(back.width, kW);
  ASSERT_EQ(back.height, kH);
  for (int p = 0; p < kW * kH; ++p)
    for (int k = 0; k < png::kPngRgba; ++k) {
      // The result has four channels whatever was written, so the source is indexed by c.channels
      // and the result by 4.
      const int expected = k < png::kPngRgb ? pixels[p * c.channels + k] : c.alpha_kept ? pixels[p * c.channels + k] : 255;
      ASSERT_EQ(back.rgba[p * 4 + k], expected) << "pixel " << p << " channel " << k;
    }
}

png::PngOptions NoAlpha() {
  png::PngOptions o;
  o.alpha = false;
  return o;
}
// These settings affect only how the data is packed; PNG is lossless, so the pixels must come back
// unchanged.
png::PngOptions FastFrames() {
  png::PngOptions o;
  o.compression = 1;
  o.sub_filter = true;
  return o;
}

INSTANTIATE_TEST_SUITE_P(Callers, PngRoundTrip,
                         testing::Values(PngCase{"sheet_rgba", png::kPngRgba, {}, true},
                                         PngCase{"frame_rgba_to_rgb", png::kPngRgba, NoAlpha(), false},
                                         PngCase{"video_rgb", png::kPngRgb, FastFrames(), false}),
                         [](const testing::TestParamInfo<PngCase>& i) { return std::string(i.param.name); });

TEST(PngWriter, FailuresLeaveNoFileAndSayWhy) {
  const std::filesystem::path dir = gfxtest::TempDir("png-fail");
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  struct Case {
    const char* name;
    std::string path;
    png::PngPixels pixels;
    const char* reason;
  };
  // The pixel pointer is valid in every row, so only the size or the folder can cause the failure.
  const Case cases[] = {
      {"zero width", (dir / "empty.png").string(), {pixel, 0, 1, png::kPngRgba}, "the image is empty (0 x 1)"},
      {"zero height", (dir / "flat.png").string(), {pixel, 1, 0, png::kPngRgba}, "the image is empty (1 x 0)"},
      {"no such folder", (dir / "missing" / "x.png").string(), {pixel, 1, 1, png::kPngRgba},
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(png::WritePng(c.path, c.pixels, {}, &error)) << c.name;
    // The whole message is compared, so a change to its wording, or to the order of path and
    // reason, must be made here as well.
    EXPECT_EQ(error, "cannot write " + c.path + ": " + c.reason) << c.name;
    EXPECT_FALSE(std::filesystem::exists(c.path)) << c.name;
  }
}

// On Linux /dev/full opens normally and fails writes with "no space left", so the error comes
// after the open. Clearing up after a failure must not delete the path here, since it is a device
// and not a file the writer made.
TEST(PngWriter, AFullDeviceIsReportedAndLeftInPlace) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  std::string error;
  EXPECT_FALSE(png::WritePng("/dev/full", {pixel, 1, 1, png::kPngRgba}, {}, &error));
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
