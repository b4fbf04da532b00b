// The Win32 backend of the seam.
#pragma once

namespace plat::win32 {

// Installs the backend with SetPlatform: the DLL's entry does, as it attaches.
void Install();

}  // namespace plat::win32
