// The plug-in's full-screen window, its GL context and the default GL state.
#pragma once

#include "platform/platform.h"
#include "shell/camera.h"
#include "shell/context.h"

struct VisModule;

constexpr const char* kWindowClassName = "RiroruZiv";
constexpr const char* kWindowTitle = "Quorvane - Glimmerax";
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kScreenBits = 16;

bool RegisterPluginWindowClass(VisModule* module);
void EnterFullScreenMode();
plat::Handle CreatePluginWindow(VisModule* module);
// Runs world setup (the setup_world hook) with the new context current, then
// sets the projection and the camera's starting height.
void CreateGLContext(plat::Handle window, plat::Handle device_context);
void ApplyDefaultGLState();

// The context follows the thread that calls Render. TakeGLContext makes it
// current there (nothing to do when it already is); where the window's thread
// still holds it, that thread is asked to let go, and a later call takes it.
// HandBackGLContext, at the end of a Render off the window's thread, lets go
// of it again, so that no thread that may end keeps it and Quit, on the
// window's thread, can delete it.
void TakeGLContext();
void HandBackGLContext();
// Init's end: the context current on no thread, for whichever calls Render.
void LeaveGLContext();

// What the host had current on the calling thread when an entry began, put
// back when it returns (where the backend can tell; elsewhere Render's end
// hands the context back as HandBackGLContext does).
struct HostGL {
  plat::Handle dc, gl_context;
  bool known;
};
HostGL SaveHostGL();
void RestoreHostGL(const HostGL& host);

// Quit on a thread other than the window's: the run's handles are handed to
// the window's thread with a message (kWmEndRun), which releases the context,
// shows the cursor, destroys the window and unregisters the class; the
// handles are none from here on, so the next Init starts from nothing.
void LeaveRunToWindowThread(plat::Handle instance);

// The window procedure installed in the class (its key handling is the
// frame's, through the key_down hook).
bool PluginWindowProc(plat::Handle window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
