// The Targa reader: byte order, row flip, run packets across row ends, the
// end of decoding at row 0, short files, the format messages and the size cap.
#include "assets/tga.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asset_files.h"
#include "fake_platform.h"
#include "shell/fatal.h"
#include "shell/persistent.h"

namespace {

using assetfiles::Bytes;
using assetfiles::ByteWriter;
using assetfiles::TGAHeader;
using assetfiles::TGAHeaderFields;

// The -7 values are marks that no successful load can produce, so a test can tell an output left
// alone from one that was written.
struct Loaded {
  int result = -7;
  std::unique_ptr<std::uint8_t[]> pixels;
  std::int32_t width = -7;
  std::int32_t height = -7;
  // Row 0 is the top row of the decoded picture. Nothing is bounds-checked, so call this only
  // after a load that succeeded. At width 2, row 1 column 0 starts at byte (1 * 2 + 0) * 4 = 8.
  std::vector<std::uint8_t> Pixel(int row, int column) const {
    const std::uint8_t* p = pixels.get() + (static_cast<std::size_t>(row) * width + column) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

class TGATest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &fake::Install();
    g_persistent.report_guard = 0;
  }
  void TearDown() override { g_persistent.report_guard = 0; }

  // The name matters where a message quotes the path; other tests can share the default.
  Loaded Load(const Bytes& file, const std::string& name = "image.tga") {
    const std::string path = root_.Write(name, file);
    Loaded out;
    std::uint8_t* pixels = nullptr;
    out.result = LoadTGA(path.c_str(), &pixels, &out.width, &out.height);
    // The array form of unique_ptr releases with delete[], so this takes over the buffer as a
    // new[] block. A failed load leaves the pointer null, and then there is nothing to release.
    out.pixels.reset(pixels);
    return out;
  }

  static Bytes Header(int type, int depth, int width, int height) {
    TGAHeaderFields h;
    h.image_type = type;
    h.depth = depth;
    h.width = width;
    h.height = height;
    return TGAHeader(h);
  }

  fake::State* fake_ = nullptr;
  assetfiles::TempRoot root_;
};

using Px = std::vector<std::uint8_t>;

TEST_F(TGATest, UncompressedRowsAreFlippedAndReordered) {
  // Stored bottom row first: P0 P1 / P2 P3, each blue, green, red.
  Bytes file = Header(2, 24, 2, 2);
  const std::uint8_t stored[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  file.insert(file.end(), std::begin(stored), std::end(stored));
  const Loaded img = Load(file);
  ASSERT_EQ(img.result, 1);
  EXPECT_EQ(img.width, 2);
  EXPECT_EQ(img.height, 2);
  // P2 is stored as 7, 8, 9 and comes out as 9, 8, 7. A 24-bit file has no alpha, so 255 is filled
  // in.
  EXPECT_EQ(img.Pixel(0, 0), (Px{9, 8, 7, 255}));   // P2
  EXPECT_EQ(img.Pixel(0, 1), (Px{12, 11, 10, 255}));  // P3
  EXPECT_EQ(img.Pixel(1, 0), (Px{3, 2, 1, 255}));   // P0
  EXPECT_EQ(img.Pixel(1, 1), (Px{6, 5, 4, 255}));   // P1
  EXPECT_TRUE(fake_->boxes.empty());
}

TEST_F(TGATest, ThirtyTwoBitKeepsAlpha) {
  Bytes file = Header(2, 32, 2, 1);
  // Each pixel is stored as blue, green, red, alpha. Only the colours change places, so 10, 20,
  // 30, 0 becomes 30, 20, 10, 0.
  const std::uint8_t stored[] = {10, 20, 30, 0, 40, 50, 60, 77};
  file.insert(file.end(), std::begin(stored), std::end(stored));
  const Loaded img = Load(file);
  ASSERT_EQ(img.result, 1);
  EXPECT_EQ(img.Pixel(0, 0), (Px{30, 20, 10, 0}));
  EXPECT_EQ(img.Pixel(0, 1), (Px{60, 50, 40, 77}));
}

TEST_F(TGATest, TopLeftOriginBitIsNotHonoured) {
  TGAHeaderFields h;
  h.width = 1;
  h.height = 2;
  // This descriptor bit declares that the first stored row is the top one. The reader still puts
  // that row at the bottom, so the second stored row is expected as row 0.
  h.descriptor = 0x20;
  Bytes file = TGAHeader(h);
  const std::uint8_t stored[] = {1, 1, 1, 2, 2, 2};
  file.insert(file.end(), std::begin(stored), std::end(stored));
  const Loaded img = Load(file);
  ASSERT_EQ(img.result, 1);
  EXPECT_EQ(img.Pixel(0, 0)[0], 2);
  EXPECT_EQ(img.Pixel(1, 0)[0], 1);
}

TEST_F(TGATest, ImageIdIsSkipped) {
  // The length is a single byte in the header, so 255 is the longest ID possible.
  for (const int id_length : {1, 5, 255}) {
    SCOPED_TRACE(id_length);
    TGAHeaderFields h;
    h.id_length = id_length;
    h.width = 1;
    h.height = 1;
    Bytes file = TGAHeader(h);
    // The filler value differs from the pixel's bytes, so a skip that ended too early would show
    // up as 99 in the result.
    file.insert(file.end(), static_cast<std::size_t>(id_length), 99);
    const std::uint8_t pixel[] = {7, 8, 9};
    file.insert(file.end(), std::begin(pixel), std::end(pixel));
    const Loaded img = Load(file);
    ASSERT_EQ(img.result, 1);
    EXPECT_EQ(img.Pixel(0, 0), (Px{9, 8, 7, 255}));
  }
}

TEST_F(TGATest, RunPacketCrossesTheRowEnd) {
  // Width 128: a raw packet of 118 pixels, then a run of 128 that fills the
  // last 10 of the bottom row and the first 118 of the row above.
  constexpr int kWidth = 128;
  ByteWriter w;
  w.bytes = Header(10, 24, kWidth, 3);
  // A packet header holds its pixel count less one in the low seven bits. With the top bit clear
  // the packet is raw, so 117 announces 118 separate pixels.
  w.U8(117);
  for (int i = 0; i < 118; ++i) {
    // Blue carries the column number, so the third output byte tells which stored pixel landed
    // where.
    w.U8(i);
    w.U8(1);
    w.U8(2);
  }
  // The top bit marks a run: one stored pixel is repeated 127 + 1 = 128 times.
  w.U8(0x80 | 127);
  w.U8(50);
  w.U8(60);
  w.U8(70);
  // The rest: one run over the last 10 pixels of the middle row and the whole top row.
  w.U8(0x80 | 127);
  w.U8(5);
  w.U8(5);
  w.U8(5);
  w.U8(0x80 | 9);
  w.U8(5);
  w.U8(5);
  w.U8(5);
  // The four packets hold 118 + 128 + 128 + 10 = 384 pixels, exactly 128 x 3, so the picture ends
  // with the last packet.
  const Loaded img = Load(w.bytes);
  ASSERT_EQ(img.result, 1);
  const int bottom = 2;
  EXPECT_EQ(img.Pixel(bottom, 0), (Px{2, 1, 0, 255}));
  EXPECT_EQ(img.Pixel(bottom, 117), (Px{2, 1, 117, 255}));
  for (int c = 118; c < kWidth; ++c) EXPECT_EQ(img.Pixel(bottom, c), (Px{70, 60, 50, 255})) << c;
  for (int c = 0; c < 118; ++c) EXPECT_EQ(img.Pixel(1, c), (Px{70, 60, 50, 255})) << c;
  for (int c = 118; c < kWidth; ++c) EXPECT_EQ(img.Pixel(1, c), (Px{5, 5, 5, 255})) << c;
  for (int c = 0; c < kWidth; ++c) EXPECT_EQ(img.Pixel(0, c), (Px{5, 5, 5, 255})) << c;
}

TEST_F(TGATest, DecodingStopsAtTheLastPixelOfTheTopRow) {
  // 2 x 2: a raw packet of 3, then a raw packet announcing 128 pixels of which
  // only the first is taken; the run-length and raw forms both stop in time.
  ByteWriter w;
  w.bytes = Header(10, 32, 2, 2);
  w.U8(2);
  for (int i = 0; i < 3; ++i) {
    w.U8(i);
    w.U8(i);
    w.U8(i);
    w.U8(i);
  }
  w.U8(127);
  // All 128 announced pixels are really in the file, so decoding ends because the picture is full
  // and not because the data ran out.
  for (int i = 0; i < 128; ++i) {
    w.U8(200);
    w.U8(201);
    w.U8(202);
    w.U8(203);
  }
  const Loaded img = Load(w.bytes);
  ASSERT_EQ(img.result, 1);
  EXPECT_EQ(img.Pixel(1, 0), (Px{0, 0, 0, 0}));
  EXPECT_EQ(img.Pixel(1, 1), (Px{1, 1, 1, 1}));
  // The third pixel of the first packet already belongs to the row above, so a raw packet crosses
  // a row end too.
  EXPECT_EQ(img.Pixel(0, 0), (Px{2, 2, 2, 2}));
  EXPECT_EQ(img.Pixel(0, 1), (Px{202, 201, 200, 203}));

  ByteWriter run;
  run.bytes = Header(10, 24, 3, 1);
  // The run announces 128 pixels for a picture of three; the other 125 must not be written past
  // the buffer.
  run.U8(0x80 | 127);
  run.U8(1);
  run.U8(2);
  run.U8(3);
  const Loaded one_row = Load(run.bytes, "run.tga");
  ASSERT_EQ(one_row.result, 1);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(one_row.Pixel(0, c), (Px{3, 2, 1, 255}));
}

// A file shorter than its header says is damaged: the reader fails it
// without a message of its own (the caller reports it as not loaded) and
// leaves the outputs alone; one byte more than it needs is no harm.
TEST_F(TGATest, FilesShorterThanTheirHeaderSaysFailSilently) {
  struct Case {
    const char* name;
    int type;
    int depth;
    int id_length;
    std::size_t data_bytes;  // of the stored bytes of the 2 x 2 pixels (a packet header first), how many are kept
    int result;
  };
  // Whole data takes 4 * 3 = 12 bytes for raw 24-bit, and 1 + 4 * 4 = 17 for run-length 32-bit
  // with its packet header. The case with 15 bytes lacks just the last alpha byte.
  const Case cases[] = {
      {"raw 24, header only", 2, 24, 0, 0, 0},
      {"raw 24, one pixel", 2, 24, 0, 3, 0},
      {"raw 32, a byte short", 2, 32, 0, 15, 0},
      {"raw 24, whole", 2, 24, 0, 12, 1},
      {"raw 24, cut in its image ID", 2, 24, 40, 0, 0},
      {"rle 24, cut in a raw packet", 10, 24, 0, 4, 0},
      {"rle 32, no data", 10, 32, 0, 0, 0},
      {"rle 32, whole", 10, 32, 0, 17, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake platform for each case keeps a message box from one case out of the check of
    // the next.
    fake_ = &fake::Install();
    g_persistent.report_guard = 0;
    TGAHeaderFields h;
    h.image_type = c.type;
    h.depth = c.depth;
    h.width = h.height = 2;
    h.id_length = c.id_length;
    Bytes file = TGAHeader(h);
    // At most ten ID bytes are written, so a header that announces 40 describes an ID running past
    // the end of the file.
    file.insert(file.end(), static_cast<std::size_t>(std::min(c.id_length, 10)), 'i');
    const int bpp = c.depth / 8;
    Bytes data;
    if (c.type == 10) data.push_back(3);  // raw packet of 4
    for (int i = 0; i < 4 * bpp; ++i) data.push_back(static_cast<std::uint8_t>(10 + i));
    // Taking the smaller size means that this can only cut the data, never pad it with zeros.
    data.resize(std::min(data.size(), c.data_bytes));
    file.insert(file.end(), data.begin(), data.end());
    const Loaded img = Load(file);
    EXPECT_EQ(img.result, c.result);
    if (c.result == 0) {
      EXPECT_EQ(img.width, -7);
      EXPECT_EQ(img.pixels, nullptr);
    } else {
      // Row 0, column 1 is the last pixel stored, the first to suffer if the end were lost. For 24
      // bits its blue is 10 + 3 * 3 = 19, giving 21, 20, 19, 255. For 32 bits it is 10 + 3 * 4 =
      // 22, giving 24, 23, 22 and the stored alpha 25.
      EXPECT_EQ(img.Pixel(0, 1), (Px{static_cast<std::uint8_t>(10 + 3 * bpp + 2), static_cast<std::uint8_t>(10 + 3 * bpp + 1),
                                     static_cast<std::uint8_t>(10 + 3 * bpp), c.depth == 32 ? std::uint8_t{25} : std::uint8_t{255}}));
    }
    EXPECT_TRUE(fake_->boxes.empty());
  }
}

TEST_F(TGATest, EmptySidesSucceedWithAnEmptyBuffer) {
  const int sides[][2] = {{0, 0}, {0, 5}, {5, 0}};
  for (int type : {2, 10}) {
    for (const auto& s : sides) {
      SCOPED_TRACE(testing::Message() << "type " << type << " " << s[0] << " x " << s[1]);
      Bytes file = Header(type, 24, s[0], s[1]);
      // Some data follows the header although the picture has no pixels, so the reader must
      // succeed without having anywhere to put it.
      file.insert(file.end(), {0x80, 1, 2, 3});
      const Loaded img = Load(file);
      EXPECT_EQ(img.result, 1);
      // An empty picture still comes with a non-null buffer, which sets it apart from a failed
      // load.
      EXPECT_NE(img.pixels, nullptr);
      EXPECT_EQ(img.width, s[0]);
      EXPECT_EQ(img.height, s[1]);
    }
  }
}

TEST_F(TGATest, UnsupportedFilesAreReportedAndLeaveTheOutputs) {
  const std::string type_message = "LoadTGA[c:/Glimmerax/gfx/bad.tga]: Only type 2 and 10 targa RGB images supported\n";
  const std::string depth_message =
      "Texture_LoadTGA[c:/Glimmerax/gfx/bad.tga]: Only 32 or 24 bit images supported (no colormaps)\n";
  struct Case {
    const char* name;
    int colormap_type, image_type, depth;
    const std::string* message;
  };
  // The first three cases have an unsupported depth as well, yet only the type message is
  // expected: the type is judged first and one report is made. A colour map on a type 2 file falls
  // under the depth message.
  const Case cases[] = {
      {"colour-mapped type 1", 1, 1, 8, &type_message},
      {"grey type 3", 0, 3, 8, &type_message},
      {"run-length colour-mapped type 9", 1, 9, 8, &type_message},
      {"type 2 with a colour map", 1, 2, 24, &depth_message},
      {"16-bit type 2", 0, 2, 16, &depth_message},
      {"8-bit type 10", 0, 10, 8, &depth_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_ = &fake::Install();
    g_persistent.report_guard = 0;
    TGAHeaderFields h;
    h.colormap_type = c.colormap_type;
    h.image_type = c.image_type;
    h.depth = c.depth;
    h.width = h.height = 1;
    Bytes file = TGAHeader(h);
    // Four bytes are enough for the single pixel at any depth used here, so the refusal comes from
    // the format and not from a short file.
    file.insert(file.end(), 4, 0);
    const std::string path = root_.Write("bad.tga", file);
    std::uint8_t sentinel = 0;
    // LoadTGA is called directly because Load would hand this stack address to a unique_ptr, which
    // would then try to delete it.
    std::uint8_t* pixels = &sentinel;
    std::int32_t width = -3, height = -4;
    EXPECT_EQ(LoadTGA(path.c_str(), &pixels, &width, &height), 0);
    EXPECT_EQ(pixels, &sentinel);
    EXPECT_EQ(width, -3);
    EXPECT_EQ(height, -4);
    ASSERT_EQ(fake_->boxes.size(), 1u);
    EXPECT_EQ(fake_->boxes[0].text, *c.message);
  }
}

TEST_F(TGATest, TruncatedHeaderFailsSilently) {
  // Only the first three bytes: the type is there, the depth is not.
  const Loaded img = Load(Bytes{0, 0, 2}, "bad.tga");
  EXPECT_EQ(img.result, 0);
  EXPECT_TRUE(fake_->boxes.empty());
}

TEST_F(TGATest, MissingFileFailsSilently) {
  std::uint8_t* pixels = nullptr;
  std::int32_t width = 0, height = 0;
  EXPECT_EQ(LoadTGA("c:/Glimmerax/gfx/nothing.tga", &pixels, &width, &height), 0);
  EXPECT_EQ(pixels, nullptr);
  EXPECT_TRUE(fake_->boxes.empty());
}

TEST_F(TGATest, ImagesAboveThePixelCapAreRefused) {
  const std::string message = "LoadTGA[c:/Glimmerax/gfx/big.tga]: Only images of up to 4194304 pixels supported\n";
  // The cap is 2048 * 2048 = 4194304, and 2049 x 2048 exceeds it by one column. The product 65535
  // * 65535 does not fit a signed 32-bit integer, so this case also guards the multiplication.
  // 65535 x 65 gives 4259775.
  const int refused[][2] = {{2049, 2048}, {65535, 65535}, {65535, 65}};
  for (const auto& s : refused) {
    SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
    fake_ = &fake::Install();
    g_persistent.report_guard = 0;
    // The file is a bare header, which would otherwise fail silently as too short. Getting the
    // message shows that the size is judged before any pixel data is needed.
    const Loaded img = Load(Header(10, 32, s[0], s[1]), "big.tga");
    EXPECT_EQ(img.result, 0);
    EXPECT_EQ(img.width, -7);
    ASSERT_EQ(fake_->boxes.size(), 1u);
    EXPECT_EQ(fake_->boxes[0].text, message);
  }
  // At the cap a file of run packets loads.
  const int taken[][2] = {{2048, 2048}, {65535, 64}};
  for (const auto& s : taken) {
    fake_ = &fake::Install();
    Bytes file = Header(10, 24, s[0], s[1]);
    // For 65535 x 64 there are 4194240 pixels, which take 32768 packets. The last run therefore
    // reaches 64 pixels past the picture and must be cut off there.
    for (long long left = static_cast<long long>(s[0]) * s[1]; left > 0; left -= 128)
      file.insert(file.end(), {0xFF, 30, 20, 10});  // runs of 128
    const Loaded img = Load(file, "big.tga");
    ASSERT_EQ(img.result, 1);
    EXPECT_TRUE(fake_->boxes.empty());
    // The bottom right, the top left and a point in between are sampled, so both ends of the
    // decoding are covered.
    EXPECT_EQ(img.Pixel(s[1] - 1, s[0] - 1), (Px{10, 20, 30, 255}));
    EXPECT_EQ(img.Pixel(0, 0), (Px{10, 20, 30, 255}));
    EXPECT_EQ(img.Pixel(s[1] / 2, s[0] / 3), (Px{10, 20, 30, 255}));
  }
}

// Whole pictures larger than the reader's buffer, both types and depths.
TEST_F(TGATest, PicturesRoundTrip) {
  for (int depth : {24, 32}) {
    for (bool rle : {false, true}) {
      SCOPED_TRACE(testing::Message() << depth << " bit, " << (rle ? "run-length" : "raw"));
      // The last argument differs in each of the four rounds (24, 25, 32 and 33), and the third is
      // true only for 32 bits, where the file can store alpha.
      const assetfiles::Image picture = assetfiles::PatternImage(301, 203, depth == 32, depth + rle);
      const Bytes file = assetfiles::EncodeTGA(picture, depth, rle);
      if (rle) {
        // The raw form takes 18 header bytes plus 301 * 203 pixels, 183327 bytes at 24 bits.
        // Without this check a picture encoded wholly in raw packets would pass and leave the runs
        // untested.
        ASSERT_LT(file.size(), 18 + 301u * 203u * depth / 8);  // runs were found
      }
      const Loaded img = Load(file);
      ASSERT_EQ(img.result, 1);
      // The sides are asserted before the comparison, which reads as many bytes as the picture
      // holds and relies on the loaded buffer being as large.
      ASSERT_EQ(img.width, 301);
      ASSERT_EQ(img.height, 203);
      EXPECT_EQ(0, std::memcmp(img.pixels.get(), picture.rgba.data(), picture.rgba.size()));
    }
  }
}

}  // namespace
