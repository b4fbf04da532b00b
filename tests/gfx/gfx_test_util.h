// Shared pieces of the pack's tests: the pack made once, temporary folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pack.h"

namespace gfxtest {

// The pack, made once for the whole test program.
const gfx::Pack& ThePack();
const gfx::PackFile* FindFile(const std::string& path);
const gfx::Figure* FindFigure(const std::string& label);

// A fresh folder under the system's temporary folder, removed at exit.
std::filesystem::path TempDir(const std::string& name);
// Writes bytes to a file; returns its path.
std::string WriteFile(const std::filesystem::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes);
// The whole pack written under dir/gfx/.
void WritePack(const std::filesystem::path& dir);

}  // namespace gfxtest
