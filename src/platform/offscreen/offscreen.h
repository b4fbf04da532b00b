// The offscreen backend of the seam: the plug-in draws with Mesa's OSMesa
// into memory, and the host reads the frames. Used by the headless player and
// the render tests.
//
// The primitives: the window class and the window are bookkeeping (one
// window object; WM_CREATE when created, WM_MOVE through the window procedure
// when shown, WM_DESTROY when destroyed). The display mode change succeeds
// unless the host asks it to fail. The GL context is an OSMesa context, RGBA
// drawing into a framebuffer object of its own with an RGB colour buffer of
// 8 bits a channel and the depth bits the shell asks for (16). The buffer has
// no alpha plane, so blending by destination alpha reads 1, as on the Windows
// screen, whose pixel format has none. It is the size of the window unless
// the host asks for another picture size (the plug-in never sets a viewport,
// so the whole buffer is its picture). "Swap" reads the finished frame and
// hands it to the host, or only counts it when the host reads frames itself. Message boxes go to stderr and to
// a list, the quit message sets a flag, and the clock is virtual: the host
// sets it before each Render, so a headless run is the same frame for frame.
// The private profile, the library's file name and the fixed paths are the
// posix ones (settings in $XDG_CONFIG_HOME/glimmerax, art under the root of
// plat::posix::SetRoot).
//
// Everything runs on the host's thread; nothing here is thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat::offscreen {

struct Options {
  bool refuse_display_mode = false;  // the display mode change fails (the fatal path)
  bool echo_boxes = true;            // message boxes also go to stderr
  // The GL buffer's size in pixels; 0: the window's.
  int picture_width = 0;
  int picture_height = 0;
  // A swap copies the frame into LastFrame(); false: it only counts it, and
  // the host reads what it wants with ReadFrame.
  bool keep_frames = true;
};

// One finished frame: RGBA bytes, alpha 255, rows top-down (ready for PNG).
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4
  std::uint64_t number = 0;        // 1 for the first frame since Install; 0: none yet
};

struct Box {
  Handle owner;
  std::string caption;
  std::string text;
};

// Resets the backend (closing a window or context left from before, keeping
// nothing of a previous run) and installs it with plat::SetPlatform.
void Install(const Options& options = {});
const PlatformServices& Services();

// The virtual millisecond clock that millis() returns.
void SetClock(std::uint32_t ms);
void AdvanceClock(std::uint32_t ms);
std::uint32_t Clock();

// Sends a message to the window procedure of the plug-in's window, as the
// host's message pump would between two Render calls. False when there is no
// window, else the procedure's result (true: handled).
bool SendWindowMessage(unsigned message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
// WM_KEYDOWN with a Windows virtual-key code (plat::kVkEscape, plat::kVkF1...).
bool InjectKey(unsigned virtual_key);

// The last frame handed over by a swap. A swap while no GL context is current
// (after the fatal error report released it) hands over nothing.
const Frame& LastFrame();
std::uint64_t FrameCount();
// Called with every frame as it is swapped (none: frames are only kept).
void SetFrameSink(std::function<void(const Frame&)> sink);

// The size of the GL buffer the plug-in draws into (0 x 0 without a window).
int PictureWidth();
int PictureHeight();

// Reads the picture last drawn, rows top-down, as 3 bytes a pixel in the
// order blue, green, red, each row `row_bytes` after the one before (a multiple
// of 3, at least 3 x PictureWidth()); pixels between rows are left as they are. Valid
// from a swap until the plug-in draws again. False without a current context.
bool ReadFrameBgr(std::uint8_t* dst, std::size_t row_bytes);

// Whether the plug-in posted its quit message, and how often.
bool QuitRequested();
int QuitCount();
void ClearQuit();  // before a second run in the same process

// Message boxes shown since Install, in order.
const std::vector<Box>& Boxes();

// Bookkeeping, for checks.
bool ClassRegistered();
bool WindowExists();
bool WindowShown();
bool DisplayModeChanged();
bool CursorShown();
bool ContextCurrent();
int ContextsCreated();
int ContextsDeleted();

}  // namespace plat::offscreen
