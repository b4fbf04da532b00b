// The plug-in's full-screen window, its GL context and the default GL state.
#pragma once

#include "platform/platform.h"

struct VisModule;

constexpr const char* kWindowClassName = "RiroruZiv";
constexpr const char* kWindowTitle = "Quorvane - Glimmerax";
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kScreenBits = 16;

// Handles valid from Init to Quit (none outside a run).
extern plat::Handle g_window;
extern plat::Handle g_device_context;
extern plat::Handle g_gl_context;

// The camera of the current frame: world units and degrees (x pitch, y yaw, z roll).
extern float g_view_origin[3];
extern float g_view_angles[3];

// Replaces the model-view matrix with the view of the camera: the identity,
// rotations by minus the view angles x, y, z about their axes, then the
// translation by minus the view origin.
void LoadView();

bool RegisterPluginWindowClass(VisModule* module);
void EnterFullScreenMode();
plat::Handle CreatePluginWindow(VisModule* module);
void CreateGLContext(plat::Handle window, plat::Handle device_context);
void ApplyDefaultGLState();
void ReleaseGLContext(plat::Handle window, plat::Handle device_context, plat::Handle gl_context);

// The window procedure installed in the class (its key handling is the frame's).
bool PluginWindowProc(plat::Handle window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
