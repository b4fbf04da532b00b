// The MD2 reader's vertex decode: one frame's stored bytes into floats in the
// system's axes, with a vector version for each instruction set the build and
// the processor allow. Every version gives the same floats, bit for bit.
#pragma once

#include <cstdint>
#include <span>

// Decodes count stored vertices (x, y, z, normal index: four bytes each) of a
// frame with its scale and translate into count x (x, y, z) floats:
//   x = y * scale[1] + translate[1], y = z * scale[2] + translate[2],
//   z = (-x) * scale[0] - translate[0].
using MD2DecodeFunction = void (*)(const std::uint8_t* stored, int count, const float scale[3],
                                   const float translate[3], float* out);

struct MD2Decoder {
  const char* name;  // "scalar", "sse2", "avx2"
  MD2DecodeFunction decode;
};

// The plain version, one vertex at a time: the reference of the others.
void DecodeMD2VerticesScalar(const std::uint8_t* stored, int count, const float scale[3], const float translate[3],
                             float* out);

// Every version this build has that this processor can run, the scalar one
// first and the one LoadMD2 uses last.
std::span<const MD2Decoder> MD2Decoders();

// The fastest version for this processor, chosen once.
void DecodeMD2Vertices(const std::uint8_t* stored, int count, const float scale[3], const float translate[3],
                       float* out);
