// The seam for the generator's checks: files are opened by the path given,
// messages are kept instead of shown, every window and GL primitive does
// nothing.
#pragma once

#include <string>

namespace gfx {

// Installs the tool's platform (once) and forgets the last message.
void InstallToolPlatform();
// The last message the plug-in code reported since InstallToolPlatform, or "".
const std::string& LastReport();
// Lets the next report through again (the plug-in shows only its first).
void ResetReports();

}  // namespace gfx
