// MD2 writer.
#include "md2_write.h"

#include "assets/md2.h"

namespace formats {

namespace {

constexpr int kGLCommandBytes = 4;

}  // namespace

Bytes EncodeMD2(const MD2File& m) {
  // The frame size comes from `vertex_count`, not from a frame's own list, so one size fits every
  // frame and frame i starts at frames_at + i * frame_size.
  const int frame_size = kMD2FrameHeaderBytes + kMD2VertexBytes * m.vertex_count;
  const int skins_at = kMD2HeaderBytes;
  // Each offset is the one before plus that section's size. The sections below must therefore be
  // written in this same order, with these same record sizes.
  const int st_at = skins_at + kMD2SkinNameBytes * static_cast<int>(m.skins.size());
  const int tris_at = st_at + kMD2TexCoordBytes * static_cast<int>(m.texcoords.size());
  const int frames_at = tris_at + kMD2TriangleBytes * static_cast<int>(m.triangles.size());
  const int glcmds_at = frames_at + frame_size * static_cast<int>(m.frames.size());
  const int end_at = glcmds_at + kGLCommandBytes * static_cast<int>(m.glcmds.size());

  ByteWriter w;
  w.bytes.reserve(static_cast<std::size_t>(end_at));
  // Seventeen 32-bit values make the 68 header bytes, which is where the skin names start.
  for (int v : {m.ident, m.version, m.skin_width, m.skin_height, frame_size, static_cast<int>(m.skins.size()),
                m.vertex_count, static_cast<int>(m.texcoords.size()), static_cast<int>(m.triangles.size()),
                static_cast<int>(m.glcmds.size()), static_cast<int>(m.frames.size()), skins_at, st_at, tris_at,
                frames_at, glcmds_at, end_at})
    w.I32(v);
  for (const std::string& skin : m.skins) w.Text(skin, kMD2SkinNameBytes);
  for (const auto& st : m.texcoords) {
    // U16 keeps the low 16 bits, so a negative coordinate is stored in two's complement: -1
    // becomes FF FF.
    w.U16(st[0]);
    w.U16(st[1]);
  }
  for (const auto& t : m.triangles)
    for (int v : t) w.U16(v);
  for (const MD2FileFrame& f : m.frames) {
    for (float s : f.scale) w.F32(s);
    for (float t : f.translate) w.F32(t);
    w.Text(f.name, kMD2FrameNameBytes);
    for (int i = 0; i < m.vertex_count; ++i) {
      // Padding a short frame keeps later frames and the GL commands at the offsets already
      // written.
      if (i < static_cast<int>(f.verts.size())) w.Raw(f.verts[i].data(), kMD2VertexBytes);
      else w.Zeros(kMD2VertexBytes);
    }
  }
  for (std::int32_t c : m.glcmds) w.I32(c);
  return w.bytes;
}

}  // namespace formats
