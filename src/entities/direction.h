// The director's state that the cast and the heads-up text read: which edict
// has the view, the stanza counter and the time of the next stanza. World
// setup resets them, the Ninja's spawner takes the view, the director moves on.
#pragma once

#include <cstdint>

struct Edict;

inline Edict* g_camera_edict = nullptr;      // its on_view sets the view; none: the free camera
inline std::int32_t g_stanza_counter = 0;    // 1 to 8 while the show runs; 9 for one frame
inline std::uint32_t g_next_stanza_time = 0; // world ms; 0 stops the director
