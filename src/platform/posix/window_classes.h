// The window classes of the backends that have no window system of classes
// (sdl, offscreen, web): each name registered once, with the procedure of its
// windows, as RegisterClassA and UnregisterClassA keep them for a process.
#pragma once

#include "platform/platform.h"

namespace plat::posix {

// False without a name or a procedure, or when the name is taken.
bool RegisterWindowClass(const char* class_name, WindowProc proc);
void UnregisterWindowClass(const char* class_name);
// The procedure of a registered class; nullptr when there is none.
WindowProc WindowClassProc(const char* class_name);
bool AnyWindowClassRegistered();
void ClearWindowClasses();

}  // namespace plat::posix
