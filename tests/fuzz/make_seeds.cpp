// Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/:
// small valid files of each format and a few broken ones.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "asset_files.h"

namespace af = assetfiles;

// Writes one folder of seeds for each format, tga, md2 and kvx, under the root given as the first
// argument or the default one. Each seed is built in memory with the assetfiles encoders, then
// saved under a fixed name, so a second run overwrites the first. Valid files lead the fuzzer into
// the readers' normal paths; the broken ones start it at their checks.
static void Write(const std::filesystem::path& dir, const std::string& name, const af::Bytes& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : "tests/fuzz/corpus";

  // Targa.
  const auto tga = root / "tga";
  Write(tga, "raw24.tga", af::EncodeTGA(af::PatternImage(5, 3, false), 24, false));
  Write(tga, "raw32.tga", af::EncodeTGA(af::PatternImage(3, 4, true), 32, false));
  Write(tga, "rle24.tga", af::EncodeTGA(af::PatternImage(20, 18, false, 7), 24, true));
  Write(tga, "rle32.tga", af::EncodeTGA(af::PatternImage(17, 3, true, 9), 32, true));
  {
    af::TGAHeaderFields h;
    h.id_length = 4;
    h.width = 2;
    h.height = 2;
    // Bit 0x20 puts the first row at the top of the picture.
    h.descriptor = 0x20;
    af::Bytes b = af::TGAHeader(h);
    // The four id bytes come first, then 12 bytes of pixels: 2 x 2 at three bytes each.
    b.insert(b.end(), {'n', 'a', 'm', 'e', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Write(tga, "id_topleft.tga", b);
    h = {};
    // Type 10 is run-length true colour. The header promises 300 x 2 pixels, but no packet follows
    // it.
    h.image_type = 10;
    h.width = 300;
    h.height = 2;
    Write(tga, "short_rle.tga", af::TGAHeader(h));
    h = {};
    // Type 1 is a colour-mapped picture, again with the header alone.
    h.image_type = 1;
    h.colormap_type = 1;
    h.depth = 8;
    Write(tga, "colormap.tga", af::TGAHeader(h));
  }

  // MD2.
  const auto md2 = root / "md2";
  Write(md2, "figure.md2", af::EncodeMD2(af::FigureMD2(3, 3, 4)));
  {
    af::MD2Data m;
    m.skin_count = 1;
    m.vertex_count = 3;
    m.texcoords = {{0, 0}, {10, 0}, {0, 10}};
    m.triangles = {{0, 1, 2, 0, 1, 2}};
    af::MD2FrameData f;
    f.verts = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    // Two equal frames, so that there is a pair to blend between.
    m.frames = {f, f};
    Write(md2, "triangle.md2", af::EncodeMD2(m));
    af::Bytes cut = af::EncodeMD2(m);
    // Cut after encoding, so the header still describes the full file while the last 7 bytes are
    // gone.
    cut.resize(cut.size() - 7);
    Write(md2, "cut.md2", cut);
  }

  // KoVEX.
  const auto kvx = root / "kvx";
  {
    af::KVXTriangle t{};
    for (int i = 0; i < 15; ++i) t.v[i] = static_cast<float>(i);
    af::KVXPart hips;
    hips.name = "Hips";
    hips.mesh_tag = 'M';
    hips.mesh = "body";
    hips.triangles = {t};
    hips.tracks = {{{1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    // The parts below start as copies, so what they don't set again, such as the triangles,
    // carries over from hips.
    af::KVXPart leg = hips;
    leg.name = "Leg";
    leg.link = 'N';
    leg.father = "Hips";
    leg.mesh = "leg";
    leg.tracks = {};
    af::KVXPart other = leg;
    other.name = "Other";
    other.brother_tag = 'S';
    // "leg" and, below, "BODY" differ only in case from the part "Leg" and the mesh "body", to
    // exercise how the reader matches names.
    other.brother = "leg";
    other.mesh = "BODY";
    af::KVXPart same = leg;
    same.name = "hips";
    // "hips" hangs from "Leg", which hangs from "Hips": where case is ignored, the father links
    // can form a ring.
    same.father = "Leg";
    same.mesh_tag = 'E';
    Write(kvx, "figure.kvx", af::EncodeKVX({hips, leg, other}));
    Write(kvx, "same_name.kvx", af::EncodeKVX({hips, leg, same}));
    // A header that counts no parts, with nothing after it.
    Write(kvx, "empty.kvx", af::KVXHeader(0));
  }
  std::printf("seeds written to %s\n", root.c_str());
  return 0;
}
