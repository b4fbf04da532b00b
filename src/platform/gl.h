// OpenGL 1.1 and GLU for the portable code, which includes GL through this
// header only. MinGW's GL headers declare their entries with the calling-
// convention macros of <windows.h> (APIENTRY, WINGDIAPI, CALLBACK) and pull
// that header in when they are missing; defining the three here, with the
// values <windows.h> gives them, keeps Windows out of the portable units.
// They are removed again after the GL headers, unless they were there before.
#pragma once

#ifdef _WIN32
#ifndef APIENTRY
#define APIENTRY __stdcall
#define GLIMMERAX_DEFINED_APIENTRY
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#define GLIMMERAX_DEFINED_WINGDIAPI
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#define GLIMMERAX_DEFINED_CALLBACK
#endif
#endif

#include <GL/gl.h>
#include <GL/glu.h>

#ifdef GLIMMERAX_DEFINED_APIENTRY
#undef APIENTRY
#undef GLIMMERAX_DEFINED_APIENTRY
#endif
#ifdef GLIMMERAX_DEFINED_WINGDIAPI
#undef WINGDIAPI
#undef GLIMMERAX_DEFINED_WINGDIAPI
#endif
#ifdef GLIMMERAX_DEFINED_CALLBACK
#undef CALLBACK
#undef GLIMMERAX_DEFINED_CALLBACK
#endif
