// World setup: the reset, the toggles, the font and the cast of every run.
#pragma once

#include "shell/level.h"

// Builds the whole world in the current GL context (the shell's setup_world
// hook, run by CreateGLContext).
void SetupWorld();
