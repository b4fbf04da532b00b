// OpenGL 1.1 and GLU for the portable code. Windows' GL headers need the
// calling-convention macros of <windows.h>, which only the platform folder
// may include, so every other unit includes GL through this header.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif
#include <GL/gl.h>
#include <GL/glu.h>
