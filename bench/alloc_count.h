// Heap allocations of the benchmark binary (malloc and operator new alike),
// counted while a benchmark asks for it.
#pragma once

#include <cstdint>

namespace benchalloc {

void StartCounting();
// Allocations since StartCounting.
std::int64_t StopCounting();

}  // namespace benchalloc
