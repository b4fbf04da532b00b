// The beat level and the think dispatch.
#pragma once

#include "shell/level.h"

struct VisModule;

constexpr int kSpectrumMode = 2;
constexpr int kWaveformMode = 9;


// Updates the level by the mode, runs every on_frame of both lists, and
// returns the working level.
float UpdateBeatAndThink(VisModule* module, int mode);
