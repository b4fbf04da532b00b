// The benchmarks' backend of the seam: window, display and context services
// that succeed and do nothing, a clock the benchmark sets, and files opened
// without any record kept: a host path as it is, a fixed path under the root.
#pragma once

#include <cstdint>
#include <string>

namespace benchplat {

// Installs the backend; fixed paths ("c:/Glimmerax/...") map under root.
void Install(const std::string& root);

// What millis() returns.
extern std::uint32_t g_clock;
// Message boxes shown since Install (their text goes to stderr).
extern int g_message_boxes;

}  // namespace benchplat
