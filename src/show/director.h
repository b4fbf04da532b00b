// The stanza director: a counter and a time that hand the camera from one
// member of the cast to the next, switch the global lighting, start
// Zumlin's entrance and hide the articulated dancer.
#pragma once

#include <cstdint>

#include "shell/level.h"

// True when the next stanza time is set (not 0) and the world time has
// passed it.
bool StanzaDue();

// The next stanza: the counter moves on and its row sets the camera edict,
// the next stanza time and the global lighting bit. A member world setup
// did not get leaves the camera edict none, so the free camera serves.
void AdvanceStanza();
