// The classic GLU's gluScaleImage for unsigned bytes, without GL: the web
// backend's gluScaleImage (gl_fill.cpp), which the GL emulation lacks. Each
// byte is widened to 16 bits (times 257), scaled, and narrowed (the high
// byte), as GLU does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::web {

// Scales `in` (width_in x height_in pixels of `components` bytes, rows
// `in_stride` bytes apart) into `out` (rows `out_stride` apart). When both
// sides halve, each output pixel is the rounded mean of its 2 x 2 inputs;
// otherwise it is the area-weighted mean of the input box under it (one input
// pixel wide along a side that grows), wrapping at the edges.
void ScaleImageBytes(int components, int width_in, int height_in, const std::uint8_t* in, std::size_t in_stride,
                     int width_out, int height_out, std::uint8_t* out, std::size_t out_stride);

}  // namespace plat::web
