// The sdl backend of the seam: the plug-in's window as an SDL2 window with an
// OpenGL compatibility context, its events turned into calls of the portable
// window procedure, message boxes through SDL and stderr, and the posix pieces
// (fixed paths, ini files, clock). The host drives it: Start, Services,
// PumpEvents between Render calls, PrepareFrame before each, Stop.
//
// Differences from the Windows primitives, by design of the player: the
// display mode is not changed; "full screen" is a desktop-sized window on the
// chosen display. The window is resizable and the 640 x 480 picture is scaled
// to fit with its aspect kept. F11 and Alt+Enter toggle full screen and are not
// passed to the window procedure.
//
// This header includes no SDL, so that the player can use it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat::sdl {

struct WindowSettings {
  bool fullscreen = false;  // what the display-mode change turns into
  int display = 0;          // SDL display index
  bool dialogs = true;      // message boxes on screen as well as on stderr
};

// Initialises SDL's video; false with the reason.
bool Start(const WindowSettings& settings, std::string* error);
void Stop();

// Number of displays (after Start).
int DisplayCount();

const PlatformServices& Services();

// Dispatches the pending window events to the window procedure, first
// waiting up to `timeout_ms` for one to come.
void PumpEvents(int timeout_ms);

// Whether the plug-in posted its quit message.
bool QuitPosted();
// A key-down of a Windows virtual-key code to the plug-in's window, as a
// press of that key in it would send. False when there is no window.
bool InjectKey(unsigned virtual_key);

// Captions of the message boxes shown so far, in order.
const std::vector<std::string>& MessageBoxCaptions();

// Before each Render: the viewport that scales the picture into the window,
// and black bars around it.
void PrepareFrame();

}  // namespace plat::sdl
