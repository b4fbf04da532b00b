// World setup: the reset, the toggles, the font and the cast of every run.
#pragma once

#include "shell/level.h"

// Builds the whole world in the current GL context (the shell's setup_world
// hook, run by CreateGLContext).
void SetupWorld();
// Empties every table and library and frees the pictures world setup loaded,
// then resets the level; what persists and the kinds' statics stay. World
// setup's reset, and Quit's once the GL context is released.
void ReleaseWorld();
// Everything back to its values at load: the world released, every cast
// row's statics and the persistent record reset.
void ReturnToLoad();
