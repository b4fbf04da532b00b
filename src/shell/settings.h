// The settings file beside the library: the saved window position.
#pragma once

#include <string>

struct VisModule;

constexpr const char* kSettingsFileName = "plugin.ini";

// Saved window position; 50, 50 at load.

std::string SettingsPath(VisModule* module);
void ReadSettings(VisModule* module);
void WriteSettings(VisModule* module);
