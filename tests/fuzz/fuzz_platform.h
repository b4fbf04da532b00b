// The fuzz targets' platform: the unit tests' fake, except that every fixed
// path opens the fuzzer's input from memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Installs the platform with this input as the one file, clears the fake's
// records and the report guard, so that every run formats its reports.
void Install(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
