// The web backend of the seam: the plug-in's window is the page's canvas
// (640 x 480 at first; the page sizes its drawing buffer), its GL context the WebGL
// context Emscripten's SDL 1 makes, with the OpenGL 1.1 emulation on top
// (gl_fill.cpp fills what that emulation lacks). The display mode change
// succeeds; message boxes are drawn by the page over the canvas and written
// with console.error; the private profile is kept in localStorage, one entry
// an ini file; the clock is performance.now(), or a virtual clock the host
// sets; the fixed paths map as on Linux to the preloaded pack at /Glimmerax.
// The quit message is noted for the page, which stops its frame loop.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace plat::web {

// Where the page preloads the pack ("c:/Glimmerax/" maps here) and where the
// settings files live in the page's file system.
inline constexpr char kRoot[] = "/Glimmerax";
inline constexpr char kSettingsFolder[] = "/settings";

// Resets the backend and installs it with plat::SetPlatform.
void Install();
const PlatformServices& Services();

// The virtual clock: while on, millis() returns what the host last set.
void UseVirtualClock(bool on);
void SetClock(std::uint32_t ms);

// Empties the queue SDL keeps of the canvas's mouse and touch events: the
// page handles its input itself, and a queue nobody reads fills up. The host
// calls it between two Render calls, as a message pump would run.
void PumpEvents();

// A key-down of a Windows virtual-key code to the plug-in's window; false
// without a window.
bool InjectKey(unsigned virtual_key);

// Whether the plug-in posted its quit message since Install (or ClearQuit).
bool QuitPosted();
void ClearQuit();

// Swaps since Install: the frames the plug-in finished.
std::uint64_t FrameCount();

// The canvas's picture, RGBA rows bottom-up as glReadPixels gives them;
// false without a context.
bool ReadFrame(std::uint8_t* rgba);

// The drawing buffer's size: the canvas's pixels, which the page sizes to
// its shown size; the plug-in's picture fills it.
void SetDrawingBuffer(int width, int height);

// Before each Render: the viewport over the drawing buffer, and the
// emulation's start of a frame.
void StartFrame();

// What the plug-in's glBegin/glEnd blocks drew since the page started
// (immediate.cpp): blocks, their vertices, and the uploads of vertex data
// (a block whose buffer already held its bytes is drawn without one).
struct DrawCounters {
  std::uint64_t draws = 0;
  std::uint64_t vertices = 0;
  std::uint64_t uploads = 0;
  std::uint64_t uploaded_bytes = 0;
};
const DrawCounters& ImmediateCounters();

// The start of a frame for the blocks' buffers (StartFrame calls it).
void StartImmediateFrame();

// The localStorage key of a settings file's path ("/settings/Glimmerax.ini").
const char* ProfileStorageKeyPrefix();

}  // namespace plat::web
