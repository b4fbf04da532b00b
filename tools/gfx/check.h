// glimmerax-gfx check: reads files with the plug-in's own readers.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gfx {

// Prints one line per file; false if any file fails. With png set, the
// decoded pixels of the (first) Targa are written there as the plug-in holds them.
bool CheckFiles(const std::vector<std::string>& files, const std::string& png, std::FILE* out);

}  // namespace gfx
