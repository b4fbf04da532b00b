// The plug-in's window, its device context and its GL context, and their
// release: what the display makes and the fatal report takes down.
#pragma once

#include "platform/platform.h"

// Handles valid from Init to Quit (none outside a run).
extern plat::Handle g_window;
extern plat::Handle g_device_context;
extern plat::Handle g_gl_context;

void ReleaseGLContext(plat::Handle window, plat::Handle device_context, plat::Handle gl_context);
