// glimmerax-gfx check: each file through the plug-in's own reader.
#include "check.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "assets/kvx.h"
#include "entities/kvx_draw.h"
#include "assets/md2.h"
#include "assets/tga.h"
#include "entities/edict.h"
#include "assets/file_reader.h"
#include "formats/tga_write.h"
#include "lib/png_file.h"
#include "tool_platform.h"

namespace gfx {

namespace {

// Targa header fields the reader does not keep, by byte offset.
constexpr std::size_t kTypeAt = 2;
constexpr std::size_t kDepthAt = 16;
constexpr std::size_t kDescriptorAt = 17;
constexpr std::size_t kTGAHeaderBytes = 18;

// What a file the reader refused without a report of its own is.
constexpr char kDamagedTga[] = "damaged: shorter than its header says; the plug-in does not load it";
constexpr char kDamagedMd2[] =
    "damaged: shorter than its header says, or its indices out of range; the plug-in does not load it";
constexpr char kDamagedKvx[] =
    "damaged or not a KoVEX file (shorter than its header says, or a wrong tag); the plug-in does not load it";

// Only the file name's letters are lowered, so the suffix must be given in lower case: "A.TGA"
// matches ".tga".
bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  // Without this test the unsigned s.size() - n below would wrap round for a name shorter than the
  // suffix.
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The first bytes of a file, for the fields the readers do not keep.
std::vector<std::uint8_t> Head(const std::string& path, std::size_t n) {
  std::vector<std::uint8_t> b(n, 0);
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    // Cut to what was read, so a short file gives a short vector and one that can't be opened an
    // empty one; callers test size() before they index.
    b.resize(std::fread(b.data(), 1, n, f));
    std::fclose(f);
  } else {
    b.clear();
  }
  return b;
}

// Why a reader refused a file: its own report, else why the file cannot be
// opened, else `damaged` (the reader found it shorter than its header says,
// or inconsistent, and leaves the report to its caller).
std::string Failure(const std::string& path, const char* damaged) {
  // The report has to belong to this file, which holds because CheckFiles calls ResetReports
  // before each one.
  std::string r = LastReport();
  while (!r.empty() && (r.back() == '\n' || r.back() == ' ')) r.pop_back();
  if (!r.empty()) return r;
  // The second open only tells a file that can't be opened from one that opens but was refused;
  // errno is cleared so that the text comes from this attempt.
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::string("cannot be opened: ") + std::strerror(errno);
  std::fclose(f);
  return damaged;
}

bool CheckTga(const std::string& path, const std::string& png, std::FILE* out) {
  std::uint8_t* pixels = nullptr;
  std::int32_t w = 0, h = 0;
  if (!LoadTGA(path.c_str(), &pixels, &w, &h)) {
    std::fprintf(out, "%s: %s\n", path.c_str(), Failure(path, kDamagedTga).c_str());
    return false;
  }
  // Takes over the reader's array, so every return below frees it; `pixels` stays usable as a
  // plain pointer until then.
  std::unique_ptr<std::uint8_t[]> owned(pixels);
  const std::vector<std::uint8_t> head = Head(path, kTGAHeaderBytes);
  std::fprintf(out, "%s: Targa %d x %d, type %d, %d bits\n", path.c_str(), w, h, head.size() > kTypeAt ? head[kTypeAt] : 0,
               head.size() > kDepthAt ? head[kDepthAt] : 0);
  // Only a warning: a top-down file still passes the check, and the PNG below gets the pixels as
  // they were decoded, not flipped.
  if (head.size() > kDescriptorAt && (head[kDescriptorAt] & formats::kTGATopDown))
    std::fprintf(out,
                 "%s: warning: stored top-down (descriptor bit 0x20), but the plug-in reads every Targa bottom-up, "
                 "so it shows upside down; flip it and save it bottom-up, e.g. "
                 "`convert in.tga -flip -orient bottom-left out.tga`\n",
                 path.c_str());
  if (!png.empty()) {
    std::string error;
    if (!png::WritePng(png, {pixels, w, h, png::kPngRgba}, {}, &error)) {
      std::fprintf(out, "%s: %s\n", path.c_str(), error.c_str());
      return false;
    }
  }
  return true;
}

bool CheckMd2(const std::string& path, std::FILE* out) {
  CMD2 model;
  if (!model.LoadMD2(path.c_str())) {
    std::fprintf(out, "%s: %s\n", path.c_str(), Failure(path, kDamagedMd2).c_str());
    return false;
  }
  const std::vector<std::uint8_t> head = Head(path, 16);
  // The skin size follows the 4-byte ident and version, so the width fills bytes 8 to 11 and the
  // height 12 to 15; each shows as 0 if the head stops before its end.
  const int skin_w = head.size() >= 12 ? LittleInt32(&head[8]) : 0;
  const int skin_h = head.size() >= 16 ? LittleInt32(&head[12]) : 0;
  std::fprintf(out, "%s: MD2 %d frames, %d vertices, %d triangles, skin %d x %d\n", path.c_str(), model.num_frames,
               model.num_verts, model.num_tris, skin_w, skin_h);
  return true;
}

// Prints a Part, then its children one level deeper, depth first. The empty string padded to 2 *
// depth makes the indent: depth 3 gives 6 spaces after the fixed two. A brother is only named
// here, not followed.
void PrintTree(const Part* p, int depth, std::FILE* out) {
  if (!p) return;
  std::fprintf(out, "  %*s%s", 2 * depth, "", p->name.c_str());
  // A negative index means no mesh; one at or past the library's count, or a slot without a model,
  // prints neither note.
  if (p->model < 0) std::fprintf(out, " (no mesh)");
  else if (p->model < g_model_library.count && g_model_library[p->model].model)
    std::fprintf(out, " [%s, %d triangles]", g_model_library[p->model].name.c_str(), g_model_library[p->model].model->num_tris);
  if (p->brother) std::fprintf(out, " brother %s", p->brother->name.c_str());
  std::fprintf(out, "\n");
  for (const Part* c : p->children) {
    // The first null entry ends the children.
    if (!c) break;
    PrintTree(c, depth + 1, out);
  }
}

bool CheckKvx(const std::string& path, std::FILE* out) {
  // Emptied first so that the counts below cover this file alone, not Parts and Models of an
  // earlier one.
  ResetModelLibraries();
  Edict edict{};
  if (!LoadKVX(path.c_str(), &edict)) {
    std::fprintf(out, "%s: %s\n", path.c_str(), Failure(path, kDamagedKvx).c_str());
    return false;
  }
  int parts = 0, models = 0;
  // Slots below `count` may be free, so only those in use are added up.
  for (int i = 0; i < g_part_library.count; ++i) parts += g_part_library[i].inuse ? 1 : 0;
  for (int i = 0; i < g_model_library.count; ++i) models += g_model_library[i].inuse ? 1 : 0;
  std::fprintf(out, "%s: KoVEX %d Parts, %d Models\n", path.c_str(), parts, models);
  PrintTree(edict.root_part, 0, out);
  // Must come after PrintTree, which still looks up mesh names and triangle counts in the model
  // library.
  ResetModelLibraries();
  return true;
}

}  // namespace

// Picks the check by file ending and carries on after a failure, so every file gets its report and
// one bad file makes the whole result false.
bool CheckFiles(const std::vector<std::string>& files, const std::string& png, std::FILE* out) {
  InstallToolPlatform();
  bool ok = true;
  bool png_done = false;
  for (const std::string& f : files) {
    ResetReports();
    if (EndsWith(f, ".tga")) {
      // The check stands left of && so that it runs even when `ok` is already false. The first
      // Targa uses up `png` even if it fails to load; later ones get an empty path, which writes
      // nothing.
      ok = CheckTga(f, png_done ? std::string() : png, out) && ok;
      png_done = true;
    } else if (EndsWith(f, ".md2")) {
      ok = CheckMd2(f, out) && ok;
    } else if (EndsWith(f, ".kvx")) {
      ok = CheckKvx(f, out) && ok;
    } else {
      std::fprintf(out, "%s: not a Targa, MD2 or KVX file\n", f.c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace gfx
