// Pieces shared by the backends other than win32 (sdl, offscreen, web) and the
// unit tests' fake: the fixed-path mapping, the private profile with Windows
// semantics, the settings location and the millisecond clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace plat::posix {

// The folder that stands for "c:/Glimmerax/": the host's --root, else
// $GLIMMERAX_ROOT, else the current directory.
void SetRoot(const std::string& root);
const std::string& Root();

// Maps a fixed path ("c:/Glimmerax/gfx/Snork/Disco.tga", prefix in any letter
// case, '/' or '\\' separators) to a file under the root. A component not
// found exactly is looked up ignoring ASCII letter case, as Windows would.
// Components "." and ".." are refused. Returns the path that exists, or the
// best mapping when none does; empty when the path is not under the prefix.
std::string MapFixedPath(const char* path, const std::string& root);
std::FILE* OpenFixedPath(const char* path);

// GetPrivateProfileIntA / WritePrivateProfileStringA on an ini file. The path
// may use '\\' as a separator. Only a full path is used, and only a regular
// file of at most kMaxSettingsBytes (a larger one is said on stderr and left alone).
constexpr long long kMaxSettingsBytes = 1 << 20;
int ProfileInt(const char* section, const char* key, int default_value, const char* path);
bool ProfileWriteString(const char* section, const char* key, const char* value, const char* path);

// The library's file name as the settings rule reads it: inside the settings
// folder ($XDG_CONFIG_HOME/glimmerax, default ~/.config/glimmerax), joined with
// a backslash so that the rule's cut keeps the folder.
unsigned ModuleFileName(char* buffer, unsigned size);
std::string SettingsFolder();

std::uint32_t Millis();

}  // namespace plat::posix
