// Pieces of the C++20 library that Emscripten 3.1.6's libc++ (13) lacks,
// included ahead of every unit of the web build.
#pragma once

#ifdef __cplusplus
#include <bit>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
#endif
