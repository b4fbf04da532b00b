// The console backdrop, the heads-up text and the help screen.
#pragma once

// The darkened backdrop over the whole window and the flower on it, which
// spins and swells with the beat level. Leaves the matrix rotated and
// scaled, the depth test off, texturing and blending on.
void DrawConsole(float beat_level);

// Four lines of text in two corners: the edict count and the countdown to
// the next stanza at the bottom, the plug-in's name and version and the help
// key at the top. Leaves the identity matrix.
void DrawHUD();

// The list of function keys, with the current matrix.
void DrawHelp();
