// The beat level as the frame publishes it once per frame, for every piece
// that moves or glows with the music.
#pragma once

inline float g_beat_level = 0.0f;  // 0 after world setup
