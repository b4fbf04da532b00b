// Little-endian byte appender shared by the format writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace formats {

using Bytes = std::vector<std::uint8_t>;

struct ByteWriter {
  Bytes bytes;
  void U8(int v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(int v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void I32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(static_cast<int>((u >> (8 * i)) & 0xFF));
  }
  void F32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    I32(static_cast<std::int32_t>(u));
  }
  void Raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }
  void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  // A text in a field of `size` bytes: at most size - 1 characters, then NULs.
  void Text(const std::string& s, std::size_t size) {
    for (std::size_t k = 0; k < size; ++k) U8(k < s.size() && k + 1 < size ? static_cast<std::uint8_t>(s[k]) : 0);
  }
};

}  // namespace formats
